// The Voice page of the Preferences window on a panel under Xvfb, with sound devices the test
// makes up: what it shows of "Voice Preferences" and what leaving it stores.
#include "VoiceTestSupport.h"

#include "layouts/VoiceLayouts.h"
#include "preferences/PreferencesPageTable.h"
#include "preferences/VoicePage.h"
#include "session/ClientCore.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/memconf.h>
#include <wx/panel.h>

namespace {

using namespace VoiceTest;

// Runs the page against an account that lives in memory. A test writes to Voice() and m_Devices,
// then calls Open, which fills the controls from them; it changes controls while the page is open,
// and looks at Voice() again after Leave, since destroying the page is what stores them.
class VoicePageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CClientCoreEnvironment environment;
        environment.m_Config = &m_Config;
        // Each name lookup fails at once, so the account does not depend on a network.
        environment.m_Resolve = [](const std::string&, wxIPV4address&) { return false; };
        m_Account = std::make_unique<CClientCore>("alice", "secret", true, false, "login.invalid", 0, true, 10, 120,
                                                  environment);
        m_Account->SetUserId(100);
        // The page gets m_Devices as it is at the moment it asks, so a test has to set it before
        // Open.
        GetVoiceServices().m_QueryAudioDevices = [this] { return m_Devices; };
        m_Frame = new wxFrame(nullptr, wxID_ANY, "Preferences");
        m_Panel = new wxPanel(m_Frame);
    }

    void TearDown() override
    {
        // The page goes first because its destructor still reads the controls, which die with the
        // frame. wxWidgets only schedules a frame's destruction, hence the pumping. The services
        // are reset last, as their lambda holds a pointer to this fixture.
        m_Page.reset();
        m_Frame->Destroy();
        TestSupport::PumpFor(5ms);
        GetVoiceServices() = CVoiceServices();
    }

    CVoicePreferences& Voice() { return m_Account->GetPreferences().m_Voice; }
    void Open()
    {
        // Removes the controls of an earlier page, so that FindWindow finds the new ones by the
        // same ids. Leave must come before a second Open: the assignment below destroys an old
        // page only after the new one has read the preferences.
        m_Panel->DestroyChildren();
        m_Page = std::make_unique<CVoicePage>(*m_Account, m_Panel);
    }
    // Leaving the page: it stores what its controls hold.
    void Leave() { m_Page.reset(); }
    template <class T>
    T* Control(int id)
    {
        // Null if the id is missing or belongs to another kind of control. The helpers below use
        // the result unchecked, so they need an open page.
        return dynamic_cast<T*>(m_Panel->FindWindow(id));
    }
    std::vector<std::string> Items(int id)
    {
        std::vector<std::string> items;
        for (const wxString& item : Control<wxChoice>(id)->GetStrings())
            items.push_back(item.utf8_string());
        return items;
    }
    // An empty string means that nothing is selected.
    std::string Selected(int id) { return Control<wxChoice>(id)->GetStringSelection().utf8_string(); }
    // Setting a selection from code sends no event in wxWidgets, so the choice reaches the
    // preferences only when the page reads its controls. A text that is not in the list leaves the
    // selection as it was.
    void Choose(int id, const char* text) { Control<wxChoice>(id)->SetStringSelection(text); }

    // Declared before the account, which holds a pointer to it, and so destroyed after it.
    wxMemoryConfig m_Config;
    std::unique_ptr<CClientCore> m_Account;
    // Empty stands for a missing sound library, which differs from a library that finds no
    // devices.
    std::optional<CAudioDeviceInfo> m_Devices;
    // The frame and its panel belong to wxWidgets: Destroy frees both, so no smart pointer may own
    // them.
    wxFrame* m_Frame = nullptr;
    wxPanel* m_Panel = nullptr;
    std::unique_ptr<CVoicePage> m_Page;
};

TEST_F(VoicePageTest, ThePageServesVoiceInThePreferences)
{
    EXPECT_TRUE(FindPreferencesPageMaker("Voice"));
}

TEST_F(VoicePageTest, DevicesAreListedByWhatTheyCanDo)
{
    // Three devices, the default input 0 and the default output 1, then each device's name with
    // its input and output channels. The headset has both and appears in both lists.
    m_Devices = CAudioDeviceInfo{3, 0, 1, {{"Microphone", 2, 0}, {"Speakers", 0, 2}, {"Headset", 1, 2}}};
    // The stored input device has gone: the default one takes its place.
    Voice().m_InputDevice = 7;
    Voice().m_OutputDevice = 2;
    Open();
    EXPECT_EQ(Items(ID_VOICE_PAGE_INPUT), (std::vector<std::string>{"Microphone", "Headset"}));
    EXPECT_EQ(Items(ID_VOICE_PAGE_OUTPUT), (std::vector<std::string>{"Speakers", "Headset"}));
    EXPECT_EQ(Selected(ID_VOICE_PAGE_INPUT), "Microphone");
    EXPECT_EQ(Selected(ID_VOICE_PAGE_OUTPUT), "Headset");
    // The test never set this: opening the page takes the default from the device information.
    EXPECT_EQ(Voice().GetDefaultOutputDevice(), 1);

    Choose(ID_VOICE_PAGE_INPUT, "Headset");
    Choose(ID_VOICE_PAGE_OUTPUT, "Speakers");
    Leave();
    // Device numbers are stored, not positions in the list. "Headset" is second among the inputs
    // but device 2, and "Speakers" is first among the outputs but device 1.
    EXPECT_EQ(Voice().GetInputDevice(), 2);
    EXPECT_EQ(Voice().GetOutputDevice(), 1);
}

TEST_F(VoicePageTest, WithoutDevicesNoneIsStored)
{
    struct Case
    {
        const char* Label;
        std::optional<CAudioDeviceInfo> Devices;
    };
    const Case kCases[] = {
        {"no devices", CAudioDeviceInfo{0, -1, -1, {}}},
        {"no sound library", std::nullopt},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Label);
        m_Devices = c.Devices;
        // Starts from a real device number, so the -1 below must come from the page.
        Voice().m_InputDevice = 1;
        Voice().m_OutputDevice = 1;
        Open();
        EXPECT_TRUE(Items(ID_VOICE_PAGE_INPUT).empty());
        EXPECT_TRUE(Items(ID_VOICE_PAGE_OUTPUT).empty());
        Leave();
        EXPECT_EQ(Voice().GetInputDevice(), -1);
        EXPECT_EQ(Voice().GetOutputDevice(), -1);
    }
}

TEST_F(VoicePageTest, TheBufferLengthShowsOnlyListedValuesAndKeepsOthers)
{
    struct Case
    {
        int Stored;
        const char* Shown; // empty: no selection
        const char* Chosen; // null: left as shown
        int Kept;
    };
    // 0 is an ordinary listed value, not a sign for "none". 30 is not listed, so nothing is
    // selected and leaving must not overwrite it; once 250 is chosen, that replaces it.
    const Case kCases[] = {
        {50, "50", nullptr, 50},
        {0, "0", nullptr, 0},
        {500, "500", "100", 100},
        {30, "", nullptr, 30},
        {30, "", "250", 250},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Stored);
        Voice().m_Latency = c.Stored;
        Open();
        EXPECT_EQ(Selected(ID_VOICE_PAGE_BUFFER), c.Shown);
        if (c.Chosen)
            Choose(ID_VOICE_PAGE_BUFFER, c.Chosen);
        Leave();
        EXPECT_EQ(Voice().GetLatency(), c.Kept);
    }
}

TEST_F(VoicePageTest, TheOtherSettingsGoBothWays)
{
    // Each value set here is reversed further down, so a control that worked in only one direction
    // would fail the test.
    Voice().m_Connection = CVoicePreferences::ConnectionLan;
    Voice().m_ShowInfoSettings = false;
    Voice().m_AutoAccept = true;
    Open();
    EXPECT_EQ(Selected(ID_VOICE_PAGE_CONNECTION), "LAN (32 kHz)");
    EXPECT_FALSE(Control<wxCheckBox>(ID_VOICE_PAGE_SHOW_WINDOW)->GetValue());
    EXPECT_TRUE(Control<wxCheckBox>(ID_VOICE_PAGE_AUTO_ACCEPT)->GetValue());
    // The test stored no server, so the box shows the default one.
    EXPECT_EQ(Control<wxComboBox>(ID_VOICE_PAGE_STUN)->GetValue(), CVoicePreferences::kDefaultStunServer);
    EXPECT_EQ(Control<wxComboBox>(ID_VOICE_PAGE_STUN)->GetCount(), 5u);

    Choose(ID_VOICE_PAGE_CONNECTION, "Dial-up (8 kHz)");
    Control<wxCheckBox>(ID_VOICE_PAGE_SHOW_WINDOW)->SetValue(true);
    Control<wxCheckBox>(ID_VOICE_PAGE_AUTO_ACCEPT)->SetValue(false);
    // A server that is not in the list is kept exactly as typed.
    Control<wxComboBox>(ID_VOICE_PAGE_STUN)->SetValue(" stun.example.org:3479");
    Leave();
    EXPECT_EQ(Voice().GetConnection(), CVoicePreferences::ConnectionDialUp);
    EXPECT_TRUE(Voice().IsShowInfoSettings());
    EXPECT_FALSE(Voice().IsAutoAccept());
    EXPECT_EQ(Voice().GetStunServer(), " stun.example.org:3479");

    // Restoring the defaults shows them at once.
    Open();
    m_Page->ResetDefaults();
    // The controls still show the values from before, and leaving the page stores what they hold.
    // This call brings them in line with the restored preferences.
    m_Page->TransferToControls();
    EXPECT_EQ(Selected(ID_VOICE_PAGE_CONNECTION), "Broadband (16 kHz)");
    EXPECT_EQ(Selected(ID_VOICE_PAGE_BUFFER), "25");
}

} // namespace
