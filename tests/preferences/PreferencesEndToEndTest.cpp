// Alice and Bob, two real clients logged in to the test server and talking over a direct
// connection: Bob types his profile on "Basic / Quick" of his Preferences window and saves, and
// Alice's status/profile viewer receives it from his client.
#include "contacts/PresenceWindowSupport.h"
#include "contacts/StatusProfileDlg.h"
#include "core/AccountServices.h"
#include "layouts/PreferencesLayouts.h"
#include "layouts/PresenceLayouts.h"
#include "preferences/PreferencesDlg.h"
#include "session/AccountServicesBinding.h"
#include "session/DispatchHandlers.h"
#include "session/MessageDispatcher.h"
#include "tests/peer/DirectConnectionFixture.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/textctrl.h>

using TestSupport::PumpFor;
using TestSupport::PumpUntil;

namespace {

// Gives an empty string when the id is missing or belongs to another kind of control, so a caller
// can poll it and print it in a failure message without a null check.
std::string TextOf(wxWindow* window, int id)
{
    auto* text = wxDynamicCast(window->FindWindow(id), wxTextCtrl);
    return text ? text->GetValue().utf8_string() : std::string();
}

class PreferencesEndToEndTest : public DirectConnectionFixture
{
protected:
    void SetUp() override
    {
        DirectConnectionFixture::SetUp();
        InstallMessageDispatcher();
        InstallAccountServices();
        // The route is read after both installs, so TearDown puts back whatever they left in
        // place.
        m_SavedRoute = GetDispatchHandlers().m_RouteStatusProfileReply;
        GetDispatchHandlers().m_RouteStatusProfileReply = RouteStatusProfileReply;
    }
    void TearDown() override
    {
        // Destroy only queues a top-level window for deletion, so the list can be walked here; the
        // idle pass then deletes the windows before the base fixture is torn down.
        for (wxWindow* window : wxTopLevelWindows)
            window->Destroy();
        wxTheApp->ProcessIdle();
        PumpFor(std::chrono::milliseconds(20));
        GetDispatchHandlers().m_RouteStatusProfileReply = m_SavedRoute;
        GetAccountServices() = CAccountServices();
        DirectConnectionFixture::TearDown();
    }

    CDispatchHandlers::MessageHandler m_SavedRoute;
};

TEST_F(PreferencesEndToEndTest, AProfileTypedOnBasicQuickReachesTheContactsViewer)
{
    LogInBoth();
    CPreferencesDlg* preferences = ShowPreferencesDlg(&Bob(), nullptr);
    ASSERT_TRUE(preferences);
    ASSERT_EQ(preferences->GetSelectedPageName(), "Basic / Quick");
    auto* profile = wxDynamicCast(preferences->GetHostPanel()->FindWindow(ID_PROFILE_TEXT), wxTextCtrl);
    ASSERT_TRUE(profile);
    profile->SetValue("Boat builder. Sailing on %day%s, back by six.");
    // The handler runs inside ProcessEvent, so the check for a closed window can follow without
    // pumping events.
    wxCommandEvent save(wxEVT_BUTTON, ID_PREFERENCES_SAVE);
    save.SetEventObject(preferences->FindWindow(ID_PREFERENCES_SAVE));
    preferences->FindWindow(ID_PREFERENCES_SAVE)->GetEventHandler()->ProcessEvent(save);
    EXPECT_EQ(CPreferencesDlg::Find(kBobId), nullptr);

    CStatusProfileDlg* viewer = ShowStatusProfileDlg(&Alice(), Alice().GetContactList().FindContact(kBobId), nullptr);
    ASSERT_TRUE(viewer);
    // The profile arrives over the connection, so events are pumped until it shows; a time-out
    // prints the text reached so far.
    ASSERT_TRUE(PumpUntil([&] {
        return TextOf(viewer, ID_STATUS_PROFILE_TEXT).find("Profile: Boat builder.") != std::string::npos;
    })) << TextOf(viewer, ID_STATUS_PROFILE_TEXT);
    // rfind from position 0 matches only at the start of the text. The expected part ends before
    // %day%, so the result does not depend on what the viewer shows in its place.
    EXPECT_EQ(TextOf(viewer, ID_STATUS_PROFILE_TEXT).rfind("Profile: Boat builder. Sailing on ", 0), 0u)
        << TextOf(viewer, ID_STATUS_PROFILE_TEXT);
}

} // namespace
