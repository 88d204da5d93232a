// Opens a single conversation window with lines from both sides, a notice and the status bar's
// symbols (with "presence": the lines of the contact going away and coming back), or one of the
// two explanation dialogs, and saves a picture of it. Run under Xvfb by
// scripts/screenshot-conversation-window.sh:
// chat-window-screenshot single|start|presence|symbols|commands <out.png>
#include "conversations/ChatConsolidatedHelpDlg.h"
#include "conversations/ChatSingleDlg.h"
#include "conversations/ChatStatusBar.h"
#include "conversations/ChatStatusBarHelpDlg.h"
#include "core/ChatTextCtrl.h"
#include "session/ClientCore.h"
#include "tests/tools/ScreenshotAccount.h"

#include <ctime>
#include <memory>

namespace {

class CScreenshotApp : public CAccountPictureApp
{
protected:
    const char* GetUsage() const override { return "chat-window-screenshot single|start|presence|symbols|commands"; }

    wxTopLevelWindow* OpenWindow(const wxString& kind) override
    {
        m_Account = MakeScreenshotAccount("alice", "secret", 7);
        CClientCore& account = *m_Account;
        if (kind == "symbols") {
            auto* dialog = new CChatStatusBarHelpDlg(nullptr, account);
            dialog->Show();
            return dialog;
        }
        if (kind == "commands") {
            auto* dialog = new CChatConsolidatedHelpDlg(nullptr, account);
            dialog->Show();
            return dialog;
        }
        if (kind != "single" && kind != "start" && kind != "presence")
            return nullptr;
        account.GetContactList().AddGroup("Friends");
        ContactPtr bob = account.GetContactList().AddContact("bob", 8, "Friends", "Bobby", false, 'D', 0, false, 'D',
                                                             'D', 120, 0);
        bob->SetOnline(true, 2);
        auto* window = new CChatSingleDlg(account, bob, false, nullptr);
        const std::int64_t now = std::time(nullptr);
        const auto line = [&](const std::string& text, bool own, int count) {
            CConversationLine shown;
            shown.m_Text = text;
            shown.m_UserName = own ? "alice" : "bob";
            shown.m_Name = own ? "alice" : "Bobby";
            shown.m_Time = now;
            shown.m_Count = count;
            shown.m_Style = own ? ELineStyle::ToOthers : ELineStyle::FromOthers;
            window->AppendMessageLine(*window->GetDisplay(), shown);
        };
        line("Hi Bobby, are you coming to the meeting at three?", true, 1);
        line("Yes, I'll be there. The notes are on http://talvera.example/notes", false, 1);
        window->AddNotice(*window->GetDisplay(), "Bobby has changed the whiteboard.", false);
        line("Bobby waves", false, 2);
        if (kind == "presence") {
            bob->SetAway(true, 2, static_cast<std::int32_t>(now));
            window->ShowPresenceLine(true);
            bob->SetOnline(true, 2);
            window->ShowPresenceLine(true);
        }
        window->GetInputCtrl()->SetValue("See you then");
        CChatStatusBar* bar = window->GetChatStatusBar();
        bar->SetTypingState(bob, 1);
        bar->SetConnectionState(0);
        bar->SetKeyState(4);
        // "start": the window as it first opens, with the contact's local-time status.
        if (kind != "start") {
            window->SetStatusText("Message 1 received by Bobby");
            window->SetSize(480, 400);
        }
        window->Show();
        return window;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CScreenshotApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
