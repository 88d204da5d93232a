// The status/profile viewer under Xvfb with Alice logged in to the test server: its controls and
// requests by contact, the answers of the contact's client through the dispatcher's route, the
// server's last online times and extended away messages, their losses, the time-out, the
// administrator's switch, links, and answers in bad shapes.
#include "PresenceWindowFixture.h"

#include "contacts/DirInfoDlg.h"
#include "core/ChatTextCtrl.h"
#include "core/XmlDocument.h"
#include "layouts/PresenceLayouts.h"
#include "session/RequestCodes.h"

using TestSupport::ExchangeFault;
using TestSupport::PumpUntil;
using TestSupport::RequestScript;
using TestSupport::ServerPresence;

namespace {

// A peer answer as the dispatcher hands it over, from the contact with that id.
std::unique_ptr<CXmlDocument> PeerAnswer(const std::string& name, std::int32_t senderId,
                                         const std::vector<std::pair<std::string, std::string>>& children)
{
    // The sender's id travels as the BuddyID property, by which the route finds the viewer.
    // Children are added in the order given, which matters because the model refuses swapped ones.
    CXmlMessage message(name, "BuddyID", std::to_string(senderId));
    for (const auto& [child, text] : children)
        message.AddTextChild(child, text);
    auto document = std::make_unique<CXmlDocument>();
    // The element passes from the message to the document, which is then the one to hand on.
    document->SetRoot(message.ReleaseElement());
    return document;
}

} // namespace

// Adds to the presence fixture the steps shared by these tests: open a viewer, read its texts and
// route an answer. Opening and routing both end in Settle, so a test can check the window right
// afterwards; answers from the server still have to be awaited with PumpUntil.
class StatusProfileWindowTest : public PresenceWindowFixture
{
protected:
    // On return the requests to the contact have been recorded in m_SentToContact. An existing
    // viewer for the same contact would be returned instead of a new one, so a test that needs a
    // fresh one destroys the old first.
    CStatusProfileDlg* Open(const ContactPtr& contact)
    {
        CStatusProfileDlg* viewer = ShowStatusProfileDlg(&Account(), contact, nullptr);
        Settle();
        return viewer;
    }
    std::string Text(CStatusProfileDlg* viewer) { return TextOf(viewer, ID_STATUS_PROFILE_TEXT); }
    std::string Idle(CStatusProfileDlg* viewer) { return LabelOf(viewer, ID_STATUS_PROFILE_IDLE); }
    // Gives the answer away and names only the account, not a viewer. Finding the right window by
    // the sender's id is thus part of what is tested, and an answer may be sent when no viewer is
    // open.
    void Route(std::unique_ptr<CXmlDocument> answer)
    {
        RouteStatusProfileReply(Account(), std::move(answer));
        Settle();
    }
    // Uses the window's own formatter, so expected texts hold in whatever time zone the tests run.
    std::string Local(std::int64_t time) { return FormatLongTime(time, false); }

    // Contains Bobby's alias; the time-out test for Carol has to spell out its own text.
    const std::string kUnable = "Unable to retrieve Bobby's status information; a direct connection could not be "
                                "established, or the request timed out.";
};

TEST_F(StatusProfileWindowTest, WindowControlsAndTheOneRequestForAnAvailableContact)
{
    CStatusProfileDlg* viewer = Open(m_BobContact);
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->GetTitle(), "Bobby's Status/Profile");
    EXPECT_EQ(viewer->GetName(), "Talvera");
    EXPECT_EQ(viewer->GetPositionKey(), "_StatusProfile");
    EXPECT_TRUE(viewer->IsShown());
    // Viewers are found by the pair of own account and contact, not by contact alone.
    EXPECT_EQ(CStatusProfileDlg::Find(kAlice, kBob), viewer);
    EXPECT_TRUE(dynamic_cast<CChatTextCtrl*>(viewer->FindWindow(ID_STATUS_PROFILE_TEXT)));
    EXPECT_EQ(LabelOf(viewer, ID_STATUS_PROFILE_ONLINE_LABEL), "Online since:");
    EXPECT_EQ(LabelOf(viewer, ID_STATUS_PROFILE_ONLINE), Local(1600000000));
    // The away and address rows are not created at all when they do not apply, so looking them up
    // gives null rather than an empty label.
    EXPECT_EQ(viewer->FindWindow(ID_STATUS_PROFILE_AWAY_LABEL), nullptr);
    EXPECT_EQ(viewer->FindWindow(ID_STATUS_PROFILE_AWAY), nullptr);
    EXPECT_EQ(viewer->FindWindow(ID_STATUS_PROFILE_ADDRESS), nullptr);
    // The contact is one hour ahead: 3600 seconds are added and the sum is read as UTC, so the
    // local zone does not shift it again.
    EXPECT_EQ(LabelOf(viewer, ID_STATUS_PROFILE_LOCAL_TIME), FormatLongTime(m_Now + 3600, true));
    EXPECT_EQ(Idle(viewer), "Retrieving idle information...");
    EXPECT_EQ(Text(viewer), "Retrieving profile, please wait...");
    EXPECT_EQ(wxDynamicCast(viewer->FindWindow(ID_STATUS_PROFILE_DIRECTORY), wxButton)->GetLabel(), "&Directory Info.");
    EXPECT_EQ(wxWindow::FindFocus(), viewer->FindWindow(ID_PRESENCE_CLOSE));
    // Stops the test here if the count is wrong, before the entries are indexed. Bobby is not
    // away, so no AwayReq accompanies the status request.
    ASSERT_EQ(m_SentToContact.size(), 1u);
    EXPECT_EQ(m_SentToContact[0].ContactId, kBob);
    EXPECT_EQ(m_SentToContact[0].Name, "StatusReq");
    EXPECT_EQ(m_SentToContact[0].Text, "sendstatusprofile");
    EXPECT_TRUE(viewer->GetReplyTimer().IsRunning());
    // In milliseconds: the viewer waits 45 seconds for an answer.
    EXPECT_EQ(viewer->GetReplyTimer().GetInterval(), 45000);
    // Counts cannot be negative, so a sum of zero proves that neither request went to the server.
    EXPECT_EQ(m_Server.CountHeaders(REQ_LAST_ONLINE) + m_Server.CountHeaders(REQ_EXT_AWAY_GET), 0);
}

TEST_F(StatusProfileWindowTest, AwayContactIsAskedForBothAndShowsThemInEitherOrder)
{
    // The last value is the one the away row shows.
    m_BobContact->SetAway(true, 1600000000, 1650000000);
    struct Case
    {
        const char* Name;
        bool AwayFirst;
        const char* Text;
    };
    const Case kCases[] = {
        {"away message first", true, "Away Message: Fishing\n\nProfile: Boats, see http://bob.example/"},
        {"profile first", false, "Away Message: Fishing"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // The recorder belongs to the fixture and keeps growing; without this the second row would
        // count four requests.
        m_SentToContact.clear();
        CStatusProfileDlg* viewer = Open(m_BobContact);
        ASSERT_EQ(m_SentToContact.size(), 2u);
        // The away message is asked for first, which favours the order in which both texts stay
        // visible.
        EXPECT_EQ(m_SentToContact[0].Name, "AwayReq");
        EXPECT_EQ(m_SentToContact[0].Text, "sendaway");
        EXPECT_EQ(m_SentToContact[1].Name, "StatusReq");
        EXPECT_EQ(LabelOf(viewer, ID_STATUS_PROFILE_AWAY), Local(1650000000));
        const auto away = [] { return PeerAnswer("AwayMsg", kBob, {{"Away", "Fishing"}}); };
        const auto status = [] {
            return PeerAnswer("StatusMsg", kBob, {{"StatusProfile", "Boats, see http://bob.example/"}, {"IdleTime", "0"}});
        };
        Route(c.AwayFirst ? away() : status());
        // The first answer of either kind stops the time-out, yet the second is still accepted.
        // Left running, the timer could overwrite a text that had already arrived.
        EXPECT_FALSE(viewer->GetReplyTimer().IsRunning());
        Route(c.AwayFirst ? status() : away());
        EXPECT_EQ(Text(viewer), c.Text);
        EXPECT_EQ(Idle(viewer), "Bobby is not idle.");
        // The window must be gone before the next row, or Open would only raise it again and send
        // no requests.
        viewer->Destroy();
        Settle();
    }
}

TEST_F(StatusProfileWindowTest, ProfileIdleTimeAndAnswersThatBelongElsewhere)
{
    CStatusProfileDlg* viewer = Open(m_BobContact);
    // Carol has no viewer open, so her answer must not end up in Bobby's.
    Route(PeerAnswer("StatusMsg", kCarol, {{"StatusProfile", "Carol's"}, {"IdleTime", "5"}}));
    Route(PeerAnswer("StatusMsg", 0, {{"StatusProfile", "nobody's"}}));
    EXPECT_EQ(Text(viewer), "Retrieving profile, please wait...");
    auto unnumbered = PeerAnswer("StatusMsg", kBob, {{"StatusProfile", "x"}});
    // Replaces the value of the sender's id with a word. An answer whose sender cannot be read as
    // a number is dropped, although its content is well formed.
    unnumbered->GetRoot()->GetProperties()->SetValue("bob");
    Route(std::move(unnumbered));
    EXPECT_EQ(Text(viewer), "Retrieving profile, please wait...");

    // Accepted after three dropped answers, which shows that those neither used up nor closed the
    // waiting viewer.
    Route(PeerAnswer("StatusMsg", kBob, {{"StatusProfile", ""}, {"IdleTime", "600"}}));
    EXPECT_EQ(Text(viewer), "No Profile");
    EXPECT_EQ(Idle(viewer), Local(m_Now - 600));
}

TEST_F(StatusProfileWindowTest, OfflineContactGetsItsTimesAndExtendedAwayFromTheServer)
{
    m_CarolContact->SetOnlineTime(0);
    struct Case
    {
        const char* Name;
        std::int32_t LastOnline;
        std::optional<std::string> ExtendedAway;
        bool Lost;
        // Left empty when the expected text has to be computed from LastOnline and the server's
        // time offset.
        std::string Online;
        std::string Text;
    };
    const Case kCases[] = {
        {"a time and a message", 1690000000, "Back on Monday", false, "", "Extended Away Message: Back on Monday"},
        {"never logged in, no message", 0, std::nullopt, false, "Carol has never logged in.",
         "Carol is offline, and did not specify an extended away message."},
        {"server lost", 0, std::nullopt, true, "Carol's last online time is not available.",
         "Carol is offline, and a connection to the server could not be established to retrieve an extended away "
         "message."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // An answered request writes its time back to the contact, so the unknown time is restored
        // for each row. Otherwise the viewer would have a time already and not ask.
        m_CarolContact->SetOnlineTime(0);
        ServerPresence offline;
        offline.LastOnline = c.LastOnline;
        m_Service.SetPresence(kCarol, offline);
        m_Service.SetExtendedAway(kCarol, c.ExtendedAway);
        ExchangeFault fault;
        // Zero closes the connection before the first reply, which the viewer sees as a loss; -1
        // leaves the exchange alone.
        fault.CloseAfterReplies = c.Lost ? 0 : -1;
        // Set for both requests in each row, since either one may be lost without the other.
        m_Service.SetFault(REQ_LAST_ONLINE, fault);
        m_Service.SetFault(REQ_EXT_AWAY_GET, fault);
        CStatusProfileDlg* viewer = Open(m_CarolContact);
        EXPECT_TRUE(m_SentToContact.empty());
        EXPECT_EQ(LabelOf(viewer, ID_STATUS_PROFILE_ONLINE_LABEL), "Last online:");
        EXPECT_EQ(LabelOf(viewer, ID_STATUS_PROFILE_LOCAL_TIME), "Carol's local time is not available.");
        // The two requests are answered independently and in no fixed order, so each text is
        // awaited by itself.
        ASSERT_TRUE(PumpUntil([&] { return Text(viewer) == c.Text; })) << Text(viewer);
        // The server's time is moved onto the local clock before it is shown. Rows without a real
        // time give their sentence instead.
        const std::string online =
            c.Online.empty() ? Local(c.LastOnline + Account().GetServerTimeOffset()) : c.Online;
        ASSERT_TRUE(PumpUntil([&] { return LabelOf(viewer, ID_STATUS_PROFILE_ONLINE) == online; }))
            << LabelOf(viewer, ID_STATUS_PROFILE_ONLINE);
        EXPECT_EQ(Idle(viewer), "Carol is not idle.");
        // Longer texts than the window was first fitted to are shown whole.
        for (int id : {ID_STATUS_PROFILE_ONLINE, ID_STATUS_PROFILE_IDLE, ID_STATUS_PROFILE_LOCAL_TIME}) {
            wxWindow* value = viewer->FindWindow(id);
            EXPECT_GE(value->GetSize().x, value->GetBestSize().x) << LabelOf(viewer, id);
        }
        // Any sign from the extended away request stops the time-out.
        EXPECT_FALSE(viewer->GetReplyTimer().IsRunning());
        if (!c.Lost) {
            // The contact keeps the shifted time, but zero is stored unshifted: adding the offset
            // would turn "never logged in" into a time close to the epoch.
            EXPECT_EQ(m_CarolContact->GetOnlineTime(), c.LastOnline > 0 ? c.LastOnline + Account().GetServerTimeOffset()
                                                                        : c.LastOnline);
        }
        viewer->Destroy();
        Settle();
    }
}

TEST_F(StatusProfileWindowTest, ExtendedAwayTextFillingItsFieldAndBrokenUtf8)
{
    // The layout is the id at 0 and the text from 8 to the end, 2056 - 8 = 2048 bytes. The text
    // fills its field completely without a closing zero, so reading has to stop at the end of the
    // field.
    std::vector<std::uint8_t> record(2056, 0);
    TestSupport::CTestServer::PutInt32(record, 0, kCarol);
    std::fill(record.begin() + 8, record.end(), 'x');
    record[8] = 0xFF; // no character starts with it
    m_Server.SetRequestScript(REQ_EXT_AWAY_GET, RequestScript::Replying(record));
    // A known time avoids the last-online request, leaving only the scripted one.
    m_CarolContact->SetOnlineTime(1690000000);
    CStatusProfileDlg* viewer = Open(m_CarolContact);
    // The broken byte becomes one replacement character, three bytes in UTF-8, and the other 2047
    // bytes follow untouched.
    const std::string expected = "Extended Away Message: \xEF\xBF\xBD" + std::string(2047, 'x');
    ASSERT_TRUE(PumpUntil([&] { return Text(viewer) == expected; })) << Text(viewer).substr(0, 40);
}

TEST_F(StatusProfileWindowTest, TimeOutAndUnreachableTexts)
{
    m_Unreachable = true;
    CStatusProfileDlg* viewer = Open(m_BobContact);
    EXPECT_TRUE(m_SentToContact.empty());
    EXPECT_EQ(Text(viewer), kUnable);
    EXPECT_EQ(Idle(viewer), "Idle information requires a direct connect.");
    viewer->Destroy();
    Settle();

    m_Unreachable = false;
    viewer = Open(m_BobContact);
    // Runs the time-out handler directly instead of waiting 45 seconds. The result equals that of
    // a contact who could not be reached from the start.
    viewer->GetReplyTimer().Notify();
    Settle();
    EXPECT_EQ(Text(viewer), kUnable);
    EXPECT_EQ(Idle(viewer), "Idle information requires a direct connect.");
}

TEST_F(StatusProfileWindowTest, DetachedOfflineContactAndTheTimeOutAfterIt)
{
    Account().SetDetached(true);
    m_CarolContact->SetOnlineTime(0);
    CStatusProfileDlg* viewer = Open(m_CarolContact);
    EXPECT_EQ(LabelOf(viewer, ID_STATUS_PROFILE_ONLINE), "Last login time unavailable while detached.");
    EXPECT_EQ(Text(viewer), "Extended away messages are not available while detached.");
    EXPECT_EQ(m_Server.CountHeaders(REQ_LAST_ONLINE) + m_Server.CountHeaders(REQ_EXT_AWAY_GET), 0);
    // Nothing was requested, yet a time-out still replaces the detached text with the general one.
    viewer->GetReplyTimer().Notify();
    Settle();
    EXPECT_EQ(Text(viewer), "Unable to retrieve Carol's status information; a direct connection could not be "
                            "established, or the request timed out.");
    Account().SetDetached(false);
}

TEST_F(StatusProfileWindowTest, SwitchedOffLeavesNoWindow)
{
    // An empty mask takes away the right to view profiles. The null result is then a normal
    // outcome for callers, and the check comes before any request is sent.
    Account().SetFeatureMask({});
    EXPECT_EQ(ShowStatusProfileDlg(&Account(), m_BobContact, nullptr), nullptr);
    Settle();
    EXPECT_EQ(CountWindows<CStatusProfileDlg>(), 0);
    ASSERT_EQ(m_ErrorBoxes.size(), 1u);
    EXPECT_EQ(m_ErrorBoxes[0].Caption, "Feature Disabled");
    EXPECT_EQ(m_ErrorBoxes[0].Text, "Viewing status/profiles has been disabled by your Talvera administrator.");
    EXPECT_TRUE(m_SentToContact.empty());
}

TEST_F(StatusProfileWindowTest, SecondOpenRaisesTheFirstAndAnAnswerAfterClosingIsDropped)
{
    CStatusProfileDlg* viewer = Open(m_BobContact);
    viewer->Iconize(true);
    EXPECT_EQ(ShowStatusProfileDlg(&Account(), m_BobContact, nullptr), viewer);
    EXPECT_FALSE(viewer->IsIconized());
    EXPECT_EQ(CountWindows<CStatusProfileDlg>(), 1);
    // Raising the existing viewer does not ask the contact again.
    EXPECT_EQ(m_SentToContact.size(), 1u);

    Click(viewer, ID_PRESENCE_CLOSE);
    EXPECT_EQ(CStatusProfileDlg::Find(kAlice, kBob), nullptr);
    // With no viewer registered for Bobby the answer is dropped; it must neither open a window nor
    // reach the closed one.
    Route(PeerAnswer("StatusMsg", kBob, {{"StatusProfile", "late"}}));
    EXPECT_EQ(CountWindows<CStatusProfileDlg>(), 0);
    // A new viewer, which asks again.
    ASSERT_TRUE(ShowStatusProfileDlg(&Account(), m_BobContact, nullptr));
    EXPECT_EQ(m_SentToContact.size(), 2u);
}

TEST_F(StatusProfileWindowTest, LinksOpenOnlyForWebAndMail)
{
    CStatusProfileDlg* viewer = Open(m_BobContact);
    Route(PeerAnswer("StatusMsg", kBob, {{"StatusProfile", "see http://bob.example/boats or file:///etc/passwd"}}));
    auto* text = wxDynamicCast(viewer->FindWindow(ID_STATUS_PROFILE_TEXT), wxTextCtrl);
    ASSERT_TRUE(text);
    const wxString shown = text->GetValue();
    // Positions are looked up in the shown text, because the "Profile: " label moves them away
    // from those in the message.
    const long web = shown.Find("http://");
    const long file = shown.Find("file://");
    const long webEnd = web + static_cast<long>(wxString("http://bob.example/boats").length());
    // Moving the mouse over a link raises the same kind of event as a click, so the handler has to
    // look at the mouse event inside it.
    ClickLink(text, web, webEnd, wxEVT_MOTION);
    EXPECT_TRUE(m_Launcher.m_OpenedUrls.empty());
    ClickLink(text, web, webEnd);
    ASSERT_EQ(m_Launcher.m_OpenedUrls.size(), 1u);
    EXPECT_EQ(m_Launcher.m_OpenedUrls[0], "http://bob.example/boats");
    ClickLink(text, file, file + 17);
    // Still one: the file link reaches the error box and not the launcher.
    EXPECT_EQ(m_Launcher.m_OpenedUrls.size(), 1u);
    ASSERT_EQ(m_ErrorBoxes.size(), 1u);
    EXPECT_EQ(m_ErrorBoxes[0].Caption, "Error: Link Not Opened");
}

TEST_F(StatusProfileWindowTest, BadlyShapedAnswersNeverHarm)
{
    CStatusProfileDlg* viewer = Open(m_BobContact);
    Route(PeerAnswer("AwayMsg", kBob, {}));
    Route(PeerAnswer("StatusMsg", kBob, {}));
    // Both children are usable, but the profile is not first, so neither of them is applied.
    Route(PeerAnswer("StatusMsg", kBob, {{"IdleTime", "5"}, {"StatusProfile", "swapped"}}));
    EXPECT_EQ(Text(viewer), "Retrieving profile, please wait...");
    // A lone E9 byte is not valid UTF-8 and is shown as the replacement character. The 21-digit
    // idle time does not fit in 64 bits and counts as not idle.
    Route(PeerAnswer("StatusMsg", kBob, {{"StatusProfile", "caf\xE9"}, {"IdleTime", "999999999999999999999"}}));
    EXPECT_EQ(Text(viewer), "Profile: caf\xEF\xBF\xBD");
    EXPECT_EQ(Idle(viewer), "Bobby is not idle.");
    std::string words;
    for (int i = 0; i < 20000; ++i)
        words += "word ";
    // 20000 times five bytes is 100000, shown in full with the last space. The profile does not
    // add to the length, since an away message replaces the text.
    Route(PeerAnswer("AwayMsg", kBob, {{"Away", words}}));
    EXPECT_EQ(Text(viewer).size(), std::string("Away Message: ").size() + 100000);
}

// The second viewer is found under the same pair of ids and must hold the very same contact
// object.
TEST_F(StatusProfileWindowTest, DirectoryButtonOpensTheContactsDirectoryViewer)
{
    CStatusProfileDlg* viewer = Open(m_BobContact);
    Click(viewer, ID_STATUS_PROFILE_DIRECTORY);
    CDirInfoDlg* directory = CDirInfoDlg::Find(kAlice, kBob);
    ASSERT_TRUE(directory);
    EXPECT_EQ(directory->GetContact(), m_BobContact);
}
