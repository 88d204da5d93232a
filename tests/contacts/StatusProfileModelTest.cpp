// What the status/profile viewer shows before and after each answer, without a window: the
// opening rules by contact and account, the peer answers in either order and in bad shapes, the
// server's answers and losses, and the time-out.
#include "contacts/StatusProfileModel.h"
#include "peer/PeerMessageCodec.h"
#include "core/XmlDocument.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// The one clock reading of these tests, given to the model at opening and again with a reply, so
// that expected times can be worked out by hand: idle for 600 seconds gives T1699999400, and a
// contact 60 minutes ahead of UTC gives U1700003600.
constexpr std::int64_t kNow = 1700000000;

// Times show as "T<seconds>", or "U<seconds>" when read as UTC.
std::string FormatForTest(std::int64_t time, bool utc)
{
    // The letter records which reading the model asked for, so a row expecting "U" fails if a time
    // meant as UTC is formatted as local time, even when the seconds are right.
    return (utc ? "U" : "T") + std::to_string(time);
}

// The starting point that the tests alter: an online contact who is not away and can be asked
// directly. A test sets just the fields it is about, so a changed result can be traced to them.
CStatusProfileFacts OnlineBob()
{
    CStatusProfileFacts facts;
    facts.m_Alias = "Bob";
    facts.m_Online = true;
    facts.m_OnlineTime = 1600000000;
    facts.m_PeerAddress = "10.0.0.7";
    // With the network at 0 this own id keeps the address row hidden; id 2 in the address test
    // shows it.
    facts.m_OwnUserId = 101;
    return facts;
}

// Builds the model with the fixed clock, the marked time format and a small text expander. The
// expander turns "%da" into "today", so an expected text shows whether the model expanded a
// message before showing it.
CStatusProfileModel Open(const CStatusProfileFacts& facts)
{
    return CStatusProfileModel(facts, kNow, FormatForTest, [](const std::string& text) {
        std::string expanded = text;
        const std::size_t at = expanded.find("%da");
        // A text without the mark must pass through unchanged; calling replace at npos would
        // throw.
        if (at != std::string::npos)
            expanded.replace(at, 3, "today");
        return expanded;
    });
}

// Goes through the real codec, so the model receives elements shaped as a received message would
// give them, including empty elements and bare text.
std::unique_ptr<CXmlDocument> Parse(const std::string& text)
{
    return ParsePeerMessage(text, 202);
}

// Hands one message to the model and returns how the model classed it. A text that does not parse
// is reported as a failure here and gives None, so the null document is never followed. EXPECT is
// used because the ASSERT macros of Google Test need a function returning void.
CStatusProfileModel::EReply Answer(CStatusProfileModel& model, const std::string& text)
{
    // Held in a local so that the elements stay alive until OnPeerReply has returned.
    const std::unique_ptr<CXmlDocument> document = Parse(text);
    EXPECT_TRUE(document && document->GetRoot()) << text;
    if (!document || !document->GetRoot())
        return CStatusProfileModel::EReply::None;
    return model.OnPeerReply(*document->GetRoot(), kNow);
}

// Shown in three situations: an online contact who cannot be reached, an offline contact whose
// extended away message has not come yet, and a time-out. It contains the alias, so it fits only
// facts whose alias is still "Bob".
const char* const kUnable = "Unable to retrieve Bob's status information; a direct connection could not be "
                            "established, or the request timed out.";

} // namespace

// Checks the state straight after construction, before any answer. A row changes the online
// contact through its function and then compares the requests the model wants sent with the texts
// shown meanwhile.
TEST(StatusProfileModel, OpeningRules)
{
    using M = CStatusProfileModel;
    struct Case
    {
        const char* Name;
        // A plain function pointer, so the lambdas in the table cannot capture anything.
        void (*Change)(CStatusProfileFacts&);
        // A mask of REQUEST_ bits compared as a whole, so a superfluous request fails the row just
        // as a missing one does. Zero means that nobody is asked.
        unsigned Requests;
        const char* OnlineLabel;
        const char* OnlineText;
        const char* Idle;
        const char* Text;
    };
    // The peer is asked when it is connected, or when it is online and not marked unreachable.
    // Otherwise an offline contact is looked up on the server, which needs an attached account.
    // Being detached therefore leaves the peer request of an online contact in place, but changes
    // its label to "Last online:".
    const Case kCases[] = {
        {"online, reachable, not away", [](CStatusProfileFacts&) {}, M::REQUEST_STATUS, "Online since:", "T1600000000",
         "Retrieving idle information...", "Retrieving profile, please wait..."},
        {"online and away", [](CStatusProfileFacts& f) { f.m_AwayTime = 1650000000; },
         M::REQUEST_AWAY | M::REQUEST_STATUS, "Online since:", "T1600000000", "Retrieving idle information...",
         "Retrieving profile, please wait..."},
        {"online while detached", [](CStatusProfileFacts& f) { f.m_Detached = true; }, M::REQUEST_STATUS,
         "Last online:", "T1600000000", "Retrieving idle information...", "Retrieving profile, please wait..."},
        {"online but unreachable", [](CStatusProfileFacts& f) { f.m_PeerUnreachable = true; }, 0, "Online since:",
         "T1600000000", "Idle information requires a direct connect.", kUnable},
        {"connected counts even when marked unreachable",
         [](CStatusProfileFacts& f) {
             // Both flags are set to show which one wins: the open connection does, and the status
             // is still requested.
             f.m_PeerUnreachable = true;
             f.m_PeerConnected = true;
         },
         M::REQUEST_STATUS, "Online since:", "T1600000000", "Retrieving idle information...",
         "Retrieving profile, please wait..."},
        {"offline with a last online time",
         [](CStatusProfileFacts& f) {
             // A known last time is shown at once, so only the extended away message is requested
             // and no last-online request is added.
             f.m_Online = false;
             f.m_OnlineTime = 1690000000;
         },
         M::REQUEST_EXT_AWAY, "Last online:", "T1690000000", "Bob is not idle.", kUnable},
        {"offline without a time, attached",
         [](CStatusProfileFacts& f) {
             // Zero stands for an unknown time: the last-online request is added and a placeholder
             // is shown until it is answered.
             f.m_Online = false;
             f.m_OnlineTime = 0;
         },
         M::REQUEST_LAST_ONLINE | M::REQUEST_EXT_AWAY, "Last online:", "Bob's last login is being retrieved.",
         "Bob is not idle.", kUnable},
        {"offline without a time, detached",
         [](CStatusProfileFacts& f) {
             f.m_Online = false;
             // The value 1 also counts as unknown. It must not be shown as T1, one second after
             // the epoch.
             f.m_OnlineTime = 1;
             f.m_Detached = true;
         },
         0, "Last online:", "Last login time unavailable while detached.", "Bob is not idle.",
         "Extended away messages are not available while detached."},
        {"offline but still connected asks the peer",
         [](CStatusProfileFacts& f) {
             // The online flag still decides the label, while the connection decides who is asked;
             // hence "Last online:" beside a peer request.
             f.m_Online = false;
             f.m_PeerConnected = true;
         },
         M::REQUEST_STATUS, "Last online:", "T1600000000", "Retrieving idle information...",
         "Retrieving profile, please wait..."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        CStatusProfileFacts facts = OnlineBob();
        c.Change(facts);
        const CStatusProfileModel model = Open(facts);
        EXPECT_EQ(model.GetRequests(), c.Requests);
        const CStatusProfileView& view = model.GetView();
        EXPECT_EQ(view.m_OnlineLabel, c.OnlineLabel);
        EXPECT_EQ(view.m_OnlineText, c.OnlineText);
        EXPECT_EQ(view.m_IdleText, c.Idle);
        EXPECT_EQ(view.m_Text, c.Text);
    }
}

TEST(StatusProfileModel, AwayAddressAndLocalTimeRows)
{
    struct Case
    {
        const char* Name;
        // Zero is not away, 1 is away since an unknown time, and a real time is shown as such.
        std::int32_t AwayTime;
        // A network other than 0, here 3, shows the address whatever the own user id is.
        std::int32_t Network;
        // On network 0 the id decides. Ids 2 and 3 are tried as neighbours to pin the edge: 2 sees
        // the address, 3 does not.
        std::int32_t OwnUserId;
        // Minutes to add to UTC, where exactly -1 means unknown. Other negative values are real:
        // -60 gives 1700000000 - 3600 = 1699996400. The sum is formatted as UTC because the offset
        // is already in it.
        std::int32_t Offset;
        bool ShowsAway;
        const char* AwayText;
        bool ShowsAddress;
        const char* LocalTime;
    };
    const Case kCases[] = {
        {"not away, public network", 0, 0, 101, 60, false, "", false, "U1700003600"},
        {"away with a time", 1650000000, 0, 101, 0, true, "T1650000000", false, "U1700000000"},
        {"away without a time", 1, 0, 101, -60, true, "Bob's away time is not available.", false, "U1699996400"},
        {"private network shows the address", 0, 3, 101, -1, false, "", true, "Bob's local time is not available."},
        {"an administrator sees the address", 0, 0, 2, -1, false, "", true, "Bob's local time is not available."},
        {"user id 3 does not", 0, 0, 3, -1, false, "", false, "Bob's local time is not available."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        CStatusProfileFacts facts = OnlineBob();
        facts.m_AwayTime = c.AwayTime;
        facts.m_Network = c.Network;
        facts.m_OwnUserId = c.OwnUserId;
        facts.m_UtcOffsetMinutes = c.Offset;
        const CStatusProfileModel model = Open(facts);
        const CStatusProfileView& view = model.GetView();
        EXPECT_EQ(view.m_ShowsAway, c.ShowsAway);
        EXPECT_EQ(view.m_AwayText, c.AwayText);
        EXPECT_EQ(view.m_ShowsAddress, c.ShowsAddress);
        // A hidden row must also have an empty text, so the address does not linger in the view.
        EXPECT_EQ(view.m_AddressText, c.ShowsAddress ? "10.0.0.7" : "");
        EXPECT_EQ(view.m_LocalTime, c.LocalTime);
    }
}

// The two answers are not treated alike: a profile is added below an away message, but an away
// message replaces whatever is shown. The final text therefore depends on the order of arrival,
// and both orders are pinned here.
TEST(StatusProfileModel, AwayThenProfileAndTheOtherOrder)
{
    const std::string away = "<AwayMsg><Away>Out on %da</Away></AwayMsg>";
    const std::string status =
        "<StatusMsg><StatusProfile>Boats</StatusProfile><IdleTime>600</IdleTime></StatusMsg>";
    {
        SCOPED_TRACE("away first");
        CStatusProfileModel model = Open(OnlineBob());
        EXPECT_EQ(Answer(model, away), CStatusProfileModel::EReply::Away);
        EXPECT_EQ(model.GetView().m_Text, "Away Message: Out on today");
        EXPECT_EQ(Answer(model, status), CStatusProfileModel::EReply::Status);
        EXPECT_EQ(model.GetView().m_Text, "Away Message: Out on today\n\nProfile: Boats");
        // Only the piece just added, with its "Profile: " label but without the away message above
        // it.
        EXPECT_EQ(model.GetLastShownPart(), "Profile: Boats");
        // The peer sends a duration and the view shows a moment: 1700000000 - 600 gives
        // T1699999400.
        EXPECT_EQ(model.GetView().m_IdleText, "T" + std::to_string(kNow - 600));
    }
    {
        SCOPED_TRACE("profile first is replaced by the away message");
        CStatusProfileModel model = Open(OnlineBob());
        Answer(model, status);
        EXPECT_EQ(model.GetView().m_Text, "Profile: Boats");
        Answer(model, away);
        EXPECT_EQ(model.GetView().m_Text, "Away Message: Out on today");
        // For an away message the last part leaves out the "Away Message: " label, unlike the part
        // kept for a profile.
        EXPECT_EQ(model.GetLastShownPart(), "Out on today");
    }
}

// An unusable idle time never costs the profile: the message still counts as a status answer and
// the contact is shown as not idle.
TEST(StatusProfileModel, ProfileAndIdleTimeReadings)
{
    struct Case
    {
        const char* Name;
        std::string Message;
        const char* Text;
        std::string Idle;
    };
    // The idle time must be a number from end to end, so "60s" is not read as 60. Negative and
    // overflowing values are refused too. The last row does fit in 64 bits, but subtracting it
    // from the clock gives a time before the epoch, which is held at T0.
    const Case kCases[] = {
        {"empty profile", "<StatusMsg><StatusProfile></StatusProfile><IdleTime>0</IdleTime></StatusMsg>",
         "No Profile", "Bob is not idle."},
        {"no idle time", "<StatusMsg><StatusProfile>P</StatusProfile></StatusMsg>", "Profile: P", "Bob is not idle."},
        {"idle time not a number", "<StatusMsg><StatusProfile>P</StatusProfile><IdleTime>ten</IdleTime></StatusMsg>",
         "Profile: P", "Bob is not idle."},
        {"idle time with trailing text",
         "<StatusMsg><StatusProfile>P</StatusProfile><IdleTime>60s</IdleTime></StatusMsg>", "Profile: P",
         "Bob is not idle."},
        {"negative idle time", "<StatusMsg><StatusProfile>P</StatusProfile><IdleTime>-90</IdleTime></StatusMsg>",
         "Profile: P", "Bob is not idle."},
        {"idle time beyond 64 bits",
         "<StatusMsg><StatusProfile>P</StatusProfile><IdleTime>99999999999999999999999</IdleTime></StatusMsg>",
         "Profile: P", "Bob is not idle."},
        {"idle since before the clock began",
         "<StatusMsg><StatusProfile>P</StatusProfile><IdleTime>9000000000000000000</IdleTime></StatusMsg>",
         "Profile: P", "T0"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        CStatusProfileModel model = Open(OnlineBob());
        EXPECT_EQ(Answer(model, c.Message), CStatusProfileModel::EReply::Status);
        EXPECT_EQ(model.GetView().m_Text, c.Text);
        EXPECT_EQ(model.GetView().m_IdleText, c.Idle);
    }
}

// The first child decides whether an answer is accepted: an Away element behind another child, or
// an IdleTime before the profile, is refused. The root name counts as well, so an Away child
// inside a ConvMsg does nothing.
TEST(StatusProfileModel, AnswersOfOtherShapesChangeNothing)
{
    const char* const kMessages[] = {
        "<AwayMsg/>",
        "<AwayMsg>sendaway</AwayMsg>",
        "<AwayMsg><Other>x</Other><Away>late</Away></AwayMsg>",
        "<StatusMsg/>",
        "<StatusMsg><IdleTime>5</IdleTime><StatusProfile>P</StatusProfile></StatusMsg>",
        "<ConvMsg><Away>x</Away></ConvMsg>",
        "<AwayReq>sendaway</AwayReq>",
    };
    for (const char* message : kMessages) {
        SCOPED_TRACE(message);
        // A new model for each message, so an accepted one cannot hide behind the texts of
        // another.
        CStatusProfileModel model = Open(OnlineBob());
        EXPECT_EQ(Answer(model, message), CStatusProfileModel::EReply::None);
        EXPECT_EQ(model.GetView().m_Text, "Retrieving profile, please wait...");
        // One refused message carries a valid IdleTime of 5; it must not be applied on its own.
        EXPECT_EQ(model.GetView().m_IdleText, "Retrieving idle information...");
    }
}

TEST(StatusProfileModel, ServerAnswersLossesAndTimeOut)
{
    CStatusProfileFacts facts = OnlineBob();
    facts.m_Online = false;
    // Opens with the last login still being retrieved, so the rows about extended away messages
    // also show that the online text is left alone.
    facts.m_OnlineTime = 0;
    struct Case
    {
        const char* Name;
        void (*Apply)(CStatusProfileModel&);
        const char* OnlineText;
        const char* Text;
        const char* Idle;
    };
    // Zero and negative times both mean never logged in, and a sender id of -1 means no message,
    // whatever text comes with it. In the time-out row the unable text was there from the opening;
    // the changed idle text is what proves that the time-out was handled.
    const Case kCases[] = {
        {"last online time", [](CStatusProfileModel& m) { m.OnLastOnline(1690000000); }, "T1690000000", kUnable,
         "Bob is not idle."},
        {"never logged in", [](CStatusProfileModel& m) { m.OnLastOnline(0); }, "Bob has never logged in.", kUnable,
         "Bob is not idle."},
        {"negative time", [](CStatusProfileModel& m) { m.OnLastOnline(-5); }, "Bob has never logged in.", kUnable,
         "Bob is not idle."},
        {"last online lost", [](CStatusProfileModel& m) { m.OnLastOnlineLost(); },
         "Bob's last online time is not available.", kUnable, "Bob is not idle."},
        {"no extended away message", [](CStatusProfileModel& m) { m.OnExtendedAway(-1, "ignored"); },
         "Bob's last login is being retrieved.", "Bob is offline, and did not specify an extended away message.",
         "Bob is not idle."},
        {"extended away message", [](CStatusProfileModel& m) { m.OnExtendedAway(202, "Back on %da"); },
         "Bob's last login is being retrieved.", "Extended Away Message: Back on today", "Bob is not idle."},
        {"extended away lost", [](CStatusProfileModel& m) { m.OnExtendedAwayLost(); },
         "Bob's last login is being retrieved.",
         "Bob is offline, and a connection to the server could not be established to retrieve an extended away "
         "message.",
         "Bob is not idle."},
        {"time-out", [](CStatusProfileModel& m) { m.OnTimeout(); }, "Bob's last login is being retrieved.", kUnable,
         "Idle information requires a direct connect."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        CStatusProfileModel model = Open(facts);
        c.Apply(model);
        EXPECT_EQ(model.GetView().m_OnlineText, c.OnlineText);
        EXPECT_EQ(model.GetView().m_Text, c.Text);
        EXPECT_EQ(model.GetView().m_IdleText, c.Idle);
    }
}

// The alias holds printf directives and must come out letter for letter. Used as a format it would
// be undefined behaviour, as %n writes through an argument that was never passed. The unknown
// offset selects a sentence that contains the alias.
TEST(StatusProfileModel, AliasIsDataNotAFormat)
{
    CStatusProfileFacts facts = OnlineBob();
    facts.m_Alias = "%s%n%d";
    facts.m_PeerUnreachable = true;
    facts.m_UtcOffsetMinutes = -1;
    const CStatusProfileModel model = Open(facts);
    EXPECT_EQ(model.GetView().m_LocalTime, "%s%n%d's local time is not available.");
}
