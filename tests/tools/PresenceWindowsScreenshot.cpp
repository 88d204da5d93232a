// Opens one of the presence windows with sample contents and saves a picture of it. Run under Xvfb
// by scripts/screenshot-presence-windows.sh:
// presence-windows-screenshot statusprofile|statusoffline|away|newaway|saveaway|editaway|dirinfo|editdirinfo
//                             <out.png>
#include "contacts/AwayDlg.h"
#include "contacts/AwayMessageDlg.h"
#include "contacts/DirInfoDlg.h"
#include "contacts/EditDirInfoDlg.h"
#include "contacts/PresenceWindowSupport.h"
#include "contacts/StatusProfileDlg.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "layouts/PresenceLayouts.h"
#include "session/ClientCore.h"
#include "tests/tools/WindowPicture.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <cstring>
#include <memory>

namespace {

// Supplies one filled-in directory record for three pictures: the viewer for a contact, the viewer
// for a stranger and the editor. The windows get it directly through ShowRecord or FillFields, so
// no server has to answer a lookup.
DirectoryInfoRecord SampleRecord()
{
    DirectoryInfoRecord record;
    using R = DirectoryInfoRecord;
    record.m_Fields[R::Name] = "Bob Carver";
    record.m_Fields[R::Nickname] = "Bobby";
    record.m_Fields[R::Email] = "bob@example.org";
    record.m_Fields[R::Phone1] = "+1 555 0100";
    record.m_Fields[R::Phone2] = "+1 555 0199";
    record.m_Fields[R::Address1] = "12 Harbour Road";
    record.m_Fields[R::Address2] = "Flat 3";
    record.m_Fields[R::City] = "Springfield";
    record.m_Fields[R::State] = "IL";
    record.m_Fields[R::Zip] = "62701";
    record.m_Fields[R::Country] = "United States";
    record.m_Fields[R::Department] = "Woodwork";
    record.m_Fields[R::AccountType] = "Standard";
    record.m_Fields[R::Interests] = "Sailing, chess, old maps";
    record.m_Fields[R::Website] = "http://bob.example.org/";
    record.m_Fields[R::Anything] =
        "I build boats and tables. Ask me about oak, about knots, or about the best harbour for a quiet week.";
    return record;
}

// Every kind starts from the same account with two contacts, Bob online and away and Carol not set
// online; the chain of tests then opens one window and fills it by hand. An unknown kind returns
// null. Because it derives straight from CWindowPictureApp, it holds and frees the account itself.
class CScreenshotApp : public CWindowPictureApp
{
protected:
    const char* GetUsage() const override
    {
        return "presence-windows-screenshot statusprofile|statusoffline|away|newaway|saveaway|editaway|dirinfo|"
               "dirinfostranger|editdirinfo";
    }

    wxTopLevelWindow* OpenWindow(const wxString& kind) override
    {
        CClientCoreEnvironment environment;
        // The lookup fails at once, so the server name given below never leads to a connection.
        environment.m_Resolve = [](const std::string&, wxIPV4address&) { return false; };
        // Differs from MakeScreenshotAccount in the third argument, which is false here and true
        // there; the other values match.
        m_Account = std::make_unique<CClientCore>("alice", "secret", false, false, "login.invalid", 0, true, 10, 120,
                                                  environment);
        m_Account->SetUserId(7);
        m_Account->SetFeatureMask({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                   0xFF, 0xFF, 0xFF});
        m_Account->SetAwayMessage("Out sailing until Sunday - see http://talvera.example/harbour for the route.");
        CClientCore* account = m_Account.get();
        // Answers with this one account whatever id is asked for. The function keeps a plain
        // pointer, so it must not be called after Release has freed the account.
        PresenceAccountLookup() = [account](std::int32_t) { return account; };
        CContactList& list = account->GetContactList();
        list.AddGroup("Friends");
        m_Bob = list.AddContact("bob", 8, "Friends", "Bobby", false, 'D', 0x0100007F, false, 'D', 'D', 60, 0);
        ContactPtr carol = list.AddContact("carol", 9, "Friends", "Carol", false, 'D', 0, false, 'D', 'D', -1, 0);
        m_Bob->SetOnline(true, 1700000000);
        // The two times are 3600 apart, with the first equal to the time Bob came online.
        m_Bob->SetAway(true, 1700000000, 1700003600);

        if (kind == "statusprofile") {
            // Both functions are replaced before the viewer opens, so that it takes Bob as
            // connected and whatever it sends him is dropped. The answers he would have given
            // follow below.
            CStatusProfileDlg::Peer().m_IsConnected = [](const CClientCore&, const CContact&) { return true; };
            CStatusProfileDlg::Peer().m_Send = [](CClientCore&, const ContactPtr&, std::unique_ptr<CXmlMessage>) {};
            CStatusProfileDlg* viewer = ShowStatusProfileDlg(account, m_Bob, nullptr);
            // The viewer must be open before an answer is routed. The BuddyID has to be Bob's id,
            // 8, and the away message and the profile arrive as two separate documents.
            Answer("<AwayMsg BuddyID=\"8\"><Away>Out sailing, back on Sunday.</Away></AwayMsg>");
            Answer("<StatusMsg BuddyID=\"8\"><StatusProfile>Boat builder. Pictures at "
                   "http://bob.example.org/boats</StatusProfile><IdleTime>900</IdleTime></StatusMsg>");
            return viewer;
        }
        if (kind == "statusoffline") {
            // No server to ask: the texts that wait for the answers stay.
            return ShowStatusProfileDlg(account, carol, nullptr);
        }
        if (kind == "away") {
            ShowAwayDlg(account, true, true);
            CAwayDlg* window = GetAwayDlg(account, false);
            // The senders are given by user id: 8 is Bob and 9 is Carol, both added to the contact
            // list above.
            window->AddOrUpdateSender(8);
            window->AddOrUpdateSender(9);
            return window;
        }
        if (kind == "newaway" || kind == "saveaway") {
            // Both kinds use the same editor and differ in its second argument. Only "newaway"
            // also ticks the store box further down. The event handler passed as the target is a
            // member, so it is still there after this function returns.
            auto* editor = new CAwayMessageDlg(*account, kind == "saveaway", nullptr, &m_Target);
            // SetValue, unlike ChangeValue, sends a text event, so the editor's handlers see the
            // sample text as if it had been typed.
            wxDynamicCast(editor->FindWindow(ID_AWAY_EDITOR_MESSAGE), wxTextCtrl)
                ->SetValue("At the dentist until three.\nUrgent things: call the office.");
            wxDynamicCast(editor->FindWindow(ID_AWAY_EDITOR_TITLE), wxTextCtrl)->SetValue("Dentist");
            if (kind == "newaway")
                wxDynamicCast(editor->FindWindow(ID_AWAY_EDITOR_STORE), wxCheckBox)->SetValue(true);
            editor->Show();
            return editor;
        }
        if (kind == "editaway") {
            // The message is added first because the editor is opened by its title, "Lunch", and
            // the two must match.
            account->GetPreferences().m_AwayMessages.Add("Lunch", "Out for lunch, back at 1:30.");
            auto* editor = new CAwayMessageDlg(*account, "Lunch", std::string(), nullptr, &m_Target);
            editor->Show();
            return editor;
        }
        if (kind == "dirinfo") {
            CDirInfoDlg* viewer = ShowDirInfoDlg(account, m_Bob, nullptr);
            viewer->ShowRecord(SampleRecord());
            return viewer;
        }
        if (kind == "dirinfostranger") {
            // A conference participant who is no contact: no status/profile to show.
            CDirInfoDlg* viewer = ShowDirInfoForUser(account, 909, "zed", nullptr);
            viewer->ShowRecord(SampleRecord());
            return viewer;
        }
        if (kind == "editdirinfo") {
            CEditDirInfoDlg* editor = ShowEditDirInfoDlg(account, nullptr);
            // The fields are filled, then made editable, and the status line is set last, which
            // leaves the window as it looks with a record ready to change.
            editor->FillFields(SampleRecord());
            editor->SetFieldsEditable(true);
            editor->SetStatusText("Please make any changes and press \"Send to Server\" when finished");
            return editor;
        }
        return nullptr;
    }

    void Release() override
    {
        // Lets go of the contact before the account whose list it came from.
        m_Bob.reset();
        m_Account.reset();
    }

private:
    void Answer(const char* text)
    {
        auto document = std::make_unique<CXmlDocument>();
        // Text that can't be parsed is dropped without a message, and the window keeps what it
        // showed before. Otherwise the document is handed over and belongs to the receiver.
        if (document->LoadFromMemory(text, std::strlen(text), "UTF-8"))
            RouteStatusProfileReply(*m_Account, std::move(document));
    }

    std::unique_ptr<CClientCore> m_Account;
    ContactPtr m_Bob;
    // Stands in for the window that would receive the editor's events.
    wxEvtHandler m_Target;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CScreenshotApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
