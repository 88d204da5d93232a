// The base of the server pages in the Preferences window, with a page of the test's own whose
// request the test plays (replayed requests never touch the network): replies reach the page
// that asked and nothing else, a page that goes closes its request, and leaving with changes that
// were not sent asks first.
#include "preferences/ServerPreferencesPage.h"
#include "session/ServerRequest.h"
#include "tests/preferences/ReplayedRequestsFixture.h"

namespace {

// Exercises a page derived from CServerPreferencesPage by playing connections and reply bytes by
// hand. CTestServerPage sends its request while it is being constructed, and OnServerRequest
// writes each notification into a CSeen that belongs to the fixture, so the record can still be
// read once the page is gone. A test opens the page through OpenServerPage, takes the pending
// request from OnlyRequest and replays bytes into it; a status of 0 makes the page close the
// request. OnlyRequest gives a result just while exactly one request is open, so it has to be
// called before that reply.
constexpr std::int32_t kOwnCode = 1113;
constexpr std::int32_t kOtherCode = 1115;
constexpr int kValueId = 20001;
constexpr int kStatusId = 20002;

// A value that the server keeps: asked for when the page opens, compared when it is left.
class CTestServerPage : public CServerPreferencesPage
{
public:
    struct CSeen
    {
        std::vector<wxSocketNotify> m_Events;
        bool m_Sent = false;
    };

    // The order matters: m_Seen is bound before the result of sending is stored in it, and the
    // controls exist before the request goes out, so a reply finds the status line to write to.
    CTestServerPage(CClientCore& account, wxWindow* page, CSeen& seen) : CServerPreferencesPage(&account, page), m_Seen(seen)
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxTextCtrl(page, kValueId, "known"));
        sizer->Add(new wxStaticText(page, kStatusId, "Retrieving value from server, please wait"));
        page->SetSizer(sizer);
        m_Seen.m_Sent = SendServerRequest(kOwnCode);
    }

    using CServerPreferencesPage::SendServerRequest;

protected:
    bool IsOwnRequestCode(std::int32_t code) const override { return code == kOwnCode; }
    void OnServerRequest(CServerRequest& request, wxSocketNotify kind) override
    {
        // Recorded before the check below, so a connection, which changes nothing on the page, is
        // counted too.
        m_Seen.m_Events.push_back(kind);
        // The status is read only for input. Four zero bytes give status 0, which updates the
        // status line and closes the request; a connection leaves it open.
        if (kind == wxSOCKET_INPUT && request.ReadStatus(false, false, 4) == 0) {
            SetStatusLine(kStatusId, "value succeeded");
            CloseServerRequest();
        }
    }
    bool HasUnsentChanges() const override
    {
        // "known" is the text the constructor puts into the control, so an untouched page reports
        // no changes. A missing control counts as unchanged.
        auto* value = FindCtrlAs<wxTextCtrl>(kValueId);
        return value && value->GetValue() != "known";
    }

private:
    // Refers to the fixture's object, which must outlive the page.
    CSeen& m_Seen;
};

class ServerPreferencesPageTest : public ReplayedRequestsFixture
{
protected:
    void SetUp() override
    {
        ReplayedRequestsFixture::SetUp();
        UsePage("Password", [this](CClientCore& account, wxWindow* page) {
            return std::make_unique<CTestServerPage>(account, page, m_Seen);
        });
    }

    CPreferencesDlg* OpenServerPage()
    {
        CPreferencesDlg* dialog = ShowPreferencesDlg(&MakeAccount("alice", 7), nullptr);
        Select(*dialog, "Password");
        return dialog;
    }
    // Null both for no open request and for several, so asserting on the result demands exactly
    // one.
    static CServerRequest* OnlyRequest()
    {
        const std::vector<CServerRequest*> open = ListOpenRequests();
        return open.size() == 1 ? open[0] : nullptr;
    }

    CTestServerPage::CSeen m_Seen;
};

TEST_F(ServerPreferencesPageTest, TheReplyReachesThePageThatAsked)
{
    CPreferencesDlg* dialog = OpenServerPage();
    EXPECT_TRUE(m_Seen.m_Sent);
    EXPECT_FALSE(dialog->GetUndoButton()->IsEnabled());
    EXPECT_FALSE(dialog->GetRestoreDefaultsButton()->IsEnabled());
    CServerRequest* request = OnlyRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->GetReceiver(), dialog->GetCurrentPage());

    request->ReplayConnection();
    const std::uint8_t ok[4] = {0, 0, 0, 0};
    request->ReplayInput(ok, sizeof ok);
    EXPECT_EQ(m_Seen.m_Events, (std::vector<wxSocketNotify>{wxSOCKET_CONNECTION, wxSOCKET_INPUT}));
    EXPECT_EQ(Control<wxStaticText>(dialog->GetHostPanel(), kStatusId)->GetLabel(), "value succeeded");
    EXPECT_EQ(CountOpenRequests(), 0);

    // A request of a code that is not the page's own is closed unseen.
    auto* page = dynamic_cast<CTestServerPage*>(dialog->GetCurrentPage());
    ASSERT_TRUE(page);
    // The page's own request is closed by now, so the one sent here, with the page as receiver and
    // code 1115, is what OnlyRequest finds.
    ASSERT_TRUE(MakeAccount("bob", 8).SendRequest(page, kOtherCode));
    OnlyRequest()->ReplayConnection();
    EXPECT_EQ(CountOpenRequests(), 0);
    EXPECT_EQ(m_Seen.m_Events.size(), 2u);
}

TEST_F(ServerPreferencesPageTest, APageThatGoesClosesItsRequestAndALateReplyFindsNothing)
{
    CPreferencesDlg* dialog = OpenServerPage();
    CServerRequest* request = OnlyRequest();
    ASSERT_TRUE(request);
    request->ReplayConnection();
    Select(*dialog, "Client");
    EXPECT_TRUE(request->IsClosed());
    EXPECT_EQ(CountOpenRequests(), 0);
    const std::uint8_t ok[4] = {0, 0, 0, 0};
    request->ReplayInput(ok, sizeof ok);
    // The input replayed after the page was left adds no second event.
    EXPECT_EQ(m_Seen.m_Events, std::vector<wxSocketNotify>{wxSOCKET_CONNECTION});
}

TEST_F(ServerPreferencesPageTest, LeavingWithChangesThatWereNotSentAsksFirst)
{
    struct Case
    {
        const char* name;
        // True leaves the page's request unanswered, so it is still open when the page is left.
        bool pending;
        bool changed;
        bool answer;
        // The last two members are the expected outcome. An answer of true means staying, and it
        // matters only where the question is asked.
        bool asked;
        bool stays;
    };
    const Case kCases[] = {
        {"unchanged", false, false, true, false, false},
        {"changed, the user stays", false, true, true, true, true},
        {"changed, the user goes", false, true, false, true, false},
        {"changed while the request runs", true, true, true, false, false},
    };
    for (const Case& test : kCases) {
        SCOPED_TRACE(test.name);
        CPreferencesDlg* dialog = OpenServerPage();
        if (!test.pending) {
            ASSERT_TRUE(OnlyRequest());
            const std::uint8_t ok[4] = {0, 0, 0, 0};
            OnlyRequest()->ReplayInput(ok, sizeof ok);
        }
        if (test.changed)
            Control<wxTextCtrl>(dialog->GetHostPanel(), kValueId)->SetValue("typed");
        m_Asked.clear();
        m_Answers = {test.answer};
        Select(*dialog, "Client");
        EXPECT_EQ(dialog->GetSelectedPageName(), test.stays ? "Password" : "Client");
        // Fatal on a mismatch, because the checks below index m_Asked[0].
        ASSERT_EQ(m_Asked.size(), test.asked ? 1u : 0u);
        if (test.asked) {
            EXPECT_EQ(m_Asked[0].Caption, "Error: Changes not Sent to Server");
            EXPECT_EQ(m_Asked[0].Text, "You have entered some changes but have not submitted them to the server. Do "
                                       "you want to stay on this page so you can submit your changes?");
            EXPECT_EQ(m_Asked[0].Icon, wxICON_ERROR);
        }
        // Log-off asks nothing.
        m_Asked.clear();
        ClosePreferencesDlg(m_Accounts.back().get());
        EXPECT_TRUE(m_Asked.empty());
        EXPECT_EQ(CountOpenRequests(), 0);
        // OpenServerPage makes account 7 anew in each pass, so the previous one is dropped first.
        m_Accounts.clear();
    }
}

} // namespace
