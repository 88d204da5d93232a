// The conversation model: numbering and receipts, the status-notice rules, what each incoming
// element becomes, the send checks in their order, contact icons and the whiteboard.
#include "tests/conversations/ConversationModelFixture.h"

#include "core/TextConversions.h"

#include <functional>

namespace {

using Fixture = ConversationModelFixture;

// The PNG signature and header of a picture of that size, as hex, followed by `padding` bytes.
std::string PngHex(std::uint32_t width, std::uint32_t height, std::size_t padding = 16)
{
    std::vector<std::uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (std::uint32_t side : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<std::uint8_t>(side >> shift));
    bytes.resize(bytes.size() + padding, 0);
    return HexEncode(bytes);
}

std::string IconMessage(const std::string& hex, const std::string& timestamp)
{
    return "<ConvIconMsg><Icon>" + hex + "</Icon><IconTimestamp>" + timestamp + "</IconTimestamp></ConvIconMsg>";
}

} // namespace

// ---- numbering and receipts ----

TEST_F(Fixture, ReceiptsAndReceivedCounts)
{
    struct Case
    {
        const char* Label;
        std::vector<std::string> Numbers;
        std::string LastReceipt;
        std::int32_t ShownCount; // of the last message
    };
    const std::vector<std::string> sevenThenOne = {"1", "2", "3", "4", "5", "6", "7", "1"};
    const Case kCases[] = {
        {"in order", {"1", "2", "3"}, "- ConvCode=recv3", 3},
        {"a gap raises the count before showing", {"1", "2", "5"}, "- ConvCode=recv5", 5},
        {"a reopened peer starts at 1 and learns our count", sevenThenOne, "- ConvCode[upnum=7]=recv1", 8},
        {"an empty number is 0 and the receipt says recv", {""}, "- ConvCode=recv", 1},
        {"a number that is no number counts as 0", {"1", "2", "3", "x7"}, "- ConvCode[upnum=3]=recvx7", 4},
        {"a mass message among numbered ones", {"1", "2", ""}, "- ConvCode[upnum=2]=recv", 3},
        {"near 2^31 is clamped; the receipt keeps the text", {"2147483647"}, "- ConvCode=recv2147483647",
         MaxMessageCount},
        {"after a clamped number the count still grows", {"2147483647", "1"}, "- ConvCode[upnum=1000000000]=recv1",
         MaxMessageCount + 1},
        {"a negative number counts as 0", {"1", "2", "-5"}, "- ConvCode[upnum=2]=recv-5", 3},
        {"a huge run of digits is clamped", {"99999999999999999999999"}, "- ConvCode=recv99999999999999999999999",
         MaxMessageCount},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Label);
        Make(CConversationVariant::Single());
        CConversationEffects effects;
        for (const std::string& number : testCase.Numbers)
            effects = ReceiveText("hi", number);
        const std::vector<std::string> sent = TakeSent();
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), testCase.LastReceipt);
        ASSERT_TRUE(effects.m_Line);
        EXPECT_EQ(effects.m_Line->m_Count, testCase.ShownCount);
        EXPECT_EQ(effects.m_Log->m_Count, testCase.ShownCount);
        EXPECT_EQ(m_Model->GetReceivedCount(), testCase.ShownCount);
    }
}

TEST_F(Fixture, UpnumSetsTheNextNumber)
{
    struct Case
    {
        const char* Receipt;
        const char* NextNumber;
    };
    const Case kCases[] = {
        {"<ConvCode upnum=\"7\">recv1</ConvCode>", "9"},
        {"<ConvCode upnum=\"\">recv1</ConvCode>", "1"},
        {"<ConvCode upnum=\"-3\">recv1</ConvCode>", "1"},
        {"<ConvCode upnum=\"7a\">recv1</ConvCode>", "1"},
        {"<ConvCode upnum=\"2147483647\">recv1</ConvCode>", "1000000002"},
        {"<ConvCode upnum=\"5\">garbage</ConvCode>", "7"},
        // A receipt whose number is out of bounds is ignored whole.
        {"<ConvCode upnum=\"7\">recv1000000001</ConvCode>", "1"},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Receipt);
        Make(CConversationVariant::Single());
        Receive(testCase.Receipt);
        Send("hello");
        EXPECT_EQ(TakeSent().front(), std::string("q ConvMsg{Msg=hello,Number=") + testCase.NextNumber + "}");
    }
}

TEST_F(Fixture, TwoSidesResynchroniseAfterOneReopens)
{
    // This side received seven messages; the other side reopened its window and starts again at 1.
    for (int number = 1; number <= 7; ++number)
        ReceiveText("old", std::to_string(number));
    ReceiveText("again", "1");
    ASSERT_FALSE(m_SentXml.empty());
    const std::string receipt = m_SentXml.back();
    TakeSent();

    // The reopened side's new model takes that receipt; its next message is numbered 9.
    CConversationModel reopened(m_Contact, CConversationVariant::Single(), Environment());
    const std::unique_ptr<CXmlDocument> code = ParsePeerMessage(receipt, kBobId);
    ASSERT_TRUE(code);
    EXPECT_EQ(*reopened.Receive(*code->GetRoot()).m_StatusText, "Message 1 received by Bobby");
    ASSERT_EQ(reopened.CheckSend("next").m_Result, CSendCheck::Send);
    reopened.SendText("next");
    EXPECT_EQ(TakeSent(), std::vector<std::string>{"q ConvMsg{Msg=next,Number=9}"});
}

TEST_F(Fixture, ReceiptTexts)
{
    struct Case
    {
        std::string Xml;
        std::optional<std::string> Status;
    };
    const Case kCases[] = {
        {"<ConvCode>recv12</ConvCode>", "Message 12 received by Bobby"},
        {"<ConvCode>recv</ConvCode>", "Mass message received by Bobby"},
        // The number is read within the bounds of message numbers, 0..10^9; a receipt with anything
        // else is ignored rather than shown as the peer wrote it.
        {"<ConvCode>recv1000000000</ConvCode>", "Message 1000000000 received by Bobby"},
        {"<ConvCode>recv007</ConvCode>", "Message 7 received by Bobby"},
        {"<ConvCode>recv0</ConvCode>", "Message 0 received by Bobby"},
        {"<ConvCode>recv1000000001</ConvCode>", std::nullopt},
        {"<ConvCode>recv-1</ConvCode>", std::nullopt},
        {"<ConvCode>recvrecv%s</ConvCode>", std::nullopt},
        {"<ConvCode>recv1v2</ConvCode>", std::nullopt},
        {"<ConvCode>recv" + std::string(1000000, '7') + "</ConvCode>", std::nullopt},
        {"<ConvCode>received</ConvCode>", std::nullopt},
        {"<ConvCode>ack</ConvCode>", std::nullopt},
        {"<ConvCode/>", std::nullopt},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Xml.substr(0, 40));
        EXPECT_EQ(Receive(testCase.Xml).m_StatusText, testCase.Status);
    }
    // A receipt tells a closed conversation that it is open again.
    Receive("<ConvStat>close</ConvStat>");
    ASSERT_EQ(m_Model->GetTypingState(), ETypingState::Closed);
    EXPECT_TRUE(Receive("<ConvCode>recv1</ConvCode>").m_TypingChanged);
    EXPECT_EQ(m_Model->GetTypingState(), ETypingState::Opened);
}

// ---- status notices ----

TEST_F(Fixture, EveryStatusValue)
{
    struct Case
    {
        const char* Value;
        ETypingState State;
        bool Engaged;
        std::vector<std::string> Sent;
    };
    const Case kCases[] = {
        {"typ", ETypingState::Typing, true, {}},
        {"styp", ETypingState::StoppedTyping, true, {}},
        {"close", ETypingState::Closed, false, {}},
        {"closesilent", ETypingState::LookedElsewhere, false, {}},
        {"open", ETypingState::Opened, true, {"- ConvStat=openack"}},
        {"opensilent", ETypingState::LookedElsewhere, true, {"- ConvStat=openack"}},
        {"openack", ETypingState::LookedElsewhere, true, {}},
        {"ret", ETypingState::Returned, true, {}},
        {"leave", ETypingState::LookedElsewhere, true, {}},
        {"nomore", ETypingState::None, true, {}},
        {"OPEN", ETypingState::LookedElsewhere, true, {}},
        {"", ETypingState::LookedElsewhere, true, {}},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Value);
        Make(CConversationVariant::Single());
        Receive("<ConvStat>leave</ConvStat>");
        Receive(std::string("<ConvStat>") + testCase.Value + "</ConvStat>");
        EXPECT_EQ(m_Model->GetTypingState(), testCase.State);
        EXPECT_EQ(m_Model->IsPeerEngaged(), testCase.Engaged);
        EXPECT_EQ(TakeSent(), testCase.Sent);
    }
    // What this side sends changes nothing of what it shows.
    m_Settings.m_SendStatus = false;
    m_Settings.m_SendType = false;
    Make(CConversationVariant::Single());
    EXPECT_TRUE(Receive("<ConvStat>typ</ConvStat>").m_TypingChanged);
    EXPECT_EQ(m_Model->GetTypingState(), ETypingState::Typing);
    Receive("<ConvStat>open</ConvStat>");
    EXPECT_EQ(m_Model->GetTypingState(), ETypingState::Opened);
    EXPECT_TRUE(TakeSent().empty()); // no "openack" without status notices
}

TEST_F(Fixture, StatusNoticeMatrix)
{
    const char* const values[] = {"typ", "styp", "leave", "ret", "nomore", "openack", "open", "close"};
    for (int bits = 0; bits < 128; ++bits) {
        m_Settings.m_SendStatus = bits & 1;
        m_Settings.m_SendType = bits & 2;
        m_Settings.m_SendStatusEvenAway = bits & 4;
        m_Settings.m_Away = bits & 8;
        const bool service = bits & 16;
        m_Settings.m_PeerConnected = bits & 32;
        const bool engaged = bits & 64;
        for (const char* value : values) {
            SCOPED_TRACE(testing::Message() << value << " bits " << bits);
            Make(CConversationVariant::Single(), service ? 2 : kBobId);
            if (engaged) {
                const bool connected = m_Settings.m_PeerConnected;
                m_Settings.m_PeerConnected = false; // no openack from this
                Receive("<ConvStat>opensilent</ConvStat>");
                m_Settings.m_PeerConnected = connected;
            }
            TakeSent();
            m_Model->SendStatusNotice(value);

            const bool awayAllows = !m_Settings.m_Away || m_Settings.m_SendStatusEvenAway;
            const bool typing = std::string(value) == "typ" || std::string(value) == "styp";
            const bool openOrClose = std::string(value) == "open" || std::string(value) == "close";
            const bool allowed = typing ? m_Settings.m_SendType && awayAllows : m_Settings.m_SendStatus && awayAllows;
            std::vector<std::string> expected;
            if (m_Settings.m_PeerConnected && engaged && (allowed || service || openOrClose))
                expected.push_back(std::string("- ConvStat=") + value +
                                   (openOrClose && !allowed ? "silent" : ""));
            EXPECT_EQ(TakeSent(), expected);
        }
    }
}

TEST_F(Fixture, OpenNoticeNeedsNoEngagedPeerButOnlyOnce)
{
    EXPECT_TRUE(m_Model->SendOpenNotice());
    EXPECT_FALSE(m_Model->SendStatusNotice("leave"));
    EXPECT_EQ(TakeSent(), std::vector<std::string>{"- ConvStat=open"});
    m_Settings.m_PeerConnected = false;
    EXPECT_FALSE(m_Model->SendOpenNotice());
}

TEST_F(Fixture, EngagementFollowsTheElements)
{
    struct Case
    {
        const char* Xml;
        bool Engaged;
    };
    const Case kCases[] = {
        {"<ConvMsg><Msg>hi</Msg><Number>1</Number></ConvMsg>", true},
        {"<ConvMsg><Away>out</Away></ConvMsg>", true},
        {"<ConvMsg><ExtAway>out</ExtAway></ConvMsg>", false},
        {"<ConvMsg><OffMsg>hi</OffMsg><Time>5</Time></ConvMsg>", false},
        {"<ConvMsg><AwayResp>out</AwayResp></ConvMsg>", false},
        {"<ConvIconMsg><IconTimestamp>5</IconTimestamp></ConvIconMsg>", true},
        {"<ConvIconMsg><Icon>zz</Icon></ConvIconMsg>", true},
        {"<ConvStat>whatever</ConvStat>", true},
        {"<ConvCode>recv1</ConvCode>", false},
        {"<FileMsg><RecvFinished>done</RecvFinished></FileMsg>", false},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Xml);
        Make(CConversationVariant::Single());
        Receive(testCase.Xml);
        EXPECT_EQ(m_Model->IsPeerEngaged(), testCase.Engaged);
    }
    // A lost connection ends engagement, the typing state and the icon request.
    Receive("<ConvStat>typ</ConvStat>");
    ASSERT_TRUE(m_Model->RequestIconTimestampOnce());
    m_Model->OnPeerDisconnected();
    EXPECT_FALSE(m_Model->IsPeerEngaged());
    EXPECT_EQ(m_Model->GetTypingState(), ETypingState::None);
    EXPECT_TRUE(m_Model->RequestIconTimestampOnce());
}

TEST_F(Fixture, WindowNoticesReachTheRightConversations)
{
    struct Case
    {
        const char* Label;
        CConversationVariant Variant;
        const char* Value;
        int Sent;
    };
    const Case kCases[] = {
        {"grouped: ret to every conversation", CConversationVariant::Grouped(), "ret", 3},
        {"grouped: leave to every conversation", CConversationVariant::Grouped(), "leave", 3},
        {"grouped: typ only to the current one", CConversationVariant::Grouped(), "typ", 1},
        {"single: ret only to its own", CConversationVariant::Single(), "ret", 1},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Label);
        std::vector<std::unique_ptr<CConversationModel>> models;
        std::vector<CConversationModel*> pointers;
        for (int i = 0; i < 3; ++i) {
            auto contact = std::make_shared<CContact>(300 + i, "c", "C", 'D', 0, false, 'D', 'D', -1, 0);
            models.push_back(std::make_unique<CConversationModel>(contact, testCase.Variant, Environment()));
            models.back()->SendOpenNotice();
            const std::unique_ptr<CXmlDocument> engaging = ParsePeerMessage("<ConvStat>openack</ConvStat>", 300 + i);
            models.back()->Receive(*engaging->GetRoot());
            pointers.push_back(models.back().get());
        }
        TakeSent();
        EXPECT_EQ(SendWindowNotice(pointers, pointers[1], testCase.Value), testCase.Sent);
    }
}

// ---- sending ----

TEST_F(Fixture, SendChecksInTheirOrder)
{
    const std::string limit(900, 'a');
    const std::string beyond(901, 'a');
    std::string wide;
    for (int i = 0; i < 900; ++i)
        wide += "\xc3\xa9"; // 900 characters in 1800 bytes
    struct Case
    {
        const char* Label;
        std::string Text;
        std::function<void(Fixture&)> Arrange;
        CSendCheck::EResult Result;
        std::string Status;
    };
    const auto offline = [](Fixture& f) { f.m_Settings.m_PeerConnected = false; };
    const auto detachedUnreachable = [](Fixture& f) {
        f.m_Settings.m_Detached = true;
        f.m_Settings.m_PeerUnreachable = true;
        f.m_Settings.m_PeerConnected = false;
    };
    const std::string reattach = "Direct connect and offline messaging not possible, reattach";
    const std::string tooLong = "Direct connect required to send messages > 900 characters";
    const std::string system = "You cannot message *Talvera*";
    const std::string blocked = "Outgoing message has been blocked";
    const Case kCases[] = {
        {"an empty text is refused without a word", "", nullptr, CSendCheck::Refused, ""},
        {"900 characters without a connection go", limit, offline, CSendCheck::Send, ""},
        {"901 characters without a connection are refused", beyond, offline, CSendCheck::Refused, tooLong},
        {"901 characters over a connection go", beyond, nullptr, CSendCheck::Send, ""},
        {"characters are counted, not bytes", wide, offline, CSendCheck::Send, ""},
        {"the limit applies after macros", limit, [](Fixture& f) {
             f.m_Settings.m_PeerConnected = false;
             f.m_Expand = [](const std::string& text) { return text + "!"; };
         }, CSendCheck::Refused, tooLong},
        {"macros disabled leave the text", limit, [](Fixture& f) {
             f.m_Settings.m_PeerConnected = false;
             f.m_Settings.m_MacrosDisabled = true;
             f.m_Expand = [](const std::string& text) { return text + "!"; };
         }, CSendCheck::Send, ""},
        {"detached without a way to the contact", "hi", detachedUnreachable, CSendCheck::Refused, reattach},
        {"unreachable while attached goes to the relay", "hi", [](Fixture& f) {
             f.m_Settings.m_PeerUnreachable = true;
             f.m_Settings.m_PeerConnected = false;
         }, CSendCheck::Send, ""},
        {"the system contact", "hi", [](Fixture& f) { f.Make(CConversationVariant::Single(), 5); },
         CSendCheck::Refused, system},
        {"detached comes before the system contact", "hi", [&](Fixture& f) {
             f.Make(CConversationVariant::Single(), 5);
             detachedUnreachable(f);
         }, CSendCheck::Refused, reattach},
        {"the system contact comes before the length", beyond, [](Fixture& f) {
             f.Make(CConversationVariant::Single(), 5);
             f.m_Settings.m_PeerConnected = false;
         }, CSendCheck::Refused, system},
        {"the password check refuses", "hi", [](Fixture& f) { f.m_Password = EPasswordSend::Refuse; },
         CSendCheck::Refused, blocked},
        {"the password check asks", "hi", [](Fixture& f) { f.m_Password = EPasswordSend::Ask; },
         CSendCheck::AskPassword, ""},
        {"the length comes before the password", beyond, [](Fixture& f) {
             f.m_Settings.m_PeerConnected = false;
             f.m_Password = EPasswordSend::Refuse;
         }, CSendCheck::Refused, tooLong},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Label);
        m_Settings.m_PeerConnected = true;
        m_Settings.m_Detached = false;
        m_Settings.m_PeerUnreachable = false;
        m_Settings.m_MacrosDisabled = false;
        m_Expand = nullptr;
        m_Password = EPasswordSend::Send;
        Make(CConversationVariant::Single());
        if (testCase.Arrange)
            testCase.Arrange(*this);
        const CSendCheck check = m_Model->CheckSend(testCase.Text);
        EXPECT_EQ(check.m_Result, testCase.Result);
        EXPECT_EQ(check.m_StatusText, testCase.Status);
        EXPECT_TRUE(m_Sent.empty());
    }
}

TEST_F(Fixture, BuzzFloodControl)
{
    struct Step
    {
        std::int64_t At;
        CSendCheck::EResult Result;
    };
    const Step kSteps[] = {
        {0, CSendCheck::Send},    {5, CSendCheck::Refused}, {6, CSendCheck::Send},
        {8, CSendCheck::Refused}, {12, CSendCheck::Send},
    };
    const std::int64_t start = m_Now;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.At);
        m_Now = start + step.At;
        const CSendCheck check = Send("BUZZ!");
        EXPECT_EQ(check.m_Result, step.Result);
        EXPECT_EQ(check.m_StatusText, step.Result == CSendCheck::Send ? "" : "Buzz flood control engaged");
        // Other texts are never held back.
        EXPECT_EQ(m_Model->CheckSend("hi").m_Result, CSendCheck::Send);
    }
}

TEST_F(Fixture, ReceivedBuzzesAlertOncePerIntervalAndTheRestAreCounted)
{
    // A peer's flood of 2,000 buzzes over 20 seconds: each is shown and receipted, but only one
    // per interval sounds and pops up; the others are counted in the status line.
    Send("hello");
    TakeSent();
    const std::int64_t start = m_Now;
    int alerts = 0;
    int popups = 0;
    std::optional<std::string> lastStatus;
    for (int buzz = 1; buzz <= 2000; ++buzz) {
        m_Now = start + buzz / 100;
        const CConversationEffects effects = ReceiveText("BUZZ!", std::to_string(buzz));
        ASSERT_TRUE(effects.m_Line);
        alerts += effects.m_Sound == EConversationSound::Buzz;
        popups += effects.m_Popup.has_value();
        if (effects.m_StatusText)
            lastStatus = effects.m_StatusText;
    }
    EXPECT_EQ(TakeSent().size(), 2000u) << "every buzz is receipted";
    // Seconds 0, 6, 12 and 18 alert.
    EXPECT_EQ(alerts, 4);
    EXPECT_EQ(popups, 4);
    EXPECT_EQ(lastStatus, "200 more buzzes from Bobby");

    struct Step
    {
        std::int64_t At;
        EConversationSound Sound;
        std::optional<std::string> Status;
    };
    const Step kSteps[] = {
        {100, EConversationSound::Buzz, std::nullopt},
        {105, EConversationSound::None, "1 more buzz from Bobby"},
        {105, EConversationSound::None, "2 more buzzes from Bobby"},
        {106, EConversationSound::Buzz, std::nullopt},
        // Other messages are never held back.
        {106, EConversationSound::Received, std::nullopt},
    };
    int number = 3000;
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.At);
        m_Now = start + step.At;
        const CConversationEffects effects =
            ReceiveText(step.Sound == EConversationSound::Received ? "hi" : "BUZZ!", std::to_string(number++));
        EXPECT_EQ(effects.m_Sound, step.Sound);
        EXPECT_EQ(effects.m_StatusText, step.Status);
        EXPECT_EQ(effects.m_Popup.has_value(), !step.Status.has_value());
    }
}

TEST_F(Fixture, SendingShowsLogsAndAsksForTheAwayMessageOnce)
{
    m_Settings.m_UrlHistory = true;
    m_Settings.m_Away = true;
    m_Settings.m_ComeOutOfAway = true;
    m_Contact->SetAway(true, 2, 1699990000);
    Send("look at http://x.example");
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"q ConvMsg{Msg=look at http://x.example,Number=1}",
                                                    "- ConvReq=sendaway"}));
    ASSERT_TRUE(m_LastSend.m_Line);
    EXPECT_EQ(m_LastSend.m_Line->m_Name, "alice");
    EXPECT_EQ(m_LastSend.m_Line->m_UserName, "alice");
    EXPECT_EQ(m_LastSend.m_Line->m_Style, ELineStyle::ToOthers);
    EXPECT_EQ(m_LastSend.m_Line->m_Count, 1);
    EXPECT_EQ(m_LastSend.m_Log->m_Name, "alice");
    EXPECT_EQ(m_LastSend.m_UrlComment, "alice");
    EXPECT_EQ(m_LastSend.m_Sound, EConversationSound::Sent);
    EXPECT_TRUE(m_LastSend.m_RequestGoOnline);
    EXPECT_EQ(m_Contact->GetAwayRequestedTime(), 1699990000);

    Send("again");
    EXPECT_EQ(TakeSent(), std::vector<std::string>{"q ConvMsg{Msg=again,Number=2}"});
    // A new away period (a presence line) asks again.
    m_Model->OnPresenceLine();
    m_Settings.m_UrlHistoryOwn = false;
    Send("third");
    EXPECT_EQ(TakeSent(), (std::vector<std::string>{"q ConvMsg{Msg=third,Number=3}", "- ConvReq=sendaway"}));
    EXPECT_TRUE(m_LastSend.m_UrlText.empty());
}

TEST_F(Fixture, StatusTextsWhileTyping)
{
    const std::string reattach = "Direct connect and offline messaging not possible, reattach";
    const std::string tooLong = "Direct connect required to send messages > 900 characters";
    struct Case
    {
        const char* Label;
        bool Connected, Unreachable, Detached;
        std::string Shown;
        std::size_t Characters;
        std::string Expected;
    };
    const Case kCases[] = {
        {"901 without a connection warns", false, false, false, "", 901, tooLong},
        {"exactly 900 does not set the warning", false, false, false, "", 900, ""},
        {"exactly 900 does not clear it either", false, false, false, tooLong, 900, tooLong},
        {"899 clears it", false, false, false, tooLong, 899, ""},
        {"899 leaves another text", false, false, false, "Message 1 received by Bobby", 899,
         "Message 1 received by Bobby"},
        {"a connection ends nothing by itself", true, false, false, tooLong, 10, tooLong},
        {"detached and unreachable", false, true, true, "", 10, reattach},
        {"reattached clears it", false, true, false, reattach, 10, ""},
        {"long text wins over the reattach text", false, true, true, "", 901, tooLong},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Label);
        m_Settings.m_PeerConnected = testCase.Connected;
        m_Settings.m_PeerUnreachable = testCase.Unreachable;
        m_Settings.m_Detached = testCase.Detached;
        EXPECT_EQ(m_Model->InputStatusText(testCase.Shown, testCase.Characters), testCase.Expected);
    }
    Make(CConversationVariant::Single(), 5);
    EXPECT_EQ(m_Model->InputStatusText("", 1), "You cannot message *Talvera*");
}

TEST_F(Fixture, TypingNotices)
{
    struct Case
    {
        const char* Label;
        CConversationVariant Variant;
        std::size_t FirstLength;
        bool TypingAtFirst;
    };
    const Case kCases[] = {
        {"single: one character starts typing", CConversationVariant::Single(), 1, true},
        {"single: an emptied box does not", CConversationVariant::Single(), 0, false},
        {"grouped: one character is not yet typing", CConversationVariant::Grouped(), 1, false},
        {"grouped: two characters are", CConversationVariant::Grouped(), 2, true},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Label);
        CTypingNotices typing(testCase.Variant.m_TypingThreshold);
        EXPECT_EQ(typing.OnInputChanged(testCase.FirstLength, 100), testCase.TypingAtFirst);
        // Typing starts once; the pause counts from the last key.
        EXPECT_EQ(typing.OnInputChanged(5, 101), !testCase.TypingAtFirst);
        EXPECT_FALSE(typing.OnInputChanged(5, 101));
        EXPECT_FALSE(typing.OnTimer(103));
        EXPECT_TRUE(typing.OnTimer(104));
        EXPECT_FALSE(typing.OnTimer(110));
        EXPECT_TRUE(typing.OnInputChanged(6, 111));
        typing.OnSent();
        EXPECT_FALSE(typing.Stop());
    }
}

// ---- incoming elements ----

TEST_F(Fixture, IncomingMessageForms)
{
    m_Settings.m_UrlHistory = true;
    struct Case
    {
        const char* Label;
        std::string Xml;
        std::optional<std::string> Line; // "<style> <name>/<username> <count> <text>"
        std::optional<std::string> Log;  // "<name> <count> <text>"
        bool Flash;
        bool Arrived;
        std::string UrlText;
        std::string Unknown;
        std::vector<std::string> Sent;
    };
    const auto line = [](const char* style, const std::string& text, int count = 0,
                         const std::string& names = "Bobby/bob") {
        return std::string(style) + " " + names + " " + std::to_string(count) + " " + text;
    };
    const Case kCases[] = {
        {"a message", "<ConvMsg><Msg>hi there</Msg><Number>1</Number></ConvMsg>", line("from", "hi there", 1),
         "Bobby 1 hi there", true, true, "hi there", "", {"- ConvCode=recv1"}},
        {"an offline message", "<ConvMsg><OffMsg>while away</OffMsg><Time>1600000000</Time></ConvMsg>",
         line("from", "while away", 1), "Bobby 1 while away", true, true, "while away", "", {}},
        {"an away message, variables expanded", "<ConvMsg><Away>out %ip</Away></ConvMsg>",
         line("from", "Away Message: [out %ip]"), "Bobby 0 [out %ip]", true, true, "[out %ip]", "", {}},
        {"an extended away message", "<ConvMsg><ExtAway>long</ExtAway></ConvMsg>",
         line("from", "Extended Away Message: [long]"), "Bobby 0 Extended Away Message: [long]", true, true,
         "[long]", "", {}},
        {"an auto response under the own name", "<ConvMsg><AwayResp>gone</AwayResp></ConvMsg>",
         line("from", "Auto Response: gone", 0, "alice/alice"), "alice 0 Auto Response: gone", false, false, "", "",
         {}},
        {"an unknown form", "<ConvMsg><Shout>HI</Shout></ConvMsg>", std::nullopt, std::nullopt, false, false, "", "",
         {}},
        {"an empty message element", "<ConvMsg/>", std::nullopt, std::nullopt, false, false, "", "", {}},
        {"a comment before the form is skipped", "<ConvMsg><!-- x --><Away>a</Away></ConvMsg>",
         line("from", "Away Message: [a]"), "Bobby 0 [a]", true, true, "[a]", "", {}},
        {"a received file flashes", "<FileMsg><RecvFinished>a.txt has been successfully received.</RecvFinished></FileMsg>",
         line("system", "a.txt has been successfully received.", 0, "Talvera/Talvera"), std::nullopt, true, true, "",
         "", {}},
        {"other file notices do not", "<FileMsg><Rejected>no</Rejected></FileMsg>",
         line("system", "no", 0, "Talvera/Talvera"), std::nullopt, false, false, "", "", {}},
        {"the first known kind counts", "<FileMsg><Foo>x</Foo><SendFinished>sent</SendFinished></FileMsg>",
         line("system", "sent", 0, "Talvera/Talvera"), std::nullopt, false, false, "", "", {}},
        {"an empty file notice shows nothing", "<FileMsg><SendNotification></SendNotification></FileMsg>",
         std::nullopt, std::nullopt, false, false, "", "", {}},
        {"an unknown root", "<ConvShout>x</ConvShout>", std::nullopt, std::nullopt, false, false, "", "", {}},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Label);
        Make(CConversationVariant::Single());
        const CConversationEffects effects = Receive(testCase.Xml);
        if (testCase.Line) {
            ASSERT_TRUE(effects.m_Line);
            const char* style = effects.m_Line->m_Style == ELineStyle::FromOthers ? "from"
                                : effects.m_Line->m_Style == ELineStyle::System  ? "system"
                                                                                 : "to";
            EXPECT_EQ(line(style, effects.m_Line->m_Text, effects.m_Line->m_Count,
                           effects.m_Line->m_Name + "/" + effects.m_Line->m_UserName),
                      *testCase.Line);
        } else {
            EXPECT_FALSE(effects.m_Line);
        }
        if (testCase.Log) {
            ASSERT_TRUE(effects.m_Log);
            EXPECT_EQ(effects.m_Log->m_Name + " " + std::to_string(effects.m_Log->m_Count) + " " + effects.m_Log->m_Text,
                      *testCase.Log);
        } else {
            EXPECT_FALSE(effects.m_Log);
        }
        EXPECT_EQ(effects.m_Flash, testCase.Flash);
        EXPECT_EQ(effects.m_MessageArrived, testCase.Arrived);
        EXPECT_EQ(effects.m_UrlText, testCase.UrlText);
        EXPECT_EQ(effects.m_UnknownSender, testCase.Unknown);
        EXPECT_EQ(TakeSent(), testCase.Sent);
    }
}

TEST_F(Fixture, OfflineMessageTimesAndNotices)
{
    struct Case
    {
        const char* Label;
        std::int32_t From;
        std::string Xml;
        std::int64_t Time;
        std::string Unknown;
    };
    const std::string notice = "Contact List Notification: ";
    const Case kCases[] = {
        {"the server's time", kBobId, "<ConvMsg><OffMsg>x</OffMsg><Time>1600000000</Time></ConvMsg>", 1600000000, ""},
        {"no time is now", kBobId, "<ConvMsg><OffMsg>x</OffMsg></ConvMsg>", 1700000000, ""},
        {"a time that is no number is now", kBobId, "<ConvMsg><OffMsg>x</OffMsg><Time>soon</Time></ConvMsg>",
         1700000000, ""},
        {"a time beyond 32 bits is now", kBobId, "<ConvMsg><OffMsg>x</OffMsg><Time>99999999999</Time></ConvMsg>",
         1700000000, ""},
        {"the system names an unknown user", 5,
         "<ConvMsg><OffMsg>" + notice + "dave added you</OffMsg><Time>5</Time></ConvMsg>", 5, "dave"},
        {"a known user is not offered", 5,
         "<ConvMsg><OffMsg>" + notice + "carol added you</OffMsg><Time>5</Time></ConvMsg>", 5, ""},
        {"a name without a blank after it", 5, "<ConvMsg><OffMsg>" + notice + "dave</OffMsg><Time>5</Time></ConvMsg>",
         5, ""},
        {"only the system contact names users", kBobId,
         "<ConvMsg><OffMsg>" + notice + "dave added you</OffMsg><Time>5</Time></ConvMsg>", 5, ""},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Label);
        Make(CConversationVariant::Single(), testCase.From);
        const CConversationEffects effects = Receive(testCase.Xml);
        ASSERT_TRUE(effects.m_Line);
        EXPECT_EQ(effects.m_Line->m_Time, testCase.Time);
        EXPECT_EQ(effects.m_Log->m_Time, testCase.Time);
        EXPECT_EQ(effects.m_UnknownSender, testCase.Unknown);
        EXPECT_TRUE(m_Sent.empty()); // no receipt for an offline message
    }
}

TEST_F(Fixture, SoundsAndPopups)
{
    struct Case
    {
        const char* Label;
        CConversationVariant Variant;
        bool NewConversationSound;
        std::vector<std::string> Texts; // the last one is looked at
        bool SentFirst;
        EConversationSound Sound;
        bool NewConversation;
        bool Force;
    };
    const Case kCases[] = {
        {"a first BUZZ! with the new-conversation sound plays nothing more", CConversationVariant::Single(), true,
         {"BUZZ!"}, false, EConversationSound::None, true, false},
        {"a first BUZZ! without it buzzes", CConversationVariant::Single(), false, {"BUZZ!"}, false,
         EConversationSound::Buzz, true, false},
        {"a later BUZZ! buzzes", CConversationVariant::Single(), true, {"hi", "BUZZ!"}, false,
         EConversationSound::Buzz, false, false},
        {"a first message after sending is no new conversation", CConversationVariant::Single(), true, {"hi"}, true,
         EConversationSound::Received, false, false},
        {"the grouped window forces its pop-up", CConversationVariant::Grouped(), true, {"hi"}, false,
         EConversationSound::None, true, true},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Label);
        Make(testCase.Variant);
        m_Settings.m_NewConversationSound = testCase.NewConversationSound;
        if (testCase.SentFirst)
            Send("hello");
        CConversationEffects effects;
        int number = 1;
        for (const std::string& text : testCase.Texts)
            effects = ReceiveText(text, std::to_string(number++));
        EXPECT_EQ(effects.m_Sound, testCase.Sound);
        ASSERT_TRUE(effects.m_Popup);
        EXPECT_EQ(effects.m_Popup->m_NewConversation, testCase.NewConversation);
        EXPECT_EQ(effects.m_Popup->m_Force, testCase.Force);
    }
    // The pop-up shows the first 80 characters, never a part of one.
    std::string text;
    for (int i = 0; i < 100; ++i)
        text += "\xc3\xa9";
    const CConversationEffects effects = ReceiveText(text, "9");
    EXPECT_EQ(effects.m_Popup->m_Text, text.substr(0, 160));
}

TEST_F(Fixture, AMessageEndsTypingButNotOtherStates)
{
    struct Case
    {
        const char* Before;
        ETypingState After;
    };
    const Case kCases[] = {
        {"typ", ETypingState::StoppedTyping},   {"leave", ETypingState::StoppedTyping},
        {"ret", ETypingState::Returned},         {"open", ETypingState::Opened},
        {"nomore", ETypingState::None},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Before);
        Make(CConversationVariant::Single());
        Receive(std::string("<ConvStat>") + testCase.Before + "</ConvStat>");
        ReceiveText("hi", "1");
        EXPECT_EQ(m_Model->GetTypingState(), testCase.After);
    }
}

// ---- contact icons ----

TEST_F(Fixture, IconTimestampAnnouncements)
{
    struct Case
    {
        const char* Label;
        std::int32_t Stored;
        bool StoreIcons;
        const char* Announced;
        bool Requested;
    };
    const Case kCases[] = {
        {"a newer icon", 5, true, "10", true},
        {"an older one", 12, true, "10", false},
        {"the same as declined (stored 11)", 11, true, "10", false},
        {"declined 10, now 11", 11, true, "11", true},
        {"accepted and stored (stored 9)", 9, true, "10", false},
        {"accepted but not stored asks again", 9, false, "10", true},
        {"cleared after accepting (stored 11)", 11, true, "10", false},
        {"no number is 0", 0, true, "soon", true},
        {"a timestamp beyond 32 bits is clamped", 5, true, "99999999999", true},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Label);
        Make(CConversationVariant::Single());
        m_Contact->SetIconTimestamp(testCase.Stored);
        m_Settings.m_StoreIcons = testCase.StoreIcons;
        Receive(std::string("<ConvIconMsg><IconTimestamp>") + testCase.Announced + "</IconTimestamp></ConvIconMsg>");
        EXPECT_EQ(TakeSent(), testCase.Requested ? std::vector<std::string>{"- ConvReq=sendbuddyicon"}
                                                 : std::vector<std::string>{});
    }
}

TEST_F(Fixture, IconOffersAreCheckedBeforeDecoding)
{
    struct Case
    {
        const char* Label;
        std::string Hex;
        int OnList;
        std::string Timestamp;
        std::optional<EIconDecision> Decision;
    };
    const Case kCases[] = {
        {"accepted without asking", PngHex(48, 48), 0, "10", EIconDecision::Accept},
        {"asked about", PngHex(48, 48), 1, "10", EIconDecision::Ask},
        {"the declined icon again is not asked about", PngHex(48, 48), 1, "6", EIconDecision::Accept},
        {"never shown: declined unasked", PngHex(48, 48), 2, "10", EIconDecision::Decline},
        {"1024 x 1024 is allowed", PngHex(1024, 1024), 0, "10", EIconDecision::Accept},
        {"wider than 1024", PngHex(1025, 10), 0, "10", std::nullopt},
        {"taller than 1024", PngHex(10, 4000000), 0, "10", std::nullopt},
        {"no side", PngHex(0, 10), 0, "10", std::nullopt},
        {"no PNG", HexEncode(std::vector<std::uint8_t>(64, 0x42)), 0, "10", std::nullopt},
        {"not hex at all", "this is not hex but long enough to pass the length check....", 0, "10", std::nullopt},
        {"a short header", PngHex(10, 10).substr(0, 40), 0, "10", std::nullopt},
        {"more than 512 KB of text", PngHex(10, 10, 300 * 1024), 0, "10", std::nullopt},
        {"4 MB of text", PngHex(10, 10, 2 * 1024 * 1024), 0, "10", std::nullopt},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Label);
        Make(CConversationVariant::Single());
        m_Contact->SetIconTimestamp(5);
        m_Settings.m_IconOnList = testCase.OnList;
        const CConversationEffects effects = Receive(IconMessage(testCase.Hex, testCase.Timestamp));
        ASSERT_EQ(effects.m_IconOffer.has_value(), testCase.Decision.has_value());
        if (effects.m_IconOffer) {
            EXPECT_EQ(effects.m_IconOffer->m_Decision, *testCase.Decision);
            EXPECT_EQ(HexEncode(effects.m_IconOffer->m_Png), testCase.Hex);
        }
        EXPECT_EQ(m_Contact->GetIconTimestamp(), 5); // nothing decided yet
    }
}

TEST_F(Fixture, IconAnswers)
{
    struct Case
    {
        const char* Label;
        EIconAnswer Answer;
        std::int32_t Stored;
        bool Shown;
        std::optional<int> OnList;
        bool PaneRemoved;
    };
    const Case kCases[] = {
        {"yes", EIconAnswer::Accept, 9, true, std::nullopt, false},
        {"yes, always", EIconAnswer::AcceptAlways, 9, true, 0, false},
        {"no", EIconAnswer::Decline, 11, false, std::nullopt, false},
        {"no, never", EIconAnswer::DeclineNever, 11, false, 2, true},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Label);
        Make(CConversationVariant::Single());
        m_Settings.m_IconOnList = 1;
        const CConversationEffects offer = Receive(IconMessage(PngHex(48, 48), "10"));
        ASSERT_TRUE(offer.m_IconOffer);
        const CConversationEffects effects = m_Model->ResolveIcon(*offer.m_IconOffer, testCase.Answer);
        EXPECT_EQ(m_Contact->GetIconTimestamp(), testCase.Stored);
        EXPECT_EQ(m_Contact->HasOwnIcon(), testCase.Shown);
        EXPECT_EQ(effects.m_ShowIcon, testCase.Shown);
        EXPECT_EQ(effects.m_IconOnList, testCase.OnList);
        EXPECT_EQ(effects.m_RemoveIconPane, testCase.PaneRemoved);
        EXPECT_TRUE(effects.m_IconFile.empty()); // no icon store
    }

    // Clearing an accepted icon 10 (stored 9) stores 11: the same icon is not asked for again.
    Make(CConversationVariant::Single());
    m_Settings.m_StoreIcons = true;
    m_Settings.m_IconStoreExists = true;
    const CConversationEffects offer = Receive(IconMessage(PngHex(48, 48), "10"));
    EXPECT_EQ(m_Model->ResolveIcon(*offer.m_IconOffer, EIconAnswer::Accept).m_IconFile, "bob.png");
    EXPECT_EQ(m_Model->ClearContactIcon(), "bob.png");
    EXPECT_EQ(m_Contact->GetIconTimestamp(), 11);
    EXPECT_FALSE(m_Contact->HasOwnIcon());
    TakeSent();
    Receive("<ConvIconMsg><IconTimestamp>10</IconTimestamp></ConvIconMsg>");
    EXPECT_TRUE(TakeSent().empty());
}

TEST_F(Fixture, IconFileNamesStayInTheStore)
{
    struct Case
    {
        const char* Username;
        const char* File;
    };
    const Case kCases[] = {
        {"bob", "bob.png"}, {"../../etc/passwd", "....etcpasswd.png"}, {"..", ""}, {"", ""}, {"a\\b:c", "abc.png"},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Username);
        EXPECT_EQ(CConversationModel::IconFileName(testCase.Username), testCase.File);
    }
}

TEST_F(Fixture, IconTimestampRequestOncePerConnection)
{
    struct Case
    {
        const char* Label;
        bool Connected;
        int OnList;
        bool Sent;
    };
    const Case kCases[] = {
        {"connected", true, 0, true},
        {"not connected", false, 0, false},
        {"icons never shown", true, 2, false},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Label);
        Make(CConversationVariant::Grouped());
        m_Settings.m_PeerConnected = testCase.Connected;
        m_Settings.m_IconOnList = testCase.OnList;
        EXPECT_EQ(m_Model->RequestIconTimestampOnce(), testCase.Sent);
        EXPECT_FALSE(m_Model->RequestIconTimestampOnce());
        EXPECT_EQ(TakeSent(), testCase.Sent ? std::vector<std::string>{"q ConvReq=sendbuddyicontimestamp"}
                                            : std::vector<std::string>{});
    }
}

// ---- whiteboard ----

TEST_F(Fixture, WhiteboardCommands)
{
    const CConversationEffects command =
        Receive("<ConvMsg><Whiteboard Page=\"1\"><Line>1,2</Line></Whiteboard></ConvMsg>");
    ASSERT_TRUE(command.m_WhiteboardCommand);
    EXPECT_EQ(DispatchTest::Describe(*command.m_WhiteboardCommand), "Whiteboard[Page=1]{Line=1,2}");
    EXPECT_FALSE(command.m_Line);

    struct Case
    {
        const char* Label;
        bool Changed, Shown, OpenAuto, NewConversationSound, ReceivedBefore;
        EConversationSound Sound;
        bool Notice, ShowWhiteboard;
    };
    const Case kCases[] = {
        {"a change shows the notice", true, false, false, false, false, EConversationSound::Received, true, false},
        {"a change opens the whiteboard", true, false, true, false, false, EConversationSound::Received, false, true},
        {"the first thing of a new conversation plays no second sound", true, false, false, true, false,
         EConversationSound::None, true, false},
        {"after a message it does", true, false, false, true, true, EConversationSound::Received, true, false},
        {"no change, nothing", false, false, false, false, false, EConversationSound::None, false, false},
        {"a shown whiteboard needs nothing", true, true, false, false, false, EConversationSound::None, false, false},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Label);
        Make(CConversationVariant::Single());
        m_Settings.m_WhiteboardOpenAuto = testCase.OpenAuto;
        m_Settings.m_NewConversationSound = testCase.NewConversationSound;
        if (testCase.ReceivedBefore)
            ReceiveText("hi", "1");
        const CConversationEffects effects = m_Model->OnWhiteboardApplied(testCase.Changed, testCase.Shown);
        EXPECT_EQ(effects.m_Sound, testCase.Sound);
        EXPECT_EQ(effects.m_Line.has_value(), testCase.Notice);
        EXPECT_EQ(effects.m_Flash, testCase.Notice);
        EXPECT_EQ(effects.m_ShowWhiteboard, testCase.ShowWhiteboard);
        EXPECT_EQ(m_Model->IsWhiteboardNoticeShown(), testCase.Notice);
        if (testCase.Notice) {
            EXPECT_EQ(effects.m_Line->m_Text, "Bobby has changed the whiteboard. You can open the whiteboard from the "
                                              "Conversation menu or by using the toolbar button.");
        }
    }
    // The notice comes once until the whiteboard is opened.
    m_Model->OnWhiteboardApplied(true, false);
    EXPECT_FALSE(m_Model->OnWhiteboardApplied(true, false).m_Line);
    m_Model->OnWhiteboardOpened();
    EXPECT_TRUE(m_Model->OnWhiteboardApplied(true, false).m_Line);
}

// ---- texts ----

TEST(ConversationTexts, OfflineResults)
{
    struct Case
    {
        std::int32_t Result;
        const char* Number;
        const char* Text;
    };
    const Case kCases[] = {
        {0, "3", "Message FAILED; could not send as offline message"},
        {0, "0", "Mass message FAILED; could not send as offline message"},
        {-1, "3", "Message sent as offline message for Bobby"},
        {-2, "0", "Mass message sent as offline message for Bobby"},
        {1, "3", "Message sent through server to Bobby"},
        {7, "", "Mass message sent through server to Bobby"},
        {0, "", "Mass message FAILED; could not send as offline message"},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Text);
        EXPECT_EQ(FormatOfflineResult(testCase.Result, testCase.Number, "Bobby"), testCase.Text);
    }
}

TEST(ConversationTexts, PresenceLines)
{
    struct Case
    {
        std::function<void(CContact&)> Change;
        const char* Text;
    };
    const Case kCases[] = {
        {[](CContact& c) { c.SetOnline(true, 2); }, "Bobby logged in."},
        {[](CContact& c) { c.SetOnline(true, 2); c.SetAway(true, 2, 100); }, "Bobby went away."},
        {[](CContact& c) { c.SetOnline(true, 2); c.SetAway(true, 2, 100); c.SetAway(true, 2, 200); },
         "Bobby posted a new away message."},
        {[](CContact& c) { c.SetOnline(true, 2); c.SetAway(true, 2, 100); c.SetOnline(true, 2); },
         "Bobby returned."},
        {[](CContact& c) { c.SetOnline(true, 2); c.SetOnline(false, 2); }, "Bobby logged off."},
        {[](CContact& c) { c.SetDetached(true); }, "Bobby detached."},
    };
    for (const Case& testCase : kCases) {
        SCOPED_TRACE(testCase.Text);
        CContact contact(202, "bob", "Bobby", 'D', 0, false, 'D', 'D', -1, 0);
        testCase.Change(contact);
        EXPECT_EQ(FormatPresenceLine(contact), testCase.Text);
    }
}
