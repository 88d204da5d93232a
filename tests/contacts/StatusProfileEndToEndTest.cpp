// Alice and Bob, two real clients logged in to the test server and talking over a direct
// connection: Alice's status/profile viewer asks Bob's client for his away message, profile and
// idle time; Bob stores an extended away message and edits his directory information with the
// real windows, logs off, and Alice reads both from the server.
#include "contacts/AwayMessageDlg.h"
#include "contacts/DirInfoDlg.h"
#include "contacts/EditDirInfoDlg.h"
#include "contacts/PresenceWindowSupport.h"
#include "contacts/StatusProfileDlg.h"
#include "core/AccountServices.h"
#include "core/IdleTracker.h"
#include "layouts/PresenceLayouts.h"
#include "session/AccountServicesBinding.h"
#include "session/DispatchHandlers.h"
#include "session/MessageDispatcher.h"
#include "support/FakeIdleTracker.h"
#include "support/TestServerContacts.h"
#include "tests/peer/DirectConnectionFixture.h"

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

using TestSupport::PumpFor;
using TestSupport::PumpUntil;

namespace {

// A missing control reads as empty text, so the waits below print what they found when they fail.
std::string TextOf(wxWindow* window, int id)
{
    auto* text = wxDynamicCast(window->FindWindow(id), wxTextCtrl);
    return text ? text->GetValue().utf8_string() : std::string();
}

// Runs the button's handling before it returns, with no mouse input. The control must exist, as
// the pointer is used unchecked.
void Press(wxWindow* window, int id)
{
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(window->FindWindow(id));
    window->FindWindow(id)->GetEventHandler()->ProcessEvent(click);
}

} // namespace

// Puts the window code on top of two connected clients. Both run in this process and so share the
// dispatch handlers, the idle tracker and the clock; SetUp saves those it replaces and TearDown
// puts them back.
class StatusProfileEndToEndTest : public DirectConnectionFixture
{
protected:
    void SetUp() override
    {
        DirectConnectionFixture::SetUp();
        InstallMessageDispatcher();
        InstallAccountServices();
        // Replies to a status request are handed to the presence windows through this handler; the
        // previous one is kept for TearDown.
        m_SavedRoute = GetDispatchHandlers().m_RouteStatusProfileReply;
        GetDispatchHandlers().m_RouteStatusProfileReply = RouteStatusProfileReply;
        auto idle = std::make_unique<CFakeIdleTracker>();
        idle->m_IdleSeconds = 300;
        // Hands over the fake and takes ownership of the previous tracker, which TearDown moves
        // back.
        m_SavedIdle = SetIdleTracker(std::move(idle));
        m_SavedClock = PresenceClock();
        PresenceClock() = [] { return std::time_t{1700000000}; };
    }
    void TearDown() override
    {
        // The windows go while both the replaced hooks and the sessions still exist; idle
        // processing then deletes those that Destroy only scheduled.
        for (wxWindow* window : wxTopLevelWindows)
            window->Destroy();
        wxTheApp->ProcessIdle();
        PumpFor(std::chrono::milliseconds(20));
        PresenceClock() = m_SavedClock;
        SetIdleTracker(std::move(m_SavedIdle));
        GetDispatchHandlers().m_RouteStatusProfileReply = m_SavedRoute;
        GetAccountServices() = CAccountServices();
        DirectConnectionFixture::TearDown();
    }

    // Looks Bob up in Alice's list at each call. This is her record of him, separate from Bob's
    // own account, so the test changes the two independently.
    ContactPtr BobForAlice() { return Alice().GetContactList().FindContact(kBobId); }

    TestSupport::CTestContactService m_Service{m_Server};
    CDispatchHandlers::MessageHandler m_SavedRoute;
    std::unique_ptr<IIdleTracker> m_SavedIdle;
    std::function<std::time_t()> m_SavedClock;
};

// One long scenario whose steps build on each other: the text and directory entry that Alice reads
// at the end are those Bob stored before logging off.
TEST_F(StatusProfileEndToEndTest, AwayProfileExtendedAwayAndDirectoryBetweenTwoClients)
{
    LogInBoth();
    Bob().SetPresenceState(CClientCore::PRESENCE_AWAY);
    Bob().SetAwayMessage("Gone fishing");
    Bob().GetPreferences().m_StatusProfile.SetStatusProfile("Boat builder, see http://bob.example/");
    // Alice's view of Bob is set by hand, so the viewer finds him away without waiting for a
    // presence notice.
    BobForAlice()->SetAway(true, 1699990000, 1699995000);

    // Alice asks Bob's client over the direct connection.
    CStatusProfileDlg* viewer = ShowStatusProfileDlg(&Alice(), BobForAlice(), nullptr);
    ASSERT_TRUE(viewer);
    const std::string expected = "Away Message: Gone fishing\n\nProfile: Boat builder, see http://bob.example/";
    ASSERT_TRUE(PumpUntil([&] { return TextOf(viewer, ID_STATUS_PROFILE_TEXT) == expected; }))
        << TextOf(viewer, ID_STATUS_PROFILE_TEXT);
    auto* idle = wxDynamicCast(viewer->FindWindow(ID_STATUS_PROFILE_IDLE), wxStaticText);
    // The fake tracker reports 300 idle seconds and the clock stands at 1700000000, so the label
    // must show the time 1699999700.
    EXPECT_EQ(idle->GetLabel().utf8_string(), FormatLongTime(1700000000 - 300, false));
    // The reply has arrived, so the timer that bounds the wait for it must no longer run.
    EXPECT_FALSE(viewer->GetReplyTimer().IsRunning());
    viewer->Destroy();

    // Bob stores an extended away message with the editor.
    auto* editor = new CAwayMessageDlg(Bob(), false, nullptr, nullptr);
    editor->Show();
    wxDynamicCast(editor->FindWindow(ID_AWAY_EDITOR_MESSAGE), wxTextCtrl)->SetValue("Back on Monday");
    // SetValue on a checkbox sends no event, so the editor has to take the tick from the control
    // itself.
    wxDynamicCast(editor->FindWindow(ID_AWAY_EDITOR_STORE), wxCheckBox)->SetValue(true);
    Press(editor, ID_AWAY_EDITOR_SET);
    // Waits until Bob's client reports the message as stored, because Alice's last viewer depends
    // on it.
    ASSERT_TRUE(PumpUntil([&] { return m_StatusB.HasText("Extended Away Success"); }));

    // Bob edits his directory information.
    CEditDirInfoDlg* directoryEditor = ShowEditDirInfoDlg(&Bob(), nullptr);
    // The test types only once the Send button is enabled, which it takes as the sign that the
    // editor is ready for input.
    ASSERT_TRUE(PumpUntil([&] { return directoryEditor->FindWindow(ID_EDIT_DIRECTORY_SEND)->IsEnabled(); }));
    wxDynamicCast(directoryEditor->FindWindow(ID_EDIT_DIRECTORY_NAME), wxTextCtrl)->SetValue("Bob Carver");
    wxDynamicCast(directoryEditor->FindWindow(ID_EDIT_DIRECTORY_CITY), wxTextCtrl)->SetValue("Springfield");
    wxDynamicCast(directoryEditor->FindWindow(ID_EDIT_DIRECTORY_ANYTHING), wxTextCtrl)->SetValue("I build boats.");
    Press(directoryEditor, ID_EDIT_DIRECTORY_SEND);
    ASSERT_TRUE(PumpUntil([&] {
        return directoryEditor->GetStatusBar()->GetStatusText() == "Updating your directory info. succeeded";
    }));
    directoryEditor->Destroy();

    // Bob logs off; Alice's connection to him ends.
    m_Server.SetRequestScript(REQ_LOG_OFF, TestSupport::RequestScript::Closing());
    m_Bob->SetTimeScale(0.001);
    m_Bob->AddPendingEvent(wxCommandEvent(EVT_SESSION_LOG_OFF));
    // The session is taken apart only after it has reported the end of the log-off, while its
    // events can still arrive.
    ASSERT_TRUE(PumpUntil([&] { return m_StatusB.Count(EVT_SESSION_LOGGED_OFF) == 1; }));
    // Ownership of the account passes to the test, which destroys it three lines on. From then on
    // Bob() must not be used.
    std::unique_ptr<CClientCore> bobAccount = UnregisterSession(&Bob());
    Forget(m_Bob);
    m_Bob = nullptr;
    bobAccount.reset();
    // With the direct connection gone, the next viewer cannot get its text from Bob's client.
    ASSERT_TRUE(PumpUntil([&] { return !IsPeerConnected(&Alice(), BobForAlice().get()); }));
    // Marks Bob offline in Alice's list by hand, before the viewer opens and chooses how to ask
    // for him.
    BobForAlice()->SetOnline(false, 1700000000);

    // Alice reads Bob's extended away message from the server.
    viewer = ShowStatusProfileDlg(&Alice(), BobForAlice(), nullptr);
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(PumpUntil([&] {
        return TextOf(viewer, ID_STATUS_PROFILE_TEXT) == "Extended Away Message: Back on Monday";
    })) << TextOf(viewer, ID_STATUS_PROFILE_TEXT);

    // And his directory information.
    CDirInfoDlg* directory = ShowDirInfoDlg(&Alice(), BobForAlice(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !directory->IsWaiting(); }));
    EXPECT_EQ(TextOf(directory, ID_DIRECTORY_CONTACT), "Bob Carver\n\n\n\n\nSpringfield\n\n\n\n");
    EXPECT_EQ(TextOf(directory, ID_DIRECTORY_GENERAL), "I build boats.");
}
