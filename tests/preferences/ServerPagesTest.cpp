// The three server pages of the Preferences window with real controls, their server played by
// the test through replayed requests (nothing touches the network; what a page writes is kept):
// per page a table of answers and the status line and controls each leaves, the records written
// byte for byte, the question on leaving with changes not sent, a page that goes while its request
// runs, and that no password reaches the log.
#include "layouts/ServerPreferencesLayouts.h"
#include "preferences/ContactsPage.h"
#include "preferences/OfflineEmailPage.h"
#include "preferences/PasswordPage.h"
#include "session/ServerRequest.h"
#include "support/TestServerContacts.h"
#include "tests/preferences/ReplayedRequestsFixture.h"

#include <wx/log.h>
#include <wx/radiobox.h>

using TestSupport::CTestContactService;
using TestSupport::ServerOfflineEmail;

namespace {

// Open gives this key to the account and Deciphered uses it again on what was written, so both
// sides must take it from here.
constexpr char kSessionKey[] = "0123456789abcdef";
constexpr char kRetrievingContacts[] = "Retrieving contact list preferences from server, please wait";
constexpr char kSendingContacts[] = "Sending contact list preferences to server, please wait";
constexpr char kMakeChanges[] = "Please make any changes and press \"Send to Server\" when finished";
constexpr char kContactsSucceeded[] = "Updating contact list preferences succeeded";
constexpr char kContactsUnreachable[] =
    "Updating contact list preferences failed because the server could not be reached";
constexpr char kContactsDisabled[] = "Updating contact list preferences is disabled by your Talvera Administrator";
constexpr char kEmailSucceeded[] = "Updating your offline email preferences succeeded";
constexpr char kEmailUnreachable[] =
    "Updating your offline email preferences failed because the server could not be reached";
constexpr char kEmailDisabled[] = "Updating your offline email preferences is disabled by your Talvera Administrator";
// The text for a connection lost while sending. A status of 16 from the server gives a different
// wording, held in notSaved in the replies table.
constexpr char kPasswordLost[] = "Password Change Failed: Your password could not be saved at this time\n"
                                 "due to a communcation error.  Try again later.";

using Bytes = std::vector<std::uint8_t>;

// A reply status as the pages receive it: four bytes, laid out by the test server's own writer so
// that the byte order is defined in one place.
Bytes Status(std::int32_t value)
{
    Bytes bytes(4, 0);
    TestSupport::CTestServer::PutInt32(bytes, 0, value);
    return bytes;
}

// One contact setting as the page should write it: the number at offset 4, the letter at 8 and
// zeros elsewhere. Setting(514, 'Y') gives 0, 0, 0, 0, 2, 2, 0, 0, 'Y', 0, 0, 0.
Bytes Setting(std::int32_t number, char value)
{
    Bytes bytes(12, 0);
    TestSupport::CTestServer::PutInt32(bytes, 4, number);
    bytes[8] = static_cast<std::uint8_t>(value);
    return bytes;
}

// Puts records end to end, either to compare a whole body or to let several statuses arrive as one
// piece.
Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Everything but the 20-byte header.
Bytes Body(const CServerRequest& request)
{
    const Bytes& written = request.GetWritten();
    // Less than a whole header counts as no body, so tests can ask for the body before anything
    // has been written.
    return written.size() < 20 ? Bytes() : Bytes(written.begin() + 20, written.end());
}

// Each case opens a page on a fresh account, feeds its request by hand and looks at the controls.
// Open sets m_Account and m_Host, and CloseDialog ends their validity, so nothing may use them
// between the two.
class ServerPagesTest : public ReplayedRequestsFixture
{
protected:
    // A network of 0 is an account outside any network. With another value the Contacts page
    // leaves out two boxes and the Password page empties its forum note.
    CPreferencesDlg* Open(const wxString& page, std::int32_t network = 0)
    {
        CClientCore& account = MakeAccount("alice", 7, network);
        // The password record is enciphered with the session key, so it has to be in place before
        // a page sends one.
        account.GetCryptoKeys().SetSessionKey(std::string(kSessionKey));
        // The cases of a table share the settings file, where an earlier case saved its whitelist.
        account.SetWhitelist(false);
        m_Account = &account;
        CPreferencesDlg* dialog = ShowPreferencesDlg(&account, nullptr);
        Select(*dialog, page);
        // Taken after the page is selected, so that the lookups by id find that page's controls.
        m_Host = dialog->GetHostPanel();
        return dialog;
    }
    void CloseDialog()
    {
        // The window goes first because it works on the account. Idle processing then disposes of
        // closed requests, which live until idle time, and only after that are the accounts
        // released.
        ClosePreferencesDlg(m_Account);
        if (wxTheApp)
            wxTheApp->ProcessIdle();
        m_Accounts.clear();
    }

    static CServerRequest* Request()
    {
        const std::vector<CServerRequest*> open = ListOpenRequests();
        // Null unless exactly one request is open, so a test that asserts on the result also
        // checks that no second one was started.
        return open.size() == 1 ? open[0] : nullptr;
    }
    std::string StatusLine() const
    {
        auto* status = Control<wxStaticText>(m_Host, ID_SERVER_PAGE_STATUS);
        // A text no case expects, so a missing label fails the comparison and is named in the
        // message.
        return status ? status->GetLabel().utf8_string() : "<no status line>";
    }
    bool Enabled(int id) const
    {
        wxWindow* control = m_Host->FindWindow(id);
        // A missing control counts as disabled. Tests that mean a control is absent use FindWindow
        // instead.
        return control && control->IsEnabled();
    }
    bool Ticked(int id) const
    {
        auto* box = Control<wxCheckBox>(m_Host, id);
        return box && box->GetValue();
    }
    void Type(int id, const std::string& text)
    {
        auto* field = Control<wxTextCtrl>(m_Host, id);
        ASSERT_TRUE(field) << id;
        field->SetValue(wxString::FromUTF8(text));
    }
    std::string Text(int id) const
    {
        auto* field = Control<wxTextCtrl>(m_Host, id);
        return field ? field->GetValue().utf8_string() : "<no field>";
    }
    void Send(int id = ID_SERVER_PAGE_SEND) { Click(m_Host, id); }

    CClientCore* m_Account = nullptr;
    wxWindow* m_Host = nullptr;
};

// ---- Contacts ----

TEST_F(ServerPagesTest, ContactsFetchTable)
{
    // The replies arrive one after the other, then the connection is lost if asked for. One flag,
    // enabled, stands for all three boxes and the send button.
    struct Case
    {
        const char* name;
        std::vector<Bytes> replies;
        bool lost;
        std::string status;
        bool enabled, notify, superBuddy;
    };
    // The first byte is super buddy and the second the notification, so Y, N ticks super buddy
    // alone. A capital Y is the one letter that ticks; y and X leave both off. With a single byte
    // nothing is applied yet.
    const Case kCases[] = {
        {"Y and N", {{'Y', 'N'}}, false, kMakeChanges, true, false, true},
        {"N and Y", {{'N', 'Y'}}, false, kMakeChanges, true, true, false},
        {"other letters", {{'y', 'X'}}, false, kMakeChanges, true, false, false},
        {"one byte waits", {{'N'}}, false, kRetrievingContacts, false, false, false},
        {"one byte, then the other", {{'N'}, {'Y'}}, false, kMakeChanges, true, true, false},
        {"one byte, then lost", {{'N'}}, true, "The server could not be reached, try again later", false, false, false},
        {"lost", {}, true, "The server could not be reached, try again later", false, false, false},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        Open("Contacts");
        EXPECT_EQ(StatusLine(), kRetrievingContacts);
        CServerRequest* request = Request();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->GetHeader().m_Code, 1115);
        // Separate calls stand for separate arrivals, so the page has to keep the first byte until
        // the second comes.
        for (const Bytes& reply : test.replies)
            request->ReplayInput(reply.data(), reply.size());
        if (test.lost)
            request->ReplayLost();
        // A fetch sends its header alone. The request can still be read after it is lost, since it
        // is not disposed of before idle time.
        EXPECT_TRUE(Body(*request).empty());
        EXPECT_EQ(StatusLine(), test.status);
        for (int id : {ID_CONTACTS_PAGE_NOTIFY, ID_CONTACTS_PAGE_WHITELIST, ID_CONTACTS_PAGE_SUPER_BUDDY,
                       ID_SERVER_PAGE_SEND})
            EXPECT_EQ(Enabled(id), test.enabled) << id;
        EXPECT_EQ(Ticked(ID_CONTACTS_PAGE_NOTIFY), test.notify);
        EXPECT_EQ(Ticked(ID_CONTACTS_PAGE_SUPER_BUDDY), test.superBuddy);
        CloseDialog();
    }
}

TEST_F(ServerPagesTest, ContactsUpdateTable)
{
    struct Case
    {
        const char* name;
        std::vector<Bytes> replies; // each arrives as one piece
        bool lost;
        // How many records had been written by the end. The first goes out on connecting and each
        // 0 releases the next, so "0, then 5" makes two.
        std::size_t records;
        std::string status;
        // A non-zero status shuts the page, while a lost connection opens it again for another
        // try.
        bool enabled;
        bool whitelist; // the account's afterwards (it was off; the box is ticked)
    };
    // "Three at once" checks that 12 bytes in one piece are taken as three statuses. In the last
    // row two halves of two bytes form the first 0, and two whole statuses follow.
    const Case kCases[] = {
        {"0, 0, 0", {Status(0), Status(0), Status(0)}, false, 3, kContactsSucceeded, true, true},
        {"three at once", {Join({Status(0), Status(0), Status(0)})}, false, 3, kContactsSucceeded, true, true},
        {"5", {Status(5)}, false, 1, kContactsDisabled, false, false},
        {"6", {Status(6)}, false, 1, kContactsUnreachable, false, false},
        {"16", {Status(16)}, false, 1, kContactsUnreachable, false, false},
        {"another value", {Status(1)}, false, 1, kContactsUnreachable, false, false},
        {"0, then 5", {Status(0), Status(5)}, false, 2, kContactsDisabled, false, false},
        {"0, 0, then 16", {Status(0), Status(0), Status(16)}, false, 3, kContactsUnreachable, false, false},
        {"lost at once", {}, true, 1, kContactsUnreachable, true, false},
        {"0, then lost", {Status(0)}, true, 2, kContactsUnreachable, true, false},
        {"a short reply waits", {{0, 0}}, false, 1, kSendingContacts, false, false},
        {"a short reply, then the rest", {{0, 0}, {0, 0}, Status(0), Status(0)}, false, 3, kContactsSucceeded, true,
         true},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        Open("Contacts");
        // Super buddy off and notification on. Ticking super buddy and the whitelist then makes
        // all three settings Y, as the expected records have it.
        const Bytes fetched = {'N', 'Y'};
        Request()->ReplayInput(fetched.data(), fetched.size());
        Toggle(m_Host, ID_CONTACTS_PAGE_SUPER_BUDDY);
        Toggle(m_Host, ID_CONTACTS_PAGE_WHITELIST);
        Send();
        EXPECT_EQ(StatusLine(), kSendingContacts);
        EXPECT_FALSE(Enabled(ID_SERVER_PAGE_SEND));
        CServerRequest* request = Request();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->GetHeader().m_Code, 1620);
        // Nothing of the body goes out before the connection is made; this lets the first record
        // go.
        request->ReplayConnection();
        for (const Bytes& reply : test.replies)
            request->ReplayInput(reply.data(), reply.size());
        if (test.lost)
            request->ReplayLost();

        const Bytes all = Join({Setting(514, 'Y'), Setting(516, 'Y'), Setting(517, 'Y')});
        // Compared with the first 12 * records bytes of the full sequence, which checks the order
        // as well as where the sending stopped.
        EXPECT_EQ(Body(*request), Bytes(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(12 * test.records)));
        EXPECT_EQ(StatusLine(), test.status);
        for (int id : {ID_CONTACTS_PAGE_NOTIFY, ID_CONTACTS_PAGE_WHITELIST, ID_CONTACTS_PAGE_SUPER_BUDDY,
                       ID_SERVER_PAGE_SEND})
            EXPECT_EQ(Enabled(id), test.enabled) << id;
        EXPECT_EQ(m_Account->IsWhitelist(), test.whitelist);
        // A request ends with success, refusal or loss; the one that waits for the rest of a short
        // reply stays open.
        EXPECT_EQ(CountOpenRequests(), test.status == kSendingContacts ? 1 : 0);
        CloseDialog();
    }
}

TEST_F(ServerPagesTest, ContactsOnANetworkOfferOnlyTheNotification)
{
    Open("Contacts", 3);
    // Set so that the last check can tell an untouched account from one overwritten by the N that
    // is sent.
    m_Account->SetWhitelist(true);
    EXPECT_FALSE(m_Host->FindWindow(ID_CONTACTS_PAGE_WHITELIST));
    EXPECT_FALSE(m_Host->FindWindow(ID_CONTACTS_PAGE_SUPER_BUDDY));
    const Bytes fetched = {'Y', 'N'};
    Request()->ReplayInput(fetched.data(), fetched.size());
    EXPECT_TRUE(Enabled(ID_CONTACTS_PAGE_NOTIFY));
    Toggle(m_Host, ID_CONTACTS_PAGE_NOTIFY);
    Send();
    CServerRequest* request = Request();
    ASSERT_TRUE(request);
    request->ReplayConnection();
    for (int i = 0; i < 3; ++i)
        request->ReplayInput(Status(0).data(), 4);
    // All three records go out even here. A setting without a box is sent as N, although super
    // buddy was fetched as Y; the notification was fetched as N and toggled to Y.
    EXPECT_EQ(Body(*request), Join({Setting(514, 'N'), Setting(516, 'Y'), Setting(517, 'N')}));
    EXPECT_EQ(StatusLine(), kContactsSucceeded);
    // The third record was accepted, yet without a whitelist box the account keeps its own value.
    EXPECT_TRUE(m_Account->IsWhitelist());
}

TEST_F(ServerPagesTest, LeavingContactsWithChangesNotSentAsks)
{
    // The flags up to pending set the scene and answer is the reply held ready: true is Yes, stay.
    // The last two are what should follow.
    struct Case
    {
        const char* name;
        bool fetched, changed, pending;
        bool answer, asked, stays;
    };
    // Changes count while they can still be sent. Once sending has begun, or before the fetch is
    // answered, the page is left without a question.
    const Case kCases[] = {
        {"unchanged", true, false, false, true, false, false},
        {"changed, Yes stays", true, true, false, true, true, true},
        {"changed, No goes", true, true, false, false, true, false},
        {"changed while sending", true, true, true, true, false, false},
        {"still fetching", false, false, false, true, false, false},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        CPreferencesDlg* dialog = Open("Contacts");
        if (test.fetched) {
            const Bytes fetched = {'N', 'Y'};
            Request()->ReplayInput(fetched.data(), fetched.size());
        }
        if (test.changed)
            Toggle(m_Host, ID_CONTACTS_PAGE_NOTIFY);
        if (test.pending)
            Send();
        m_Asked.clear();
        // One answer is queued even where no question is expected, so an unwanted question shows
        // up in m_Asked.
        m_Answers = {test.answer};
        Select(*dialog, "Server");
        EXPECT_EQ(dialog->GetSelectedPageName(), test.stays ? "Contacts" : "Server");
        EXPECT_EQ(m_Asked.size(), test.asked ? 1u : 0u);
        if (!m_Asked.empty()) {
            EXPECT_EQ(m_Asked[0].Caption, "Error: Changes not Sent to Server");
        }
        // Leaving closes a running request, which covers the rows that are sending or still
        // fetching. No row both stays and is pending, so 0 is expected throughout.
        EXPECT_EQ(CountOpenRequests(), test.stays && test.pending ? 1 : 0);
        CloseDialog();
    }
}

// ---- Password ----

class PasswordPageTest : public ServerPagesTest
{
protected:
    // The page with the current password accepted and the new one typed twice.
    void TypeNewPassword(const std::string& password)
    {
        // This is the account's password in the fixture. It must be typed first, as the new fields
        // open when it matches.
        Type(ID_PASSWORD_PAGE_CURRENT, "secret");
        Type(ID_PASSWORD_PAGE_NEW, password);
        Type(ID_PASSWORD_PAGE_CONFIRM, password);
    }
    // The 20 bytes the page wrote, deciphered as the server does.
    static Bytes Deciphered(const CServerRequest& request)
    {
        // A record that cannot be deciphered comes back empty and so fails the comparison with the
        // expected 20 bytes.
        return CTestContactService::DecipherSessionRecord(kSessionKey, Body(request)).value_or(Bytes());
    }
};

TEST_F(PasswordPageTest, TheCurrentPasswordOpensTheNewFieldsAndTheRulesGuardSending)
{
    Open("Password");
    EXPECT_EQ(StatusLine(), "Please enter your current password.");
    EXPECT_TRUE(Enabled(ID_PASSWORD_PAGE_CURRENT));
    for (int id : {ID_PASSWORD_PAGE_NEW, ID_PASSWORD_PAGE_CONFIRM, ID_PASSWORD_PAGE_SEND})
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_TRUE(Control<wxTextCtrl>(m_Host, ID_PASSWORD_PAGE_CURRENT)->HasFlag(wxTE_PASSWORD));
    EXPECT_EQ(Control<wxStaticText>(m_Host, ID_PASSWORD_PAGE_FORUM_NOTE)->GetLabel(),
              "Note: If you also have a forum account, that password will NOT be changed");
    // Unlike the other two pages this one fetches nothing; its first request is the change itself.
    EXPECT_EQ(CountOpenRequests(), 0);

    // Not yet the password: the new fields stay shut and the rules say what they lack.
    Type(ID_PASSWORD_PAGE_CURRENT, "secre");
    EXPECT_EQ(StatusLine(), "Passwords must be at least 5 characters long.");
    EXPECT_FALSE(Enabled(ID_PASSWORD_PAGE_NEW));
    // The keystroke that completes it.
    Type(ID_PASSWORD_PAGE_CURRENT, "secret");
    EXPECT_EQ(StatusLine(), "Old password accepted.  Please enter desired new password twice.");
    // Once accepted, the current password is locked and cannot be altered while the new one is
    // typed.
    EXPECT_FALSE(Enabled(ID_PASSWORD_PAGE_CURRENT));
    EXPECT_TRUE(Enabled(ID_PASSWORD_PAGE_NEW));
    EXPECT_TRUE(Enabled(ID_PASSWORD_PAGE_CONFIRM));

    // The steps build on each other: one field changes at a time and the other keeps its text from
    // an earlier step.
    struct Step
    {
        int field;
        std::string text;
        std::string status;
        bool send;
    };
    // With abcd still in the first field, abcdef as confirmation brings the mismatch and not the
    // length message. The mismatch also comes before the rules on the old password and on ASCII:
    // secret against abcdeg is reported as different, and as the old password once both fields
    // agree.
    const Step kSteps[] = {
        {ID_PASSWORD_PAGE_NEW, "abcd", "Passwords must be at least 5 characters long.", false},
        {ID_PASSWORD_PAGE_CONFIRM, "abcdef", "Password and password confirmation must match.", false},
        {ID_PASSWORD_PAGE_NEW, "abcdef", "Click \"Send to Server\" to submit change password request to the server.",
         true},
        {ID_PASSWORD_PAGE_CONFIRM, "abcdeg", "Password and password confirmation must match.", false},
        {ID_PASSWORD_PAGE_NEW, "secret", "Password and password confirmation must match.", false},
        {ID_PASSWORD_PAGE_CONFIRM, "secret", "New password must be different from old password.", false},
        {ID_PASSWORD_PAGE_NEW, "p\xC3\xA4ssword", "Password and password confirmation must match.", false},
        {ID_PASSWORD_PAGE_CONFIRM, "p\xC3\xA4ssword", "Passwords must contain only standard English (ASCII) characters.",
         false},
    };
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.text);
        Type(step.field, step.text);
        EXPECT_EQ(StatusLine(), step.status);
        EXPECT_EQ(Enabled(ID_PASSWORD_PAGE_SEND), step.send);
    }
    // A field holds no 21st character.
    Type(ID_PASSWORD_PAGE_NEW, std::string(21, 'z'));
    // At most 20 rather than exactly 20, which leaves open whether a longer text is cut or
    // refused.
    EXPECT_LE(Text(ID_PASSWORD_PAGE_NEW).size(), 20u);
    // Clicking a disabled "Send to Server" sends nothing.
    Send(ID_PASSWORD_PAGE_SEND);
    EXPECT_EQ(CountOpenRequests(), 0);
}

TEST_F(PasswordPageTest, TheRecordIsTheTypedPasswordZeroFilledAndEnciphered)
{
    // A short password, filled up with 15 zeros, and one of 20 characters that fills the record
    // exactly.
    for (const std::string& password : {std::string("birch"), std::string("abcdefghij0123456789")}) {
        SCOPED_TRACE(password);
        Open("Password");
        TypeNewPassword(password);
        Send(ID_PASSWORD_PAGE_SEND);
        CServerRequest* request = Request();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->GetHeader().m_Code, 1616);
        // The record is written on connecting, so at this point there is no body yet.
        EXPECT_TRUE(Body(*request).empty());
        request->ReplayConnection();
        ASSERT_EQ(Body(*request).size(), 20u);
        Bytes expected(password.begin(), password.end());
        expected.resize(20, 0);
        // The plain bytes must not be what was sent; deciphering them then has to give those bytes
        // back.
        EXPECT_NE(Body(*request), expected);
        EXPECT_EQ(Deciphered(*request), expected);
        CloseDialog();
    }
}

TEST_F(PasswordPageTest, RepliesTable)
{
    struct Case
    {
        const char* name;
        std::vector<Bytes> replies;
        bool lost;
        std::string status;
        // Which fields may be used afterwards: the current password, the pair of new fields and
        // the send button.
        bool current, newFields, send;
        bool changed;
    };
    const std::string tooEasy =
        "Password Change Failed: Your password was rejected by the server because it is based on\n"
        "a dictionary word or has been deemed \"easy to guess.\"\nPlease select a stronger password and try again.";
    const std::string notSaved = "Password Change Failed: Your password could not be saved at this time due to\n"
                                 "a communcation error. Please try changing your password again later.";
    const std::string clickSend = "Click \"Send to Server\" to submit change password request to the server.";
    // Here 5, 6 and 16 are failures and another value such as 7 counts as success, unlike on the
    // other two pages, where any status but 0 fails. After 6 sending stays off until another
    // password is typed, after 16 or a lost connection the same one may be sent again, and after 5
    // all is shut.
    const Case kCases[] = {
        {"0", {Status(0)}, false, "Password Change Successful", true, false, false, true},
        {"another value", {Status(7)}, false, "Password Change Successful", true, false, false, true},
        {"5", {Status(5)}, false, "Password Change Rejected: You are not authorized to change your password.", false,
         false, false, false},
        {"6", {Status(6)}, false, tooEasy, false, true, false, false},
        {"16", {Status(16)}, false, notSaved, false, true, true, false},
        {"lost", {}, true, kPasswordLost, false, true, true, false},
        {"a short reply waits", {{0, 0}}, false, clickSend, false, false, false, false},
        {"a short reply, then lost", {{0, 0}}, true, kPasswordLost, false, true, true, false},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        Open("Password");
        TypeNewPassword("harbour-lights");
        Send(ID_PASSWORD_PAGE_SEND);
        // While the request runs nothing may be edited or sent a second time.
        for (int id : {ID_PASSWORD_PAGE_CURRENT, ID_PASSWORD_PAGE_NEW, ID_PASSWORD_PAGE_CONFIRM, ID_PASSWORD_PAGE_SEND})
            EXPECT_FALSE(Enabled(id)) << id;
        CServerRequest* request = Request();
        ASSERT_TRUE(request);
        request->ReplayConnection();
        for (const Bytes& reply : test.replies)
            request->ReplayInput(reply.data(), reply.size());
        if (test.lost)
            request->ReplayLost();
        EXPECT_EQ(StatusLine(), test.status);
        EXPECT_EQ(Enabled(ID_PASSWORD_PAGE_CURRENT), test.current);
        EXPECT_EQ(Enabled(ID_PASSWORD_PAGE_NEW), test.newFields);
        EXPECT_EQ(Enabled(ID_PASSWORD_PAGE_CONFIRM), test.newFields);
        EXPECT_EQ(Enabled(ID_PASSWORD_PAGE_SEND), test.send);
        // The account keeps its old password unless the server accepted the new one, so a failed
        // change leaves the two in step.
        EXPECT_EQ(m_Account->GetPassword(), test.changed ? "harbour-lights" : "secret");
        if (test.changed) {
            for (int id : {ID_PASSWORD_PAGE_CURRENT, ID_PASSWORD_PAGE_NEW, ID_PASSWORD_PAGE_CONFIRM})
                EXPECT_EQ(Text(id), "") << id;
        }
        CloseDialog();
    }
}

TEST_F(PasswordPageTest, AfterTryAgainAnswersTheUserCanSendAgain)
{
    Open("Password");
    TypeNewPassword("easy-one");
    Send(ID_PASSWORD_PAGE_SEND);
    // Status 6 rejects the password as too easy. The current password stays accepted, so just the
    // new pair is typed again.
    Request()->ReplayInput(Status(6).data(), 4);
    // The confirmation still holds easy-one here, so sending becomes possible only after the next
    // line makes both fields agree.
    Type(ID_PASSWORD_PAGE_NEW, "Harder-0ne!");
    Type(ID_PASSWORD_PAGE_CONFIRM, "Harder-0ne!");
    EXPECT_TRUE(Enabled(ID_PASSWORD_PAGE_SEND));
    Send(ID_PASSWORD_PAGE_SEND);
    // The first request ended with its answer, so the single open one is the second attempt.
    CServerRequest* request = Request();
    ASSERT_TRUE(request);
    request->ReplayConnection();
    Bytes expected = {'H', 'a', 'r', 'd', 'e', 'r', '-', '0', 'n', 'e', '!'};
    expected.resize(20, 0);
    EXPECT_EQ(Deciphered(*request), expected);
    request->ReplayInput(Status(0).data(), 4);
    EXPECT_EQ(m_Account->GetPassword(), "Harder-0ne!");
}

TEST_F(PasswordPageTest, LeavingWithAnyCurrentPasswordTypedAsks)
{
    struct Case
    {
        const char* name;
        std::string typed;
        bool sent;
        // Empty means that no answer comes and the request is still running when the page is left.
        std::optional<std::int32_t> reply;
        bool asked;
    };
    // Any text in the current field is enough for the question, even part of the password. Nothing
    // is asked while sending, nor after 5, when the page can no longer send.
    const Case kCases[] = {
        {"nothing typed", "", false, {}, false},
        {"a part of it", "sec", false, {}, true},
        {"all of it", "secret", false, {}, true},
        {"while sending", "secret", true, {}, false},
        {"after a communication error", "secret", true, 16, true},
        {"after the server said it may not change", "secret", true, 5, false},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        CPreferencesDlg* dialog = Open("Password");
        if (test.sent) {
            // Types the current password itself, so the typed column is not used in the rows that
            // send.
            TypeNewPassword("harbour-lights");
            Send(ID_PASSWORD_PAGE_SEND);
            if (test.reply)
                Request()->ReplayInput(Status(*test.reply).data(), 4);
        } else if (!test.typed.empty()) {
            Type(ID_PASSWORD_PAGE_CURRENT, test.typed);
        }
        m_Asked.clear();
        // Yes means stay, which is why an asked row ends on Password and the others on Server.
        m_Answers = {true};
        Select(*dialog, "Server");
        EXPECT_EQ(m_Asked.size(), test.asked ? 1u : 0u);
        EXPECT_EQ(dialog->GetSelectedPageName(), test.asked ? "Password" : "Server");
        CloseDialog();
    }
}

TEST_F(PasswordPageTest, OnANetworkTheForumNoteIsEmptied)
{
    Open("Password", 4);
    // The label is still there and just has no text, in contrast to the boxes the Contacts page
    // leaves out on a network.
    auto* note = Control<wxStaticText>(m_Host, ID_PASSWORD_PAGE_FORUM_NOTE);
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->GetLabel().empty());
}

TEST_F(PasswordPageTest, NoPasswordReachesTheLog)
{
    // Gathers the text of each message in memory, so the whole log can be searched afterwards.
    class CRecordingLog : public wxLog
    {
    public:
        std::string m_Text;

    protected:
        void DoLogTextAtLevel(wxLogLevel, const wxString& text) override { m_Text += text.utf8_string() + "\n"; }
    };
    auto* log = new CRecordingLog;
    // SetActiveTarget hands back the former target without deleting it, so both belong to the test
    // until the old one is put back.
    wxLog* previous = wxLog::SetActiveTarget(log);
    const wxLogLevel level = wxLog::GetLogLevel();
    // The highest level, together with the verbose switch, lets through messages that are normally
    // held back, so a password in one of them is found as well.
    wxLog::SetLogLevel(wxLOG_Max);
    wxLog::SetVerbose(true);

    Open("Password");
    TypeNewPassword("harbour-lights");
    Send(ID_PASSWORD_PAGE_SEND);
    Request()->ReplayConnection();
    Request()->ReplayInput(Status(0).data(), 4);
    // Brings out messages that are still held back before the text is searched.
    wxLog::FlushActive();

    // The old target returns before the recorder is deleted, because an active target must not be
    // destroyed. The checks are EXPECTs, which do not return early, so the delete is reached even
    // when one fails.
    wxLog::SetActiveTarget(previous);
    wxLog::SetLogLevel(level);
    wxLog::SetVerbose(false);
    EXPECT_EQ(log->m_Text.find("harbour-lights"), std::string::npos) << log->m_Text;
    EXPECT_EQ(log->m_Text.find("secret"), std::string::npos) << log->m_Text;
    delete log;
}

// ---- Offline E-mail ----

ServerOfflineEmail SampleEmail()
{
    ServerOfflineEmail email;
    email.Enabled = 'Y';
    email.Whose = 'V';
    email.Format = 'D';
    email.Sender = "robin@harbour.example";
    email.Subject = "While you were away";
    email.Recipient = "robin.at.home@example.org";
    email.MaxPerDay = 40;
    email.Count = 12;
    return email;
}

// Adds the fetch that must be answered before the page can be edited; the record bytes come from
// the test service's own encoder.
class OfflineEmailPageTest : public ServerPagesTest
{
protected:
    void Fetch(const Bytes& record)
    {
        CServerRequest* request = Request();
        ASSERT_TRUE(request);
        request->ReplayInput(record.data(), record.size());
    }
    int Selection(int id) const { return Control<wxRadioBox>(m_Host, id)->GetSelection(); }
    // The controls that follow the enable box: they can be used when it is ticked and the page
    // itself is open for editing.
    static constexpr int kDetails[] = {ID_OFFLINE_EMAIL_WHOSE,    ID_OFFLINE_EMAIL_FORMAT,    ID_OFFLINE_EMAIL_RECIPIENT,
                                       ID_OFFLINE_EMAIL_SENDER,   ID_OFFLINE_EMAIL_SUBJECT,   ID_OFFLINE_EMAIL_MAX_DAILY,
                                       ID_OFFLINE_EMAIL_COUNT};
};

TEST_F(OfflineEmailPageTest, TheFetchedRecordFillsThePage)
{
    Open("Offline E-mail");
    EXPECT_EQ(StatusLine(), "Retrieving offline email preferences from server, please wait");
    EXPECT_FALSE(Enabled(ID_OFFLINE_EMAIL_ENABLE));
    EXPECT_FALSE(Enabled(ID_SERVER_PAGE_SEND));
    for (int id : kDetails)
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_EQ(Request()->GetHeader().m_Code, 1113);

    Fetch(CTestContactService::EncodeOfflineEmail(SampleEmail()));
    EXPECT_EQ(StatusLine(), kMakeChanges);
    EXPECT_TRUE(Ticked(ID_OFFLINE_EMAIL_ENABLE));
    // The letter V is the third choice, index 2, and D is the second format, index 1.
    EXPECT_EQ(Selection(ID_OFFLINE_EMAIL_WHOSE), 2);
    EXPECT_EQ(Selection(ID_OFFLINE_EMAIL_FORMAT), 1);
    EXPECT_EQ(Text(ID_OFFLINE_EMAIL_RECIPIENT), "robin.at.home@example.org");
    EXPECT_EQ(Text(ID_OFFLINE_EMAIL_SENDER), "robin@harbour.example");
    EXPECT_EQ(Text(ID_OFFLINE_EMAIL_SUBJECT), "While you were away");
    EXPECT_EQ(Text(ID_OFFLINE_EMAIL_MAX_DAILY), "40");
    EXPECT_EQ(Text(ID_OFFLINE_EMAIL_COUNT), "12");
    EXPECT_TRUE(Enabled(ID_SERVER_PAGE_SEND));
    for (int id : kDetails)
        EXPECT_TRUE(Enabled(id)) << id;
    // The fetch ends with the whole record and leaves no request behind.
    EXPECT_EQ(CountOpenRequests(), 0);

    // Unticking disables the details and keeps what they hold.
    Toggle(m_Host, ID_OFFLINE_EMAIL_ENABLE);
    for (int id : kDetails)
        EXPECT_FALSE(Enabled(id)) << id;
    // The text survives, so ticking the box again would not cost the user what was entered.
    EXPECT_EQ(Text(ID_OFFLINE_EMAIL_SUBJECT), "While you were away");
}

TEST_F(OfflineEmailPageTest, FetchTable)
{
    // A record of 144 times x: no text field has a closing zero, and the first byte is not Y.
    std::vector<Bytes> withoutZeros{Bytes(144, 'x')};
    Bytes odd = CTestContactService::EncodeOfflineEmail(SampleEmail());
    // Bytes 1 and 2 hold the letters for the two radio boxes; Q and Z match none of their choices.
    odd[1] = 'Q';
    odd[2] = 'Z';
    struct Case
    {
        const char* name;
        std::vector<Bytes> replies;
        bool lost;
        std::string status;
        bool editable;
        std::string recipient;
    };
    const Bytes whole = CTestContactService::EncodeOfflineEmail(SampleEmail());
    // The record counts when all 144 bytes are there: 100 and 44 make it whole, while 143 keep the
    // page waiting. In the last row the enable letter is x, so the details are filled but cannot
    // be edited.
    const Case kCases[] = {
        {"a whole record", {whole}, false, kMakeChanges, true, "robin.at.home@example.org"},
        {"in two pieces", {Bytes(whole.begin(), whole.begin() + 100), Bytes(whole.begin() + 100, whole.end())}, false,
         kMakeChanges, true, "robin.at.home@example.org"},
        {"one byte waits", {Bytes(1, 'Y')}, false, "Retrieving offline email preferences from server, please wait",
         false, ""},
        {"143 bytes wait", {Bytes(whole.begin(), whole.end() - 1)}, false,
         "Retrieving offline email preferences from server, please wait", false, ""},
        {"143 bytes, then lost", {Bytes(whole.begin(), whole.end() - 1)}, true,
         "Retrieving your offline email preferences failed because the server could not be reached", false, ""},
        {"fields without their zeros", withoutZeros, false, kMakeChanges, false, std::string(64, 'x')},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        Open("Offline E-mail");
        CServerRequest* request = Request();
        ASSERT_TRUE(request);
        for (const Bytes& reply : test.replies)
            request->ReplayInput(reply.data(), reply.size());
        if (test.lost)
            request->ReplayLost();
        EXPECT_EQ(StatusLine(), test.status);
        EXPECT_EQ(Text(ID_OFFLINE_EMAIL_RECIPIENT), test.recipient);
        EXPECT_EQ(Enabled(ID_OFFLINE_EMAIL_RECIPIENT), test.editable);
        // Picks out the last row by the content of its replies.
        if (test.replies == withoutZeros) {
            // Reading stops at the field's text length, 32 here and 64 for the recipient, even
            // where no zero ends the text, so nothing runs on into the next field.
            EXPECT_EQ(Text(ID_OFFLINE_EMAIL_SENDER), std::string(32, 'x'));
            EXPECT_EQ(Text(ID_OFFLINE_EMAIL_SUBJECT), std::string(32, 'x'));
            // Four x bytes read as a number give 2021161080, far more than four digits can show,
            // so the field holds its largest value.
            EXPECT_EQ(Text(ID_OFFLINE_EMAIL_MAX_DAILY), "9999");
            EXPECT_TRUE(Enabled(ID_OFFLINE_EMAIL_ENABLE));
        }
        CloseDialog();
    }

    // Letters without a choice leave the layout's; the record built then differs, so leaving asks.
    CPreferencesDlg* dialog = Open("Offline E-mail");
    Fetch(odd);
    EXPECT_EQ(Selection(ID_OFFLINE_EMAIL_WHOSE), 0);
    EXPECT_EQ(Selection(ID_OFFLINE_EMAIL_FORMAT), 0);
    m_Asked.clear();
    m_Answers = {false};
    // The answer is No, so the page is left once the question has been put.
    Select(*dialog, "Server");
    EXPECT_EQ(m_Asked.size(), 1u);
    EXPECT_EQ(dialog->GetSelectedPageName(), "Server");
}

TEST_F(OfflineEmailPageTest, UpdateTable)
{
    struct Case
    {
        const char* name;
        std::vector<Bytes> replies;
        bool lost;
        std::string status;
        bool enabled;
        bool known; // the record sent is the server's now
    };
    // Any status but 0 shuts the page, the negative one included, while a lost connection leaves
    // it open for another try. A status split into three bytes and one still counts as a single 0.
    const Case kCases[] = {
        {"0", {Status(0)}, false, kEmailSucceeded, true, true},
        {"5", {Status(5)}, false, kEmailDisabled, false, false},
        {"6", {Status(6)}, false, kEmailUnreachable, false, false},
        {"16", {Status(16)}, false, kEmailUnreachable, false, false},
        {"another value", {Status(-3)}, false, kEmailUnreachable, false, false},
        {"lost", {}, true, kEmailUnreachable, true, false},
        {"a short reply waits", {{0, 0, 0}}, false, "Sending offline email preferences to server, please wait", false,
         false},
        {"a short reply, then the rest", {{0, 0, 0}, {0}}, false, kEmailSucceeded, true, true},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        Open("Offline E-mail");
        Fetch(CTestContactService::EncodeOfflineEmail(SampleEmail()));
        Type(ID_OFFLINE_EMAIL_SUBJECT, "Messages for Robin");
        Send();
        EXPECT_EQ(StatusLine(), "Sending offline email preferences to server, please wait");
        EXPECT_FALSE(Enabled(ID_OFFLINE_EMAIL_ENABLE));
        CServerRequest* request = Request();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->GetHeader().m_Code, 1625);
        request->ReplayConnection();
        // The fetched record with one field replaced, so comparing all its bytes shows that the
        // untouched fields go back as they came.
        ServerOfflineEmail expected = SampleEmail();
        expected.Subject = "Messages for Robin";
        EXPECT_EQ(Body(*request), CTestContactService::EncodeOfflineEmail(expected));
        for (const Bytes& reply : test.replies)
            request->ReplayInput(reply.data(), reply.size());
        if (test.lost)
            request->ReplayLost();
        EXPECT_EQ(StatusLine(), test.status);
        EXPECT_EQ(Enabled(ID_SERVER_PAGE_SEND), test.enabled);
        EXPECT_EQ(Enabled(ID_OFFLINE_EMAIL_ENABLE), test.enabled);
        EXPECT_EQ(Enabled(ID_OFFLINE_EMAIL_SUBJECT), test.enabled);
        // 7 is the id Open gives its account, and the window is found by it.
        auto* page = dynamic_cast<COfflineEmailPage*>(m_Account ? CPreferencesDlg::Find(7)->GetCurrentPage() : nullptr);
        ASSERT_TRUE(page);
        // What the page takes for the server's record moves on with success alone. After a
        // refusal, a loss or half a reply it is still the fetched one.
        EXPECT_EQ(page->GetServerRecord().m_Subject, test.known ? "Messages for Robin" : "While you were away");
        CloseDialog();
    }
}

TEST_F(OfflineEmailPageTest, ForwardingNeedsAddressesAndASubject)
{
    struct Case
    {
        const char* name;
        bool forwarding;
        std::string recipient, sender, subject;
        std::string caption; // empty: sent
    };
    // The checks run in the order recipient, sender, subject, and the first one that fails is
    // reported. With forwarding off, empty fields are sent as they are.
    const Case kCases[] = {
        {"no recipient", true, "", "", "", "Error: Invalid E-mail Address"},
        {"no sender", true, "a@example.org", "", "", "Error: Invalid E-mail Address"},
        {"no subject", true, "a@example.org", "b@example.org", "", "Error: Invalid E-mail Subject"},
        {"all there", true, "a@example.org", "b@example.org", "Hello", ""},
        {"not forwarding", false, "", "", "", ""},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        Open("Offline E-mail");
        ServerOfflineEmail fetched;
        // The enable box is set through the fetched record and not by a click.
        fetched.Enabled = test.forwarding ? 'Y' : 'N';
        Fetch(CTestContactService::EncodeOfflineEmail(fetched));
        Type(ID_OFFLINE_EMAIL_RECIPIENT, test.recipient);
        Type(ID_OFFLINE_EMAIL_SENDER, test.sender);
        Type(ID_OFFLINE_EMAIL_SUBJECT, test.subject);
        m_Errors.clear();
        Send();
        ASSERT_EQ(m_Errors.size(), test.caption.empty() ? 0u : 1u);
        if (!test.caption.empty()) {
            EXPECT_EQ(m_Errors[0].Caption, test.caption);
            // The check comes before a request is made, so nothing has started and the status line
            // still invites changes.
            EXPECT_EQ(CountOpenRequests(), 0);
            EXPECT_EQ(StatusLine(), kMakeChanges);
        } else {
            EXPECT_EQ(CountOpenRequests(), 1);
        }
        CloseDialog();
    }
    EXPECT_EQ(m_Errors.size(), 0u);
}

TEST_F(OfflineEmailPageTest, NumbersThatAreNoNumbersGoAsZero)
{
    struct Case
    {
        std::string typed;
        std::int32_t sent;
    };
    // A negative number is treated like text and goes as 0, and so does an empty field.
    const Case kCases[] = {{"abc", 0}, {"-5", 0}, {"77", 77}, {"", 0}};
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.typed);
        Open("Offline E-mail");
        Fetch(CTestContactService::EncodeOfflineEmail(SampleEmail()));
        Type(ID_OFFLINE_EMAIL_MAX_DAILY, test.typed);
        Type(ID_OFFLINE_EMAIL_COUNT, test.typed);
        Send();
        Request()->ReplayConnection();
        const ServerOfflineEmail sent = CTestContactService::DecodeOfflineEmail(Body(*Request()));
        EXPECT_EQ(sent.MaxPerDay, test.sent);
        EXPECT_EQ(sent.Count, test.sent);
        CloseDialog();
    }
    // The fields hold at most four digits and 64 characters of a recipient.
    Open("Offline E-mail");
    Fetch(CTestContactService::EncodeOfflineEmail(SampleEmail()));
    Type(ID_OFFLINE_EMAIL_MAX_DAILY, "12345");
    Type(ID_OFFLINE_EMAIL_RECIPIENT, std::string(65, 'r'));
    // An upper bound, so it does not matter whether the extra digit is cut or the whole text
    // refused.
    EXPECT_LE(Text(ID_OFFLINE_EMAIL_MAX_DAILY).size(), 4u);
    EXPECT_LE(Text(ID_OFFLINE_EMAIL_RECIPIENT).size(), 64u);
    // The full 64 characters must still fit, which the bound above alone would not show.
    Type(ID_OFFLINE_EMAIL_RECIPIENT, std::string(64, 'r'));
    EXPECT_EQ(Text(ID_OFFLINE_EMAIL_RECIPIENT).size(), 64u);
}

TEST_F(OfflineEmailPageTest, CommittingBeforeAnExportShowsTheServersRecordAgain)
{
    CPreferencesDlg* dialog = Open("Offline E-mail");
    // Before the record came there is nothing to show, and nothing is enabled by it.
    dialog->GetCurrentPage()->CommitAndReload();
    EXPECT_FALSE(Enabled(ID_OFFLINE_EMAIL_ENABLE));
    Fetch(CTestContactService::EncodeOfflineEmail(SampleEmail()));
    Type(ID_OFFLINE_EMAIL_SUBJECT, "Not sent");
    // Reloading goes back to the last record known from the server and drops the subject that was
    // typed but not sent.
    dialog->GetCurrentPage()->CommitAndReload();
    EXPECT_EQ(Text(ID_OFFLINE_EMAIL_SUBJECT), "While you were away");
}

// ---- all three ----

TEST_F(ServerPagesTest, APageThatGoesWhileItsRequestRunsIsNeverReached)
{
    for (const char* name : {"Contacts", "Password", "Offline E-mail"}) {
        SCOPED_TRACE(name);
        CPreferencesDlg* dialog = Open(name);
        // The other pages start a request on opening; this one has to send a change to have one
        // running.
        if (std::string(name) == "Password") {
            Type(ID_PASSWORD_PAGE_CURRENT, "secret");
            Type(ID_PASSWORD_PAGE_NEW, "harbour-lights");
            Type(ID_PASSWORD_PAGE_CONFIRM, "harbour-lights");
            Send(ID_PASSWORD_PAGE_SEND);
        }
        CServerRequest* request = Request();
        ASSERT_TRUE(request);
        request->ReplayConnection();
        m_Asked.clear();
        Select(*dialog, "Server");
        // While a request runs there is no question, even with a password typed into the page.
        EXPECT_TRUE(m_Asked.empty());
        EXPECT_TRUE(request->IsClosed());
        // Closed requests are no longer listed, though the pointer stays usable for the late
        // answer below.
        EXPECT_EQ(CountOpenRequests(), 0);
        // The request lives on until idle time; a late answer goes nowhere.
        const Bytes late(144, 0);
        // 144 bytes are enough for all three replies, which take 2, 4 and 144, so a page that was
        // still attached would act on them. The loss replayed next tries the other way back to it.
        request->ReplayInput(late.data(), late.size());
        request->ReplayLost();
        EXPECT_EQ(dialog->GetSelectedPageName(), "Server");
        CloseDialog();
    }
}

} // namespace
