/*
 * Builds the controls and menus of the conversation windows and their small dialogs out of
 * wxWidgets parts. The sizer functions create their controls under the given window, nest them in
 * box sizers and hand the outermost sizer, with callFit and setSizer, to FinishLayout.
 * ChatOuterLayout makes a whole panel by running the two pane functions on the halves of its
 * splitter, and ChatSingleMenuBar joins separately built menus into one bar. No handler is bound
 * and no state is kept between calls, so a window reaches its controls and commands through their
 * ids.
 */
#include "layouts/ConversationLayouts.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// In plain pixels; the sizes in these functions are not passed through FromDIP.
constexpr int kBorder = 5;

} // namespace

// Callers use the result without a null check, which holds because a maker that returns null falls
// through to the plain control.
wxTextCtrl* MakeLayoutText(wxWindow* parent, wxWindowID id, const wxSize& size, long style,
                           const CLayoutTextMaker& maker)
{
    // Tested before the call because calling an empty std::function throws std::bad_function_call.
    if (maker)
        if (wxTextCtrl* made = maker(parent, id, size, style))
            return made;
    return new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, size, style);
}

// The definition is the one item with a proportion of 1 in the column, so extra height goes to it,
// while the name row and the buttons keep their own height.
wxSizer* NewMacroLayout(wxWindow* panel, const CLayoutTextMaker& makeText, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(MakeLayoutText(panel, ID_NEW_MACRO_DEFINITION, wxSize(320, 140), wxTE_MULTILINE | wxTE_RICH2, makeText), 1,
             wxEXPAND | wxALL, kBorder);

    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    nameRow->Add(new wxStaticText(panel, ID_NEW_MACRO_LABEL, _("Macro name:")), 0,
                 wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, kBorder);
    // The proportion of 1 lets the name field take the width that the label leaves.
    nameRow->Add(MakeLayoutText(panel, ID_NEW_MACRO_NAME, wxSize(160, -1), 0, makeText), 1,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
    top->Add(nameRow, 0, wxEXPAND | wxTOP | wxBOTTOM, kBorder);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* save = new wxButton(panel, ID_NEW_MACRO_SAVE, _("&Save"));
    save->SetDefault();
    // Nothing here enables the button again; the window has to do that.
    save->Disable();
    buttons->Add(save, 0, wxALL, kBorder);
    buttons->Add(new wxButton(panel, ID_NEW_MACRO_CANCEL, _("&Cancel")), 0, wxALL, kBorder);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, kBorder);
    // A second sizer around the first adds another 5 pixels on each side, so the definition stands
    // 5 + 5 = 10 pixels from the panel's edge.
    auto* margin = new wxBoxSizer(wxVERTICAL);
    margin->Add(top, 1, wxEXPAND | wxALL, kBorder);
    return FinishLayout(panel, margin, callFit, setSizer);
}

wxSizer* ChatPasswordLayout(wxWindow* parent, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    // Adds to the column at the moment it is called, so the place of each call decides where its
    // text stands: two texts come above the buttons and one below. They share one id, so a lookup
    // by id cannot tell them apart.
    const auto line = [&](const wxString& text) {
        top->Add(new wxStaticText(parent, ID_PASSWORD_TEXT, text), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kBorder);
    };
    line(_("The message that you are sending contains your Talvera password, which you usually want to keep "
           "private."));
    line(_("Do you still want to send this message?"));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    // The labels are kept untranslated and looked up when each button is made. The order of the
    // rows is the order of the buttons from left to right.
    const struct
    {
        wxWindowID Id;
        const char* Label;
    } kButtons[] = {{ID_PASSWORD_DONT_SEND, "&Don't Send"},
                    {ID_PASSWORD_NEVER_SEND, "&Never Send"},
                    {ID_PASSWORD_SEND, "&Send"},
                    {ID_PASSWORD_ALWAYS_SEND, "&Always Send"}};
    for (const auto& button : kButtons)
        buttons->Add(new wxButton(parent, button.Id, wxGetTranslation(button.Label)), 0, wxALL, kBorder);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, kBorder);

    line(_("Note: Talvera administrators will never ask for your Talvera password."));
    auto* margin = new wxBoxSizer(wxVERTICAL);
    margin->Add(top, 1, wxEXPAND | wxALL, kBorder);
    return FinishLayout(parent, margin, callFit, setSizer);
}

// ---- Conversation windows ----

namespace {

constexpr int kIconPaneSide = 64;
// Applies to both panes. A minimum above zero also keeps the sash from being dragged to the edge,
// which would otherwise close a pane and undo the split.
constexpr int kMinimumPaneSize = 64;
// The input pane's height at first; the display takes the rest.
constexpr int kInputPaneHeight = 80;
// Width kept free in the symbol help for a row that has no picture.
constexpr int kSymbolSide = 16;

} // namespace

// The border leaves out the top, the side where this pane meets the sash; ChatDisplayPaneLayout
// leaves out the bottom in the same way.
wxSizer* ChatInputPaneLayout(wxWindow* pane, bool callFit, bool setSizer)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxPanel(pane, ID_CHAT_INPUT_PANE, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL), 1,
               wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
    return FinishLayout(pane, sizer, callFit, setSizer);
}

wxSizer* ChatDisplayPaneLayout(wxWindow* pane, bool callFit, bool setSizer)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* icon = new wxPanel(pane, ID_CHAT_ICON_PANE, wxDefaultPosition, wxSize(kIconPaneSide, kIconPaneSide),
                             wxSUNKEN_BORDER | wxTAB_TRAVERSAL);
    // A sizer goes by a window's minimum or best size, and an empty panel has no useful best size
    // of its own. The minimum keeps the square from shrinking, and the proportion of 0 keeps it
    // from growing.
    icon->SetMinSize(wxSize(kIconPaneSide, kIconPaneSide));
    row->Add(icon, 0, wxALIGN_TOP | wxRIGHT, kBorder);
    row->Add(new wxPanel(pane, ID_CHAT_DISPLAY_PANE, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL), 1, wxEXPAND);
    sizer->Add(row, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);
    return FinishLayout(pane, sizer, callFit, setSizer);
}

// Both panes are created as children of the splitter, as wxSplitterWindow requires, and get their
// contents before the split puts them in place.
wxSizer* ChatOuterLayout(wxWindow* panel, bool callFit, bool setSizer)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* splitter = new wxSplitterWindow(panel, ID_CHAT_SPLITTER, wxDefaultPosition, wxDefaultSize,
                                          wxSP_3DSASH | wxSP_LIVE_UPDATE);
    auto* top = new wxPanel(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    // Not fitted, as the splitter decides the size of its panes; the sizer must still be set, or
    // the panels inside would not follow when the pane is resized.
    ChatDisplayPaneLayout(top, false, true);
    auto* bottom = new wxPanel(splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    ChatInputPaneLayout(bottom, false, true);
    splitter->SetMinimumPaneSize(kMinimumPaneSize);
    // A negative position counts from the bottom and so gives the lower pane's height: in a
    // splitter 600 pixels high the sash starts near 520. The 80 must stay at or above the minimum
    // pane size of 64, or the minimum would win.
    splitter->SplitHorizontally(top, bottom, -kInputPaneHeight);
    sizer->Add(splitter, 1, wxEXPAND);
    // The button belongs to the panel and not to the lower pane, so moving the sash leaves it
    // where it is.
    sizer->Add(new wxButton(panel, ID_CHAT_SEND, _("&Send")), 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, kBorder);
    return FinishLayout(panel, sizer, callFit, setSizer);
}

// The caller owns the returned menu until it is appended to a bar or another menu. This holds for
// the other menu functions too.
wxMenu* ChatFileMenu()
{
    auto* file = new wxMenu;
    // The part after the tab is read as the shortcut key, so a translated label has to keep the
    // tab and a key name that wxWidgets understands.
    file->Append(ID_CONV_PREFERENCES, _("&Preferences...\tCtrl-P"));
    file->Append(ID_CONV_VOICE_SETTINGS, _("Voice &Info / Settings...\tCtrl-K"));
    file->AppendSeparator();
    file->Append(ID_CONV_NEW_CONFERENCE, _("New Confe&rence...\tCtrl-R"));
    file->Append(ID_CONV_FILE_MANAGER, _("&File Transfer Manager...\tCtrl-F"));
    file->Append(ID_CONV_URL_HISTORY, _("&URL History...\tCtrl-U"));
    file->AppendSeparator();
    file->Append(ID_CONV_EVENT_LOG, _("&Event Log...\tCtrl-E"));
    file->Append(ID_CONV_LOG_VIEWER, _("Log &Viewer..."));
    file->Append(ID_CONV_LOGGING_FOLDER, _("Loggi&ng Folder..."));
    file->Append(ID_CONV_RECEIVED_FILES, _("Re&ceived Files Folder... "));
    file->AppendSeparator();
    // Check items start unticked; the window has to set them from its own state.
    file->AppendCheckItem(ID_CONV_ALWAYS_ON_TOP, _("Al&ways on Top"));
    file->Append(ID_CONV_CLOSE, _("&Close\tAlt-F4"));
    return file;
}

// The three ids come from the caller, so a window can give these entries commands of its own. With
// ID_CONV_VIEW_LOG, as ChatSingleMenuBar passes it, the entry raises the same command as "View
// &Log..." in ChatActionsMenu.
wxMenu* ChatConversationMenu(int viewLogId, int saveId, int clearId)
{
    auto* conversation = new wxMenu;
    conversation->Append(viewLogId, _("View &Log...\tCtrl-L"));
    conversation->Append(saveId, _("&Save Conversation..."));
    conversation->Append(clearId, _("&Clear Conversation"));
    conversation->Append(ID_CONV_WHITEBOARD, _("&Whiteboard\tCtrl-B"));
    conversation->AppendSeparator();
    conversation->AppendCheckItem(ID_CONV_DISABLE_MACROS, _("&Disable Macros"));
    conversation->AppendSeparator();
    conversation->AppendCheckItem(ID_CONV_SHOW_STATUS_BAR, _("Show &Message Status"));
    conversation->AppendCheckItem(ID_CONV_SHOW_TOOLBAR, _("Show &Toolbar"));
    return conversation;
}

// With oneToOne false the game and buzz items are not created at all, so looking up their ids in
// the menu gives null.
wxMenu* ChatActionsMenu(bool oneToOne)
{
    auto* actions = new wxMenu;
    actions->Append(ID_CONV_STATUS_PROFILE, _("View Status/Pr&ofile...\tCtrl-O"));
    actions->Append(ID_CONV_VIEW_LOG, _("View &Log...\tCtrl-L"));
    actions->Append(ID_CONV_DIRECTORY_INFO, _("View &Directory Info...\tCtrl-D"));
    actions->Append(ID_CONV_CONTACT_URLS, _("View URL &History..."));
    actions->AppendSeparator();
    actions->Append(ID_CONV_SEND_FILE, _("&Send File...\tCtrl-S"));
    actions->Append(ID_CONV_SHARED_FILES, _("&Get Shared File List...\tCtrl-G"));
    actions->Append(ID_CONV_VOICE_CHAT, _("&Voice Chat...\tCtrl-J"));
    actions->Append(ID_CONV_CONFERENCE_LIST, _("Get Active Confe&rences...\tCtrl-M"));
    auto* invite = new wxMenu;
    invite->Append(ID_CONV_INVITE_NEW, _("&New Conference..."));
    // The separator closes the submenu, so that entries appended later stand apart from the fixed
    // one.
    invite->AppendSeparator();
    // The submenu's own id lets a window find or disable the entry as a whole. The parent menu
    // takes ownership of the submenu.
    actions->Append(ID_CONV_INVITE, _("&Invite to Conference"), invite);
    if (oneToOne) {
        actions->Append(ID_CONV_CONQUEST, _("Play &Conquest..."));
        actions->Append(ID_CONV_BUZZ, _("Buz&z (Request Attention)\tCtrl-N"));
    }
    actions->AppendSeparator();
    actions->Append(ID_CONV_RESET_CONNECTION, _("R&eset Connection"));
    actions->Append(ID_CONV_DISABLE_DIRECT, _("Disa&ble Direct Connect"));
    actions->AppendSeparator();
    actions->Append(ID_CONV_ADD_CONTACT, _("&Add Contact / Group"));
    return actions;
}

wxMenuBar* ChatSingleMenuBar()
{
    wxMenu* file = ChatFileMenu();
    wxMenu* conversation = ChatConversationMenu(ID_CONV_VIEW_LOG, ID_CONV_SAVE, ID_CONV_CLEAR);
    wxMenu* actions = ChatActionsMenu(true);

    wxMenu* help = CreateHelpMenu();
    // Goes in at position 0 and the separator at 1, so the items from CreateHelpMenu follow from
    // position 2 on.
    help->Insert(0, ID_CONV_EXPLAIN_SYMBOLS, _("Explain &Status Bar Symbols"));
    help->InsertSeparator(1);

    auto* bar = new wxMenuBar;
    // The bar owns the menus from here on. File is at 0, Conversation at 1, Actions at 2 and Help
    // at 3; code that inserts another menu by position depends on this order.
    bar->Append(file, _("&File"));
    bar->Append(conversation, _("&Conversation"));
    bar->Append(actions, _("&Actions"));
    bar->Append(help, _("&Help"));
    return bar;
}

// Counting the separator, Select All is at position 7, which is where a window inserts a separator
// of its own in front of it.
wxMenu* ChatEditMenu()
{
    auto* edit = new wxMenu;
    edit->Append(ID_CONV_UNDO, _("&Undo\tCtrl-Z"));
    edit->Append(ID_CONV_REDO, _("&Redo\tCtrl-Y"));
    edit->AppendSeparator();
    edit->Append(ID_CONV_CUT, _("Cu&t\tCtrl-X"));
    edit->Append(ID_CONV_COPY, _("&Copy\tCtrl-C"));
    edit->Append(ID_CONV_PASTE, _("&Paste\tCtrl-V"));
    edit->Append(ID_CONV_CLEAR_SELECTION, _("Cle&ar"));
    edit->Append(ID_CONV_SELECT_ALL, _("Select A&ll\tCtrl-A"));
    return edit;
}

wxSizer* ChatStatusBarHelpLayout(wxWindow* parent, const std::vector<wxBitmap>& symbols, bool callFit,
                                 bool setSizer)
{
    // The four rows with "%s" have ids of their own, so a window can find them and fill in a name;
    // they are shown here with the "%s" still in place. The other rows share one id.
    const struct
    {
        const char* Heading; // a heading before the row, or null
        wxWindowID Id;
        const char* Text;
    } kRows[] = {
        {"Notifications about contacts' actions:", ID_CHAT_HELP_TEXT, "No notifications"},
        {nullptr, ID_CHAT_SYMBOLS_TYPING, "%s is typing"},
        {nullptr, ID_CHAT_SYMBOLS_VIEWING, "%s is viewing the conversation"},
        {nullptr, ID_CHAT_SYMBOLS_ELSEWHERE, "%s is looking elsewhere"},
        {nullptr, ID_CHAT_SYMBOLS_CLOSED, "%s closed the conversation"},
        {"Connection status:", ID_CHAT_HELP_TEXT, "Not currently connected"},
        {nullptr, ID_CHAT_HELP_TEXT, "Directly connected"},
        {nullptr, ID_CHAT_HELP_TEXT, "Cannot directly connect"},
        {"Encryption status:", ID_CHAT_HELP_TEXT, "Encrypted"},
        {nullptr, ID_CHAT_HELP_TEXT, "My public key used"},
        {nullptr, ID_CHAT_HELP_TEXT, "Public key received"},
        {nullptr, ID_CHAT_HELP_TEXT, "Public key matches stored"},
        {nullptr, ID_CHAT_HELP_TEXT, "Public key doesn't match"},
        {nullptr, ID_CHAT_HELP_TEXT, "Public key not received"},
    };
    auto* top = new wxBoxSizer(wxVERTICAL);
    // Counts rows and not headings, to match the order of `symbols`: symbols[5] goes with "Not
    // currently connected", although a second heading stands above that row.
    std::size_t index = 0;
    for (const auto& row : kRows) {
        if (row.Heading) {
            auto* heading = new wxStaticText(parent, ID_CHAT_HELP_TEXT, wxGetTranslation(row.Heading));
            heading->SetFont(heading->GetFont().Bold());
            // The first heading gets 5 pixels above it and later ones 10, which sets the groups
            // apart.
            top->Add(heading, 0, wxLEFT | wxRIGHT | wxTOP, kBorder * (index == 0 ? 1 : 2));
        }
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        // A list that is too short gives an invalid bitmap here, which is treated like an invalid
        // one in the list. Entries past the last row are ignored.
        const wxBitmap symbol = index < symbols.size() ? symbols[index] : wxBitmap();
        if (symbol.IsOk())
            line->Add(new wxStaticBitmap(parent, wxID_ANY, symbol), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
        else
            line->AddSpacer(kSymbolSide + kBorder);
        line->Add(new wxStaticText(parent, row.Id, wxGetTranslation(row.Text)), 0, wxALIGN_CENTER_VERTICAL);
        top->Add(line, 0, wxLEFT | wxRIGHT | wxTOP, kBorder);
        ++index;
    }
    auto* close = new wxButton(parent, ID_CHAT_HELP_CLOSE, _("&Close"));
    close->SetDefault();
    top->Add(close, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kBorder * 2);
    auto* margin = new wxBoxSizer(wxVERTICAL);
    margin->Add(top, 1, wxEXPAND | wxALL, kBorder);
    return FinishLayout(parent, margin, callFit, setSizer);
}

wxSizer* ChatConsolidatedHelpLayout(wxWindow* parent, bool callFit, bool setSizer)
{
    // The English texts are also the keys of the translation lookup, so changing one needs the
    // same change in the catalogues. The Escape line has an id of its own, which lets a window
    // find and change it.
    const struct
    {
        wxWindowID Id;
        bool Heading;
        const char* Text;
    } kLines[] = {
        {ID_CHAT_HELP_TEXT, true, "Basic Controls:"},
        {ID_CHAT_HELP_TEXT, false,
         "- To send a message, select a conversation from the list of active conversation on the left."},
        {ID_CHAT_HELP_TEXT, false, "- To start a new conversation, double-click on a name in the contact list."},
        {ID_CHAT_HELP_TEXT, true, "Keyboard Shortcuts:"},
        {ID_CHAT_HELP_TEXT, false, "- Tab: Switches to the next conversation."},
        {ID_CHAT_HELP_ESCAPE, false, "- Escape: Closes the active conversation."},
        {ID_CHAT_HELP_TEXT, false, "- @username: Switches to your conversation with \"username.\""},
        {ID_CHAT_HELP_TEXT, true, "Conversation Options:"},
        {ID_CHAT_HELP_TEXT, false,
         "- Roll: Intelligently switch from one conversation to the next to respond to incoming messages."},
    };
    auto* top = new wxBoxSizer(wxVERTICAL);
    for (const auto& line : kLines) {
        // Each label is made in the default font first, because the bold font for headings is
        // derived from the label's own font.
        auto* text = new wxStaticText(parent, line.Id, wxGetTranslation(line.Text));
        if (line.Heading)
            text->SetFont(text->GetFont().Bold());
        top->Add(text, 0, wxALL, kBorder);
    }
    auto* close = new wxButton(parent, ID_CHAT_HELP_CLOSE, _("&Close"));
    close->SetDefault();
    top->Add(close, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kBorder);
    auto* margin = new wxBoxSizer(wxVERTICAL);
    margin->Add(top, 1, wxEXPAND | wxALL, kBorder);
    return FinishLayout(parent, margin, callFit, setSizer);
}
