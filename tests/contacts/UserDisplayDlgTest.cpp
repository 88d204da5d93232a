// The search results window: empty answers, records arriving in any pieces (replayed byte by
// byte), a server that never closes, the sort order, the buttons, and acting on a row: a listed
// user at once, a stranger through request 1120, adding through the "Add Contact" question and
// request 1090 with this window's texts.
#include "UserSearchFixture.h"
#include "session/RequestCodes.h"

#include <cstring>

namespace {

using namespace TestSupport;

constexpr std::int32_t kBob = 1000; // the listed contact "bob" of Groups()
constexpr std::int32_t kTom = 2000;
constexpr std::int32_t kCarol = 303;

// Tests drive the window in two ways: through OpenReplayed and Feed, where the test itself plays
// the bytes of each request, or against the fixture's m_Server and m_Service, where results come
// through the event loop and have to be pumped for.
class UserDisplayDlgTest : public UserSearchFixture
{
protected:
    // A user's 788-byte record as the server sends it.
    static std::vector<std::uint8_t> Record(std::int32_t userId, const std::string& name, const std::string& city,
                                            std::int32_t lastLogin, const std::string& interests = std::string())
    {
        // Only three directory fields are filled, and they surface as cells of the row: entry 0 in
        // column 1, entry 7 in column 4, entry 13 in the interests column. The bare name becomes
        // the username in column 0.
        ServerDirectory directory;
        directory[0] = "Full " + name;
        directory[7] = city;
        directory[13] = interests;
        return CTestContactService::EncodeUserDirectory(userId, name, directory, lastLogin);
    }

    // A chatty-users window whose request is played by the test (SetReplayMode).
    CUserDisplayDlg* OpenReplayed()
    {
        // The mode is a static switch read by requests, so it has to be on before ShowChattyUsers
        // starts one. m_Replaying is set with it so that TearDown knows to switch it back.
        CServerRequest::SetReplayMode(true);
        m_Replaying = true;
        CUserDisplayDlg* results = ShowChattyUsers(*m_Account, m_Window);
        const std::vector<CServerRequest*> open = ListOpenRequests();
        EXPECT_EQ(open.size(), 1u);
        // The EXPECT above does not stop the test, so an empty list must not be indexed. A test
        // that goes on to use m_Request would then hold null.
        m_Request = open.empty() ? nullptr : open[0];
        return results;
    }
    // The bytes are handled inside the call: tests read rows and answers straight after it without
    // pumping events.
    void Feed(const std::vector<std::uint8_t>& bytes) { m_Request->ReplayInput(bytes.data(), bytes.size()); }

    void TearDown() override
    {
        // The switch outlives the fixture object. Left on, it would put the requests of later
        // tests into replay mode too, and those that rely on the test server would wait in vain.
        if (m_Replaying)
            CServerRequest::SetReplayMode(false);
        UserSearchFixture::TearDown();
    }

    std::string Status(CUserDisplayDlg* results) const { return results->GetStatus().utf8_string(); }
    // "&View Directory Info", "&Add Contact", "&Send Message".
    static std::vector<bool> Buttons(CUserDisplayDlg* results)
    {
        // The order here is directory, add, send, and the expected triples in the tests are
        // written in it: {true, false, true} means that only adding is barred.
        return {results->GetDirectoryButton()->IsEnabled(), results->GetAddButton()->IsEnabled(),
                results->GetSendButton()->IsEnabled()};
    }

    bool m_Replaying = false;
    // Not owned by the fixture. The tests stop using it once they have called ReplayLost, which
    // ends the request.
    CServerRequest* m_Request = nullptr;
};

} // namespace

TEST_F(UserDisplayDlgTest, NoUsersMeansZeroFoundAndTheBoxForSearchesAndChattyUsers)
{
    OpenAttached(Groups({{"Friends", {"bob"}}}));
    // Both ways of getting results must end alike when nothing is found, so one loop runs the same
    // checks on a city search and on the chatty users.
    const std::vector<std::function<CUserDisplayDlg*()>> kOpeners = {
        [this] { return SearchByCity("Nowhere"); },
        [this] {
            CUserDisplayDlg* results = ShowChattyUsers(*m_Account, m_Window);
            // ShowChattyUsers returns while its request is still running; without this wait the
            // status and the box would be checked too early.
            EXPECT_TRUE(PumpUntil([results] { return !results->IsBusy(); }));
            return results;
        },
    };
    for (const auto& open : kOpeners) {
        // Cleared for each opener, so that the size of 1 below counts the box of this window
        // alone.
        m_Informations.clear();
        CUserDisplayDlg* results = open();
        EXPECT_EQ(Status(results), "0 users found");
        ASSERT_EQ(m_Informations.size(), 1u);
        EXPECT_EQ(m_Informations[0].Caption, "No Results Returned");
        EXPECT_EQ(m_Informations[0].Text, "We're sorry, but your search returned no results. Please try again using "
                                          "wider search criteria.");
        EXPECT_TRUE(results->GetList()->IsEnabled());
        results->Destroy();
    }
    // Detached, nothing can start: the window says so and stays empty.
    m_Account->SetDetached(true);
    // The refusal happens while the window is being opened, so the checks below need no pumping.
    CUserDisplayDlg* chatty = ShowChattyUsers(*m_Account, m_Window);
    EXPECT_EQ(chatty->GetTitle(), "Chatty Users (alice)");
    EXPECT_EQ(chatty->FindWindow(ID_USER_DISPLAY_NOTE), nullptr);
    EXPECT_EQ(ErrorCaptions(), std::vector<std::string>{"Error: Detached From Server"});
    EXPECT_EQ(chatty->GetList()->GetItemCount(), 0);
}

TEST_F(UserDisplayDlgTest, RecordsInAnyPiecesMakeRowsEachAnsweredByItsFirstByte)
{
    OpenAttached(Groups({{"Friends", {"bob"}}}));
    CUserDisplayDlg* results = OpenReplayed();
    ASSERT_NE(m_Request, nullptr);

    // Byte by byte: the row comes with the last byte, and the answer with it.
    const std::vector<std::uint8_t> first = Record(0x1234, "anna", "Oslo", 1'600'000'000, "chess\ngo\r\nbridge");
    // The row count is checked before each byte goes in, so it is still 0 with 787 of the 788
    // bytes received. Only the last byte may complete the record.
    for (std::size_t k = 0; k < first.size(); ++k) {
        EXPECT_EQ(results->GetList()->GetItemCount(), 0);
        Feed({first[k]});
    }
    // The request has written a 20-byte header, and each complete record adds one byte: 20 + 1 =
    // 21.
    EXPECT_EQ(m_Request->GetWritten().size(), 21u) << "the header and one answer";
    ASSERT_EQ(results->GetList()->GetItemCount(), 1);
    // Skipping the 20 header bytes leaves the answers. The id 0x1234 travels low byte first, as 34
    // 12 00 00, so its answer is 0x34.
    EXPECT_EQ(std::vector<std::uint8_t>(m_Request->GetWritten().begin() + 20, m_Request->GetWritten().end()),
              std::vector<std::uint8_t>{0x34});
    // Each line break character turns into one space by itself: "\n" gives one, "\r\n" gives two,
    // hence the double space before "bridge".
    EXPECT_EQ(results->GetList()->GetItemText(0, UserDisplayRows::InterestsColumn), "chess go  bridge");
    EXPECT_EQ(results->GetList()->GetItemText(0, 1), "Full anna");
    EXPECT_EQ(results->GetList()->GetItemText(0, 4), "Oslo");
    EXPECT_FALSE(results->GetList()->GetItemText(0, UserDisplayRows::LastLoginColumn).empty());

    // Two records and a half in one piece, every text field full to its width (no closing zero).
    std::vector<std::uint8_t> full = Record(0x77, "x", "", 0);
    // These are the starts of the ten text fields, paired by position with the widths below. The
    // id in bytes 0 to 3 and the bytes between and after the fields, such as 356 to 365, keep
    // their encoded values, so the last login stays 0.
    for (std::size_t offset : {4, 20, 116, 212, 276, 324, 366, 398, 654, 718}) {
        const std::size_t widths[] = {16, 96, 96, 64, 48, 32, 32, 256, 64, 64};
        // Being static, the counter carries over from one pass of the loop to the next. The
        // remainder by 10 picks letter and width, and as a run takes exactly ten steps, running
        // the test again in the same process starts at field 0 once more.
        static std::size_t field = 0;
        std::memset(full.data() + offset, 'A' + static_cast<int>(field % 10), widths[field % 10]);
        ++field;
    }
    std::vector<std::uint8_t> piece = Record(0x56, "ben", "Bergen", 0);
    piece.insert(piece.end(), full.begin(), full.end());
    const std::vector<std::uint8_t> third = Record(0x99, "cid", "Aalborg", 5);
    // The piece is now 788 + 788 + 400 = 1976 bytes long. It must yield two rows at once, while
    // the 400 bytes of the third record are kept back without a row or an answer.
    piece.insert(piece.end(), third.begin(), third.begin() + 400);
    Feed(piece);
    ASSERT_EQ(results->GetList()->GetItemCount(), 3);
    EXPECT_EQ(std::vector<std::uint8_t>(m_Request->GetWritten().begin() + 20, m_Request->GetWritten().end()),
              (std::vector<std::uint8_t>{0x34, 0x56, 0x77}));
    // The byte after each of these fields is mostly the next field's letter, so reading past the
    // width would show: a "B" after the sixteen "A"s here, an "I" after the 256 "H"s below.
    // Columns do not follow the record's order: column 3 shows the eighth text field.
    EXPECT_EQ(results->GetList()->GetItemText(2, 0), std::string(16, 'A'));
    EXPECT_EQ(results->GetList()->GetItemText(2, 3), std::string(256, 'H'));
    EXPECT_EQ(results->GetList()->GetItemText(2, 9), std::string(64, 'J'));
    EXPECT_EQ(results->GetList()->GetItemText(2, UserDisplayRows::LastLoginColumn), "");
    EXPECT_FALSE(results->GetList()->IsEnabled()) << "still coming";

    // The server closes within a record: no row for the part.
    m_Request->ReplayLost();
    // Lets queued events run before the checks, so that a row or a box arriving late would be
    // noticed.
    PumpFor(std::chrono::milliseconds(10));
    EXPECT_EQ(results->GetList()->GetItemCount(), 3);
    EXPECT_EQ(Status(results), "3 users found");
    EXPECT_TRUE(results->GetList()->IsEnabled());
    // The box about missing results belongs to an empty list only; a record cut short does not
    // bring it up when other rows exist.
    EXPECT_TRUE(m_Informations.empty());
}

TEST_F(UserDisplayDlgTest, AServerThatNeverClosesIsEndedByTheTimeOut)
{
    RequestScript script = RequestScript::Replying(Record(kCarol, "carol", "Springfield", 0));
    // With the connection kept open, the window gets no sign that the list is complete, so only
    // the time-out can end the request.
    script.CloseAfter = false;
    m_Server.SetRequestScript(REQ_CHATTY_USERS_GET, script);
    OpenAttached(Groups({{"Friends", {"bob"}}}));
    CUserDisplayDlg* results = ShowChattyUsers(*m_Account, m_Window);
    // The record arrives, however slowly; the server says nothing more and keeps the connection.
    ASSERT_TRUE(PumpUntil([&] { return Column(results, 0) == std::vector<std::string>{"carol"}; }));
    // A row is already there, yet the window stays busy: the end of the request finishes the list,
    // not the arrival of a record.
    EXPECT_TRUE(results->IsBusy());
    const std::vector<CServerRequest*> open = ListOpenRequests();
    ASSERT_EQ(open.size(), 1u);
    // Fires the time-out by hand instead of waiting for it to run out. The records received so far
    // count as the whole result, and no failure is expected in the status.
    open[0]->ExpireTimeout();
    ASSERT_TRUE(PumpUntil([results] { return !results->IsBusy(); }));
    EXPECT_EQ(Status(results), "1 users found");
    EXPECT_EQ(Column(results, 0), std::vector<std::string>{"carol"});
}

TEST_F(UserDisplayDlgTest, ColumnClicksSortWithEmptyCellsLastBothWays)
{
    OpenAttached(Groups({{"Friends", {"bob"}}}));
    CUserDisplayDlg* results = OpenReplayed();
    // Last logins of different lengths: as texts "10" would come before "9".
    Feed(Record(1, "ann", "Oslo", 9));
    // The rows are chosen for the sort: ben has no city and cid, with a last login of 0, no date,
    // so each of the two columns has one empty cell. The lower-case "bergen" would come after
    // "Oslo" if case counted.
    Feed(Record(2, "ben", "", 10));
    Feed(Record(3, "cid", "bergen", 0));
    Feed(Record(4, "dan", "Aalborg", 100));
    m_Request->ReplayLost();
    // Image 0 marks ascending, 1 descending and -1 no sorting. The mark is there from the start
    // although the rows are still in the order of arrival.
    EXPECT_EQ(results->GetColumnImage(UserDisplayRows::LastLoginColumn), 1) << "marked descending, unsorted";
    EXPECT_EQ(Column(results, 0), (std::vector<std::string>{"ann", "ben", "cid", "dan"}));

    struct Case
    {
        int column;
        std::vector<std::string> order;
        int image; // of the clicked column
    };
    // The clicks build on each other, so the order of the cases matters. The first one flips the
    // initial descending mark to ascending: 9, 10, 100, then the empty cell. The second gives 100,
    // 10, 9 with the empty cell still last. A click on another column starts ascending again.
    const Case kCases[] = {
        {UserDisplayRows::LastLoginColumn, {"ann", "ben", "dan", "cid"}, 0},
        {UserDisplayRows::LastLoginColumn, {"dan", "ben", "ann", "cid"}, 1},
        {4, {"dan", "cid", "ann", "ben"}, 0},
        {4, {"ann", "cid", "dan", "ben"}, 1},
        {0, {"ann", "ben", "cid", "dan"}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.column);
        wxListEvent click(wxEVT_LIST_COL_CLICK, ID_USER_DISPLAY_LIST);
        click.SetEventObject(results->GetList());
        click.SetColumn(c.column);
        results->GetList()->GetEventHandler()->ProcessEvent(click);
        EXPECT_EQ(Column(results, 0), c.order);
        // Just one column may carry a mark, so moving to another column must also clear the one
        // sorted before.
        for (int column = 0; column < UserDisplayRows::ColumnCount; ++column)
            EXPECT_EQ(results->GetColumnImage(column), column == c.column ? c.image : -1) << column;
        // Each row keeps its own record.
        for (long row = 0; row < 4; ++row)
            EXPECT_EQ(results->GetRowRecord(row)->m_Fields[UserDirectoryRecord::Username], c.order[row]);
    }
}

TEST_F(UserDisplayDlgTest, ARowIsOpenedAtOnceWhenListedAndThroughTheServerOtherwise)
{
    AddDirectoryUser("bob", kBob, "Springfield");
    AddDirectoryUser("tom", kTom, "Springfield");
    AddDirectoryUser("carol", kCarol, "Springfield");
    ServerPresence online;
    online.Online = true;
    online.OnlineSince = 1'700'000'000;
    // Set before the lookup, because the presence sent along with the user is what makes carol
    // come up online as a temporary contact.
    m_Service.SetPresence(kCarol, online);
    OpenAttached(Groups({{"Friends", {"bob"}}, {"Work", {}}}));
    // tom goes into the hidden group: the contact list knows him by id, but he is in neither
    // "Friends" nor "Work". He is the case between bob, who is listed, and carol, who is unknown.
    ASSERT_TRUE(m_Account->GetContactList().AddContact("tom", kTom, CContactList::HiddenGroupName, "tom", true, 'D', 0,
                                                      false, 'D', 'D', -1, 0));
    CUserDisplayDlg* results = SearchByCity("springfield");
    ASSERT_EQ(results->GetList()->GetItemCount(), 3);
    EXPECT_EQ(Buttons(results), (std::vector<bool>{false, false, false})) << "nothing selected";

    // A listed contact: no adding, and its conversation opens without the server.
    SelectRow(results, RowOf(results, "bob"));
    EXPECT_EQ(Buttons(results), (std::vector<bool>{true, false, true}));
    ASSERT_TRUE(Press(results->GetSendButton()));
    EXPECT_EQ(m_Conversations, std::vector<std::string>{"bob"});
    // A temporary contact can be added, and is opened at once too.
    SelectRow(results, RowOf(results, "tom"));
    EXPECT_EQ(Buttons(results), (std::vector<bool>{true, true, true}));
    ASSERT_TRUE(Press(results->GetDirectoryButton()));
    EXPECT_EQ(m_Directories, std::vector<std::string>{"tom"});
    // No request 1120 has gone out so far, which proves that bob and tom were both opened from the
    // contact list alone.
    EXPECT_EQ(m_Server.CountHeaders(REQ_CONTACT_INFO), 0);

    // A stranger becomes a temporary contact with its presence, then its directory opens; a
    // double click is the same button.
    SelectRow(results, RowOf(results, "carol"));
    wxListEvent activate(wxEVT_LIST_ITEM_ACTIVATED, ID_USER_DISPLAY_LIST);
    activate.SetEventObject(results->GetList());
    // The event is processed within this call and the lookup begins in it, so the disabled list
    // and the waiting text can be checked before any pumping.
    results->GetList()->GetEventHandler()->ProcessEvent(activate);
    EXPECT_FALSE(results->GetList()->IsEnabled()) << "disabled while the server is asked";
    EXPECT_EQ(Status(results), "Retrieving contact information from server, please wait");
    ASSERT_TRUE(PumpUntil([results] { return !results->IsBusy(); }));
    EXPECT_EQ(Status(results), "Contact information successfully retrieved");
    EXPECT_EQ(m_Directories, (std::vector<std::string>{"tom", "carol"}));
    const ContactPtr carol = m_Account->GetContactList().FindContact(kCarol);
    ASSERT_TRUE(carol);
    EXPECT_TRUE(carol->IsTemporary());
    EXPECT_TRUE(carol->IsOnline());
    EXPECT_EQ(Buttons(results), (std::vector<bool>{true, true, true}));
    ASSERT_TRUE(Press(results->GetSendButton()));
    EXPECT_EQ(m_Conversations, (std::vector<std::string>{"bob", "carol"}));
    EXPECT_EQ(m_Server.CountHeaders(REQ_CONTACT_INFO), 1) << "carol is now a temporary contact";

    // Added through the question into the second group; then it is listed.
    WhenAddToGroupAsks([](CAddToGroupDlg& question) {
        EXPECT_EQ(question.GetTitle(), "Add Contact");
        EXPECT_EQ(question.FindWindow(ID_ADD_TO_GROUP_QUESTION)->GetLabel(), "Add carol to which group?");
        // Both named groups are offered, but not the hidden group, although tom and carol are in
        // it.
        EXPECT_EQ(Items(question.GetGroupChoice()), (std::vector<std::string>{"Friends", "Work"}));
        question.GetGroupChoice()->SetSelection(1);
        Press(question.FindWindow(ID_ADD_TO_GROUP_ADD));
    });
    // The question is answered by the handler during this press, so the handler has to be
    // registered beforehand. The server's part comes later and needs the pump below.
    ASSERT_TRUE(Press(results->GetAddButton()));
    ASSERT_TRUE(PumpUntil([results] { return !results->IsBusy(); }));
    EXPECT_EQ(Status(results), "carol has been successfully added");
    // This is the pointer fetched before the add. Adding changes the existing contact in place, so
    // references held elsewhere see it become a listed one.
    EXPECT_FALSE(carol->IsTemporary());
    EXPECT_EQ(m_Account->GetContactList().GetGroupNameOfAlias("carol", false), "Work");
    EXPECT_EQ(Buttons(results), (std::vector<bool>{true, false, true}));
    // The server notes what the client wrote once it has seen the connection end.
    ASSERT_TRUE(PumpUntil([&] { return !m_Service.GetWrites(REQ_CONTACT_ADD).empty(); }));
    const auto writes = m_Service.GetWrites(REQ_CONTACT_ADD);
    ASSERT_EQ(writes.size(), 1u);
    // The 20-byte header is followed by at least four more bytes. Byte 20 is the first of them and
    // holds 1, as "Work" was the second choice in the question.
    ASSERT_GE(writes[0].size(), 24u);
    EXPECT_EQ(writes[0][20], 1) << "the index of the chosen group";
}

TEST_F(UserDisplayDlgTest, ALookupNamesTheUserInSixteenBytesAndTheSystemContactsIdIsNoUser)
{
    OpenAttached(Groups({{"Friends", {"bob"}}}));
    CUserDisplayDlg* results = OpenReplayed();
    Feed(Record(777, "talvera", "", 0));
    m_Request->ReplayLost();
    SelectRow(results, 0);
    ASSERT_TRUE(Press(results->GetSendButton()));
    std::vector<CServerRequest*> open = ListOpenRequests();
    // The chatty-users request has left the list after ReplayLost, so the single entry is the new
    // lookup. It is in replay mode as well, since the switch is still on.
    ASSERT_EQ(open.size(), 1u);
    CServerRequest* lookup = open[0];
    // Plays the connection being made, upon which the request writes its header and name.
    lookup->ReplayConnection();
    // The name is sent at a fixed 16 bytes, padded with zeros, so the whole request measures 20 +
    // 16 = 36 bytes. Its code is the first integer of the header.
    std::vector<std::uint8_t> name(16, 0);
    std::memcpy(name.data(), "talvera", 7);
    const std::vector<std::uint8_t>& written = lookup->GetWritten();
    ASSERT_EQ(written.size(), 36u);
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin() + 20, written.end()), name);
    EXPECT_EQ(CTestServer::GetInt32(written.data()), REQ_CONTACT_INFO);
    // The answer carries the right name but the id 5 instead of the row's 777. The id decides: the
    // user counts as unknown, and neither a contact nor a conversation comes of it.
    const std::vector<std::uint8_t> answer = CTestContactService::EncodeUserLookup(5, "talvera");
    lookup->ReplayInput(answer.data(), answer.size());
    EXPECT_EQ(Status(results), "No Talvera user exists named talvera");
    EXPECT_EQ(lookup->GetWritten().size(), 36u) << "no answer to an unknown user";
    EXPECT_TRUE(m_Conversations.empty());
    // An unknown user is reported in the status line only, unlike a lost connection, which brings
    // up an error box.
    EXPECT_TRUE(m_Errors.empty());
    EXPECT_EQ(Buttons(results), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(m_Account->GetContactList().FindContact(777), nullptr);
}

TEST_F(UserDisplayDlgTest, LookupRecordsWithAnUnterminatedNameAreReadWithinTheirField)
{
    OpenAttached(Groups({{"Friends", {"bob"}}}));
    CUserDisplayDlg* results = OpenReplayed();
    Feed(Record(901, "nina", "", 0));
    Feed(Record(902, "otto", "", 0));
    m_Request->ReplayLost();
    SelectRow(results, 0);
    const auto lookupOf = [](std::int32_t userId) {
        std::vector<std::uint8_t> record = CTestContactService::EncodeUserLookup(userId, "");
        // Fills bytes 12 to 63, the whole name field, so that no closing zero is left in it and a
        // reader must stop at the width.
        std::memset(record.data() + 12, 'N', 52);
        return record;
    };
    // The newest request is last in the list, so this finds the one the latest press has started,
    // or null if none is open.
    const auto latest = [] { return ListOpenRequests().empty() ? nullptr : ListOpenRequests().back(); };
    ServerPresence online;
    online.Online = true;
    std::vector<std::uint8_t> notice = CTestContactService::EncodePresence(kAlice, 901, online);

    // Request 1120: the user becomes a temporary contact under the row's name.
    ASSERT_TRUE(Press(results->GetSendButton()));
    CServerRequest* lookup = latest();
    ASSERT_NE(lookup, nullptr);
    const std::vector<std::uint8_t> user = lookupOf(901);
    lookup->ReplayInput(user.data(), user.size());
    // The lookup needs two pieces in turn, the user's record and then the presence notice for the
    // same id; the contact is looked for only after both.
    lookup->ReplayInput(notice.data(), notice.size());
    EXPECT_EQ(Status(results), "Contact information successfully retrieved");
    ASSERT_TRUE(m_Account->GetContactList().FindContact(901));
    // The name comes from the selected row, not from the 52 letters the server sent back.
    EXPECT_EQ(m_Account->GetContactList().FindContact(901)->GetUsername(), "nina");

    // Request 1090: the name the server returned, read no further than its 52 bytes.
    SelectRow(results, 1);
    WhenAddToGroupAsks([](CAddToGroupDlg& question) { Press(question.FindWindow(ID_ADD_TO_GROUP_ADD)); });
    ASSERT_TRUE(Press(results->GetAddButton()));
    CServerRequest* add = latest();
    ASSERT_NE(add, nullptr);
    // An answer to an add begins with four status bytes, zero for success, ahead of the user
    // record. The lookup above gets its record without them.
    std::vector<std::uint8_t> answer{0, 0, 0, 0};
    const std::vector<std::uint8_t> added = lookupOf(902);
    answer.insert(answer.end(), added.begin(), added.end());
    add->ReplayInput(answer.data(), answer.size());
    // The notice is encoded anew because it names the user it is about, and this add concerns 902,
    // not 901.
    notice = CTestContactService::EncodePresence(kAlice, 902, online);
    add->ReplayInput(notice.data(), notice.size());
    EXPECT_EQ(Status(results), std::string(52, 'N') + " has been successfully added");
    ASSERT_TRUE(m_Account->GetContactList().FindContact(902));
    EXPECT_FALSE(m_Account->GetContactList().FindContact(902)->IsTemporary());
    EXPECT_TRUE(results->GetList()->IsEnabled());
}

TEST_F(UserDisplayDlgTest, FailuresOfBothRequestsLeaveTheWindowUsable)
{
    AddDirectoryUser("carol", kCarol, "Springfield");
    AddDirectoryUser("dora", 404, "Springfield");
    OpenAttached(Groups({{"Friends", {"bob"}}}));
    CUserDisplayDlg* results = SearchByCity("springfield");
    ASSERT_EQ(results->GetList()->GetItemCount(), 2);

    // Adding, with this window's texts.
    struct AddCase
    {
        const char* name;
        ExchangeFault fault;
        const char* status;
    };
    // The success has to come last. After the three failures carol is still not listed and can be
    // tried again; once added, her Add button would be disabled. ClosingFault(0) loses the add,
    // whereas with ClosingFault(2) it still succeeds.
    const AddCase kAdds[] = {
        {"carol", StatusFault(5), "Adding contacts is disabled by your Talvera Administrator"},
        {"carol", StatusFault(9), "Adding contacts failed because the server could not be reached"},
        {"carol", ClosingFault(0), "The server could not be reached, try again later"},
        {"carol", ClosingFault(2), "carol has been successfully added"},
    };
    for (const AddCase& c : kAdds) {
        SCOPED_TRACE(c.status);
        m_Service.SetFault(REQ_CONTACT_ADD, c.fault);
        SelectRow(results, RowOf(results, c.name));
        WhenAddToGroupAsks([](CAddToGroupDlg& question) { Press(question.FindWindow(ID_ADD_TO_GROUP_ADD)); });
        ASSERT_TRUE(Press(results->GetAddButton()));
        ASSERT_TRUE(PumpUntil([results] { return !results->IsBusy(); }));
        EXPECT_EQ(Status(results), c.status);
        EXPECT_TRUE(results->GetList()->IsEnabled());
    }
    EXPECT_EQ(m_FeatureDisabled, 1);
    // Two of the four tries end with a text about an unreachable server, but only one of them is
    // counted as a server failure.
    EXPECT_EQ(m_ServerFailures, 1);
    // A cancelled question sends nothing.
    const int adds = m_Server.CountHeaders(REQ_CONTACT_ADD);
    SelectRow(results, RowOf(results, "dora"));
    WhenAddToGroupAsks([](CAddToGroupDlg& question) { Press(question.FindWindow(ID_ADD_TO_GROUP_CANCEL)); });
    ASSERT_TRUE(Press(results->GetAddButton()));
    // Compared with the count taken just before, since the tries above have already sent requests
    // of this kind.
    EXPECT_EQ(m_Server.CountHeaders(REQ_CONTACT_ADD), adds);

    // A lookup whose connection goes before the user is known, and one the door refuses.
    m_Service.SetFault(REQ_CONTACT_INFO, ClosingFault(0));
    // dora is still selected from the cancelled question, and both failing lookups are for that
    // row.
    ASSERT_TRUE(Press(results->GetSendButton()));
    ASSERT_TRUE(PumpUntil([results] { return !results->IsBusy(); }));
    m_Account->SetDetached(true);
    // Detached, the lookup fails within the press, so unlike the one before it needs no pumping.
    // Both failures bring up the same box.
    ASSERT_TRUE(Press(results->GetDirectoryButton()));
    EXPECT_EQ(ErrorCaptions(), (std::vector<std::string>{"Error: Could Not Retrieve Contact Information",
                                                         "Error: Could Not Retrieve Contact Information"}));
    EXPECT_EQ(m_Errors[0].Text, "We're sorry, we could not retrieve information about dora.  Please try again in a "
                                "minute.");
    EXPECT_EQ(Status(results), "Could not retrieve contact information");
    // After two failed lookups dora is still a stranger with the row selected, so all three
    // actions stay open for another try.
    EXPECT_EQ(Buttons(results), (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(m_Conversations.empty() && m_Directories.empty());

    // Adding while detached: as a connection lost before the server answered.
    WhenAddToGroupAsks([](CAddToGroupDlg& question) { Press(question.FindWindow(ID_ADD_TO_GROUP_ADD)); });
    ASSERT_TRUE(Press(results->GetAddButton()));
    EXPECT_EQ(Status(results), "The server could not be reached, try again later");
    EXPECT_TRUE(results->GetList()->IsEnabled());
}
