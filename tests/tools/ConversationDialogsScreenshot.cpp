// Opens the New Macro window (with a macro half typed) or the "Send Password Protection" question
// and saves a picture of it. Run under Xvfb by scripts/screenshot-conversation-dialogs.sh:
// conversation-dialogs-screenshot newmacro|password <out.png>
#include "conversations/ChatPasswordDlg.h"
#include "conversations/NewMacroDlg.h"
#include "layouts/ConversationLayouts.h"
#include "session/ClientCore.h"
#include "tests/tools/ScreenshotAccount.h"

#include <wx/textctrl.h>

#include <memory>

namespace {

class CScreenshotApp : public CAccountPictureApp
{
protected:
    const char* GetUsage() const override { return "conversation-dialogs-screenshot newmacro|password"; }

    wxTopLevelWindow* OpenWindow(const wxString& kind) override
    {
        m_Account = MakeScreenshotAccount("alice", "secret", 7);
        CClientCore* account = m_Account.get();
        CNewMacroDlg::AccountLookup() = [account](std::int32_t) { return account; };
        if (kind == "newmacro") {
            CNewMacroDlg* dialog = ShowNewMacroWindow(account, nullptr, &m_Target);
            wxDynamicCast(dialog->FindWindow(ID_NEW_MACRO_DEFINITION), wxTextCtrl)
                ->SetValue("Back in %cd:2026/12/24 - ask %na again then.\nAlice");
            wxDynamicCast(dialog->FindWindow(ID_NEW_MACRO_NAME), wxTextCtrl)->SetValue("later");
            return dialog;
        }
        if (kind == "password") {
            auto* dialog = new CChatPasswordDlg(nullptr, *account);
            dialog->Show();
            return dialog;
        }
        return nullptr;
    }

private:
    wxEvtHandler m_Target;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CScreenshotApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
