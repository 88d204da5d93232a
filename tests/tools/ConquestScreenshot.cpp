// Opens a game window in the middle of a game (the user plays blue, the tally shows earlier
// games), the rules dialog or the invitation window, and saves a picture of it. Run under Xvfb by
// scripts/screenshot-conquest.sh: conquest-screenshot game|rules|invitation <out.png>
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "game/ConquestDlg.h"
#include "game/ConquestInviteDlg.h"
#include "game/ConquestKeys.h"
#include "game/ConquestMessages.h"
#include "game/ConquestRulesDlg.h"
#include "session/ClientCore.h"
#include "session/SessionEvents.h"
#include "tests/game/ConquestScripts.h"
#include "tests/tools/ScreenshotAccount.h"

#include <memory>

namespace {

constexpr char kGameId[] = "alicebob1700000000";
// Moves of the winning game played before the picture.
constexpr std::size_t kMovesPlayed = 41;

// What the opponent sends, handled at once.
void Receive(CConquestDlg& window, EConquestMessage kind, const std::string& text)
{
    std::unique_ptr<CXmlMessage> message = MakeConquestMessage(kGameId, kind, text);
    auto document = std::make_unique<CXmlDocument>();
    document->SetRoot(message->ReleaseElement());
    CSessionEvent event(EVT_XML_MESSAGE);
    event.SetPayload(std::move(document));
    window.GetEventHandler()->ProcessEvent(event);
}

void PressKey(CConquestDlg& window, int code)
{
    wxKeyEvent release(wxEVT_KEY_UP);
    release.m_keyCode = code;
    window.GetEventHandler()->ProcessEvent(release);
}

class CScreenshotApp : public CAccountPictureApp
{
protected:
    const char* GetUsage() const override { return "conquest-screenshot game|rules|invitation"; }

    wxTopLevelWindow* OpenWindow(const wxString& kind) override
    {
        m_Account = MakeScreenshotAccount("alice", "secret", 7);
        CClientCore& account = *m_Account;
        account.GetContactList().AddGroup("Friends");
        ContactPtr bob = account.GetContactList().AddContact("bob", 8, "Friends", "Bobby", false, 'D', 0, false, 'D',
                                                             'D', 120, 0);
        if (kind == "rules") {
            auto* dialog = new CConquestRulesDlg(nullptr);
            dialog->Show();
            return dialog;
        }
        if (kind == "invitation") {
            auto* window = new CConquestInviteDlg(nullptr, account, bob, kGameId);
            window->Show();
            return window;
        }
        if (kind != "game")
            return nullptr;
        bob->SetConquestWins(2);
        bob->SetConquestLosses(1);
        auto* window = new CConquestDlg(nullptr, account, bob, kGameId);
        window->BeginAsInviter();
        Receive(*window, EConquestMessage::Response, "T");
        const std::vector<EConquestDirection> moves = ParseMoves(kBlueWinsGame);
        for (std::size_t i = 0; i < kMovesPlayed && i < moves.size(); ++i) {
            if (i % 2 == 0)
                PressKey(*window, GetKeypadKey(moves[i]));
            else
                Receive(*window, EConquestMessage::Move, GetDirectionText(moves[i]));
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
