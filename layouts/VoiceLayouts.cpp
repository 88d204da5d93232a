/*
 * Builds the menu bar and the controls of the voice chat windows: the call window, the invitation,
 * the UDP notice, the settings help and the voice settings page. Small helpers make the pieces
 * that repeat, such as links, slider rows, level rows and titled help groups, and the layout
 * functions place these in nested sizers. Each layout hands its top sizer to FinishWithMargin
 * along with callFit and setSizer. Nothing here reacts to events or reads settings: controls start
 * with fixed values, and the code that owns the window reaches them through their ids.
 */
#include "layouts/VoiceLayouts.h"

#include "layouts/LayoutSpacing.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
// After wx/stattext.h, which it would otherwise keep from declaring wxStaticText.
#include <wx/generic/stattextg.h>

namespace {

// Widths and heights in device-independent pixels, scaled by FromDIP at each use.
constexpr int kValueWidth = 150;
constexpr int kSliderWidth = 160;
constexpr int kGaugeWidth = 110;
constexpr int kGaugeHeight = 14;
constexpr int kDeviceWidth = 250;
constexpr int kStunWidth = 240;

// Tries the maker first and falls back to a plain generic label when the maker is empty or gives
// null, so the result can go straight into a sizer. Both ways use the same id, label and window
// name "HyperLink", which lets other code treat the two alike.
wxWindow* MakeLink(wxWindow* parent, wxWindowID id, const wxString& label, const CLayoutLinkMaker& maker)
{
    wxWindow* link = maker ? maker(parent, id, label, 0, "HyperLink") : nullptr;
    if (!link)
        link = new wxGenericStaticText(parent, id, label, wxDefaultPosition, wxDefaultSize, 0, "HyperLink");
    return link;
}

// Adds a caption and a slider as the two cells of one grid row and returns the slider, so that the
// caller can go on to disable it. The start value comes before the limits: 6, 6, 44 means a slider
// from 6 to 44 that starts at 6.
wxSlider* AddSliderRow(wxWindow* parent, wxFlexGridSizer* grid, int id, const wxString& label, int value, int low,
                       int high)
{
    grid->Add(new wxStaticText(parent, ID_VOICE_STATIC, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* slider = new wxSlider(parent, id, value, low, high, wxDefaultPosition,
                                wxSize(parent->FromDIP(kSliderWidth), -1), wxSL_HORIZONTAL | wxSL_VALUE_LABEL);
    grid->Add(slider, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    return slider;
}

// A row of "Me:" or "Incoming:": meter, "Mute", volume.
wxSizer* MakeLevelRow(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, int gaugeId, int muteId,
                      int volumeId)
{
    // Each call adds exactly four cells, so the grid must have four columns. With a cell more or
    // less, the next row would start in the wrong column.
    const int gap = parent->FromDIP(kControlGap);
    grid->Add(new wxStaticText(parent, ID_VOICE_STATIC, label), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxGauge(parent, gaugeId, kVoiceLevelRange, wxDefaultPosition,
                          parent->FromDIP(wxSize(kGaugeWidth, kGaugeHeight)), wxGA_HORIZONTAL | wxGA_SMOOTH),
              0, wxALIGN_CENTER_VERTICAL);
    auto* mute = new wxCheckBox(parent, muteId, _("Mute"));
    // Mute starts disabled, while the volume slider beside it can be moved from the start.
    mute->Disable();
    grid->Add(mute, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, gap);
    // The volume runs from 1 to 100 and starts at 25, so the slider itself can't go down to zero;
    // silence is left to the Mute box.
    grid->Add(new wxSlider(parent, volumeId, 25, 1, 100, wxDefaultPosition, wxSize(parent->FromDIP(kSliderWidth), -1),
                           wxSL_HORIZONTAL | wxSL_VALUE_LABEL),
              1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    // This is the grid that was passed in, not a new sizer. The caller adds it to its parent sizer
    // once, after all rows are in, and ignores this result.
    return grid;
}

// Rows of a label and its explanation in a titled group.
wxSizer* MakeHelpGroup(wxWindow* parent, const wxString& title,
                       std::initializer_list<std::pair<const char*, const char*>> rows)
{
    // Both texts of a row arrive as untranslated literals and are translated here, whereas the
    // title must already be translated.
    const int gap = parent->FromDIP(kControlGap);
    // The sizer creates the static box itself. The labels below are made as children of that box,
    // not of the window, as wxWidgets recommends for controls inside a static box.
    auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, title);
    auto* grid = new wxFlexGridSizer(2, gap, gap * 2);
    grid->AddGrowableCol(1);
    for (const auto& [label, explanation] : rows) {
        auto* name = new wxStaticText(box->GetStaticBox(), ID_VOICE_STATIC, wxGetTranslation(label));
        // Bold() returns a changed copy of the font, so it has to be set on the label again.
        name->SetFont(name->GetFont().Bold());
        grid->Add(name, 0, wxALIGN_TOP);
        auto* text = new wxStaticText(box->GetStaticBox(), ID_VOICE_STATIC, wxGetTranslation(explanation));
        // Wrap puts line breaks into the label's text. It has to happen before the layout is
        // measured, or a long explanation would ask for its full width on one line and widen the
        // window.
        text->Wrap(parent->FromDIP(kTextWrapWidth));
        grid->Add(text, 1, wxEXPAND);
    }
    box->Add(grid, 1, wxEXPAND | wxALL, gap);
    return box;
}

} // namespace

// Creates a new menu bar on every call. The menus belong to the bar once appended, and the bar
// belongs to the caller until it is attached to a frame.
wxMenuBar* VoiceChatDlgMenuBar()
{
    auto* bar = new wxMenuBar;
    auto* file = new wxMenu;
    // The part after the tab is the keyboard shortcut, which wxWidgets shows at the right of the
    // item and binds to it.
    file->Append(ID_VOICE_MENU_CLOSE, _("&Close\tAlt-F4"));
    bar->Append(file, _("&File"));
    wxMenu* help = CreateHelpMenu();
    // The help entry goes in at position 0 and the separator at 1, so whatever CreateHelpMenu put
    // in the menu follows from position 2. The order of the two calls matters, because each
    // position counts the items already there.
    help->Insert(0, ID_VOICE_MENU_HELP, _("&Voice Settings Help..."));
    help->InsertSeparator(1);
    bar->Append(help, _("&Help"));
    return bar;
}

// Stacks three parts: the settings and information groups side by side, the two level rows and the
// row of buttons. Controls inside a group get its static box as parent, and the rest get the
// window itself.
wxSizer* VoiceChatDlgLayout(wxWindow* parent, const wxBitmap& lock, bool callFit, bool setSizer)
{
    const int gap = parent->FromDIP(kControlGap);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* groups = new wxBoxSizer(wxHORIZONTAL);

    auto* settings = new wxStaticBoxSizer(wxVERTICAL, parent, _("Call Settings"));
    wxWindow* settingsBox = settings->GetStaticBox();
    // The pair type is spelled out because a range-for over a braced list needs elements of one
    // known type; bare inner braces would not compile.
    for (const auto& [id, label] : {std::pair<int, const char*>{ID_VOICE_VBR, "Variable Bitrate"},
                                    std::pair<int, const char*>{ID_VOICE_FORCE_ABR, "Force Average Bitrate"}}) {
        auto* check = new wxCheckBox(settingsBox, id, wxGetTranslation(label));
        check->Disable();
        settings->Add(check, 0, wxLEFT | wxRIGHT | wxTOP, gap);
    }
    auto* sliders = new wxFlexGridSizer(2, gap, gap);
    sliders->AddGrowableCol(1);
    // The bitrate starts at its lowest value, 6 of 6 to 44, and the complexity at 1 of 1 to 10.
    // Both are disabled through the slider that AddSliderRow returns, whereas the frames slider
    // below stays usable.
    AddSliderRow(settingsBox, sliders, ID_VOICE_BITRATE, _("Requested Bitrate (kbps):"), 6, 6, 44)->Disable();
    AddSliderRow(settingsBox, sliders, ID_VOICE_COMPLEXITY, _("Encoding Complexity:"), 1, 1, 10)->Disable();
    AddSliderRow(settingsBox, sliders, ID_VOICE_FRAMES, _("Frames per Packet:"), 5, 5, 20);
    settings->Add(sliders, 1, wxEXPAND | wxALL, gap);
    // Proportion 0 keeps this group at its natural width, so the spare width of the window goes to
    // the information group, which has proportion 1.
    groups->Add(settings, 0, wxEXPAND | wxRIGHT, parent->FromDIP(kGroupGap));

    auto* information = new wxStaticBoxSizer(wxVERTICAL, parent, _("Call Information"));
    wxWindow* informationBox = information->GetStaticBox();
    auto* figures = new wxFlexGridSizer(2, gap, gap);
    figures->AddGrowableCol(1);
    // Each id belongs to the value, not to the caption. The first entry gives a caption "Call
    // duration:" with the shared id ID_VOICE_STATIC and, beside it, an empty label with
    // ID_VOICE_STATUS that is to receive the figure.
    const std::pair<int, const char*> kFigures[] = {
        {ID_VOICE_STATUS, "Call duration:"},       {ID_VOICE_CONNECTION, "Connection type:"},
        {ID_VOICE_ACTUAL_BITRATE, "Actual bitrate:"}, {ID_VOICE_PACKETS_SENT, "Packets sent:"},
        {ID_VOICE_PACKETS_RECEIVED, "Packets received:"}, {ID_VOICE_DATA_SENT, "Data sent:"},
        {ID_VOICE_DATA_RECEIVED, "Data received:"}};
    for (const auto& [id, label] : kFigures) {
        figures->Add(new wxStaticText(informationBox, ID_VOICE_STATIC, wxGetTranslation(label)), 0,
                     wxALIGN_CENTER_VERTICAL);
        // The values change during a call, so the label has a set width and doesn't resize to its
        // text. This keeps the layout still, and a text that is too long ends in an ellipsis.
        figures->Add(new wxStaticText(informationBox, id, wxString(), wxDefaultPosition,
                                      wxSize(parent->FromDIP(kValueWidth), -1), wxST_NO_AUTORESIZE | wxST_ELLIPSIZE_END),
                     1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    }
    information->Add(figures, 1, wxEXPAND | wxALL, gap);
    groups->Add(information, 1, wxEXPAND);
    top->Add(groups, 0, wxEXPAND);

    // The four columns match the cells that MakeLevelRow adds: caption, meter, mute box and
    // volume. Column 3, counted from zero, is the volume, so the sliders take the spare width.
    auto* levels = new wxFlexGridSizer(4, gap, gap);
    levels->AddGrowableCol(3);
    MakeLevelRow(parent, levels, _("Me:"), ID_VOICE_MY_LEVEL, ID_VOICE_MUTE_MICROPHONE, ID_VOICE_MY_VOLUME);
    MakeLevelRow(parent, levels, _("Incoming:"), ID_VOICE_INCOMING_LEVEL, ID_VOICE_MUTE_INCOMING,
                 ID_VOICE_INCOMING_VOLUME);
    top->Add(levels, 0, wxEXPAND | wxTOP, parent->FromDIP(kGroupGap));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(parent, ID_VOICE_HANG_UP, _("Hang &Up")), 0, wxRIGHT, gap);
    buttons->Add(new wxButton(parent, ID_VOICE_CALL_BACK, _("&Call Back")), 0, wxRIGHT, gap);
    auto* hide = new wxButton(parent, ID_VOICE_HIDE, _("&Hide"));
    // Hide is the default button, so Enter puts the window away by default instead of hanging up.
    hide->SetDefault();
    buttons->Add(hide, 0);
    // The stretch keeps the three buttons at the left and moves the lock picture to the right
    // edge.
    buttons->AddStretchSpacer();
    buttons->Add(new wxStaticBitmap(parent, ID_VOICE_LOCK, lock), 0, wxALIGN_CENTER_VERTICAL);
    top->Add(buttons, 0, wxEXPAND | wxTOP, parent->FromDIP(kGroupGap));
    return FinishWithMargin(parent, top, callFit, setSizer);
}

// Shows the caller and time exactly as they are passed in, so the calling code has to format them
// first. Both also have ids, through which they can be changed later.
wxSizer* VoiceInvitationDlgLayout(wxWindow* parent, const wxString& caller, const wxString& time, bool callFit,
                                  bool setSizer)
{
    const int gap = parent->FromDIP(kControlGap);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(parent, ID_VOICE_STATIC,
                              _("You have been asked to use voice chat. Do you want to accept?")),
             0, wxBOTTOM, parent->FromDIP(kGroupGap));
    auto* grid = new wxFlexGridSizer(2, gap, gap * 2);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(parent, ID_VOICE_STATIC, _("Caller:")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(parent, ID_VOICE_INVITE_CALLER, caller), 1, wxEXPAND);
    grid->Add(new wxStaticText(parent, ID_VOICE_STATIC, _("Time:")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(parent, ID_VOICE_INVITE_TIME, time), 1, wxEXPAND);
    top->Add(grid, 0, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* accept = new wxButton(parent, ID_VOICE_INVITE_ACCEPT, _("&Accept"));
    // Accept is the default button, so pressing Enter normally takes the call.
    accept->SetDefault();
    buttons->Add(accept, 0, wxRIGHT, gap);
    buttons->Add(new wxButton(parent, ID_VOICE_INVITE_DECLINE, _("&Decline")), 0);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, parent->FromDIP(kGroupGap));
    return FinishWithMargin(parent, top, callFit, setSizer);
}

// The message and the link text start empty. The window has to set both and lay itself out again
// afterwards, since a fit made here measures them while they have no text.
wxSizer* UdpConnectionInfoLayout(wxWindow* parent, const wxBitmap& picture, const CLayoutLinkMaker& makeLink,
                                 bool callFit, bool setSizer)
{
    const int gap = parent->FromDIP(kControlGap);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* head = new wxBoxSizer(wxHORIZONTAL);
    head->Add(new wxStaticBitmap(parent, ID_UDP_INFO_PICTURE, picture, wxDefaultPosition, parent->FromDIP(wxSize(32, 32))),
              0, wxALIGN_CENTER_VERTICAL | wxRIGHT, parent->FromDIP(kGroupGap));
    head->Add(new wxStaticText(parent, ID_UDP_INFO_MESSAGE, wxString()), 1, wxALIGN_CENTER_VERTICAL);
    top->Add(head, 0, wxEXPAND | wxBOTTOM, parent->FromDIP(kGroupGap));
    top->Add(new wxStaticText(parent, ID_VOICE_STATIC,
                              _("Talvera voice chat requires that you allow/forward port 4137 UDP on your "
                                "firewall/router.")),
             0, wxBOTTOM, gap);
    top->Add(new wxStaticText(parent, ID_VOICE_STATIC,
                              _("Our voice chat support page will help you configure your firewall/router for voice:")),
             0, wxBOTTOM, gap);
    // The link is stretched over the full width, so an address set later has the whole line to
    // show in.
    top->Add(MakeLink(parent, ID_UDP_INFO_LINK, wxString(), makeLink), 0, wxEXPAND | wxBOTTOM,
             parent->FromDIP(kGroupGap));
    auto* showAgain = new wxCheckBox(parent, ID_UDP_INFO_SHOW_AGAIN,
                                     _("Show again next time I am unable to receive voice data"));
    // The box starts ticked, so the notice keeps appearing unless the user clears it or other code
    // sets another value.
    showAgain->SetValue(true);
    top->Add(showAgain, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, parent->FromDIP(kGroupGap));
    auto* close = new wxButton(parent, ID_VOICE_INFO_CLOSE, _("&Close"));
    close->SetDefault();
    top->Add(close, 0, wxALIGN_CENTER_HORIZONTAL);
    return FinishWithMargin(parent, top, callFit, setSizer);
}

// Puts an introduction with a link above two titled groups of explanations. The texts are fixed,
// so nothing has to be filled in later.
wxSizer* VoiceSettingsHelpDlgLayout(wxWindow* parent, const CLayoutLinkMaker& makeLink, bool callFit, bool setSizer)
{
    const int gap = parent->FromDIP(kControlGap);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(parent, ID_VOICE_STATIC,
                              _("Talvera voice chat allows using your microphone and speakers to talk using your voice.")),
             0, wxBOTTOM, gap);
    top->Add(new wxStaticText(parent, ID_VOICE_STATIC, _("You must allow port 4137 UDP in order to receive voice data.")),
             0, wxBOTTOM, gap);
    // The sentence is made of three controls, because only the middle part is a link. The gap of 3
    // after the first stands in for the space between words, and the full stop follows the link
    // without one.
    auto* support = new wxBoxSizer(wxHORIZONTAL);
    support->Add(new wxStaticText(parent, ID_VOICE_STATIC, _("For more voice information / support, please visit our")),
                 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, parent->FromDIP(3));
    support->Add(MakeLink(parent, ID_VOICE_HELP_LINK, _("Online Voice Support Page"), makeLink), 0,
                 wxALIGN_CENTER_VERTICAL);
    support->Add(new wxStaticText(parent, ID_VOICE_STATIC, "."), 0, wxALIGN_CENTER_VERTICAL);
    top->Add(support, 0, wxBOTTOM, parent->FromDIP(kGroupGap));
    // Only the title is translated at this point. The rows stay as plain literals, which
    // MakeHelpGroup translates one by one, so a new row needs just another pair here.
    top->Add(MakeHelpGroup(parent, _("Call Settings"),
                           {{"Connection type:", "Determines sampling rate, uses the lower of the participant's settings."},
                            {"Requested Bitrate:", "Customizable bitrate, expressed in kilobytes of data per second."},
                            {"Actual Bitrate:",
                             "Each connection type has 10 bitrates, uses the one closest to your request."},
                            {"Encoding Complexity:",
                             "How much CPU time to spend on encoding speech (more = better quality)."},
                            {"Frames per Packet:", "How many voice frames to bundle into one UDP packet."}}),
             0, wxEXPAND | wxBOTTOM, parent->FromDIP(kGroupGap));
    top->Add(MakeHelpGroup(parent, _("Common Error Messages"),
                           {{"No UDP Connection:",
                             "UDP data is not being received by both clients - check firewall / router."},
                            {"Local Audio Error:",
                             "Your sound hardware could not be initialized. Is it in use by another program?"},
                            {"Remote Audio Error:", "Your contact's sound hardware could not be initialized for use."},
                            {"No Direct Connection:",
                             "A TCP direct connection could not be established - check firewall / router."}}),
             0, wxEXPAND | wxBOTTOM, parent->FromDIP(kGroupGap));
    auto* close = new wxButton(parent, ID_VOICE_INFO_CLOSE, _("&Close"));
    close->SetDefault();
    top->Add(close, 0, wxALIGN_CENTER_HORIZONTAL);
    return FinishWithMargin(parent, top, callFit, setSizer);
}

// Places the voice settings in the order devices, connection, buffer, check boxes and STUN server.
// The device lists are created empty and nothing is selected or ticked, so the settings page must
// fill in the devices and load the stored values.
wxSizer* VoicePageLayout(wxWindow* parent, bool callFit, bool setSizer)
{
    const int gap = parent->FromDIP(kControlGap);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* devices = new wxFlexGridSizer(2, gap, gap);
    devices->Add(new wxStaticText(parent, ID_VOICE_STATIC, _("Use input device:")), 0, wxALIGN_CENTER_VERTICAL);
    devices->Add(new wxChoice(parent, ID_VOICE_PAGE_INPUT, wxDefaultPosition, wxSize(parent->FromDIP(kDeviceWidth), -1)));
    devices->Add(new wxStaticText(parent, ID_VOICE_STATIC, _("Use output device:")), 0, wxALIGN_CENTER_VERTICAL);
    devices->Add(new wxChoice(parent, ID_VOICE_PAGE_OUTPUT, wxDefaultPosition, wxSize(parent->FromDIP(kDeviceWidth), -1)));
    top->Add(devices, 0, wxBOTTOM, parent->FromDIP(kGroupGap));

    auto* connection = new wxBoxSizer(wxHORIZONTAL);
    connection->Add(new wxStaticText(parent, ID_VOICE_STATIC, _("Connection type / sampling rate:")), 0,
                    wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    // The position in this array is the selection index of the choice: 0 for 8 kHz, 1 for 16 kHz
    // and 2 for 32 kHz. Code that stores the index depends on this order, and the count 3 passed
    // below has to match the array.
    const wxString rates[] = {_("Dial-up (8 kHz)"), _("Broadband (16 kHz)"), _("LAN (32 kHz)")};
    connection->Add(new wxChoice(parent, ID_VOICE_PAGE_CONNECTION, wxDefaultPosition, wxDefaultSize, 3, rates));
    top->Add(connection, 0, wxBOTTOM, gap);
    top->Add(new wxStaticText(parent, ID_VOICE_STATIC,
                              _("This setting is used when a call is started to determine the optimum sampling rate "
                                "for the call.")),
             0, wxBOTTOM, parent->FromDIP(kGroupGap));

    auto* buffer = new wxBoxSizer(wxHORIZONTAL);
    buffer->Add(new wxStaticText(parent, ID_VOICE_STATIC, _("Audio buffer length in milliseconds:")), 0,
                wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    wxArrayString lengths;
    // The lengths are added in array order and the choice doesn't sort, so selection n stands for
    // kVoiceBufferLengths[n] and can be turned back into a number without parsing the text.
    for (int length : kVoiceBufferLengths)
        lengths.Add(wxString::Format("%d", length));
    buffer->Add(new wxChoice(parent, ID_VOICE_PAGE_BUFFER, wxDefaultPosition, wxDefaultSize, lengths));
    top->Add(buffer, 0, wxBOTTOM, gap);
    // Each line becomes its own label with no border, so the three read as one paragraph. The
    // spacer after the loop supplies the gap that the last of them doesn't have.
    for (const char* line : {"The audio buffer length is how long sound will be buffered before being processed.",
                             "Lower values are more real-time (less lag).",
                             "Lower values are, however, less tolerant to audio or network glitches."})
        top->Add(new wxStaticText(parent, ID_VOICE_STATIC, wxGetTranslation(line)), 0);
    top->AddSpacer(parent->FromDIP(kGroupGap));

    top->Add(new wxCheckBox(parent, ID_VOICE_PAGE_SHOW_WINDOW,
                            _("Show information / settings window when voice call starts")),
             0, wxBOTTOM, gap);
    top->Add(new wxCheckBox(parent, ID_VOICE_PAGE_AUTO_ACCEPT,
                            _("Auto-accept voice calls if I am not already on a voice call")),
             0, wxBOTTOM, parent->FromDIP(kGroupGap));

    auto* stun = new wxBoxSizer(wxHORIZONTAL);
    stun->Add(new wxStaticText(parent, ID_VOICE_STATIC, _("Use STUN server:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
              gap);
    // Server names go into the list as they are, without translation.
    wxArrayString servers;
    for (const char* server : kVoiceStunServers)
        servers.Add(server);
    // The box isn't read-only, so the user may type a server that isn't in the list. The list is
    // sorted, so a selection index need not match the position in kVoiceStunServers; read the text
    // of the box instead. The text starts empty.
    stun->Add(new wxComboBox(parent, ID_VOICE_PAGE_STUN, wxString(), wxDefaultPosition,
                             wxSize(parent->FromDIP(kStunWidth), -1), servers, wxCB_DROPDOWN | wxCB_SORT));
    top->Add(stun, 0, wxBOTTOM, gap);
    top->Add(new wxStaticText(parent, ID_VOICE_STATIC,
                              _("STUN is a method for allowing UDP data to automatically traverse routers or NATs.")),
             0);
    return FinishWithMargin(parent, top, callFit, setSizer);
}
