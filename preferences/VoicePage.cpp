/*
 * Shows the account's voice preferences and writes the controls back when the page is destroyed;
 * there is no working copy. The audio devices are queried each time the controls are filled, and
 * every list item carries its device number as client data. That number, not the position in the
 * list, is what gets stored, because the input and output lists each leave out devices without
 * channels of their kind.
 */
#include "preferences/VoicePage.h"

#include "layouts/VoiceLayouts.h"
#include "preferences/PreferencesPageTable.h"
#include "session/ClientCore.h"
#include "voice/AudioDevices.h"
#include "voice/VoiceServices.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>

#include <cstdint>

namespace {

// The device number an item carries; -1 without a selection.
int SelectedDevice(const wxChoice* choice)
{
    if (!choice || choice->GetSelection() == wxNOT_FOUND)
        return CVoicePreferences::kDefaultDevice;
    // The client pointer is never dereferenced; it is the device number cast by AddDevice, turned
    // back through intptr_t so that the integer survives the round trip.
    return static_cast<int>(reinterpret_cast<std::intptr_t>(choice->GetClientData(static_cast<unsigned>(choice->GetSelection()))));
}

void AddDevice(wxChoice* choice, const wxString& name, int device, int chosen)
{
    if (!choice)
        return;
    // Append returns the item's position, which can differ from the device number: if device 0 has
    // no inputs and device 1 has, device 1 becomes item 0 of the input list.
    const int item = choice->Append(name, reinterpret_cast<void*>(static_cast<std::intptr_t>(device)));
    if (device == chosen)
        choice->SetSelection(item);
}

} // namespace

CVoicePage::CVoicePage(CClientCore& account, wxWindow* pageWindow) : CPreferencesPage(&account, pageWindow)
{
    VoicePageLayout(pageWindow, true, true);
    CVoicePage::TransferToControls();
}

CVoicePage::~CVoicePage()
{
    CVoicePage::TransferFromControls();
}

void CVoicePage::ResetDefaults()
{
    // Changes the account's group directly and leaves the controls alone. TransferToControls has
    // to run before the page commits, or the old values still shown would be written back over the
    // defaults.
    GetAccount()->GetPreferences().m_Voice.ResetDefaults();
}

void CVoicePage::TransferToControls()
{
    const CVoicePreferences& voice = GetAccount()->GetPreferences().m_Voice;
    if (auto* stun = FindCtrlAs<wxComboBox>(ID_VOICE_PAGE_STUN))
        stun->SetValue(voice.GetStunServer());
    if (auto* connection = FindCtrlAs<wxChoice>(ID_VOICE_PAGE_CONNECTION))
        connection->SetSelection(voice.GetConnection());
    if (auto* show = FindCtrlAs<wxCheckBox>(ID_VOICE_PAGE_SHOW_WINDOW))
        show->SetValue(voice.IsShowInfoSettings());
    if (auto* accept = FindCtrlAs<wxCheckBox>(ID_VOICE_PAGE_AUTO_ACCEPT))
        accept->SetValue(voice.IsAutoAccept());
    // FindString returns wxNOT_FOUND for a latency that is not listed, and SetSelection with that
    // value leaves the choice without a selection.
    if (auto* buffer = FindCtrlAs<wxChoice>(ID_VOICE_PAGE_BUFFER))
        buffer->SetSelection(buffer->FindString(wxString::Format("%d", voice.GetLatency()), true));
    FillDevices();
}

void CVoicePage::FillDevices()
{
    auto* input = FindCtrlAs<wxChoice>(ID_VOICE_PAGE_INPUT);
    auto* output = FindCtrlAs<wxChoice>(ID_VOICE_PAGE_OUTPUT);
    // Clearing comes before the query, so a failed query leaves both lists empty instead of
    // showing devices from an earlier fill.
    for (wxChoice* choice : {input, output})
        if (choice)
            choice->Clear();
    // A query function set in the voice services takes precedence; otherwise the direct device
    // query is used.
    const auto& query = GetVoiceServices().m_QueryAudioDevices;
    const std::optional<CAudioDeviceInfo> devices = query ? query() : QueryAudioDevices();
    if (!devices)
        return;
    CVoicePreferences& voice = GetAccount()->GetPreferences().m_Voice;
    // Must run before the loop, which compares each device with GetInputDevice and GetOutputDevice
    // to find the item to select. It works on the account's own preferences, not on a copy.
    voice.ResolveDevices(devices->m_Count, devices->m_DefaultInput, devices->m_DefaultOutput);
    for (std::size_t device = 0; device < devices->m_Devices.size(); ++device) {
        const CAudioDeviceEntry& entry = devices->m_Devices[device];
        const wxString name = wxString::FromUTF8(entry.m_Name);
        // The two channel tests are independent, so a device with both inputs and outputs appears
        // in both lists under the same number.
        if (entry.m_InputChannels > 0)
            AddDevice(input, name, static_cast<int>(device), voice.GetInputDevice());
        if (entry.m_OutputChannels > 0)
            AddDevice(output, name, static_cast<int>(device), voice.GetOutputDevice());
    }
}

void CVoicePage::TransferFromControls()
{
    CVoicePreferences& voice = GetAccount()->GetPreferences().m_Voice;
    if (auto* stun = FindCtrlAs<wxComboBox>(ID_VOICE_PAGE_STUN))
        voice.m_StunServer = stun->GetValue();
    // With no selection the position is negative, and the stored connection is kept.
    if (auto* connection = FindCtrlAs<wxChoice>(ID_VOICE_PAGE_CONNECTION); connection && connection->GetSelection() >= 0)
        voice.m_Connection = connection->GetSelection();
    if (auto* show = FindCtrlAs<wxCheckBox>(ID_VOICE_PAGE_SHOW_WINDOW))
        voice.m_ShowInfoSettings = show->GetValue();
    if (auto* accept = FindCtrlAs<wxCheckBox>(ID_VOICE_PAGE_AUTO_ACCEPT))
        voice.m_AutoAccept = accept->GetValue();
    // A stored length that is none of the listed ones shows no selection and stays as it is.
    long length = 0;
    // The position is no use here: the item's text is the latency itself, so an item reading 100
    // stores 100. Text that is not a whole number fails ToLong and leaves the stored value alone.
    if (auto* buffer = FindCtrlAs<wxChoice>(ID_VOICE_PAGE_BUFFER);
        buffer && buffer->GetSelection() != wxNOT_FOUND && buffer->GetStringSelection().ToLong(&length))
        voice.m_Latency = static_cast<int>(length);
    // Unlike the settings above, the devices are written even without a selection: an empty list
    // stores kDefaultDevice in place of the earlier number.
    voice.m_InputDevice = SelectedDevice(FindCtrlAs<wxChoice>(ID_VOICE_PAGE_INPUT));
    voice.m_OutputDevice = SelectedDevice(FindCtrlAs<wxChoice>(ID_VOICE_PAGE_OUTPUT));
}

TALVERA_PREFERENCES_PAGE(Voice, "Voice")
{
    return std::make_unique<CVoicePage>(account, page);
}
