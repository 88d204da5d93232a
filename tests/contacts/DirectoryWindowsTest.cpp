// The directory information viewer and editor under Xvfb with Alice logged in to the test server:
// the fetch with each status the server can give and a lost connection, records in pieces, what
// the viewer shows, the private-network wording, users who are not contacts, and the editor's
// length checks, the record it sends and its states after each answer.
#include "PresenceWindowFixture.h"

#include "contacts/DirInfoDlg.h"
#include "contacts/EditDirInfoDlg.h"
#include "contacts/StatusProfileDlg.h"
#include "core/HyperLink.h"
#include "layouts/PresenceLayouts.h"
#include "session/RequestCodes.h"

#include <wx/statusbr.h>

using TestSupport::CTestServer;
using TestSupport::ExchangeFault;
using TestSupport::PumpUntil;
using TestSupport::RequestScript;
using TestSupport::ServerDirectory;

namespace {

// Bob's stored record as the server holds it. Address2, City and State are empty, and together
// they leave a single empty line in the viewer's text, between the street and the zip. kBobsLines
// spells out that text, so a change to the name, address or phone values here needs the same
// change there.
ServerDirectory BobsDirectory()
{
    ServerDirectory directory;
    using R = DirectoryInfoRecord;
    directory[R::Name] = "Bob Carver";
    directory[R::Nickname] = "Bobby";
    directory[R::Email] = "bob@example.org";
    directory[R::Phone1] = "555 0100";
    directory[R::Phone2] = "555 0199";
    directory[R::Address1] = "12 Harbour Road";
    directory[R::Address2] = "";
    directory[R::City] = "";
    directory[R::State] = "";
    directory[R::Zip] = "62701";
    directory[R::Country] = "United States";
    directory[R::Department] = "Woodwork";
    directory[R::AccountType] = "Standard";
    directory[R::Interests] = "Sailing";
    directory[R::Website] = "http://bob.example.org/";
    directory[R::Anything] = "I build boats.";
    return directory;
}

// Builds the four status bytes that open a reply, for a test that scripts the whole reply itself.
// The vector has its four bytes before PutInt32 writes at offset 0.
std::vector<std::uint8_t> StatusBytes(std::int32_t status)
{
    std::vector<std::uint8_t> bytes(4, 0);
    CTestServer::PutInt32(bytes, 0, status);
    return bytes;
}

// The server answers with the status, or (closeAfter >= 0) closes after that many replies.
ExchangeFault Fault(std::int32_t status, int closeAfter = -1)
{
    ExchangeFault fault;
    fault.Status = status;
    // Fault(0, 1) lets the status reply out and closes before the record follows. Fault(0, 0)
    // closes before any reply, so not even the status arrives.
    fault.CloseAfterReplies = closeAfter;
    return fault;
}

// The contact box's text for BobsDirectory, ten lines in a fixed order. The phones come after the
// country although the record lists them before the address, and an empty field such as the city
// still keeps its line.
const char* const kBobsLines = "Bob Carver\nBobby\nbob@example.org\n12 Harbour Road\n\n62701\nUnited States\n"
                               "555 0100\n555 0199\nWoodwork";

} // namespace

// Opens the viewer and the editor on Alice's account and pumps events until a request has been
// answered. The wait helpers only say that the waiting is over, not how it ended, so each test
// checks the outcome itself.
class DirectoryWindowsTest : public PresenceWindowFixture
{
protected:
    void SetUp() override
    {
        PresenceWindowFixture::SetUp();
        // Each viewer opened for m_BobContact fetches this record unless the test sets a fault or
        // scripts a reply. Nothing is stored for Alice here; a test that depends on her own record
        // stores it first.
        m_Service.SetDirectory(kBob, BobsDirectory());
    }

    // Weak: a window that closes itself on the answer may be gone once the answer is in.
    wxWeakRef<CDirInfoDlg> OpenViewer(const ContactPtr& contact)
    {
        wxWeakRef<CDirInfoDlg> viewer = ShowDirInfoDlg(&Account(), contact, nullptr);
        Settle();
        return viewer;
    }
    // Also true once the window has closed itself: it leaves the registry at once.
    bool WaitUntilAnswered(const wxWeakRef<CDirInfoDlg>& viewer, std::int32_t contactId = kBob)
    {
        // The order of the conditions matters: a destroyed window is ruled out before IsWaiting is
        // called on it. contactId must be the id the window was opened for. With the default kBob,
        // a window for user 404 would not match the registry entry and the wait would end at once,
        // before any answer.
        return PumpUntil([&] {
            return !viewer || CDirInfoDlg::Find(kAlice, contactId) != viewer.get() || !viewer->IsWaiting();
        });
    }
    // Returned as a weak reference because the editor closes itself on some load answers, and
    // Settle may already have handled one of them.
    wxWeakRef<CEditDirInfoDlg> OpenEditor()
    {
        wxWeakRef<CEditDirInfoDlg> editor = ShowEditDirInfoDlg(&Account(), nullptr);
        Settle();
        return editor;
    }
    static std::string Status(CEditDirInfoDlg* editor) { return editor->GetStatusBar()->GetStatusText().utf8_string(); }
    static bool SendEnabled(CEditDirInfoDlg* editor) { return editor->FindWindow(ID_EDIT_DIRECTORY_SEND)->IsEnabled(); }
    static bool NameEditable(CEditDirInfoDlg* editor)
    {
        return wxDynamicCast(editor->FindWindow(ID_EDIT_DIRECTORY_NAME), wxTextCtrl)->IsEditable();
    }
    // An enabled Send button marks both a finished load and a finished send. This takes a plain
    // pointer and never succeeds for an editor that stays locked, so tests of failed loads wait on
    // IsWaiting instead.
    bool WaitForEditing(CEditDirInfoDlg* editor)
    {
        return PumpUntil([&] { return SendEnabled(editor); });
    }
    // Character by character, as typing inserts them.
    static void Type(CEditDirInfoDlg* editor, int id, const wxString& text)
    {
        // Starts from an empty field, so the field's length limit applies to the new text alone:
        // 96 characters typed into the name leave 95.
        auto* field = wxDynamicCast(editor->FindWindow(id), wxTextCtrl);
        field->Clear();
        for (const wxUniChar character : text)
            field->AppendText(wxString(character));
    }
    // Puts the text in as a whole. The length checks rely on this to get 251 or 751 characters
    // into a field, where the editor's own check on sending has to catch them.
    static void SetField(CEditDirInfoDlg* editor, int id, const wxString& text)
    {
        wxDynamicCast(editor->FindWindow(id), wxTextCtrl)->SetValue(text);
    }
};

TEST_F(DirectoryWindowsTest, ViewerShowsTheRecord)
{
    // Opened without OpenViewer, whose Settle could already let the answer in; the waiting text
    // has to be read before any events are pumped.
    CDirInfoDlg* viewer = ShowDirInfoDlg(&Account(), m_BobContact, nullptr);
    EXPECT_EQ(viewer->GetTitle(), "bob's Directory Information");
    EXPECT_EQ(viewer->GetName(), "Talvera");
    EXPECT_EQ(TextOf(viewer, ID_DIRECTORY_CONTACT), "Please wait... retrieving directory information from the server.");
    EXPECT_EQ(LabelOf(viewer, ID_DIRECTORY_ACCOUNT_TYPE_LABEL), "Account Type:");
    EXPECT_EQ(LabelOf(viewer, ID_DIRECTORY_INTERESTS_LABEL), "Interests:");
    ASSERT_TRUE(WaitUntilAnswered(viewer));
    EXPECT_EQ(TextOf(viewer, ID_DIRECTORY_CONTACT), kBobsLines);
    EXPECT_EQ(TextOf(viewer, ID_DIRECTORY_GENERAL), "I build boats.");
    EXPECT_EQ(TextOf(viewer, ID_DIRECTORY_INTERESTS), "Sailing");
    EXPECT_EQ(LabelOf(viewer, ID_DIRECTORY_ACCOUNT_TYPE), "Standard");
    auto* link = wxDynamicCast(viewer->FindWindow(ID_DIRECTORY_WEBSITE), wxHyperLink);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->GetURL(), "http://bob.example.org/");
    EXPECT_EQ(link->GetLabel(), "http://bob.example.org/");
    // The link carries the id of the account that is viewing, not that of the contact whose page
    // it opens.
    EXPECT_EQ(link->GetClient(), kAlice);
    EXPECT_EQ(wxWindow::FindFocus(), viewer->FindWindow(ID_PRESENCE_CLOSE));
    const std::vector<TestSupport::ReceivedHeader> headers = m_Server.GetHeaders();
    // The request's header argument names the user whose record is wanted, so it has to be Bob's
    // id and not Alice's.
    const auto asked = std::find_if(headers.begin(), headers.end(), [](const auto& header) {
        return header.Code == REQ_DIRECTORY_GET;
    });
    ASSERT_NE(asked, headers.end());
    EXPECT_EQ(asked->Argument, kBob);

    // Its button opens the contact's status/profile viewer.
    Click(viewer, ID_DIRECTORY_STATUS_PROFILE);
    EXPECT_TRUE(CStatusProfileDlg::Find(kAlice, kBob));
}

TEST_F(DirectoryWindowsTest, ViewerAfterEachAnswer)
{
    // Text is compared only when the window stays, so the rows that close it leave it empty.
    // FeatureNotices is the exact number of message prompts, which also proves that the other rows
    // show none.
    struct Case
    {
        const char* Name;
        ExchangeFault Fault;
        bool Stays;
        std::string Text;
        int FeatureNotices;
    };
    ExchangeFault pieces;
    // The reply arrives in several writes, so the viewer has to collect the bytes until the status
    // and the record are complete.
    pieces.SplitWrites = true;
    const Case kCases[] = {
        {"status 0", ExchangeFault(), true, kBobsLines, 0},
        {"status and record in pieces", pieces, true, kBobsLines, 0},
        {"status 5", Fault(5), false, "", 1},
        {"another status", Fault(9), false, "", 0},
        {"lost before the record", Fault(0, 1), true,
         "Could not retrieve directory information from the server, try again in a few minutes.", 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_Prompts.clear();
        m_Service.SetFault(REQ_DIRECTORY_GET, c.Fault);
        const wxWeakRef<CDirInfoDlg> viewer = OpenViewer(m_BobContact);
        ASSERT_TRUE(WaitUntilAnswered(viewer));
        // A closing window leaves the registry first and is destroyed later. Settling lets that
        // finish, so that CountWindows no longer sees it.
        Settle();
        EXPECT_EQ(CountWindows<CDirInfoDlg>(), c.Stays ? 1 : 0);
        if (c.Stays) {
            EXPECT_EQ(TextOf(viewer, ID_DIRECTORY_CONTACT), c.Text);
        }
        EXPECT_EQ(CountPrompts("message"), c.FeatureNotices);
        if (c.FeatureNotices) {
            EXPECT_EQ(FindPrompt("message")->Title, "Feature Disabled");
        }
        // A viewer that stayed open would be raised again by the next case instead of a new one
        // being made, and no new request would meet the next fault.
        DestroyAllWindows();
    }
    // None of these answers, not even the connection lost before the record, detaches the account.
    EXPECT_FALSE(Account().IsDetached());
}

TEST_F(DirectoryWindowsTest, ViewerWithoutAStatusHandsTheLossToTheSession)
{
    // Status 6 closes the viewer as status 9 does, but it also detaches the account. The detaching
    // may come after the window has gone, hence the separate wait for it below.
    m_Service.SetFault(REQ_DIRECTORY_GET, Fault(6));
    const wxWeakRef<CDirInfoDlg> viewer = OpenViewer(m_BobContact);
    ASSERT_TRUE(WaitUntilAnswered(viewer));
    Settle();
    EXPECT_EQ(CountWindows<CDirInfoDlg>(), 0);
    EXPECT_TRUE(PumpUntil([&] { return Account().IsDetached(); }));
}

TEST_F(DirectoryWindowsTest, ViewerWhileDetachedOrWithoutARequest)
{
    // Set before the viewer opens, because the viewer then shows its explanation at once and
    // starts no request, which IsWaiting confirms.
    Account().SetDetached(true);
    CDirInfoDlg* viewer = OpenViewer(m_BobContact);
    EXPECT_EQ(TextOf(viewer, ID_DIRECTORY_CONTACT), "Directory information is not available while you are detached "
                                                     "from the server. Please attach to the server and try again.");
    EXPECT_FALSE(viewer->IsWaiting());
    Account().SetDetached(false);
}

TEST_F(DirectoryWindowsTest, FullWidthFieldsShowWholeAndNothingOfTheNext)
{
    // The filled fields have no terminating zero: the name takes bytes 4 to 99, the zip 596 to 605
    // and the country 606 to 637. Reading the name up to the next zero would run on into "Nick" at
    // byte 100, and the zip into the country, so each field has to be bounded by its width.
    std::vector<std::uint8_t> record(DirectoryInfoRecord::Size, 0);
    std::fill(record.begin() + 4, record.begin() + 100, 'N');     // the whole name field
    std::copy_n("Nick", 4, record.begin() + 100);                  // the nickname after it
    std::fill(record.begin() + 596, record.begin() + 606, '9');   // the whole zip field
    std::fill(record.begin() + 606, record.begin() + 638, 'C');   // the whole country field
    std::vector<std::uint8_t> reply = StatusBytes(0);
    reply.insert(reply.end(), record.begin(), record.end());
    // The scripted reply is sent as it stands, the status and then the raw record, so the
    // unterminated fields reach the viewer unchanged.
    m_Server.SetRequestScript(REQ_DIRECTORY_GET, RequestScript::Replying(reply));
    CDirInfoDlg* viewer = OpenViewer(m_BobContact);
    ASSERT_TRUE(WaitUntilAnswered(viewer));
    // The four line breaks after "Nick" are the end of its own line and the empty e-mail, street
    // and city lines. The three after the country leave the two phones and the department empty.
    EXPECT_EQ(TextOf(viewer, ID_DIRECTORY_CONTACT),
              std::string(96, 'N') + "\nNick\n\n\n\n" + std::string(10, '9') + "\n" + std::string(32, 'C') + "\n\n\n");
}

TEST_F(DirectoryWindowsTest, UsersWhoAreNotContacts)
{
    CDirInfoDlg* viewer = OpenViewer(m_BobContact);
    // Both ways of opening lead to the one window for this account and user id, so asking by id
    // for somebody who is a contact raises the contact's viewer.
    EXPECT_EQ(ShowDirInfoForUser(&Account(), kBob, "bob", nullptr), viewer);
    EXPECT_EQ(ShowDirInfoDlg(&Account(), m_BobContact, nullptr), viewer);
    EXPECT_EQ(CountWindows<CDirInfoDlg>(), 1);
    EXPECT_TRUE(viewer->FindWindow(ID_DIRECTORY_STATUS_PROFILE)->IsEnabled());

    CDirInfoDlg* stranger = ShowDirInfoForUser(&Account(), 404, "dave", nullptr);
    ASSERT_TRUE(stranger);
    EXPECT_NE(stranger, viewer);
    EXPECT_EQ(stranger->GetTitle(), "dave's Directory Information");
    EXPECT_FALSE(stranger->FindWindow(ID_DIRECTORY_STATUS_PROFILE)->IsEnabled());
    // Opening the viewer must not add the stranger to the contact list.
    EXPECT_FALSE(Account().GetContactList().FindContact(404));
    // The record belongs to the window alone.
    std::weak_ptr<CContact> record = stranger->GetContact();
    ASSERT_TRUE(WaitUntilAnswered(stranger, 404));
    // Destroying a top-level window is deferred, so the record can only be checked for release
    // after Settle has let the window go.
    stranger->Destroy();
    Settle();
    EXPECT_TRUE(record.expired());
}

TEST_F(DirectoryWindowsTest, AStrangersWindowRaisedForThemAsAContactOffersTheirStatusProfile)
{
    CDirInfoDlg* stranger = ShowDirInfoForUser(&Account(), 404, "dave", nullptr);
    ASSERT_TRUE(stranger);
    ASSERT_TRUE(WaitUntilAnswered(stranger, 404));
    EXPECT_FALSE(stranger->FindWindow(ID_DIRECTORY_STATUS_PROFILE)->IsEnabled());

    // Dave becomes a contact and the contact list raises the open window; the participant's way
    // to it afterwards keeps the contact.
    const ContactPtr dave = Account().GetContactList().AddContact("dave", 404, "Friends", "Dave", false, 'D', 0,
                                                                  false, 'D', 'D', -1, 0);
    ASSERT_TRUE(dave);
    // The order matters: the contact list's call hands the window the real contact, and the call
    // by user id that follows must not replace it with a record of its own.
    for (const bool fromContactList : {true, false}) {
        SCOPED_TRACE(fromContactList ? "from the contact list" : "from the conference");
        EXPECT_EQ(fromContactList ? ShowDirInfoDlg(&Account(), dave, nullptr)
                                  : ShowDirInfoForUser(&Account(), 404, "dave", nullptr),
                  stranger);
        // Compares the shared pointers, so an equal copy of the contact would not do.
        EXPECT_EQ(stranger->GetContact(), dave);
        EXPECT_TRUE(stranger->FindWindow(ID_DIRECTORY_STATUS_PROFILE)->IsEnabled());
    }
    EXPECT_EQ(CountWindows<CDirInfoDlg>(), 1);
}

TEST_F(DirectoryWindowsTest, PrivateNetworkWording)
{
    CClientCoreEnvironment environment;
    environment.m_Config = &m_Config;
    // No host name resolves, so this account cannot reach a server and only the wording is tested.
    environment.m_Resolve = [](const std::string&, wxIPV4address&) { return false; };
    CClientCore eve("eve", "pw", true, false, "login.invalid", 3, true, 10, 120, environment);
    eve.SetUserId(505);
    const auto savedLookup = PresenceAccountLookup();
    // Makes this account findable by its id beside the fixture's own. The lambda refers to local
    // variables, so the saved lookup has to be put back before the test returns.
    PresenceAccountLookup() = [&](std::int32_t id) { return id == 505 ? &eve : savedLookup(id); };

    CDirInfoDlg* viewer = ShowDirInfoDlg(&eve, m_BobContact, nullptr);
    EXPECT_EQ(LabelOf(viewer, ID_DIRECTORY_ACCOUNT_TYPE_LABEL), "Classification:");
    EXPECT_EQ(LabelOf(viewer, ID_DIRECTORY_INTERESTS_LABEL), "Expertise:");
    CEditDirInfoDlg* editor = ShowEditDirInfoDlg(&eve, nullptr);
    EXPECT_EQ(LabelOf(editor, ID_DIRECTORY_INTERESTS_LABEL), "Expertise:");
    EXPECT_EQ(LabelOf(editor, ID_EDIT_DIRECTORY_NOTE),
              "Note: City, state, country, expertise and e-mail are searchable by all users.");
    // One character over the limit of 250. The refusal's caption has to use this network's word
    // for the field as well.
    SetField(editor, ID_EDIT_DIRECTORY_INTERESTS, wxString(251, 'e'));
    Click(editor, ID_EDIT_DIRECTORY_SEND);
    ASSERT_EQ(m_ErrorBoxes.size(), 1u);
    EXPECT_EQ(m_ErrorBoxes[0].Caption, "Error: Expertise Too Long");
    // The windows go while their account still exists and can still be looked up.
    DestroyAllWindows();
    PresenceAccountLookup() = savedLookup;
}

TEST_F(DirectoryWindowsTest, EditorLoadsTheOwnRecord)
{
    ServerDirectory own = BobsDirectory();
    // Only the name differs from Bob's record, so the name field shows whose record was loaded.
    own[DirectoryInfoRecord::Name] = "Alice Marwood";
    m_Service.SetDirectory(kAlice, own);
    ExchangeFault pieces;
    pieces.SplitWrites = true;
    m_Service.SetFault(REQ_DIRECTORY_GET, pieces);
    CEditDirInfoDlg* editor = OpenEditor();
    EXPECT_EQ(editor->GetTitle(), "Edit Directory Information (Alice)");
    EXPECT_EQ(Status(editor), "Retrieving directory info. from server, please wait");
    EXPECT_FALSE(NameEditable(editor));
    EXPECT_FALSE(SendEnabled(editor));
    // Asking again during the load returns the open editor, as there is one per account.
    EXPECT_EQ(ShowEditDirInfoDlg(&Account(), nullptr), editor);
    ASSERT_TRUE(WaitForEditing(editor));
    EXPECT_EQ(Status(editor), "Please make any changes and press \"Send to Server\" when finished");
    EXPECT_TRUE(NameEditable(editor));
    EXPECT_EQ(TextOf(editor, ID_EDIT_DIRECTORY_NAME), "Alice Marwood");
    EXPECT_EQ(TextOf(editor, ID_EDIT_DIRECTORY_ZIP), "62701");
    EXPECT_EQ(TextOf(editor, ID_EDIT_DIRECTORY_ANYTHING), "I build boats.");
    EXPECT_EQ(wxWindow::FindFocus(), editor->FindWindow(ID_EDIT_DIRECTORY_NAME));
}

TEST_F(DirectoryWindowsTest, EditorLoadFailures)
{
    struct Case
    {
        const char* Name;
        ExchangeFault Fault;
        bool Stays;
        int Notices;
    };
    const Case kCases[] = {
        {"status 5", Fault(5), false, 1},
        {"another status", Fault(9), false, 0},
        {"lost before the record", Fault(0, 1), true, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_Prompts.clear();
        m_Service.SetFault(REQ_DIRECTORY_GET, c.Fault);
        const wxWeakRef<CEditDirInfoDlg> editor = OpenEditor();
        // Tests the weak reference first because statuses 5 and 9 close the editor. WaitForEditing
        // would not do here, since after a failed load the Send button stays disabled.
        ASSERT_TRUE(PumpUntil([&] { return !editor || !editor->IsWaiting(); }));
        Settle();
        EXPECT_EQ(CountWindows<CEditDirInfoDlg>(), c.Stays ? 1 : 0);
        EXPECT_EQ(CountPrompts("message"), c.Notices);
        if (c.Stays) {
            EXPECT_EQ(Status(editor), "Updating your directory info. failed because the server could not be reached");
            // The form stays locked after a lost load, so fields that never received the stored
            // record cannot be sent in its place.
            EXPECT_FALSE(NameEditable(editor));
            EXPECT_FALSE(SendEnabled(editor));
        }
        DestroyAllWindows();
    }
}

TEST_F(DirectoryWindowsTest, EditorLengthChecks)
{
    struct Case
    {
        const char* Name;
        std::size_t Anything;
        std::size_t Interests;
        const char* Caption; // null: sent
    };
    // At most one field is over its limit in each row, so the caption shows which check refused
    // it. The first row proves that 750 and 250 themselves are still allowed.
    const Case kCases[] = {
        {"both at their limit", 750, 250, nullptr},
        {"free text 751", 751, 10, "Error: \"Anything\" Too Long"},
        {"interests 251", 10, 251, "Error: Interests Too Long"},
    };
    // One editor serves all the rows: a refusal leaves it open for editing, and a successful send
    // unlocks it again.
    CEditDirInfoDlg* editor = OpenEditor();
    ASSERT_TRUE(WaitForEditing(editor));
    // Counts the writes expected so far over all rows, since the service keeps every one it
    // received.
    std::size_t sent = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        m_ErrorBoxes.clear();
        SetField(editor, ID_EDIT_DIRECTORY_ANYTHING, wxString(c.Anything, 'a'));
        SetField(editor, ID_EDIT_DIRECTORY_INTERESTS, wxString(c.Interests, 'i'));
        Click(editor, ID_EDIT_DIRECTORY_SEND);
        if (c.Caption) {
            ASSERT_EQ(m_ErrorBoxes.size(), 1u);
            EXPECT_EQ(m_ErrorBoxes[0].Caption, c.Caption);
            EXPECT_TRUE(SendEnabled(editor));
            EXPECT_TRUE(NameEditable(editor));
        } else {
            EXPECT_TRUE(m_ErrorBoxes.empty());
            ++sent;
            ASSERT_TRUE(PumpUntil([&] { return m_Service.GetWrites(REQ_DIRECTORY_SET).size() == sent; }));
            ASSERT_TRUE(WaitForEditing(editor));
        }
    }
    // Gives a wrongly sent record time to arrive. After the three rows the count must still be 1,
    // because the refused ones send nothing.
    Settle();
    EXPECT_EQ(m_Service.GetWrites(REQ_DIRECTORY_SET).size(), sent);
}

TEST_F(DirectoryWindowsTest, EditorSendsTheRecordItsFieldsMake)
{
    // This record has the account type "Standard", so the empty one found after sending shows that
    // the editor left it out.
    m_Service.SetDirectory(kAlice, BobsDirectory());
    CEditDirInfoDlg* editor = OpenEditor();
    ASSERT_TRUE(WaitForEditing(editor));
    // Typed to its full width, a field keeps its width less the terminating zero.
    Type(editor, ID_EDIT_DIRECTORY_NAME, wxString(96, 'n'));
    // Ten characters for a field ten bytes wide: the last is dropped and "123456789" is stored,
    // leaving room for the zero.
    Type(editor, ID_EDIT_DIRECTORY_ZIP, "1234567890");
    SetField(editor, ID_EDIT_DIRECTORY_CITY, "Springfield");
    Click(editor, ID_EDIT_DIRECTORY_SEND);
    EXPECT_EQ(Status(editor), "Sending directory info. to server, please wait");
    EXPECT_FALSE(SendEnabled(editor));
    EXPECT_FALSE(NameEditable(editor));
    // Waits only until the server has the record. The editor unlocks when the answer comes back,
    // which is awaited separately at the end.
    ASSERT_TRUE(PumpUntil([&] { return m_Service.GetWrites(REQ_DIRECTORY_SET).size() == 1; }));
    const std::vector<std::uint8_t> sent = m_Service.GetWrites(REQ_DIRECTORY_SET)[0];
    ASSERT_EQ(sent.size(), DirectoryInfoRecord::Size);
    // The end offset is exclusive, so allZero(0, 4) covers the four bytes before the name.
    const auto allZero = [&](std::size_t from, std::size_t to) {
        return std::all_of(sent.begin() + from, sent.begin() + to, [](std::uint8_t b) { return b == 0; });
    };
    EXPECT_TRUE(allZero(0, 4));
    EXPECT_TRUE(allZero(702, 734)); // the account type the server gave is not sent back
    EXPECT_TRUE(allZero(1822, 1824));
    const ServerDirectory stored = m_Service.GetDirectory(kAlice);
    EXPECT_EQ(stored[DirectoryInfoRecord::Name], std::string(95, 'n'));
    EXPECT_EQ(stored[DirectoryInfoRecord::Zip], "123456789");
    EXPECT_EQ(stored[DirectoryInfoRecord::City], "Springfield");
    // Fields that were loaded but not touched go back unchanged. The whole record is sent, so one
    // left out would be wiped on the server.
    EXPECT_EQ(stored[DirectoryInfoRecord::Email], "bob@example.org");
    EXPECT_EQ(stored[DirectoryInfoRecord::Website], "http://bob.example.org/");
    EXPECT_EQ(stored[DirectoryInfoRecord::Anything], "I build boats.");
    EXPECT_EQ(stored[DirectoryInfoRecord::AccountType], "");
    ASSERT_TRUE(WaitForEditing(editor));
    EXPECT_EQ(Status(editor), "Updating your directory info. succeeded");
}

TEST_F(DirectoryWindowsTest, EditorStatesAfterSending)
{
    struct Case
    {
        const char* Name;
        ExchangeFault Fault;
        std::string Status;
        // Expected for both the Send button and the name field, which have to lock and unlock
        // together. Only status 5 leaves them locked.
        bool Editing;
    };
    const Case kCases[] = {
        {"status 0", ExchangeFault(), "Updating your directory info. succeeded", true},
        {"status 5", Fault(5), "Updating your directory info. is disabled by your Talvera Administrator", false},
        {"another status", Fault(7), "Updating your directory info. failed because the server could not be reached",
         true},
        {"lost", Fault(0, 0), "Updating your directory info. failed because the server could not be reached", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // The fault is set on the sending request alone, so the load before it succeeds and the
        // editor can be filled in.
        m_Service.SetFault(REQ_DIRECTORY_SET, c.Fault);
        CEditDirInfoDlg* editor = OpenEditor();
        ASSERT_TRUE(WaitForEditing(editor));
        SetField(editor, ID_EDIT_DIRECTORY_NICKNAME, "Ally");
        Click(editor, ID_EDIT_DIRECTORY_SEND);
        // Waits for the end of the request and not for editing, which status 5 never gives back.
        ASSERT_TRUE(PumpUntil([&] { return !editor->IsWaiting(); }));
        EXPECT_EQ(Status(editor), c.Status);
        EXPECT_EQ(SendEnabled(editor), c.Editing);
        EXPECT_EQ(NameEditable(editor), c.Editing);
        // What was typed survives each outcome, so after a failure it can be sent again without
        // retyping.
        EXPECT_EQ(TextOf(editor, ID_EDIT_DIRECTORY_NICKNAME), "Ally");
        DestroyAllWindows();
    }
}
