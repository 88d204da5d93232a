// Alice and Bob, two real clients logged in to the test server and talking over a direct
// connection: the icon Alice picks on her Contact Icons page (reached from her conversation's menu)
// is offered to Bob's conversation, which asks him and then shows it; and the pair Alice generates
// on her Encryption page is the key Bob's client checks at their next connection.
#include "conversations/ChatSingleDlg.h"
#include "conversations/ConversationWindowServices.h"
#include "layouts/ConversationLayouts.h"
#include "layouts/PreferencesClientPagesLayouts.h"
#include "layouts/PreferencesLayouts.h"
#include "peer/IncorrectKeyDlg.h"
#include "peer/KeyFingerprintCtrl.h"
#include "preferences/PreferencesDlg.h"
#include "preferences/PreferencesPickers.h"
#include "preferences/PreferencesPrompts.h"
#include "tests/conversations/ChatEndToEndFixture.h"
#include "tests/peer/KeyChangeFixture.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/statbmp.h>
#include <wx/treectrl.h>

using TestSupport::PumpUntil;

namespace {

void ClickIn(wxWindow* window, int id)
{
    wxWindow* control = window->FindWindow(id);
    ASSERT_TRUE(control) << id;
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(control);
    control->GetEventHandler()->ProcessEvent(click);
}

// The preferences' choosers and questions for one test: questions answered Yes, the open chooser
// answered with a file.
class CPreferencesAnswers
{
public:
    CPreferencesAnswers() : m_Saved(GetPreferencesPrompts()), m_SavedPickers(GetPreferencesPickers())
    {
        GetPreferencesPrompts().m_AskYesNo = [this](wxWindow*, const wxString& caption, const wxString&, long) {
            m_Asked.push_back(caption.utf8_string());
            return true;
        };
        GetPreferencesPickers().m_ChooseFile = [this](wxWindow*, const wxString&, const wxString&,
                                                      const wxString&) { return wxString::FromUTF8(m_File); };
    }
    ~CPreferencesAnswers()
    {
        GetPreferencesPrompts() = m_Saved;
        GetPreferencesPickers() = m_SavedPickers;
    }

    std::string m_File;
    std::vector<std::string> m_Asked;

private:
    CPreferencesPrompts m_Saved;
    CPreferencesPickers m_SavedPickers;
};

class ContactIconEndToEndTest : public ChatEndToEndFixture
{
protected:
    void InstallMoreConversations() override { InstallPreferencesWindow(); }
};

TEST_F(ContactIconEndToEndTest, AnIconChosenOnAlicesPageReachesBobsConversation)
{
    CPreferencesAnswers answers;
    for (CClientCore* account : {&Alice(), &Bob()}) {
        account->GetPreferences().m_Chat.m_Grouped = false;
        account->SetFeatureMask({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                 0xFF, 0xFF});
    }
    Bob().GetPreferences().m_BuddyIcons.SetOnList(CBuddyIconsPreferences::ShowAsk);

    // A picture wider than an icon: others get it fitted into 64 x 64.
    char pattern[] = "/tmp/talvera-icon-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    wxImage picture(80, 40);
    picture.SetRGB(wxRect(0, 0, 80, 40), 200, 30, 30);
    answers.m_File = folder + "/red boat.png";
    ASSERT_TRUE(picture.SaveFile(wxString::FromUTF8(answers.m_File), wxBITMAP_TYPE_PNG));

    // Alice opens the Contact Icons page from her conversation's menu, picks the picture, saves.
    const ContactPtr bobContact = Alice().GetContactList().FindContact(kBobId);
    ASSERT_TRUE(OpenConversation(Alice(), bobContact, true, true, nullptr));
    CChatSingleDlg* alicesWindow = FindSingleConversation(Alice(), kBobId);
    ASSERT_TRUE(alicesWindow);
    wxCommandEvent openIcons(wxEVT_MENU, ID_CONV_ICON_PREFERENCES);
    alicesWindow->GetEventHandler()->ProcessEvent(openIcons);
    CPreferencesDlg* preferences = CPreferencesDlg::Find(kAliceId);
    ASSERT_TRUE(preferences);
    ASSERT_EQ(preferences->GetSelectedPageName(), "Contact Icons");
    ClickIn(preferences->GetHostPanel(), ID_ICONS_SELECT);
    ClickIn(preferences, ID_PREFERENCES_SAVE);
    ASSERT_EQ(CPreferencesDlg::Find(kAliceId), nullptr);
    ASSERT_NE(Alice().GetPreferences().m_BuddyIcons.GetLastUpdated(), 0);

    // Bob's conversation with her asks for the icon, asks him, and shows it.
    std::string question;
    auto& windows = GetConversationWindowServices();
    windows.m_AskContactIcon = [&question, ask = windows.m_AskContactIcon](CClientCore& account, wxWindow* parent,
                                                                            const std::string& alias,
                                                                            const wxImage& image) {
        // Bob answers the real question with its "&Yes".
        wxTheApp->CallAfter([&question] {
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* dialog = dynamic_cast<wxDialog*>(window); dialog && dialog->IsModal()) {
                    question = dialog->GetTitle().utf8_string();
                    ClickIn(dialog, ID_ICON_YES);
                    return;
                }
        });
        return ask(account, parent, alias, image);
    };
    // Her conversation connected them; his window, opened on a live connection, asks at once.
    const ContactPtr aliceContact = Bob().GetContactList().FindContact(kAliceId);
    ASSERT_TRUE(PumpUntil([&] {
        return IsPeerConnected(&Alice(), bobContact.get()) && IsPeerConnected(&Bob(), aliceContact.get());
    }));
    ASSERT_TRUE(OpenConversation(Bob(), aliceContact, true, true, nullptr));
    CChatSingleDlg* bobsWindow = FindSingleConversation(Bob(), kAliceId);
    ASSERT_TRUE(bobsWindow);
    ASSERT_TRUE(PumpUntil([&] { return !aliceContact->GetIcon().empty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(question, "Accept contact icon from " + aliceContact->GetAlias() + "?");
    ASSERT_TRUE(PumpUntil([&] {
        auto* shown = dynamic_cast<wxStaticBitmap*>(bobsWindow->GetContactIconControl());
        return shown && shown->GetBitmap().GetSize() == wxSize(64, 32);
    }));
    const wxImage shown =
        dynamic_cast<wxStaticBitmap*>(bobsWindow->GetContactIconControl())->GetBitmap().ConvertToImage();
    EXPECT_EQ(wxColour(shown.GetRed(32, 16), shown.GetGreen(32, 16), shown.GetBlue(32, 16)), wxColour(200, 30, 30));
    EXPECT_EQ(answers.m_Asked, std::vector<std::string>{});
    wxFileName::Rmdir(wxString::FromUTF8(folder), wxPATH_RMDIR_RECURSIVE);
}

using EncryptionEndToEndTest = KeyChangeFixture;

TEST_F(EncryptionEndToEndTest, APairGeneratedOnAlicesPageIsTheKeyBobChecksAtTheNextConnection)
{
    CPreferencesAnswers answers;
    const CIdentityPair aliceOld = MakePair();
    const CIdentityPair bob = MakePair();
    LogInBoth();
    GiveIdentity(Alice(), aliceOld, m_StoreA);
    GiveIdentity(Bob(), bob, m_StoreB);
    ASSERT_TRUE(WriteKeyFile(m_StoreA + "/bob-0-Key.txt", bob.Public, EKeyFileKind::PublicKey));
    ASSERT_TRUE(WriteKeyFile(m_StoreB + "/Alice-0-Key.txt", aliceOld.Public, EKeyFileKind::PublicKey));
    ConnectAndExchange(Alice(), kBobId, "before the new pair");
    ExpectConnectedWith(PEER_KEY_MATCHES, PEER_KEY_MATCHES);
    Disconnect();

    // Alice makes a new pair on her Encryption page and saves.
    CPreferencesDlg* preferences = ShowPreferencesDlg(&Alice(), nullptr);
    ASSERT_TRUE(preferences);
    preferences->GetTree()->SelectItem(preferences->FindItem("Encryption"));
    ASSERT_EQ(preferences->GetSelectedPageName(), "Encryption");
    ClickIn(preferences->GetHostPanel(), ID_ENCRYPTION_GENERATE);
    EXPECT_EQ(answers.m_Asked, std::vector<std::string>{"Confirm RSA Keypair Generation"});
    ClickIn(preferences, ID_PREFERENCES_SAVE);
    ASSERT_EQ(CPreferencesDlg::Find(kAliceId), nullptr);
    const std::string newPublic = Alice().GetCryptoKeys().GetPublicKey();
    ASSERT_NE(newPublic, aliceOld.Public);
    EXPECT_EQ(ValidatePublicKey(newPublic, Alice().GetMaxKeyBits()), KEY_CHECK_OK);

    // The next connection carries it, and Bob's side finds it differs from the one he stored.
    ConnectAndExchange(Alice(), kBobId, "after the new pair");
    ExpectConnectedWith(PEER_KEY_MATCHES, PEER_KEY_MISMATCH);
    EXPECT_EQ(Bob().GetContactList().FindContact(kAliceId)->GetPublicKey(), newPublic);
    const std::vector<wxWindow*> shown = KeyWindows("_IncorrectKey");
    ASSERT_EQ(shown.size(), 1u);
    auto* window = dynamic_cast<CIncorrectKeyDlg*>(shown[0]);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->GetAccountId(), kBobId);
    EXPECT_EQ(window->GetReceivedKeyControl()->GetKey().utf8_string(), newPublic);
    EXPECT_EQ(window->GetStoredKeyControl()->GetKey().utf8_string(), aliceOld.Public);
}

} // namespace
