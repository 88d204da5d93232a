// Opens the New Macro window (with a macro half typed) or the "Send Password Protection" question
// and saves a picture of it. Run under Xvfb by scripts/screenshot-conversation-dialogs.sh:
// conversation-dialogs-screenshot newmacro|password <out.png>
#include "conversations/ChatPasswordDlg.h"
#include "conversations/NewMacroDlg.h"
#include "layouts/ConversationLayouts.h"
#include "session/ClientCore.h"
#include "tests/tools/WindowPicture.h"

#include <wx/app.h>
#include <wx/image.h>
#include <wx/memconf.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <cstdio>
#include <memory>

namespace {

class CScreenshotApp : public wxApp
{
public:
    bool OnInit() override
    {
        if (argc < 3) {
            std::fprintf(stderr, "usage: conversation-dialogs-screenshot newmacro|password <out.png>\n");
            return false;
        }
        const wxString kind = argv[1];
        m_Output = argv[2];
        wxInitAllImageHandlers();
        wxConfigBase::Set(new wxMemoryConfig());
        CClientCoreEnvironment environment;
        environment.m_Resolve = [](const std::string&, wxIPV4address&) { return false; };
        m_Account = std::make_unique<CClientCore>("alice", "secret", true, false, "login.invalid", 0, true, 10, 120,
                                                  environment);
        m_Account->SetUserId(7);
        CClientCore* account = m_Account.get();
        CNewMacroDlg::AccountLookup() = [account](std::int32_t) { return account; };

        wxTopLevelWindow* window = nullptr;
        if (kind == "newmacro") {
            CNewMacroDlg* dialog = ShowNewMacroWindow(account, nullptr, &m_Target);
            wxDynamicCast(dialog->FindWindow(ID_NEW_MACRO_DEFINITION), wxTextCtrl)
                ->SetValue("Back in %cd:2026/12/24 - ask %na again then.\nAlice");
            wxDynamicCast(dialog->FindWindow(ID_NEW_MACRO_NAME), wxTextCtrl)->SetValue("later");
            window = dialog;
        } else if (kind == "password") {
            auto* dialog = new CChatPasswordDlg(nullptr, *account);
            dialog->Show();
            window = dialog;
        }
        if (!window) {
            std::fprintf(stderr, "unknown window \"%s\"\n", static_cast<const char*>(kind.utf8_str()));
            return false;
        }
        window->Move(20, 20);
        m_Timer.Bind(wxEVT_TIMER, [this, window](wxTimerEvent&) {
            m_Result = SaveWindowPicture(window, m_Output) ? 0 : 1;
            window->Destroy();
            ExitMainLoop();
        });
        m_Timer.StartOnce(1500);
        return true;
    }

    int OnExit() override
    {
        m_Account.reset();
        delete wxConfigBase::Set(nullptr);
        return m_Result;
    }

private:
    wxString m_Output;
    std::unique_ptr<CClientCore> m_Account;
    wxEvtHandler m_Target;
    wxTimer m_Timer;
    int m_Result = 1;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CScreenshotApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
