// Dial-up: when a login dials first, the "Connecting to the Internet" dialog, its cancelling and
// what it stores, and the program's one dial-up window.
#include "session/AppServices.h"
#include "session/DialUpDlg.h"
#include "session/DialUpManagerService.h"
#include "session/DialUpService.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/memconf.h>
#include <wx/stattext.h>

namespace {

// Exercises the decision to dial, the dialog and the program-wide window against a fake dial-up
// service, with settings held in memory. The fixture installs both as globals and puts the earlier
// ones back afterwards. The fake takes its answers from public flags that tests set beforehand,
// and counts calls in a CDialUpCalls owned by the fixture. Clicks are sent as events straight to
// the controls, and pumping events completes deferred window deletion. The last test uses the
// system's manager service instead of the fake.
struct CDialUpCalls
{
    int m_StateQueries = 0;
    int m_Dials = 0;
    int m_Cancels = 0;
};

// The counters are reached through a pointer, so they remain readable after the service holder has
// destroyed the fake.
class CFakeDialUpService : public CDialUpService
{
public:
    explicit CFakeDialUpService(CDialUpCalls* calls) : m_Calls(calls) {}
    // Shares one counter with IsOnline, so a count of zero proves that neither question was asked.
    bool IsAlwaysOnline() override
    {
        ++m_Calls->m_StateQueries;
        return m_AlwaysOnline;
    }
    bool IsOnline() override
    {
        ++m_Calls->m_StateQueries;
        return m_Online;
    }
    // A refused dial is counted as well: with m_DialStarts false, m_Dials rises by one but
    // m_Dialing stays false.
    bool Dial() override
    {
        ++m_Calls->m_Dials;
        m_Dialing = m_DialStarts;
        return m_DialStarts;
    }
    bool IsDialing() override { return m_Dialing; }
    // Counts each call, and returns true just when a dial was under way to be stopped.
    bool CancelDialing() override
    {
        ++m_Calls->m_Cancels;
        const bool was = m_Dialing;
        m_Dialing = false;
        return was;
    }
    bool HangUp() override { return false; }

    bool m_AlwaysOnline = false;
    bool m_Online = false;
    bool m_DialStarts = true;
    bool m_Dialing = false;

private:
    CDialUpCalls* m_Calls;
};

class DialUpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set returns the previous config without deleting it, so the fixture keeps that pointer
        // until TearDown.
        m_PreviousConfig = wxConfigBase::Set(new wxMemoryConfig());
        auto fake = std::make_unique<CFakeDialUpService>(&m_Calls);
        // Taken before the move; it stays valid only as long as this fake is the installed
        // service.
        m_Fake = fake.get();
        m_PreviousService = SetDialUpService(std::move(fake));
    }

    void TearDown() override
    {
        // Closing can store the check box, so the window has to go while the in-memory config and
        // the fake are still installed.
        CloseOpenDialUpWindow();
        SetCloseDialUpWindowHandler({});
        TestSupport::PumpFor(std::chrono::milliseconds(10));
        SetDialUpService(std::move(m_PreviousService));
        // Set hands back the in-memory config made in SetUp, which nothing else frees.
        delete wxConfigBase::Set(m_PreviousConfig);
    }

    // SetValue changes the box without sending an event, so the event is built by hand. The value
    // is set first, so that a handler sees the same state in the box and in the event.
    static void Click(wxCheckBox* box, bool value)
    {
        box->SetValue(value);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(value ? 1 : 0);
        box->GetEventHandler()->ProcessEvent(event);
    }
    static void Press(wxWindow* button)
    {
        wxCommandEvent event(wxEVT_BUTTON, button->GetId());
        event.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(event);
    }
    // The fallback comes back when nothing is stored, so callers pass the opposite of what they
    // expect. Expecting true with a fallback of false, only a value really written can pass.
    static bool StoredManage(bool fallback)
    {
        bool value = fallback;
        wxConfigBase::Get()->Read("/TRManageISP", &value, fallback);
        return value;
    }
    // Destroys the open dialog the way the application does, and lets wx delete it.
    static void DestroyDialog()
    {
        CloseOpenDialUpWindow();
        TestSupport::PumpFor(std::chrono::milliseconds(20));
    }

    CDialUpCalls m_Calls;
    CFakeDialUpService* m_Fake = nullptr;
    std::unique_ptr<CDialUpService> m_PreviousService;
    wxConfigBase* m_PreviousConfig = nullptr;
};

} // namespace

TEST_F(DialUpTest, DialsFirstOnlyWhenManagedAndOffline)
{
    struct Case
    {
        const char* Name;
        CDialUpState State;
        bool Dial;
    };
    // The state's values are, in order: service present, management on, always online, online now.
    // Each refusing case differs from the dialling one, {true, true, false, false}, in a single
    // value, which shows that each condition blocks the dial by itself.
    const Case kCases[] = {
        {"no service", {false, true, false, false}, false},
        {"not managed", {true, false, false, false}, false},
        {"always online", {true, true, true, false}, false},
        {"online now", {true, true, false, true}, false},
        {"offline and managed", {true, true, false, false}, true},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ShouldDialFirst(c.State), c.Dial) << c.Name;
}

TEST_F(DialUpTest, UnmanagedDialUpNeverAsksTheSystem)
{
    // Asking may be slow or touch the network; an answer that cannot matter is not asked for.
    const CDialUpState state = ReadDialUpState(false);
    EXPECT_TRUE(state.m_HasService);
    EXPECT_EQ(m_Calls.m_StateQueries, 0);
    m_Fake->m_AlwaysOnline = true;
    EXPECT_TRUE(ReadDialUpState(true).m_AlwaysOnline);
    // One query, not two: once the service says it is always online, IsOnline is not asked, as it
    // would raise the same counter.
    EXPECT_EQ(m_Calls.m_StateQueries, 1);
}

TEST_F(DialUpTest, BeginDialUpOpensTheDialogOnlyWhileDialling)
{
    struct Case
    {
        const char* Name;
        bool Manage;
        bool AlwaysOnline;
        bool Online;
        bool DialStarts;
        EDialUpStart Result;
        int Dials;
    };
    const Case kCases[] = {
        {"not managed", false, false, false, true, EDialUpStart::NotNeeded, 0},
        {"always online", true, true, false, true, EDialUpStart::NotNeeded, 0},
        {"online", true, false, true, true, EDialUpStart::NotNeeded, 0},
        {"dial refused", true, false, false, false, EDialUpStart::Failed, 1},
        {"dialling", true, false, false, true, EDialUpStart::Dialling, 1},
    };
    for (const Case& c : kCases) {
        // Cleared in place, because the fake holds a pointer to this very object.
        m_Calls = CDialUpCalls();
        m_Fake->m_AlwaysOnline = c.AlwaysOnline;
        m_Fake->m_Online = c.Online;
        m_Fake->m_DialStarts = c.DialStarts;
        EXPECT_EQ(BeginDialUp(nullptr, c.Manage), c.Result) << c.Name;
        EXPECT_EQ(m_Calls.m_Dials, c.Dials) << c.Name;
        // In the refused case Dial is called once and returns false, so the result is Failed and
        // no window may exist.
        const bool open = c.Result == EDialUpStart::Dialling;
        ASSERT_EQ(GetDialUpWindow() != nullptr, open) << c.Name;
        if (open) {
            EXPECT_TRUE(GetDialUpWindow()->IsShown()) << c.Name;
        }
        // Without this the next case would still find the window of this one.
        DestroyDialog();
    }
}

TEST_F(DialUpTest, DialogShowsItsTextsAndControls)
{
    CDialUpDlg* dialog = OpenDialUpWindow(nullptr);
    EXPECT_EQ(dialog->GetTitle(), "Connecting to the Internet");
    EXPECT_FALSE(dialog->IsModal());
    auto* manage = wxDynamicCast(dialog->FindWindow(ID_DIAL_UP_MANAGE), wxCheckBox);
    ASSERT_NE(manage, nullptr);
    EXPECT_EQ(manage->GetLabel(), "&Allow Talvera to manage ISP dial-up connections");
    EXPECT_TRUE(manage->GetValue());
    auto* cancel = wxDynamicCast(dialog->FindWindow(ID_DIAL_UP_CANCEL), wxButton);
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->GetLabel(), "&Cancel Connection Attempt");
    bool messageFound = false;
    // The message is looked for by its text among the dialog's children.
    for (wxWindow* child : dialog->GetChildren())
        if (auto* text = dynamic_cast<wxStaticText*>(child))
            messageFound |= text->GetLabel() == "Talvera is now trying to establish a connection to the Internet";
    EXPECT_TRUE(messageFound);
    // One dialog for the program: a second open brings the same one.
    EXPECT_EQ(OpenDialUpWindow(nullptr), dialog);
}

TEST_F(DialUpTest, CancellingStopsTheDialAndStoresTheCheckBox)
{
    struct Case
    {
        const char* Name;
        bool UntickBox; // else the button
        bool StoredAfter;
    };
    const Case kCases[] = {
        {"button keeps management on", false, true},
        {"unticking switches management off", true, false},
    };
    for (const Case& c : kCases) {
        // Drops what the previous case stored, so the value read at the end comes from this one.
        wxConfigBase::Get()->DeleteAll();
        m_Calls = CDialUpCalls();
        // Puts a dial under way by hand, so that CancelDialing has something to stop.
        m_Fake->m_Dialing = true;
        CDialUpDlg* dialog = OpenDialUpWindow(nullptr);
        if (c.UntickBox)
            Click(wxDynamicCast(dialog->FindWindow(ID_DIAL_UP_MANAGE), wxCheckBox), false);
        else
            Press(dialog->FindWindow(ID_DIAL_UP_CANCEL));
        EXPECT_EQ(m_Calls.m_Cancels, 1) << c.Name;
        EXPECT_FALSE(m_Fake->m_Dialing) << c.Name;
        // The dialog can still be read here because its deletion waits for the event loop; after
        // DestroyDialog the pointer is dead.
        EXPECT_FALSE(dialog->IsShown()) << c.Name;
        EXPECT_EQ(dialog->GetReturnCode(), wxID_CANCEL) << c.Name;
        // No dial-up event may follow a cancelled dial: the dialog is not kept waiting for one.
        EXPECT_EQ(GetDialUpWindow(), nullptr) << c.Name;
        DestroyDialog();
        EXPECT_EQ(StoredManage(!c.StoredAfter), c.StoredAfter) << c.Name;
    }
}

TEST_F(DialUpTest, WithoutADialUpServiceCancellingDoesNothing)
{
    // The returned owner is discarded, which destroys the fake: m_Fake must not be used from here
    // on.
    SetDialUpService(nullptr);
    CApplicationState previous = GetApplicationState();
    // The application state carries a dial-up manager of its own, so it is cleared too; the copy
    // taken above goes back at the end.
    GetApplicationState().m_DialUpManager = nullptr;
    ASSERT_EQ(GetDialUpService(), nullptr);
    CDialUpDlg* dialog = OpenDialUpWindow(nullptr);
    Press(dialog->FindWindow(ID_DIAL_UP_CANCEL));
    // With no service to cancel, the button leaves the dialog open, and TearDown closes it.
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(BeginDialUp(nullptr, true), EDialUpStart::NotNeeded);
    GetApplicationState() = previous;
}

TEST_F(DialUpTest, TheApplicationsDialUpEventsCloseTheDialog)
{
    InstallDialUpWindow();
    CloseDialUpWindow(); // nothing open: nothing happens
    CDialUpDlg* dialog = OpenDialUpWindow(nullptr);
    Click(wxDynamicCast(dialog->FindWindow(ID_DIAL_UP_MANAGE), wxCheckBox), false);
    CloseDialUpWindow();
    EXPECT_EQ(GetDialUpWindow(), nullptr);
    TestSupport::PumpFor(std::chrono::milliseconds(20));
    // The fallback is true, so false can only come from the unticked box having been stored.
    EXPECT_FALSE(StoredManage(true));
    // The next dial makes a new dialog with the box ticked again.
    CDialUpDlg* next = OpenDialUpWindow(nullptr);
    // The box starts ticked although false was just stored: its first state does not follow the
    // setting.
    EXPECT_TRUE(next->IsManageTicked());
}

TEST_F(DialUpTest, SystemManagerNeverDialsWhereItWouldRunCommands)
{
    if (CDialUpManagerService::IsManagerUsable())
        GTEST_SKIP() << "the system's own dial-up interface is used here";
    // wx's Unix manager runs shell commands and probes outside hosts: taken as always online.
    CDialUpManagerService service;
    // Always online is the answer that makes ShouldDialFirst refuse, so a login does not get as
    // far as Dial.
    EXPECT_TRUE(service.IsAlwaysOnline());
    EXPECT_TRUE(service.IsOnline());
    EXPECT_FALSE(service.Dial());
    EXPECT_FALSE(service.IsDialing());
    EXPECT_FALSE(service.CancelDialing());
}
