// The windows around a conference, driven through their controls: Create Conference, the
// Conference Invitation frame, the modal Invite to Conference dialog and the conference list.
#include "ChatRoomWindowFixture.h"

#include "conversations/ChatRoomCreateDlg.h"
#include "conversations/ChatRoomInvitationDlg.h"
#include "conversations/ChatRoomInviteDlg.h"
#include "conversations/ChatRoomListDlg.h"

#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>

namespace {

// A room of another account: only its name and ID matter.
class CForeignRoom : public CConferenceRoom
{
public:
    // The room registers itself under its account, so its name counts as open for that account and
    // no other. The model is built with an empty second argument and then opened as host.
    CForeignRoom(std::int32_t accountId, const std::string& name)
        : m_AccountId(accountId), m_Model(CConferenceIdentity{accountId, "zed", "Room" + name + "1", name}, {})
    {
        m_Model.OpenAsHost();
        RegisterConference(m_AccountId, *this);
    }
    // Takes the room out of the registry before its model goes. Tests keep the room on the stack,
    // and the registry would otherwise still point at it after the test ends.
    ~CForeignRoom() override { UnregisterConference(m_AccountId, *this); }
    CConferenceModel& GetModel() override { return m_Model; }
    // The caller hands over a heap event, so it must be deleted here even though this room has no
    // window to pass it to.
    void Post(wxEvent* event) override { delete event; }
    void Show(const CConferenceEffects&) override {}
    void Close() override {}

private:
    std::int32_t m_AccountId;
    CConferenceModel m_Model;
};

// Sends the button event straight to the handler, so it arrives even when the button is disabled.
// The pump afterwards lets deferred work run, such as the destruction of a frame that the click
// closed.
void Click(wxWindow* button)
{
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
    TestSupport::PumpFor(std::chrono::milliseconds(20));
}

class ChatRoomDialogsTest : public ChatRoomWindowFixture
{
protected:
    // A feature mask with every bit set but bit 0 and the given one, counted from the lowest bit
    // of the first byte. For bit 27 the byte is 27 / 8 = 3 and the shift 27 % 8 = 3, so mask[3]
    // becomes 0xF7; for bit 28 it becomes 0xEF. The bit must lie between 0 and 127, the range of
    // the 16 bytes.
    static std::array<std::uint8_t, 16> MaskWithout(int bit)
    {
        std::array<std::uint8_t, 16> mask{};
        mask.fill(0xFF);
        mask[0] &= 0xFE; // bit 0 would enable everything
        mask[static_cast<std::size_t>(bit / 8)] &= static_cast<std::uint8_t>(~(1 << (bit % 8)));
        return mask;
    }
    // Every invitation names the same room, so two inviters can ask for one conference. The
    // inviter is also looked up in the contact list, which lets a test compare the listed alias
    // with the name the request gave.
    CConferenceInvitation Invitation(std::int32_t inviterId, const std::string& name)
    {
        CConferenceInvitation invitation;
        invitation.m_RequesterId = inviterId;
        invitation.m_Requester = List().FindContact(inviterId);
        invitation.m_InviterName = name;
        invitation.m_RoomId = kRoomId;
        invitation.m_RoomName = "Plans";
        return invitation;
    }
    // The answers sent to one contact, in sending order. The raw text is searched for an element
    // holding just T, then for one holding just F. Anything else becomes a question mark, so an
    // unreadable answer makes the comparison fail instead of dropping out.
    std::vector<std::string> SentAnswers(std::int32_t contactId) const
    {
        std::vector<std::string> answers;
        for (const CSentDocument& sent : m_Documents)
            if (sent.ContactId == contactId && sent.Kind == "ChatRoomResp")
                answers.push_back(sent.Text.find(">T<") != std::string::npos   ? "T"
                                  : sent.Text.find(">F<") != std::string::npos ? "F"
                                                                               : "?");
        return answers;
    }
    // The list frame's answer from the contact, as the dispatcher hands it on.
    static void Answer(std::int32_t contactId, const std::string& rooms)
    {
        // The root's BuddyID tells which contact is answering. The rooms are spliced in as raw
        // text, so they must be well-formed; an empty string makes an answer without rooms.
        RouteConferenceListReply(kAlice, ParseDocument("<ChatRoomList BuddyID=\"" + std::to_string(contactId) + "\">" +
                                                       rooms + "</ChatRoomList>"));
        TestSupport::PumpFor(std::chrono::milliseconds(10));
    }
    static std::string Entry(const std::string& name, const std::string& roomId)
    {
        // The inner BuddyID and BuddyName stay the same whoever answers. The sender is named only
        // on the root element that Answer builds.
        return "<ChatRoom Name=\"" + name + "\"><ChatID>" + roomId + "</ChatID><BuddyID>202</BuddyID>"
               "<BuddyName>bob</BuddyName></ChatRoom>";
    }
    // The rows in the order the list shows them, which need not be the order in which the answer
    // named the rooms.
    static std::vector<std::string> Entries(CChatRoomListDlg* frame)
    {
        std::vector<std::string> entries;
        for (const wxString& entry : frame->GetList()->GetStrings())
            entries.push_back(entry.utf8_string());
        return entries;
    }
};

// ---- Create Conference ----

TEST_F(ChatRoomDialogsTest, CreateIsEnabledOnlyForANameThisAccountHasNotOpen)
{
    ASSERT_TRUE(Create("Plans"));
    // Registered under account 999 in the same registry. If names were compared across accounts,
    // "Lunch" would be refused to alice below.
    CForeignRoom elsewhere(999, "Lunch");
    CChatRoomCreateDlg* frame = CChatRoomCreateDlg::Open(*m_Account, {}, nullptr, nullptr);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetTitle(), "Create Conference (alice)");
    struct Case
    {
        const char* Name;
        bool Enabled;
    };
    // Names are compared exactly: "plans" differs from the open "Plans" in case and "Plans " in
    // its trailing space, so both may be created. "Lunch" is open only under the other account,
    // and an empty name is refused.
    const Case kCases[] = {{"", false}, {"Plans", false}, {"plans", true}, {"Lunch", true}, {"Plans ", true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // SetValue raises a text event where ChangeValue would not, so the frame gets the same
        // notice as from typing.
        frame->GetNameCtrl()->SetValue(wxString::FromUTF8(c.Name));
        EXPECT_EQ(frame->GetCreateButton()->IsEnabled(), c.Enabled);
    }
    // A disabled "C&reate" creates nothing.
    frame->GetNameCtrl()->SetValue("Plans");
    // The synthetic click reaches the handler in spite of the disabled button, so this tests the
    // handler's own check. The name list must not gain a second "Plans" and the frame must stay
    // open.
    Click(frame->GetCreateButton());
    EXPECT_EQ(GetConferenceNames(kAlice), std::vector<std::string>{"Plans"});
    EXPECT_EQ(Windows<CChatRoomCreateDlg>().size(), 1u);
}

TEST_F(ChatRoomDialogsTest, TheNameFieldShowsALongNameWhole)
{
    CChatRoomCreateDlg* frame = CChatRoomCreateDlg::Open(*m_Account, {}, nullptr, nullptr);
    ASSERT_TRUE(frame);
    wxTextCtrl* name = frame->GetNameCtrl();
    const wxString longName = "Planning the spring meeting";
    // The text is measured in the control's own font and compared with the client width, so the
    // check holds for whatever font the platform picks.
    EXPECT_GE(name->GetClientSize().GetWidth(), name->GetTextExtent(longName).GetWidth());
}

TEST_F(ChatRoomDialogsTest, CreateOpensTheConferenceAndInvitesThePresetContacts)
{
    CChatRoomCreateDlg* frame = CChatRoomCreateDlg::Open(*m_Account, {m_Bob, m_Carol}, nullptr, nullptr);
    ASSERT_TRUE(frame);
    frame->GetNameCtrl()->SetValue("Lunch");
    Click(frame->GetCreateButton());
    // The frame closes itself after creating the room; the pump inside Click has already let it
    // go.
    EXPECT_TRUE(Windows<CChatRoomCreateDlg>().empty());
    ASSERT_EQ(GetConferenceNames(kAlice), std::vector<std::string>{"Lunch"});
    CChatRoomDlg* window = CChatRoomDlg::FromRoom(GetConferences(kAlice)[0]);
    EXPECT_EQ(window->GetTitle(), "Lunch (alice)");
    // The account's own row comes first, then the invitees under their aliases in the order they
    // were passed.
    EXPECT_EQ(Names(window), (std::vector<std::string>{"alice", "Bobby", "Carol"}));
    // An invitee is first asked whether its client can do conferences. No reply is delivered in
    // this test, so the question is the only document either contact gets.
    EXPECT_EQ(SentKinds(kBob), std::vector<std::string>{"FeatureCapableRequest"});
    EXPECT_EQ(SentKinds(kCarol), std::vector<std::string>{"FeatureCapableRequest"});
}

TEST_F(ChatRoomDialogsTest, WindowsThatTheAdministratorSwitchedOffShowOnlyTheirBox)
{
    struct Case
    {
        const char* Name;
        int Bit;
        // Stored as a function so that one loop can open both kinds of window. The list entry
        // captures the fixture because it needs m_Bob.
        std::function<bool(CClientCore&)> Open;
        const char* Text;
    };
    const Case kCases[] = {
        {"create", 27,
         [](CClientCore& account) { return CChatRoomCreateDlg::Open(account, {}, nullptr, nullptr) != nullptr; },
         "Creating a new conference has been disabled by your Talvera administrator."},
        {"list", 28,
         [this](CClientCore& account) { return CChatRoomListDlg::Open(account, m_Bob, nullptr) != nullptr; },
         "Joining a conference has been disabled by your Talvera administrator."}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // Boxes and documents pile up over the whole test, so each case must start from empty
        // records for the counts below to be its own.
        m_Boxes.clear();
        m_Documents.clear();
        // Compared after the refusal to show that no frame was left behind, not even a hidden one.
        const std::size_t before = wxTopLevelWindows.size();
        // Just one feature is off in each case, which ties the refusal to that very bit.
        m_Account->SetFeatureMask(MaskWithout(c.Bit));
        EXPECT_FALSE(c.Open(*m_Account));
        ASSERT_EQ(m_Boxes.size(), 1u);
        EXPECT_EQ(m_Boxes[0].Caption, "Feature Disabled");
        EXPECT_EQ(m_Boxes[0].Text, c.Text);
        EXPECT_EQ(wxTopLevelWindows.size(), before);
        EXPECT_TRUE(m_Documents.empty());
    }
}

// ---- Conference Invitation ----

TEST_F(ChatRoomDialogsTest, JoiningASecondInvitationRejoinsTheOpenConferenceUnderItsInviter)
{
    // Both invitations carry the same room ID, so the second Join finds the conference already
    // open. Both frames are opened before either is answered, since different inviters do not
    // share one.
    CChatRoomInvitationDlg* fromBob = CChatRoomInvitationDlg::Open(*m_Account, Invitation(kBob, "bob"), nullptr);
    CChatRoomInvitationDlg* fromCarol = CChatRoomInvitationDlg::Open(*m_Account, Invitation(kCarol, "carol"), nullptr);
    ASSERT_EQ(Windows<CChatRoomInvitationDlg>().size(), 2u);
    EXPECT_EQ(fromBob->GetTitle(), "Conference Invitation (alice)");
    const auto label = [](wxWindow* frame, int id) {
        return wxDynamicCast(frame->FindWindow(id), wxStaticText)->GetLabel().utf8_string();
    };
    // The request said "bob"; for a listed contact the frame shows the alias instead.
    EXPECT_EQ(label(fromBob, ID_ROOM_INVITATION_INVITER), "Bobby");
    EXPECT_EQ(label(fromBob, ID_ROOM_INVITATION_ROOM), "Plans");

    Click(fromBob->FindWindow(ID_ROOM_INVITATION_JOIN));
    CChatRoomDlg* window = Room(kRoomId);
    ASSERT_TRUE(window);
    // The guest sits under whoever's invitation was taken, so the inviter becomes the host.
    EXPECT_EQ(window->GetModel().GetHostId(), kBob);
    EXPECT_EQ(SentAnswers(kBob), std::vector<std::string>{"T"});

    Click(fromCarol->FindWindow(ID_ROOM_INVITATION_JOIN));
    // The second Join must reuse the window and move it from Bob to Carol. Carol gets her own
    // answer, and the notice about the unconfirmed connection still stands just once in the
    // display.
    EXPECT_EQ(Room(kRoomId), window) << "the open window joins again";
    EXPECT_EQ(window->GetModel().GetHostId(), kCarol);
    EXPECT_EQ(SentAnswers(kCarol), std::vector<std::string>{"T"});
    EXPECT_EQ(Count(Display(window), "You cannot send any messages until your connection is confirmed."), 1u);
    EXPECT_TRUE(Windows<CChatRoomInvitationDlg>().empty());
}

TEST_F(ChatRoomDialogsTest, DeclineAnswersNoAndTheCloseBoxAnswersNothing)
{
    CChatRoomInvitationDlg* declined = CChatRoomInvitationDlg::Open(*m_Account, Invitation(kBob, "bob"), nullptr);
    Click(declined->FindWindow(ID_ROOM_INVITATION_DECLINE));
    EXPECT_EQ(SentAnswers(kBob), std::vector<std::string>{"F"});

    CChatRoomInvitationDlg* closed = CChatRoomInvitationDlg::Open(*m_Account, Invitation(kCarol, "carol"), nullptr);
    // Closing destroys the frame later, from the event loop, so the pump must come before the
    // window count. The inviter hears nothing, unlike after Decline.
    closed->Close();
    TestSupport::PumpFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(SentAnswers(kCarol).empty());
    EXPECT_TRUE(Windows<CChatRoomInvitationDlg>().empty());
    EXPECT_FALSE(Room(kRoomId));
}

TEST_F(ChatRoomDialogsTest, AFloodOfInvitationsOpensOneFramePerInviterWithinTheBound)
{
    // 300 requests from one contact, to one room and to others: one frame.
    for (int request = 0; request < 300; ++request) {
        CConferenceInvitation invitation = Invitation(kBob, "bob");
        // The suffix runs through 0, 1 and 2, giving three room IDs from one inviter. One frame in
        // the end shows that the limit goes by inviter and not by room.
        invitation.m_RoomId += std::to_string(request % 3);
        CChatRoomInvitationDlg::Open(*m_Account, invitation, nullptr);
    }
    EXPECT_EQ(Windows<CChatRoomInvitationDlg>().size(), 1u);

    // Many inviters: no more frames than the bound; the rest are only noted.
    for (std::int32_t stranger = 1000; stranger < 1030; ++stranger)
        CChatRoomInvitationDlg::Open(*m_Account, Invitation(stranger, "x"), nullptr);
    // Bob's frame from above counts towards the bound as well: 31 different inviters have asked by
    // now, and exactly MaxOpen frames stand.
    EXPECT_EQ(Windows<CChatRoomInvitationDlg>().size(), CChatRoomInvitationDlg::MaxOpen);

    // Once the inviter's frame is answered, the inviter may invite again.
    std::vector<CChatRoomInvitationDlg*> open = Windows<CChatRoomInvitationDlg>();
    // The loop kept no pointers, so Bob's frame is found by the name it displays.
    const auto fromBob = std::find_if(open.begin(), open.end(),
                                      [](CChatRoomInvitationDlg* frame) { return frame->GetInviterName() == "Bobby"; });
    ASSERT_NE(fromBob, open.end());
    Click((*fromBob)->FindWindow(ID_ROOM_INVITATION_DECLINE));
    // One answer goes out for the one frame; the 299 requests that opened none were not answered.
    EXPECT_EQ(SentAnswers(kBob), std::vector<std::string>{"F"});
    // Declining frees the inviter and a place under the bound, so the next request opens a frame.
    // The one after it gets null because that new frame is still unanswered.
    EXPECT_TRUE(CChatRoomInvitationDlg::Open(*m_Account, Invitation(kBob, "bob"), nullptr));
    EXPECT_FALSE(CChatRoomInvitationDlg::Open(*m_Account, Invitation(kBob, "bob"), nullptr));
}

TEST_F(ChatRoomDialogsTest, AnInvitationFromAStrangerShowsTheNameItGave)
{
    // No contact with this ID is in the list, so there is no alias to prefer and the name from the
    // request is displayed.
    CConferenceInvitation invitation = Invitation(909, "zed");
    CChatRoomInvitationDlg* frame = CChatRoomInvitationDlg::Open(*m_Account, invitation, nullptr);
    EXPECT_EQ(frame->GetInviterName(), "zed");
}

TEST_F(ChatRoomDialogsTest, TheInvitationShowsItselfAsTheChatPreferencesSay)
{
    struct Case
    {
        const char* Name;
        bool Tray;
        bool StealFocus;
        bool Shown;
    };
    // The first case sets both preferences and expects a hidden frame: the tray setting wins over
    // stealing the focus.
    const Case kCases[] = {{"tray", true, true, false}, {"steal focus", false, true, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        CChatPreferences& chat = m_Account->GetPreferences().m_Chat;
        chat.m_Tray = c.Tray;
        chat.m_StealFocus = c.StealFocus;
        CChatRoomInvitationDlg* frame = CChatRoomInvitationDlg::Open(*m_Account, Invitation(kBob, "bob"), nullptr);
        EXPECT_EQ(frame->IsShown(), c.Shown);
        // Without this the second case would get no frame, as Bob's first one would still be open.
        DestroyNow(frame);
    }
}

// ---- Invite to Conference ----

TEST_F(ChatRoomDialogsTest, InviteDialogInvitesWhomItsTextNames)
{
    // A second contact whose alias begins like "Bobby" makes "bob" fit two people. Dave goes
    // offline so that his group has a member who must be left out.
    const ContactPtr bobcat = List().AddContact("bobcat", 505, "Friends", "Bobcat", false, 'D', 0, false, 'D', 'D', -1, 0);
    bobcat->SetOnline(true, 2);
    List().FindContact(kDave)->SetOnline(false, 0);
    struct Case
    {
        const char* Text;
        std::vector<std::string> Rows; // after the account's own
    };
    // "bob" fits both Bobby and Bobcat and invites neither, while "bobc" fits Bobcat alone. "work"
    // names the group in another case and brings in Carol but not the offline Dave. Spaces around
    // a name are ignored, and a name that fits nobody adds no row.
    const Case kCases[] = {{"", {}},
                           {"bob, work", {"Carol"}},
                           {" Bobby ,bobc", {"Bobby", "Bobcat"}},
                           {"nobody", {}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Text);
        CChatRoomDlg* window = Create("Plans");
        ASSERT_TRUE(window);
        std::string title;
        // ShowModal blocks until the dialog ends, so the typing and the click are queued first and
        // run inside its loop. The references they hold stay valid because ShowModal returns only
        // after they have run.
        GetChatWindowPlatform().m_ShowModal = [&](wxDialog& dialog) {
            title = dialog.GetTitle().utf8_string();
            dialog.CallAfter([&dialog, &c] {
                auto* invite = dynamic_cast<CChatRoomInviteDlg*>(&dialog);
                invite->GetNamesCtrl()->SetValue(wxString::FromUTF8(c.Text));
                Click(dialog.FindWindow(ID_ROOM_INVITE_OK));
            });
            return dialog.ShowModal();
        };
        Command(window, ID_ROOM_INVITE);
        EXPECT_EQ(title, "Invite to Conference (alice)");
        std::vector<std::string> rows = Names(window);
        // The first row is the account's own and is not part of the expected rows.
        rows.erase(rows.begin());
        EXPECT_EQ(rows, c.Rows);
        DestroyNow(window);
    }
}

TEST_F(ChatRoomDialogsTest, InviteDialogTakesEnterAsInviteWhenTheKeysSaySo)
{
    struct Case
    {
        const char* Name;
        bool EnterSends;
        int Key;
        bool Ctrl;
        bool Ends;
    };
    // Only a plain Enter with the preference on ends the dialog. With the preference off, Enter
    // stays a line break and Ctrl does not turn it into an invitation.
    const Case kCases[] = {{"enter sends", true, WXK_RETURN, false, true},
                           {"enter is a new line", false, WXK_RETURN, false, false},
                           {"ctrl enter", false, WXK_RETURN, true, false},
                           {"a letter", true, 'x', false, false}};
    CChatRoomDlg* window = Create("Plans");
    ASSERT_TRUE(window);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // Set before the dialog is built, so it holds whether the keys are read at construction or
        // at the key press.
        m_Account->GetPreferences().m_Keys.m_EnterSends = c.EnterSends;
        CChatRoomInviteDlg dialog(*m_Account, window);
        dialog.GetNamesCtrl()->ChangeValue("Carol");
        int result = 0;
        // Queued so that it runs once the modal loop is up. A key that does not invite leaves the
        // dialog open, and EndModal then ends the loop; without it the test would hang in
        // ShowModal.
        dialog.CallAfter([&] {
            wxKeyEvent key(wxEVT_CHAR);
            key.m_keyCode = c.Key;
            key.m_controlDown = c.Ctrl;
            key.SetEventObject(dialog.GetNamesCtrl());
            dialog.GetNamesCtrl()->GetEventHandler()->ProcessEvent(key);
            if (dialog.IsModal())
                dialog.EndModal(wxID_CANCEL);
        });
        result = dialog.ShowModal();
        EXPECT_EQ(result == ID_ROOM_INVITE_OK, c.Ends);
        // The invitees are filled in only when the dialog ends by inviting; cancelled with "Carol"
        // still in the field, it reports none.
        EXPECT_EQ(dialog.GetInvitees().size(), c.Ends ? 1u : 0u);
    }
}

// ---- The conference list ----

TEST_F(ChatRoomDialogsTest, TheListAsksTheContactAndRequestsAnInvitationForTheChosenRoom)
{
    CChatRoomListDlg* frame = CChatRoomListDlg::Open(*m_Account, m_Bob, nullptr);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->GetTitle(), "Bobby's Conferences (alice)");
    // Opening the frame sends the request at once. Until the answer or the time-out, the list and
    // the button stay disabled.
    EXPECT_EQ(SentKinds(kBob), std::vector<std::string>{"ChatRoomListReq"});
    EXPECT_EQ(frame->GetText()->GetLabel(), "Please wait, retrieving open conferences...");
    EXPECT_FALSE(frame->GetList()->IsEnabled());
    EXPECT_FALSE(frame->GetRequestButton()->IsEnabled());
    EXPECT_TRUE(frame->GetTimer()->IsRunning());
    // The cast relies on the test platform having made the timer; a real timer here would make it
    // invalid.
    EXPECT_EQ(static_cast<CFakeChatTimer*>(frame->GetTimer())->m_Milliseconds, CChatRoomListModel::TimeoutMs);
    EXPECT_TRUE(static_cast<CFakeChatTimer*>(frame->GetTimer())->m_OneShot);

    // Sent as Plans, Lunch but shown sorted by name, with the first row selected. The answer also
    // stops the timer, so a late tick cannot mark the list unavailable.
    Answer(kBob, Entry("Plans", "RoomPlans1") + Entry("Lunch", "RoomLunch2"));
    EXPECT_FALSE(frame->GetTimer()->IsRunning());
    EXPECT_EQ(frame->GetText()->GetLabel(), "Select a conference to join:");
    EXPECT_EQ(Entries(frame), (std::vector<std::string>{"Lunch", "Plans"}));
    EXPECT_EQ(frame->GetList()->GetSelection(), 0);
    EXPECT_TRUE(frame->GetRequestButton()->IsEnabled());

    // Row 1 is "Plans" after sorting but was "Lunch" in the answer. Finding RoomPlans1 in the
    // request below proves that the row maps to the sorted order.
    frame->GetList()->SetSelection(1);
    Click(frame->GetRequestButton());
    EXPECT_EQ(SentKinds(kBob), (std::vector<std::string>{"ChatRoomListReq", "InviteMe"}));
    EXPECT_NE(m_Documents.back().Text.find("ID=\"RoomPlans1\""), std::string::npos);
    EXPECT_TRUE(Windows<CChatRoomListDlg>().empty());
    // The automatic invitation that answers it is taken once.
    const auto& expected = GetDispatchHandlers().m_IsAutoInviteExpected;
    // Asking uses the expectation up: the first call finds and removes it, so the same question
    // gets false the second time.
    EXPECT_TRUE(expected(*m_Account, kBob, "RoomPlans1"));
    EXPECT_FALSE(expected(*m_Account, kBob, "RoomPlans1"));
}

TEST_F(ChatRoomDialogsTest, PlaceholdersOfferNothingToRequest)
{
    struct Case
    {
        const char* Name;
        bool TimedOut;
        // A dash stands for no answer at all, while an empty string is an answer that lists no
        // rooms. The two lead to different placeholders.
        std::string Rooms; // the answer, when one comes
        const char* Text;
        std::vector<std::string> Entries;
        bool Enabled;
    };
    const Case kCases[] = {
        {"empty answer", false, "", "Select a conference to join:", {"<None>"}, false},
        {"no answer in time", true, "-", "Unable to connect; list unavailable.", {"<Unavailable>"}, false},
        {"answer after the time-out", true, Entry("Plans", "RoomPlans1"), "Select a conference to join:",
         {"<Unavailable>", "Plans"}, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        CChatRoomListDlg* frame = CChatRoomListDlg::Open(*m_Account, m_Bob, nullptr);
        ASSERT_TRUE(frame);
        // Firing the fake timer takes the place of waiting. It works only while the timer runs, so
        // it must come before the answer that stops it.
        if (c.TimedOut)
            static_cast<CFakeChatTimer*>(frame->GetTimer())->Fire();
        if (c.Rooms != "-")
            Answer(kBob, c.Rooms);
        EXPECT_EQ(frame->GetText()->GetLabel().utf8_string(), c.Text);
        EXPECT_EQ(Entries(frame), c.Entries);
        EXPECT_EQ(frame->GetList()->IsEnabled(), c.Enabled);
        // A double click on a placeholder asks for nothing.
        m_Documents.clear();
        // Row 0 holds a placeholder in all three cases, also in the last one, where the list is
        // enabled and a real room stands below it. The records were cleared first, so the request
        // sent on opening does not count.
        frame->GetList()->SetSelection(0);
        wxCommandEvent click(wxEVT_LISTBOX_DCLICK, ID_ROOM_LIST);
        click.SetInt(0);
        click.SetEventObject(frame->GetList());
        frame->GetList()->GetEventHandler()->ProcessEvent(click);
        TestSupport::PumpFor(std::chrono::milliseconds(10));
        EXPECT_TRUE(m_Documents.empty());
        EXPECT_EQ(Windows<CChatRoomListDlg>().size(), 1u);
        // Opening the list for the same contact returns the frame already there, so the next case
        // needs this one gone.
        DestroyNow(frame);
    }
}

TEST_F(ChatRoomDialogsTest, OneListFramePerContact)
{
    CChatRoomListDlg* first = CChatRoomListDlg::Open(*m_Account, m_Bob, nullptr);
    // The second call hands back the existing frame and sends nothing: three calls lead to two
    // requests, one for each contact.
    EXPECT_EQ(CChatRoomListDlg::Open(*m_Account, m_Bob, nullptr), first);
    CChatRoomListDlg* other = CChatRoomListDlg::Open(*m_Account, m_Carol, nullptr);
    EXPECT_NE(other, first);
    EXPECT_EQ(Windows<CChatRoomListDlg>().size(), 2u);
    EXPECT_EQ(CountDocuments("ChatRoomListReq"), 2u);
    // Each answer reaches the frame of its sender only.
    Answer(kCarol, Entry("Work", "RoomWork1"));
    // Bob's frame is still waiting and must stay empty, although the entry inside Carol's answer
    // names bob.
    EXPECT_EQ(Entries(other), std::vector<std::string>{"Work"});
    EXPECT_TRUE(Entries(first).empty());
}

} // namespace
