// The "User Search" window against the test server: when "&Search" may be pressed, the criteria
// record as the server receives it, the results window it hands the request to (which outlives
// the search window), and a search that cannot start or cannot connect.
#include "UserSearchFixture.h"
#include "session/RequestCodes.h"

namespace {

using namespace TestSupport;
using namespace UserSearchCriteria;

// Opens the search window by the main window's menu command, fills its criteria and presses its
// button, then compares what the user is shown with what the test server received. A press starts
// work that ends only while events are processed, so the tests pump until a window, an error or a
// recorded write appears before they look at it. Account, server, service and error list are the
// fixture's, and tests using OpenSearchWindow call OpenAttached first.
class UserSearchDlgTest : public UserSearchFixture
{
protected:
    CUserSearchDlg* OpenSearchWindow()
    {
        m_Window->RunCommand(ID_MAIN_USER_SEARCH);
        return CUserSearchDlg::Find(m_Account.get());
    }
    // Replaces the whole value at once. SetValue sends the text-changed event that typing would,
    // which ChangeValue would not.
    void Fill(CUserSearchDlg* search, ESearchField field, const std::string& text)
    {
        search->GetField(field)->SetValue(wxString::FromUTF8(text));
    }
    // Types the text key by key at the end of the field.
    void TypeKeys(CUserSearchDlg* search, ESearchField field, const std::string& text)
    {
        wxTextCtrl* control = search->GetField(field);
        // Each byte becomes a string of its own, so the text has to be ASCII. The caret is put
        // back at the end before every key, so the characters keep their order.
        for (char key : text) {
            control->SetInsertionPointEnd();
            control->WriteText(wxString(key));
        }
    }
};

} // namespace

TEST_F(UserSearchDlgTest, SearchNeedsTwoCharactersInSomeFieldAndFieldsKeepTheirLimits)
{
    OpenAttached(Groups({{"Friends", {"bob"}}}));
    CUserSearchDlg* search = OpenSearchWindow();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->GetTitle(), "User Search (alice)");
    EXPECT_EQ(search->FindWindow(ID_USER_SEARCH_INTERESTS_LABEL)->GetLabel(), "Interests:");
    EXPECT_FALSE(search->GetSearchButton()->IsEnabled());
    // The lengths are judged field by field and not added up: one character in each of several
    // fields still leaves the button disabled.
    for (int field = 0; field < SearchFieldCount; ++field)
        Fill(search, static_cast<ESearchField>(field), "x");
    EXPECT_FALSE(search->GetSearchButton()->IsEnabled()) << "one character in every field";
    // Every other field holds one character during a round, so the field under test alone decides
    // the button's state.
    for (int field = 0; field < SearchFieldCount; ++field) {
        SCOPED_TRACE(field);
        Fill(search, static_cast<ESearchField>(field), "xy");
        EXPECT_TRUE(search->GetSearchButton()->IsEnabled());
        Fill(search, static_cast<ESearchField>(field), "x");
        EXPECT_FALSE(search->GetSearchButton()->IsEnabled());
        // Nothing past the limit can be typed.
        TypeKeys(search, static_cast<ESearchField>(field), std::string(FieldLimit[field] + 5, 'z'));
        // The field already holds "x" and is sent its limit plus five more characters, so the last
        // six have to be refused.
        EXPECT_EQ(search->GetField(static_cast<ESearchField>(field))->GetValue().length(), FieldLimit[field]);
        // Back to one character, or this field would keep the button enabled in the rounds of the
        // fields after it.
        Fill(search, static_cast<ESearchField>(field), "x");
    }
    ShowUserSearchDlg(m_Account.get(), m_Window);
    EXPECT_EQ(CUserSearchDlg::Find(m_Account.get()), search) << "one window per account";
}

TEST_F(UserSearchDlgTest, APrivateNetworkSearchesByExpertise)
{
    CClientCore account("alice", "pw", true, false, "login.test", 3, true, 10, 120, m_Environment);
    account.SetUserId(kAlice);
    // The window is made directly on this local account, without a parent. The weak reference
    // turns null once the window is really gone.
    wxWeakRef<CUserSearchDlg> search(new CUserSearchDlg(&account, nullptr));
    EXPECT_EQ(search->FindWindow(ID_USER_SEARCH_INTERESTS_LABEL)->GetLabel(), "Expertise:");
    EXPECT_EQ(search->FindWindow(ID_USER_SEARCH_SEPARATE)->GetLabel(),
              "Separate different areas of expertise with a space.");
    // Destroy only schedules the deletion of a top-level window. Pumping until the reference
    // clears makes sure the window is gone before the account it points to leaves scope.
    search->Destroy();
    EXPECT_TRUE(PumpUntil([&] { return !search; }));
}

TEST_F(UserSearchDlgTest, TheCriteriaGoOutByteExactAndTheResultsOutliveTheSearchWindow)
{
    // One character more than the 255 that the record is expected to carry, so the cut shows in
    // the bytes compared below.
    const std::string interests(256, 'q');
    ServerDirectory directory;
    directory[7] = "Springfield";
    directory[8] = "Illinois";
    directory[10] = "United States";
    directory[11] = "Sales";
    directory[13] = "chess " + interests;
    directory[2] = "dora@example.org";
    m_Server.AddUser({"dora", "pw", 404, {}});
    m_Service.SetDirectory(404, directory);
    ExchangeFault slow;
    // The delay keeps the results window reading long enough to see its waiting text and to close
    // the search window meanwhile.
    slow.DelayMs = 200;
    m_Service.SetFault(REQ_USER_SEARCH, slow);
    OpenAttached(Groups({{"Friends", {"bob"}}}));
    wxWeakRef<CUserSearchDlg> search(OpenSearchWindow());
    Fill(search, Interests, interests);
    // Some criteria differ from Dora's entry on purpose: city and department in letter case, and
    // the address is only the end of hers. She must be found all the same.
    Fill(search, City, "springfield");
    Fill(search, State, "Illinois");
    Fill(search, Country, "United States");
    Fill(search, Department, "sales");
    Fill(search, Email, "@example.org");
    ASSERT_TRUE(Press(search->GetSearchButton()));
    EXPECT_FALSE(search->GetSearchButton()->IsEnabled());
    ASSERT_TRUE(PumpUntil([&] { return search->GetLastResults() != nullptr; }));
    EXPECT_TRUE(search->GetSearchButton()->IsEnabled()) << "ready for the next search at once";
    // Taken while the search window still exists, because that window is the only way to the
    // results here.
    wxWeakRef<CUserDisplayDlg> results(search->GetLastResults());
    EXPECT_EQ(results->GetTitle(), "Search Results (alice)");
    EXPECT_NE(results->FindWindow(ID_USER_DISPLAY_NOTE), nullptr);
    EXPECT_EQ(results->GetStatus(), "Retrieving users from server, please wait");

    // Closing the search window leaves the results window reading.
    search->Close();
    ASSERT_TRUE(PumpUntil([&] { return !search; }));
    ASSERT_TRUE(PumpUntil([&] { return !results->IsBusy(); }));
    EXPECT_EQ(results->GetStatus(), "1 users found");
    EXPECT_EQ(Column(results, 0), std::vector<std::string>{"dora"});

    // Starts as zeros, so the padding after each text and the fields left empty are compared too.
    std::vector<std::uint8_t> expected(788, 0);
    const auto put = [&expected](std::size_t offset, const std::string& text) {
        std::copy(text.begin(), text.end(), expected.begin() + static_cast<std::ptrdiff_t>(offset));
    };
    put(212, "@example.org");
    put(276, "springfield");
    put(324, "Illinois");
    put(366, "United States");
    // The 255 characters fill offsets 398 to 652, and the byte at 653 must stay zero.
    put(398, interests.substr(0, 255));
    put(718, "sales");
    // The server notes what the client wrote once it has seen the connection end.
    ASSERT_TRUE(PumpUntil([&] { return !m_Service.GetWrites(REQ_USER_SEARCH).empty(); }));
    const auto writes = m_Service.GetWrites(REQ_USER_SEARCH);
    ASSERT_EQ(writes.size(), 1u);
    // Checked before the copy below reads 788 bytes. The write may be longer; only its start is
    // compared.
    ASSERT_GE(writes[0].size(), 788u);
    EXPECT_EQ(std::vector<std::uint8_t>(writes[0].begin(), writes[0].begin() + 788), expected);
}

TEST_F(UserSearchDlgTest, DetachedOrWithoutAServerTheUserIsToldAndCanTryAgain)
{
    OpenAttached(Groups({{"Friends", {"bob"}}}));
    CUserSearchDlg* search = OpenSearchWindow();
    Fill(search, City, "Springfield");

    m_Account->SetDetached(true);
    // The press itself succeeds, since being detached does not disable the button. The refusal is
    // there at once, without pumping.
    ASSERT_TRUE(Press(search->GetSearchButton()));
    ASSERT_EQ(ErrorCaptions(), std::vector<std::string>{"Error: Cannot Search While Detached"});
    EXPECT_EQ(m_Errors[0].Text, "In order to search for other users, you must be connected to the server.\nPlease come "
                                "out of detached mode and try your search again.");
    EXPECT_TRUE(search->GetSearchButton()->IsEnabled());

    // The connection fails before the criteria could go.
    m_Account->SetDetached(false);
    // The account is attached again, so this attempt gets as far as connecting, and its error
    // arrives only while events are pumped.
    m_Server.Stop();
    ASSERT_TRUE(Press(search->GetSearchButton()));
    ASSERT_TRUE(PumpUntil([&] { return m_Errors.size() == 2; }));
    EXPECT_EQ(m_Errors[1].Caption, "Error: Could not Connect to Server");
    EXPECT_EQ(m_Errors[1].Text, "The server could not be reached to perform the search. Please try again in a moment.");
    EXPECT_TRUE(search->GetSearchButton()->IsEnabled());
    // Neither attempt may leave a results window behind.
    EXPECT_EQ(search->GetLastResults(), nullptr);
}
