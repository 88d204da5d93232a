/*
 * Builds the conference window's controls, its menu bar, the menu for a participant, and the
 * contents of four smaller windows: naming a new conference, answering an invitation, inviting
 * contacts and listing open conferences. The main window nests one splitter in another,
 * participants on the left and display above input on the right, and ends in FinishLayout. The
 * four smaller ones stack their rows in a vertical sizer, scale their sizes with FromDIP and end
 * in FinishWithMargin. No events are bound and no data is filled in here; the owning window does
 * both through the control ids.
 */
#include "layouts/ConferenceLayouts.h"

#include "layouts/LayoutSpacing.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

constexpr int kBorder = 5;
// Starting width of the left pane in pixels; the sash can then be moved, but not below
// kOuterMinimumPane.
constexpr int kParticipantPaneWidth = 156;
constexpr int kOuterMinimumPane = 60;
// Has to stay below kInputPaneHeight, or the input pane could not open at its intended 80 pixels.
constexpr int kInnerMinimumPane = 69;
// The input pane's height at first; the display takes the rest.
constexpr int kInputPaneHeight = 80;
// The four sizes from here on are unscaled and pass through FromDIP where they are used: at 150%
// scaling on Windows, 80 becomes 120 pixels.
constexpr int kNameBoxWidth = 80;
constexpr int kInviteBoxHeight = 50;
constexpr int kListWidth = 250;
constexpr int kListHeight = 100;

wxPanel* Pane(wxWindow* parent, wxWindowID id = wxID_ANY)
{
    return new wxPanel(parent, id, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
}

// A pane holding one panel of the given id with the border of the conversation windows.
wxPanel* FramedPane(wxWindow* splitter, wxWindowID innerId, int sides)
{
    // The splitter manages the outer pane, while the inner panel carries the id the window looks
    // for. The wrapper exists because a splitter child has no border of its own; the sizer inside
    // supplies it on the given sides.
    wxPanel* pane = Pane(splitter);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(Pane(pane, innerId), 1, wxEXPAND | sides, kBorder);
    pane->SetSizer(sizer);
    return pane;
}

// Two buttons side by side, the first of them the default, so Enter presses it: creating in one
// window, joining in the other. The gap lies only between the two, so the row centres evenly.
wxBoxSizer* ButtonRow(wxWindow* parent, wxWindowID first, const wxString& firstLabel, wxWindowID second,
                      const wxString& secondLabel)
{
    const int gap = parent->FromDIP(kControlGap);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* button = new wxButton(parent, first, firstLabel);
    button->SetDefault();
    row->Add(button, 0, wxRIGHT, gap);
    row->Add(new wxButton(parent, second, secondLabel), 0);
    return row;
}

} // namespace

wxSizer* ChatRoomLayout(wxWindow* panel, bool callFit, bool setSizer)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The outer splitter divides left from right. Its panes must be its own children, which is why
    // both are created with it as parent.
    auto* outer = new wxSplitterWindow(panel, ID_ROOM_OUTER_SPLITTER, wxDefaultPosition, wxDefaultSize,
                                       wxSP_3DSASH | wxSP_LIVE_UPDATE);
    wxPanel* left = Pane(outer);
    auto* leftSizer = new wxBoxSizer(wxVERTICAL);
    // No border on the right, where the sash already separates the list from the conversation.
    leftSizer->Add(new wxListCtrl(left, ID_ROOM_PARTICIPANTS, wxDefaultPosition, wxDefaultSize,
                                  wxLC_REPORT | wxLC_SINGLE_SEL | wxSUNKEN_BORDER),
                   1, wxEXPAND | wxLEFT | wxTOP | wxBOTTOM, kBorder);
    left->SetSizer(leftSizer);

    wxPanel* right = Pane(outer);
    auto* rightSizer = new wxBoxSizer(wxVERTICAL);
    // A child of the right pane, not of the outer splitter, so the right side can hold the Send
    // button below it.
    auto* inner = new wxSplitterWindow(right, ID_CHAT_SPLITTER, wxDefaultPosition, wxDefaultSize,
                                       wxSP_3DSASH | wxSP_LIVE_UPDATE);
    // The upper pane leaves out its bottom border and the lower one its top border, so no extra
    // gap opens at the sash.
    wxPanel* top = FramedPane(inner, ID_CHAT_DISPLAY_PANE, wxLEFT | wxRIGHT | wxTOP);
    wxPanel* bottom = FramedPane(inner, ID_CHAT_INPUT_PANE, wxLEFT | wxRIGHT | wxBOTTOM);
    inner->SetMinimumPaneSize(kInnerMinimumPane);
    // Gravity 1.0 gives all height gained or lost on resizing to the display; the input pane keeps
    // its height until the user moves the sash.
    inner->SetSashGravity(1.0);
    // Negative, so it sets the lower pane's height: in an inner splitter 400 high, the input gets
    // 80 and the display the rest, less the sash.
    inner->SplitHorizontally(top, bottom, -kInputPaneHeight);
    rightSizer->Add(inner, 1, wxEXPAND);
    // Outside the inner splitter with proportion 0, so moving the sash neither moves nor resizes
    // the button.
    rightSizer->Add(new wxButton(right, ID_CHAT_SEND, _("&Send")), 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM,
                    kBorder);
    right->SetSizer(rightSizer);

    outer->SetMinimumPaneSize(kOuterMinimumPane);
    // Positive, so it is the left pane's width. The outer splitter keeps the default gravity of 0,
    // so a wider window widens only the conversation side.
    outer->SplitVertically(left, right, kParticipantPaneWidth);
    sizer->Add(outer, 1, wxEXPAND);
    return FinishLayout(panel, sizer, callFit, setSizer);
}

wxMenuBar* ChatRoomMenuBar()
{
    wxMenu* file = ChatFileMenu();
    // The log, save and clear items get ids of this window, so its handlers must be bound to these
    // and not to those another conversation window passes.
    wxMenu* conversation = ChatConversationMenu(ID_ROOM_VIEW_LOG, ID_ROOM_SAVE, ID_ROOM_CLEAR);
    wxMenu* actions = ChatActionsMenu(false);

    auto* conference = new wxMenu;
    conference->Append(ID_ROOM_INVITE, _("&Invite...\tCtrl-I"));
    conference->Append(ID_ROOM_CLEAN, _("Clea&n Participant List"));
    conference->Append(ID_ROOM_KICK, _("&Kick out of Conference"));
    conference->AppendSeparator();
    auto* selfInvite = new wxMenu;
    // The check mark starts off; the window has to set it to match the current setting.
    selfInvite->AppendCheckItem(ID_ROOM_SELF_INVITE_DEFAULT, _("&Default"));
    selfInvite->AppendSeparator();
    conference->Append(ID_ROOM_SELF_INVITE, _("&Allow Self-Invite by"), selfInvite);

    // The bar takes ownership of each menu appended to it, and the caller gets the bar with
    // everything in it.
    auto* bar = new wxMenuBar;
    bar->Append(file, _("&File"));
    bar->Append(conversation, _("&Conversation"));
    bar->Append(actions, _("&Actions"));
    bar->Append(conference, _("Confe&rence"));
    bar->Append(CreateHelpMenu(), _("&Help"));
    return bar;
}

// Returns a new menu that the caller owns. Every item is enabled at first, so whatever does not
// suit the chosen participant has to be disabled by the caller before the menu is shown.
wxMenu* ParticipantMenu()
{
    auto* menu = new wxMenu;
    menu->Append(ID_PARTICIPANT_STATUS_PROFILE, _("View Status/&Profile..."));
    menu->Append(ID_PARTICIPANT_VIEW_LOG, _("View &Log..."));
    menu->Append(ID_PARTICIPANT_DIRECTORY_INFO, _("View &Directory Info..."));
    menu->Append(ID_PARTICIPANT_URL_HISTORY, _("View URL &History..."));
    menu->AppendSeparator();
    menu->Append(ID_PARTICIPANT_SEND_FILE, _("&Send File..."));
    menu->Append(ID_PARTICIPANT_SHARED_FILES, _("&Get Shared File List..."));
    menu->Append(ID_PARTICIPANT_VOICE_CHAT, _("&Voice Chat..."));
    menu->Append(ID_PARTICIPANT_CONFERENCES, _("Get Active Confe&rences..."));
    // Holds one fixed item and a separator, so entries appended later appear below the line.
    // Appending it to the menu below hands over its ownership.
    auto* invite = new wxMenu;
    invite->Append(ID_PARTICIPANT_NEW_CONFERENCE, _("&New Conference..."));
    invite->AppendSeparator();
    menu->Append(ID_PARTICIPANT_INVITE, _("&Invite to Conference"), invite);
    menu->Append(ID_PARTICIPANT_BUZZ, _("Buz&z (Request Attention)"));
    // The game's item takes its label from the game's window.
    menu->Append(ID_PARTICIPANT_CONQUEST, wxString(" "));
    menu->AppendSeparator();
    menu->Append(ID_PARTICIPANT_RESET_CONNECTION, _("R&eset Connection"));
    menu->Append(ID_PARTICIPANT_DISABLE_DIRECT, _("Disa&ble Direct Connect"));
    menu->AppendSeparator();
    menu->Append(ID_PARTICIPANT_CLOSE, _("&Close"));
    return menu;
}

wxSizer* ChatRoomCreateLayout(wxWindow* parent, bool callFit, bool setSizer)
{
    const int gap = parent->FromDIP(kControlGap);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    nameRow->Add(new wxStaticText(parent, ID_ROOM_CREATE_TEXT, _("Give a name to your new conference:")), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    // The name takes the row's rest, as wide as the text below: a name shows whole.
    nameRow->Add(new wxTextCtrl(parent, ID_ROOM_CREATE_NAME, wxString(), wxDefaultPosition,
                                wxSize(parent->FromDIP(kNameBoxWidth), -1)),
                 1, wxALIGN_CENTER_VERTICAL);
    // The row must expand here as well: the name box's proportion of 1 only has an effect if the
    // row is given the full width.
    top->Add(nameRow, 0, wxEXPAND | wxBOTTOM, parent->FromDIP(kGroupGap));
    // Each line is a control and a translation key of its own. Editing one line loses the
    // translation of that line only, which then shows as written here. The lines share an id with
    // the label above, so a lookup by that id cannot single one out.
    for (const char* line : {"Talvera conferences require that each participant directly connect to the",
                             "conference host; no direct connects are made from any participant to any",
                             "other participant.  This ensures reliable message delivery to all participants."})
        top->Add(new wxStaticText(parent, ID_ROOM_CREATE_TEXT, wxGetTranslation(line)));
    top->Add(ButtonRow(parent, ID_ROOM_CREATE, _("C&reate"), ID_ROOM_CREATE_CANCEL, _("&Cancel")), 0,
             wxALIGN_CENTER_HORIZONTAL | wxTOP, parent->FromDIP(kGroupGap));
    return FinishWithMargin(parent, top, callFit, setSizer);
}

wxSizer* ChatRoomInvitationLayout(wxWindow* parent, bool callFit, bool setSizer)
{
    const int gap = parent->FromDIP(kControlGap);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(parent, ID_ROOM_INVITATION_TEXT,
                              _("You have been invited to join a conference already in progress.")),
             0, wxBOTTOM, parent->FromDIP(kGroupGap));
    // The three-number form takes columns, vertical gap and horizontal gap. Rows follow from the
    // number of children: four children in two columns make two rows, filled from left to right,
    // so each label must be added just before its value.
    auto* grid = new wxFlexGridSizer(2, gap, gap);
    // Columns count from zero, so this is the one with the values; it takes the spare width while
    // the labels keep theirs.
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(parent, ID_ROOM_INVITATION_TEXT, _("Invited by:")));
    // Empty until the window sets the inviter. Expanding gives the text the full column instead of
    // the width of an empty label.
    grid->Add(new wxStaticText(parent, ID_ROOM_INVITATION_INVITER, wxString()), 1, wxEXPAND);
    grid->Add(new wxStaticText(parent, ID_ROOM_INVITATION_TEXT, _("Conference name:")));
    grid->Add(new wxStaticText(parent, ID_ROOM_INVITATION_ROOM, wxString()), 1, wxEXPAND);
    top->Add(grid, 0, wxEXPAND | wxBOTTOM, parent->FromDIP(kGroupGap));
    top->Add(new wxStaticText(parent, ID_ROOM_INVITATION_TEXT, _("Do you want to join the conference?")));
    // Takes up spare height, so the buttons stay at the bottom when the window is taller than its
    // contents.
    top->AddStretchSpacer();
    top->Add(ButtonRow(parent, ID_ROOM_INVITATION_JOIN, _("&Join"), ID_ROOM_INVITATION_DECLINE, _("&Decline")), 0,
             wxALIGN_CENTER_HORIZONTAL | wxTOP, parent->FromDIP(kGroupGap));
    return FinishWithMargin(parent, top, callFit, setSizer);
}

wxSizer* ChatRoomInviteLayout(wxWindow* parent, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    for (const char* line : {"Please enter the aliases of the contacts that you want to",
                             "invite to this conference.  Separate contact aliases with a",
                             "comma.  Aliases not on your list will be ignored.",
                             "You may also enter an entire group to invite.",
                             "Aliases and group names are not case sensitive."})
        top->Add(new wxStaticText(parent, ID_ROOM_INVITE_TEXT, wxGetTranslation(line)));
    // Only the height is given, and it is a starting value: with proportion 1 the box takes all
    // spare height. Being multi-line, it accepts names spread over several lines.
    top->Add(new wxTextCtrl(parent, ID_ROOM_INVITE_NAMES, wxString(), wxDefaultPosition,
                            wxSize(-1, parent->FromDIP(kInviteBoxHeight)), wxTE_MULTILINE),
             1, wxEXPAND | wxTOP, parent->FromDIP(kGroupGap));
    // Built by hand instead of through ButtonRow, so neither button is made the default.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxButton(parent, ID_ROOM_INVITE_OK, _("&Invite")), 0, wxRIGHT, parent->FromDIP(kControlGap));
    row->Add(new wxButton(parent, ID_ROOM_INVITE_CANCEL, _("&Cancel")), 0);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, parent->FromDIP(kGroupGap));
    return FinishWithMargin(parent, top, callFit, setSizer);
}

wxSizer* ChatRoomListLayout(wxWindow* parent, bool callFit, bool setSizer)
{
    const int gap = parent->FromDIP(kControlGap);
    auto* top = new wxBoxSizer(wxVERTICAL);
    // This text has an id no other control here shares, so the window can replace it once the
    // waiting is over.
    top->Add(new wxStaticText(parent, ID_ROOM_LIST_TEXT, _("Please wait, retrieving open conferences...")), 0,
             wxBOTTOM, gap);
    auto* list = new wxListBox(parent, ID_ROOM_LIST, wxDefaultPosition,
                               parent->FromDIP(wxSize(kListWidth, kListHeight)), 0, nullptr, wxLB_SINGLE);
    // The list and the request button both start disabled, as there is nothing to choose yet.
    // Whoever fills the list has to enable them; nothing here does so later.
    list->Disable();
    top->Add(list, 1, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* request = new wxButton(parent, ID_ROOM_LIST_REQUEST, _("&Request Invitation"));
    request->Disable();
    row->Add(request, 0, wxRIGHT, gap);
    // Left enabled, so the user can leave while the conferences are still being retrieved.
    row->Add(new wxButton(parent, ID_ROOM_LIST_CLOSE, _("&Close")), 0);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, parent->FromDIP(kGroupGap));
    return FinishWithMargin(parent, top, callFit, setSizer);
}
