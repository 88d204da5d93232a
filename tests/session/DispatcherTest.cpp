// The dispatcher of incoming messages: every root name of its table, the answers it gives itself,
// what it hands to later subsystems, and who it believes a message comes from.
#include "tests/session/DispatcherFixture.h"

#include <functional>

using namespace DispatchTest;

namespace {

// Sends messages through a CDispatchBench and compares the replies and the log with expected
// lists. The kCases table holds the single-message cases; one test runs each row on a new bench,
// and another checks that the dispatcher's route table is covered by the same rows. The separate
// tests handle what a row cannot express: an owning payload, empty handlers, and key notices that
// depend on earlier events. Lists are compared whole and in order, so an extra reply fails a row
// just as a missing one does.
struct Case
{
    // Printed through SCOPED_TRACE when a row fails, so it should state the rule the row checks.
    const char* Label;
    std::string Xml;
    std::int32_t Connection; // the contact at the other end of the receiving connection
    // May be null. It runs on the finished bench before the message arrives, so it can override
    // anything the constructor set.
    std::function<void(CDispatchBench&)> Arrange;
    std::vector<std::string> Sent; // "<to> <message>"
    std::vector<std::string> Log;  // what reached later subsystems, prompts and the event log
};

// Leaves the account's away message as the bench set it, so an answer reads "gone fishing" unless
// a row provides another text.
void Away(CDispatchBench& bench)
{
    bench.m_Account->SetPresenceState(CClientCore::PRESENCE_AWAY);
}

// A call is recognised by its id and its peer together. Rows vary one of them at a time: call "c9"
// from Bob, or call "c1" from Mallory.
void ActiveCallWithBob(CDispatchBench& bench)
{
    bench.m_VoiceActive = true;
    bench.m_CallId = "c1";
    bench.m_VoicePeer = kBob;
}

// The BuddyID element inside is what the request claims about its sender; the connection's contact
// is stamped separately by the receiver. Here both are 202, while another row claims 404 over
// Bob's connection and is dropped. The constant stands above kCases because the table copies it
// during start-up, in order of definition.
const std::string kRoomRequest =
    "<ChatRoomReq><BuddyID>202</BuddyID><BuddyName>bob</BuddyName><ChatRoomID>r1</ChatRoomID>"
    "<ChatRoomName>Lounge</ChatRoomName></ChatRoomReq>";
// The same content under the automatic root name, which is accepted only from a host and room the
// user is waiting for, unless the sender is already a member and gets A.
const std::string kAutoRoomRequest =
    "<ChatRoomReqAuto><BuddyID>202</BuddyID><BuddyName>bob</BuddyName><ChatRoomID>r1</ChatRoomID>"
    "<ChatRoomName>Lounge</ChatRoomName></ChatRoomReqAuto>";

// The BuddyID attribute in an expected log text often does not occur in the row's XML: the
// receiver adds it from Connection, so 202 there means Bob's connection. The first group follows
// the order of the route table; the later groups test the edge cases of single messages. Two empty
// lists mean that the message is dropped without a trace.
const Case kCases[] = {
    // ---- every root name, in the table's order ----
    {"ChatRoom goes to the conference router", "<ChatRoom ID=\"r1\"><ChatRoomMsg>hi</ChatRoomMsg></ChatRoom>", kBob,
     nullptr, {}, {"conference ChatRoom[ID=r1,BuddyID=202]{ChatRoomMsg=hi}"}},
    {"ConvMsg goes to the conversation", "<ConvMsg><Msg>hi</Msg></ConvMsg>", kBob, nullptr, {},
     {"conversation ConvMsg[BuddyID=202]{Msg=hi}"}},
    {"ConvIconMsg goes to the conversation", "<ConvIconMsg><IconTimestamp>5</IconTimestamp></ConvIconMsg>", kBob,
     nullptr, {}, {"conversation ConvIconMsg[BuddyID=202]{IconTimestamp=5}"}},
    {"ConvStat goes to the conversation", "<ConvStat>typing</ConvStat>", kBob, nullptr, {},
     {"conversation ConvStat[BuddyID=202]=typing"}},
    {"ConvCode goes to the conversation", "<ConvCode>x</ConvCode>", kBob, nullptr, {},
     {"conversation ConvCode[BuddyID=202]=x"}},
    {"AwayMsg goes to the status viewer", "<AwayMsg><Away>out</Away></AwayMsg>", kBob, nullptr, {},
     {"status AwayMsg[BuddyID=202]{Away=out}"}},
    {"StatusMsg goes to the status viewer", "<StatusMsg><StatusProfile>p</StatusProfile></StatusMsg>", kBob, nullptr,
     {}, {"status StatusMsg[BuddyID=202]{StatusProfile=p}"}},
    {"ChatRoomList goes to the conference-list window", "<ChatRoomList/>", kBob, nullptr, {},
     {"conference-list ChatRoomList[BuddyID=202]"}},
    {"FileList goes to the shared-files browser", "<FileList>/a*5 bytes</FileList>", kBob, nullptr, {},
     {"browser FileList[BuddyID=202]=/a*5 bytes"}},
    {"Conquest from the game's opponent", "<Conquest GameID=\"g1\"><Move>3</Move></Conquest>", kBob, nullptr, {},
     {"game g1 Conquest[GameID=g1,BuddyID=202]{Move=3}"}},
    {"VoiceChatReq2 opens the invitation", "<VoiceChatReq2 CallID=\"c7\">1</VoiceChatReq2>", kBob, nullptr, {},
     {"event Bobby Voice chat requested", "voice invitation Bobby c7 1"}},
    {"VoiceChatResp Yes for another call is refused", "<VoiceChatResp CallID=\"c9\">Yes</VoiceChatResp>", kBob,
     nullptr, {"202 VoiceChatConfirm[CallID=c9]=No"}, {}},
    {"VoiceChatConfirm for another call is ignored", "<VoiceChatConfirm CallID=\"c9\">Yes</VoiceChatConfirm>", kBob,
     nullptr, {}, {}},
    {"VoiceChatSTUN for another call is ignored", "<VoiceChatSTUN CallID=\"c9\">5000</VoiceChatSTUN>", kBob, nullptr,
     {}, {}},
    {"ConquestReq is dropped", "<ConquestReq GameID=\"g1\">play</ConquestReq>", kBob, nullptr, {}, {}},
    {"ChatRoomReq opens the invitation window", kRoomRequest, kBob, nullptr, {},
     {"invitation 202 bob r1 Lounge"}},
    {"ChatRoomReqAuto nobody asked for is dropped", kAutoRoomRequest, kBob, nullptr, {}, {}},
    {"ConvReq sendaway while away", "<ConvReq>sendaway</ConvReq>", kBob, Away,
     {"202 ConvMsg{Away=gone fishing}"}, {"conversation ConvMsg[BuddyID=202]{AwayResp=gone fishing}"}},
    {"AwayReq while away", "<AwayReq>sendaway</AwayReq>", kBob, Away, {"202 AwayMsg{Away=gone fishing}"}, {}},
    {"StatusReq sends the profile", "<StatusReq>sendstatusprofile</StatusReq>", kBob,
     [](CDispatchBench& bench) {
         // The code %na becomes the requester's user name, so the answer reads "Hello bob" and not
         // "Hello Bobby".
         bench.m_Account->GetPreferences().m_StatusProfile.SetStatusProfile("Hello %na");
     },
     {"202 StatusMsg{StatusProfile=Hello bob,IdleTime=0}"}, {}},
    {"ChatRoomListReq without conferences", "<ChatRoomListReq>sendlist</ChatRoomListReq>", kBob, nullptr,
     {"202 ChatRoomList"}, {}},
    {"FileListReq while sharing is off is refused", "<FileListReq>sendlist</FileListReq>", kBob, nullptr,
     {"202 FileList"}, {}},
    {"FileReqResp shows the refusal of a request we sent",
     "<FileReqResp><File>/a.txt</File><Response>No %s for you</Response></FileReqResp>", kBob,
     [](CDispatchBench& bench) { BuildFileRequest(*bench.m_Account, kBob, {"/a.txt"}); }, {},
     {"prompt status info File Request Denied: No /a.txt for you"}},
    {"FileReqResp nobody asked for is dropped",
     "<FileReqResp><File>/a.txt</File><Response>No %s for you</Response></FileReqResp>", kBob, nullptr, {}, {}},
    {"FileReq while sharing is off is denied", "<FileReq>/a.txt</FileReq>", kBob, nullptr,
     {"202 FileReqResp{File=/a.txt,Response=Your request to receive %s was denied.}"}, {}},
    {"FileReqMultiple while sharing is off is denied",
     "<FileReqMultiple><FileReq>/a</FileReq><FileReq>/b</FileReq></FileReqMultiple>", kBob, nullptr,
     {"202 FileReqResp{File=/a,Response=Your request to receive %s and others was denied.}"}, {}},
    {"FeatureCapableRequest chatroom", "<FeatureCapableRequest>chatroom</FeatureCapableRequest>", kBob, nullptr,
     {"202 FeatureCapableResponse{Feature=chatroom,Capable=T,Version=0}"}, {}},
    {"FeatureCapableResponse chatroom goes to every conference",
     "<FeatureCapableResponse><Feature>chatroom</Feature><Capable>T</Capable></FeatureCapableResponse>", kBob,
     nullptr, {}, {"broadcast FeatureCapableResponse[BuddyID=202]{Feature=chatroom,Capable=T}"}},
    {"a local FileMsg notice goes to the conversation", "<FileMsg><RecvFinished>a.txt done</RecvFinished></FileMsg>",
     kBob, nullptr, {}, {"conversation FileMsg[BuddyID=202]{RecvFinished=a.txt done}"}},

    // ---- names outside the table ----
    {"an unknown name is dropped", "<Whiteboard Page=\"1\"><ClearAll/></Whiteboard>", kBob, nullptr, {}, {}},
    {"names compare with case", "<convmsg><Msg>hi</Msg></convmsg>", kBob, nullptr, {}, {}},

    // ---- conversation requests ----
    {"ConvReq sendaway while available gets nothing", "<ConvReq>sendaway</ConvReq>", kBob, nullptr, {}, {}},
    {"the contact's own away message wins, expanded for the sender", "<ConvReq>sendaway</ConvReq>", kBob,
     [](CDispatchBench& bench) {
         // Needed because a request made while the account is available gets no answer, whatever
         // text is set.
         Away(bench);
         // Two rules at once: this text is used instead of the account's "gone fishing", and %al
         // becomes the requester's alias, giving "back soon, Bobby". The sent text also goes to
         // the user's own conversation window, as AwayResp.
         bench.Contact(kBob)->SetCustomAwayMessage("back soon, %al");
     },
     {"202 ConvMsg{Away=back soon, Bobby}"}, {"conversation ConvMsg[BuddyID=202]{AwayResp=back soon, Bobby}"}},
    {"an empty own away message does not win", "<ConvReq>sendaway</ConvReq>", kBob,
     [](CDispatchBench& bench) {
         Away(bench);
         // An empty text for the contact counts as no text, so the choice moves on to the next
         // source.
         bench.Contact(kBob)->SetCustomAwayMessage("");
         // While the account is idle its idle text comes before the general away message: the
         // answer is "idle away" although "gone fishing" is still set.
         bench.m_Account->SetIdle(true);
         bench.m_Account->SetIdleAwayMessage("idle away");
     },
     {"202 ConvMsg{Away=idle away}"}, {"conversation ConvMsg[BuddyID=202]{AwayResp=idle away}"}},
    {"a request keyword is exact", "<ConvReq>SendAway</ConvReq>", kBob, Away, {}, {}},
    {"no icon time stamp while the icon never changed", "<ConvReq>sendbuddyicontimestamp</ConvReq>", kBob, nullptr,
     {}, {}},
    {"AwayReq while available gets nothing", "<AwayReq>sendaway</AwayReq>", kBob, nullptr, {}, {}},
    {"a user outside the contact list gets no answer", "<AwayReq>sendaway</AwayReq>", 777, Away, {}, {}},

    // ---- status profile and idle time ----
    {"user id 2 sees idle time with TellIdle off", "<StatusReq>sendstatusprofile</StatusReq>", kAdmin,
     [](CDispatchBench& bench) {
         // Withholds idle time from ordinary contacts, so an answer other than 0 can come only
         // from the exception for user id 2.
         bench.m_Account->GetPreferences().m_Away.m_TellIdle = false;
         // The first value above the limit: 61 is reported as 61, while the next row's 60 is
         // reported as 0.
         bench.m_Idle->m_IdleSeconds = 61;
     },
     {"2 StatusMsg{StatusProfile=,IdleTime=61}"}, {}},
    {"idle time up to 60 seconds reads 0", "<StatusReq>sendstatusprofile</StatusReq>", kAdmin,
     [](CDispatchBench& bench) {
         bench.m_Account->GetPreferences().m_Away.m_TellIdle = false;
         // Exactly on the limit, which still counts as not idle. Id 2 is used again, so the 0
         // cannot come from the TellIdle setting.
         bench.m_Idle->m_IdleSeconds = 60;
     },
     {"2 StatusMsg{StatusProfile=,IdleTime=0}"}, {}},
    {"user id 3 sees none with TellIdle off", "<StatusReq>sendstatusprofile</StatusReq>", kCarol,
     [](CDispatchBench& bench) {
         // Id 3 lies just past the exception, so this row fails if the exception is widened by
         // one.
         bench.m_Account->GetPreferences().m_Away.m_TellIdle = false;
         // Far above the 60-second limit, so the 0 in the answer can come only from TellIdle being
         // off.
         bench.m_Idle->m_IdleSeconds = 500;
     },
     {"3 StatusMsg{StatusProfile=,IdleTime=0}"}, {}},
    {"claiming id 2 in the message gives no privilege", "<StatusReq BuddyID=\"2\">sendstatusprofile</StatusReq>",
     kCarol,
     [](CDispatchBench& bench) {
         // The message says BuddyID 2 but arrives over Carol's connection. The connection's
         // contact replaces the claim, so the answer goes to 3 and carries no idle time.
         bench.m_Account->GetPreferences().m_Away.m_TellIdle = false;
         bench.m_Idle->m_IdleSeconds = 500;
     },
     {"3 StatusMsg{StatusProfile=,IdleTime=0}"}, {}},
    {"TellIdle on tells anyone", "<StatusReq>sendstatusprofile</StatusReq>", kCarol,
     [](CDispatchBench& bench) { bench.m_Idle->m_IdleSeconds = 500; }, {"3 StatusMsg{StatusProfile=,IdleTime=500}"},
     {}},
    {"the profile's text is not a format", "<StatusReq>sendstatusprofile</StatusReq>", kBob,
     [](CDispatchBench& bench) {
         // Only known codes are replaced. %s, %d and a bare %n must come through unchanged;
         // passing the profile to a printf-style function as its format would break them.
         bench.m_Account->GetPreferences().m_StatusProfile.SetStatusProfile("100%s %d %n");
     },
     {"202 StatusMsg{StatusProfile=100%s %d %n,IdleTime=0}"}, {}},

    // ---- conference requests ----
    {"joining disabled answers F even without the room", kRoomRequest, kBob,
     [](CDispatchBench& bench) { bench.SetFeatures({29, 36}); }, {"202 ChatRoom[ID=r1]{ChatRoomResp=F}"}, {}},
    {"a member of the room answers A", kRoomRequest, kBob,
     [](CDispatchBench& bench) { bench.m_ConferenceMembers.insert({"r1", kBob}); },
     {"202 ChatRoom[ID=r1]{ChatRoomResp=A}"}, {}},
    {"a guest of the room answers I", kRoomRequest, kBob,
     [](CDispatchBench& bench) { bench.m_GuestRooms.insert("r1"); }, {"202 ChatRoom[ID=r1]{ChatRoomResp=I}"}, {}},
    {"automatic acceptance takes a regular contact", kRoomRequest, kBob,
     [](CDispatchBench& bench) { bench.m_Account->GetPreferences().m_ContactListClient.m_AutoAccept = true; },
     {"202 ChatRoom[ID=r1]{ChatRoomResp=T}"}, {"join 202 bob r1 Lounge"}},
    {"automatic acceptance for contacts only asks about a temporary contact",
     "<ChatRoomReq><BuddyID>303</BuddyID><BuddyName>tom</BuddyName><ChatRoomID>r1</ChatRoomID>"
     "<ChatRoomName>Lounge</ChatRoomName></ChatRoomReq>",
     kTom, [](CDispatchBench& bench) { bench.m_Account->GetPreferences().m_ContactListClient.m_AutoAccept = true; },
     {}, {"invitation 303 tom r1 Lounge"}},
    {"a requester other than the connection's contact is dropped",
     "<ChatRoomReq><BuddyID>404</BuddyID><BuddyName>mallory</BuddyName><ChatRoomID>r1</ChatRoomID>"
     "<ChatRoomName>Lounge</ChatRoomName></ChatRoomReq>",
     kBob, [](CDispatchBench& bench) { bench.m_Account->GetPreferences().m_ContactListClient.m_AutoAccept = true; },
     {}, {}},
    {"a request without its requester is dropped",
     "<ChatRoomReq><BuddyName>bob</BuddyName><ChatRoomID>r1</ChatRoomID></ChatRoomReq>", kBob, nullptr, {}, {}},
    {"an asked-for automatic request is taken even with joining disabled", kAutoRoomRequest, kBob,
     [](CDispatchBench& bench) {
         // With the same mask the plain request above is answered F. The automatic one is still
         // taken, because the user asked for it.
         bench.SetFeatures({29, 36});
         // Host and room are matched as a pair. In the next row the same room is expected from
         // Mallory, and Bob's request is dropped.
         bench.m_ExpectedAutoInvites.insert({kBob, "r1"});
     },
     {"202 ChatRoom[ID=r1]{ChatRoomResp=T}"}, {"join 202 bob r1 Lounge"}},
    {"an automatic request asked of another host is dropped", kAutoRoomRequest, kBob,
     [](CDispatchBench& bench) { bench.m_ExpectedAutoInvites.insert({kMallory, "r1"}); }, {}, {}},
    {"an automatic request from a member answers A", kAutoRoomRequest, kBob,
     [](CDispatchBench& bench) { bench.m_ConferenceMembers.insert({"r1", kBob}); },
     {"202 ChatRoom[ID=r1]{ChatRoomResp=A}"}, {}},

    // ---- capabilities ----
    {"voice2 is capable", "<FeatureCapableRequest>voice2</FeatureCapableRequest>", kBob, nullptr,
     {"202 FeatureCapableResponse{Feature=voice2,Capable=T,Version=0}"}, {}},
    {"whiteboard is not", "<FeatureCapableRequest>whiteboard</FeatureCapableRequest>", kBob, nullptr,
     {"202 FeatureCapableResponse{Feature=whiteboard,Capable=F,Version=0}"}, {}},
    {"voice2 not capable ends the call",
     "<FeatureCapableResponse><Feature>voice2</Feature><Capable>F</Capable></FeatureCapableResponse>", kBob, nullptr,
     {}, {"voice mismatch 202"}},
    {"other capability answers are dropped",
     "<FeatureCapableResponse><Feature>whiteboard</Feature><Capable>F</Capable></FeatureCapableResponse>", kBob,
     nullptr, {}, {}},

    // ---- voice ----
    {"a requested mode is lowered to the allowed one", "<VoiceChatReq2 CallID=\"c7\">2</VoiceChatReq2>", kBob,
     [](CDispatchBench& bench) { bench.m_Account->GetPreferences().m_Voice.m_Connection = 1; }, {},
     {"event Bobby Voice chat requested", "voice invitation Bobby c7 1"}},
    {"a negative mode is raised to 0", "<VoiceChatReq2 CallID=\"c7\">-4</VoiceChatReq2>", kBob, nullptr, {},
     {"event Bobby Voice chat requested", "voice invitation Bobby c7 0"}},
    {"a request during a call is answered Busy", "<VoiceChatReq2 CallID=\"c7\">1</VoiceChatReq2>", kCarol,
     ActiveCallWithBob, {"3 VoiceChatResp[CallID=c7]=Busy"}, {}},
    {"voice disabled answers No even during a call", "<VoiceChatReq2 CallID=\"c7\">1</VoiceChatReq2>", kCarol,
     [](CDispatchBench& bench) {
         // The call is with Bob but the request comes from Carol. On its own this state gives
         // Busy, as in the row above.
         ActiveCallWithBob(bench);
         // With this mask the answer turns from Busy into No, which shows that the disabled
         // feature is checked before the running call.
         bench.SetFeatures({28, 29});
     },
     {"3 VoiceChatResp[CallID=c7]=No"}, {}},
    {"Yes without a connected connection counts as declined",
     "<VoiceChatResp CallID=\"c1\" SpeexMode=\"1\">Yes</VoiceChatResp>", kBob, ActiveCallWithBob, {},
     {"voice declined"}},
    {"Yes over a connected connection is accepted and confirmed",
     "<VoiceChatResp CallID=\"c1\" SpeexMode=\"1\">Yes</VoiceChatResp>", kBob,
     [](CDispatchBench& bench) {
         ActiveCallWithBob(bench);
         // The connection must count as connected when the Yes arrives. Without this line the same
         // message ends as "voice declined" and no confirmation is sent, as the row above shows.
         bench.Connect(kBob);
     },
     {"202 VoiceChatConfirm[CallID=c1]=Yes"}, {"voice accepted key202 1"}},
    {"a mode outside the Speex modes keeps the chosen one",
     "<VoiceChatResp CallID=\"c1\" SpeexMode=\"9\">Yes</VoiceChatResp>", kBob,
     [](CDispatchBench& bench) {
         // Mode 9 is not passed on. The handler gets -1 instead, which leaves the chosen mode as
         // it is, and the call is still accepted and confirmed.
         ActiveCallWithBob(bench);
         bench.Connect(kBob);
     },
     {"202 VoiceChatConfirm[CallID=c1]=Yes"}, {"voice accepted key202 -1"}},
    {"Busy for the active call", "<VoiceChatResp CallID=\"c1\">Busy</VoiceChatResp>", kBob, ActiveCallWithBob, {},
     {"voice busy"}},
    {"another user's answer for the active call changes nothing",
     "<VoiceChatResp CallID=\"c1\" SpeexMode=\"1\">Yes</VoiceChatResp>", kMallory,
     [](CDispatchBench& bench) {
         ActiveCallWithBob(bench);
         // Mallory is connected, so the refusal can come only from her not being the peer of call
         // "c1". She is told No, and the empty log shows that the call with Bob is left alone.
         bench.Connect(kMallory);
     },
     {"404 VoiceChatConfirm[CallID=c1]=No"}, {}},
    {"a confirmation over a connected connection", "<VoiceChatConfirm CallID=\"c1\">Yes</VoiceChatConfirm>", kBob,
     [](CDispatchBench& bench) {
         // The confirming side needs the active call and a connected connection too.
         ActiveCallWithBob(bench);
         // The log shows key202 with mode -1: a confirmation names no Speex mode, so the chosen
         // one stays. Nothing is sent back, as this message ends the exchange.
         bench.Connect(kBob);
     },
     {}, {"voice accepted key202 -1"}},
    {"a confirmation No declines", "<VoiceChatConfirm CallID=\"c1\">No</VoiceChatConfirm>", kBob, ActiveCallWithBob,
     {}, {"voice declined"}},
    {"the STUN port of the active call", "<VoiceChatSTUN CallID=\"c1\">5000</VoiceChatSTUN>", kBob,
     ActiveCallWithBob, {}, {"voice stun 5000"}},
    {"a STUN port out of range counts as none", "<VoiceChatSTUN CallID=\"c1\">70000</VoiceChatSTUN>", kBob,
     ActiveCallWithBob, {}, {"voice stun 0"}},
    {"no STUN port is passed on", "<VoiceChatSTUN CallID=\"c1\">0</VoiceChatSTUN>", kBob, ActiveCallWithBob, {},
     {"voice stun 0"}},
    {"the peer's failed sound device is passed on", "<VoiceChatSTUN CallID=\"c1\">1</VoiceChatSTUN>", kBob,
     ActiveCallWithBob, {}, {"voice stun 1"}},
    {"a STUN port that is no number counts as none", "<VoiceChatSTUN CallID=\"c1\">50x</VoiceChatSTUN>", kBob,
     ActiveCallWithBob, {}, {"voice stun 0"}},
    {"the STUN port of the active call from another user is ignored",
     "<VoiceChatSTUN CallID=\"c1\">5000</VoiceChatSTUN>", kMallory, ActiveCallWithBob, {}, {}},

    // ---- game ----
    {"Conquest from someone else than the opponent is dropped", "<Conquest GameID=\"g1\"><Move>3</Move></Conquest>",
     kMallory, nullptr, {}, {}},
    {"Conquest for an unknown game is dropped", "<Conquest GameID=\"g2\"><Move>3</Move></Conquest>", kBob, nullptr,
     {}, {}},
};

} // namespace

TEST(DispatcherTest, EveryRootNameAndItsAnswers)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Label);
        // A new bench for each row: an arranged mask, room or call would otherwise leak into the
        // next one. It is destroyed at the end of the loop body, before the next is built, as the
        // global services require.
        CDispatchBench bench;
        if (c.Arrange)
            c.Arrange(bench);
        // Passes the contact of the receiving connection, which is the sender the dispatcher has
        // to believe, whatever the XML claims.
        bench.Receive(c.Xml, c.Connection);
        EXPECT_EQ(bench.SentTexts(), c.Sent);
        // Must be empty for rows that only send a reply, so a message that is both answered and
        // handed on by mistake is noticed.
        EXPECT_EQ(bench.m_Log, c.Log);
        // SentTexts() leaves out the queue flag, so it is checked here: every reply must be sent
        // with queueing allowed.
        for (const CSent& sent : bench.m_Sent)
            EXPECT_TRUE(sent.m_Queue) << sent.m_Text;
    }
}

// Guards the link between the route table and kCases. A new route fails here until it has a row
// whose XML starts with its root name, and until the expected count is raised.
TEST(DispatcherTest, TableCoversEveryRouteOnce)
{
    std::set<std::string> names;
    for (const CMessageRoute& route : GetMessageRoutes()) {
        // The set refuses a name it already holds, so a root name listed twice fails here.
        EXPECT_TRUE(names.insert(route.m_RootName).second) << route.m_RootName;
        EXPECT_NE(route.m_Route, EMessageRoute::Unknown);
        bool exercised = false;
        for (const Case& c : kCases)
            exercised = exercised || c.Xml.rfind("<" + std::string(route.m_RootName) + ">", 0) == 0 ||
                        c.Xml.rfind("<" + std::string(route.m_RootName) + " ", 0) == 0 ||
                        c.Xml.rfind("<" + std::string(route.m_RootName) + "/", 0) == 0;
        EXPECT_TRUE(exercised) << route.m_RootName << " has no case";
    }
    // Pins the size of the table, so a route that disappears is noticed although the loop would
    // simply skip it.
    EXPECT_EQ(names.size(), 28u);
}

TEST(DispatcherTest, PayloadMayBeAnOwningMessage)
{
    CDispatchBench bench;
    // Built by hand instead of through Receive(), so nothing stamps the sender: the BuddyID
    // attribute has to be given here.
    auto message = std::make_unique<CXmlMessage>("ConvMsg", "BuddyID", "202");
    message->AddTextChild("Msg", "hi");
    CSessionEvent event(EVT_XML_MESSAGE);
    // The payload is a CXmlMessage, not the CXmlDocument that Receive() sends. The dispatcher must
    // accept both and take ownership.
    event.SetPayload(std::move(message));
    bench.m_Session->ProcessEvent(event);
    // The same text as for the parsed ConvMsg in the table, so the two payload types lead to the
    // same route.
    EXPECT_EQ(bench.m_Log, std::vector<std::string>{"conversation ConvMsg[BuddyID=202]{Msg=hi}"});
}

TEST(DispatcherTest, WithoutHandlersMessagesAreFreedAndRequestsStillAnswered)
{
    CDispatchBench bench;
    // Removes the recording handlers the bench has just installed. The dispatcher has to check
    // that a handler is set before it calls it.
    GetDispatchHandlers() = CDispatchHandlers();
    bench.Receive("<ConvMsg><Msg>hi</Msg></ConvMsg>", kBob);
    // With nobody to ask whether the invitation is expected, it counts as unexpected and gets no
    // answer.
    bench.Receive(kAutoRoomRequest, kBob);
    // No handler can name an opponent for the game, so the message is dropped.
    bench.Receive("<Conquest GameID=\"g1\"/>", kBob);
    // The only one of the four messages that is answered, because the dispatcher knows its own
    // capabilities without a handler.
    bench.Receive("<FeatureCapableRequest>chatroom</FeatureCapableRequest>", kBob);
    EXPECT_EQ(bench.SentTexts(),
              std::vector<std::string>{"202 FeatureCapableResponse{Feature=chatroom,Capable=T,Version=0}"});
    // Prompts and the event log still write to m_Log, so this also shows that none of the messages
    // caused either.
    EXPECT_TRUE(bench.m_Log.empty());
}

// ---- identity-key notices ----

namespace {

// Raises the notice directly on the session, without XML: the integer carries the contact id and
// the string the key to show.
void KeyCheck(CDispatchBench& bench, std::int32_t contactId, const char* key)
{
    wxCommandEvent event(EVT_PEER_KEY_CHECK);
    event.SetInt(contactId);
    event.SetString(key);
    bench.m_Session->ProcessEvent(event);
}

// Carries the contact id alone. The key that was presented is read from the contact, so tests that
// compare keys set it there with SetPublicKey() first.
void KeyReceived(CDispatchBench& bench, std::int32_t contactId)
{
    wxCommandEvent event(EVT_PEER_KEY_RECEIVED);
    event.SetInt(contactId);
    bench.m_Session->ProcessEvent(event);
}

} // namespace

TEST(DispatcherTest, MissingKeyIsPointedOutOncePerContact)
{
    CDispatchBench bench;
    KeyCheck(bench, kBob, "k1");
    // The same notice again for Bob stays silent, because the first one marked him as noticed.
    KeyCheck(bench, kBob, "k1");
    // Id 777 is not in the contact list, so there is nobody to name and nothing is shown.
    KeyCheck(bench, 777, "k1");
    EXPECT_EQ(bench.m_Log, std::vector<std::string>{"missing-key Bobby k1"});
    EXPECT_TRUE(bench.Contact(kBob)->IsKeyNoticed());
}

TEST(DispatcherTest, KeyNoticesAreSuppressedWhileAwayButStillCounted)
{
    CDispatchBench bench;
    // Set before both events, so that neither the missing-key nor the received-key path may open a
    // window.
    bench.m_Account->SetPresenceState(CClientCore::PRESENCE_AWAY);
    KeyCheck(bench, kBob, "k1");
    KeyReceived(bench, kCarol);
    EXPECT_TRUE(bench.m_Log.empty());
    // The contacts are marked although nothing was shown, so the same notices do not appear later
    // when the user is back.
    EXPECT_TRUE(bench.Contact(kBob)->IsKeyNoticed());
    EXPECT_TRUE(bench.Contact(kCarol)->IsKeyNoticed());
    // The once-per-account notice is not used up by an event that was suppressed.
    EXPECT_FALSE(bench.m_KeySettings.m_ShownKeyNoStore);
}

TEST(DispatcherTest, ReceivedKeyWithoutKeyStoreIsShownOncePerAccount)
{
    CDispatchBench bench;
    KeyReceived(bench, kBob);
    // Carol has not been noticed before, yet she gets no window. Showing Bob's set
    // m_ShownKeyNoStore, and that flag holds for the whole account.
    KeyReceived(bench, kCarol);
    KeyReceived(bench, kBob);
    EXPECT_EQ(bench.m_Log, std::vector<std::string>{"received-key Bobby"});
    EXPECT_TRUE(bench.m_KeySettings.m_ShownKeyNoStore);
}

TEST(DispatcherTest, ReceivedKeyAlertShowsEachContactOnce)
{
    CDispatchBench bench;
    // Having a key path selects the alert setting in place of the once-per-account notice of the
    // test above.
    bench.m_KeyPath = "/keys/bob-0-Key.txt";
    bench.m_KeySettings.m_KeyReceivedAlert = true;
    KeyReceived(bench, kBob);
    // Here the limit is per contact: Carol gets her own window after Bob, and only Bob's second
    // event stays silent.
    KeyReceived(bench, kCarol);
    KeyReceived(bench, kBob);
    EXPECT_EQ(bench.m_Log, (std::vector<std::string>{"received-key Bobby", "received-key Carol"}));
    // The flag belongs to the case without a key store and must stay untouched on this path.
    EXPECT_FALSE(bench.m_KeySettings.m_ShownKeyNoStore);
}

TEST(DispatcherTest, DifferentStoredKeyIsPointedOut)
{
    CDispatchBench bench;
    // The bench returns this stored key for every contact, so the keys presented below decide who
    // differs.
    bench.m_StoredKey = "stored";
    bench.Contact(kBob)->SetPublicKey("presented");
    // Equal to the stored key, so Carol's event must produce neither an incorrect-key nor a
    // received-key window.
    bench.Contact(kCarol)->SetPublicKey("stored");
    KeyReceived(bench, kBob);
    KeyReceived(bench, kCarol);
    // Bob's key still differs, but he has been noticed, so the warning is not repeated.
    KeyReceived(bench, kBob);
    // The window is given the key that was presented, not the stored one.
    EXPECT_EQ(bench.m_Log, std::vector<std::string>{"incorrect-key Bobby presented"});
}

TEST(DispatcherTest, StoredKeyDifferingOnlyInLineEndsIsNotPointedOut)
{
    CDispatchBench bench;
    // The same two lines as the presented key, but ending in CR LF instead of LF. A plain string
    // comparison would call them different and warn about a key that has not changed.
    bench.m_StoredKey = "line one\r\nline two\r\n";
    bench.Contact(kBob)->SetPublicKey("line one\nline two\n");
    KeyReceived(bench, kBob);
    EXPECT_TRUE(bench.m_Log.empty());
}
