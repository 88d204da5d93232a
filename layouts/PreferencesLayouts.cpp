/*
 * Creates the controls of the Preferences window and arranges them in nested box and grid sizers.
 * The frame function builds the fixed surroundings and leaves an empty host panel; the page
 * functions each fill such a panel and pass their finished sizer to FinishWithMargin together with
 * the two flags. Controls become children of the window passed in, so that window destroys them,
 * while the sizers only hold positions. No events are handled and no values are loaded here: other
 * code reaches a control by its id, which makes the ids part of the contract.
 */
#include "layouts/PreferencesLayouts.h"

#include "layouts/LayoutSpacing.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

namespace {

// The frame's controls keep this border on every side.
constexpr int kFrameBorder = 5;
// Descriptions of the overview pages wrap at this width.
constexpr int kDescriptionWidth = 380;

// One row of an overview page. The texts are stored untranslated and go through wxGetTranslation
// only when the row is laid out, so a table can be static and still follow the language in use.
struct COverviewLine
{
    const char* m_Name;
    const char* m_Text;
    // Rows whose texts need not be found later share ID_PREFERENCES_LABEL; a lookup by that id
    // yields just one of them. Give a row ids of its own before changing its text at run time.
    int m_NameId;
    int m_TextId;
};

// Turns a table into two columns, bold name and wrapped description, one grid row per entry. The
// table is read only during the call; a count of 0 gives an empty grid.
wxSizer* OverviewLayout(wxWindow* page, const COverviewLine* lines, std::size_t count, bool callFit, bool setSizer)
{
    const int gap = page->FromDIP(kControlGap);
    // The arguments are columns, vertical gap, horizontal gap: rows sit close together, while the
    // wider group gap separates names from descriptions.
    auto* grid = new wxFlexGridSizer(2, gap, page->FromDIP(kGroupGap));
    grid->AddGrowableCol(1);
    for (std::size_t i = 0; i < count; ++i) {
        auto* name = new wxStaticText(page, lines[i].m_NameId, wxGetTranslation(lines[i].m_Name));
        // Derived from the control's own font, so face and size stay those of the platform and
        // only the weight changes.
        name->SetFont(name->GetFont().Bold());
        grid->Add(name, 0, wxALIGN_TOP);
        auto* text = new wxStaticText(page, lines[i].m_TextId, wxGetTranslation(lines[i].m_Text));
        // Wrap puts line breaks into the label once, for this width. It has to run before the page
        // is fitted, so that the extra lines count towards the height; widening the page later
        // does not join the lines again.
        text->Wrap(page->FromDIP(kDescriptionWidth));
        grid->Add(text, 1, wxEXPAND);
    }
    return FinishWithMargin(page, grid, callFit, setSizer);
}

// A check box, the folder it names (growing) and its "Browse..." button.
wxSizer* FolderRow(wxWindow* page, int checkId, const wxString& checkText, int pathId, int browseId,
                   const CLayoutPathMaker& makePath)
{
    const int gap = page->FromDIP(kControlGap);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Only the path label in the middle has a proportion, so the check box and the button keep
    // their natural widths. The right borders are the only spacing, which leaves the row flush
    // with the column's edge.
    row->Add(new wxCheckBox(page, checkId, checkText), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    // Wide enough for a usual folder; longer ones are shortened by the label.
    row->Add(MakeLayoutPath(page, pathId, makePath, 200), 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    row->Add(new wxButton(page, browseId, _("Browse...")), 0, wxALIGN_CENTER_VERTICAL);
    return row;
}

} // namespace

// Unlike the page layouts this one has no flags and sets its sizer itself. Call it once per panel:
// a second call would add a second set of controls with the same ids.
wxSizer* PreferencesDlgLayout(wxWindow* panel)
{
    const int border = panel->FromDIP(kFrameBorder);
    auto* top = new wxBoxSizer(wxHORIZONTAL);

    auto* left = new wxBoxSizer(wxVERTICAL);
    // The hidden root makes its children look like top-level entries. wxTR_EDIT_LABELS allows
    // editing in place, so a handler must veto the label edit event for entries that may not be
    // renamed. The height of -1 leaves that dimension to the control.
    auto* tree = new wxTreeCtrl(panel, ID_PREFERENCES_TREE, wxDefaultPosition, wxSize(panel->FromDIP(150), -1),
                                wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_HIDE_ROOT | wxTR_EDIT_LABELS |
                                    wxTR_SINGLE | wxSUNKEN_BORDER);
    left->Add(tree, 1, wxEXPAND | wxALL, border);
    auto* transfer = new wxBoxSizer(wxHORIZONTAL);
    // Equal proportions give both buttons the same share of the width, whatever the length of
    // their translated texts; the border on the first one is the gap between them.
    transfer->Add(new wxButton(panel, ID_PREFERENCES_EXPORT, _("Export...")), 1, wxRIGHT, border);
    transfer->Add(new wxButton(panel, ID_PREFERENCES_IMPORT, _("Import...")), 1);
    // No top border here or on the Save button: the item above already leaves its bottom border,
    // and a second one would double the distance from 5 to 10.
    left->Add(transfer, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, border);
    auto* save = new wxButton(panel, ID_PREFERENCES_SAVE, _("&Save"));
    save->SetDefault();
    left->Add(save, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, border);
    // Proportion 0 keeps the tree column at its width, so a wider window benefits the host panel
    // alone.
    top->Add(left, 0, wxEXPAND);

    auto* right = new wxBoxSizer(wxVERTICAL);
    // A separate child window, so that a page's controls and sizer stay apart from those of the
    // frame.
    auto* host = new wxPanel(panel, ID_PREFERENCES_HOST, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER);
    right->Add(host, 1, wxEXPAND | wxALL, border);
    auto* current = new wxBoxSizer(wxHORIZONTAL);
    current->Add(new wxStaticText(panel, ID_PREFERENCES_LABEL, _("On the current page:")), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, border);
    // Takes up the spare width and thereby pushes the two buttons to the right edge, with the
    // label staying at the left.
    current->AddStretchSpacer(1);
    current->Add(new wxButton(panel, ID_PREFERENCES_UNDO, _("&Undo Changes")), 0, wxRIGHT, border);
    current->Add(new wxButton(panel, ID_PREFERENCES_RESTORE_DEFAULTS, _("&Restore Defaults")), 0);
    right->Add(current, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, border);
    top->Add(right, 1, wxEXPAND);

    // From here on the panel owns the sizer, so the returned pointer must not be deleted. Sizing
    // the window is left to the caller.
    panel->SetSizer(top);
    return top;
}

wxMenuBar* BuildPreferencesImportMenuBar()
{
    auto* menu = new wxMenu;
    menu->Append(ID_PREFERENCES_IMPORT_ALL, _("All &Preferences"));
    menu->Append(ID_PREFERENCES_IMPORT_AWAY, _("&Away Messages"));
    menu->Append(ID_PREFERENCES_IMPORT_MACROS, _("&Macros"));
    menu->Append(ID_PREFERENCES_IMPORT_FONTS, _("&Font Settings"));
    // The bar takes ownership of the menu once it is appended, so deleting the bar is enough to
    // free both.
    auto* bar = new wxMenuBar;
    // Only popped up, so its title never shows; a bar takes no menu without one.
    bar->Append(menu, _("Import"));
    return bar;
}

wxSizer* ClientPageLayout(wxWindow* page, bool callFit, bool setSizer)
{
    // wxTRANSLATE only marks a literal for the message catalogue and leaves it as it is. Using _()
    // here would fix the texts in the language active at the first call, as a static table is
    // initialised once.
    static const COverviewLine kLines[] = {
        {wxTRANSLATE("Basic / Quick"), wxTRANSLATE("Quick access to the most commonly used preferences."),
         ID_PREFERENCES_LABEL, ID_PREFERENCES_LABEL},
        {wxTRANSLATE("Conversation"), wxTRANSLATE("Change how conversations are presented and behave."),
         ID_PREFERENCES_LABEL, ID_PREFERENCES_LABEL},
        {wxTRANSLATE("Fonts"), wxTRANSLATE("Change the fonts displayed in conversations."), ID_PREFERENCES_LABEL,
         ID_PREFERENCES_LABEL},
        {wxTRANSLATE("Icons"), wxTRANSLATE("Select your contact icon and control when you see contacts' icons."),
         ID_PREFERENCES_LABEL, ID_PREFERENCES_LABEL},
        {wxTRANSLATE("Keys"), wxTRANSLATE("Modify key functionality for common tasks."), ID_PREFERENCES_LABEL,
         ID_PREFERENCES_LABEL},
        {wxTRANSLATE("Voice"), wxTRANSLATE("Select your bandwidth type and invitation options."),
         ID_PREFERENCES_LABEL, ID_PREFERENCES_LABEL},
        {wxTRANSLATE("Logging"), wxTRANSLATE("Manage when log files are created and used."), ID_PREFERENCES_LABEL,
         ID_PREFERENCES_LABEL},
        {wxTRANSLATE("Alerts"), wxTRANSLATE("Controls sounds and popups for different Talvera events."),
         ID_PREFERENCES_LABEL, ID_PREFERENCES_LABEL},
        {wxTRANSLATE("Contact List"), wxTRANSLATE("Display options and settings for users on your contact list."),
         ID_PREFERENCES_LABEL, ID_PREFERENCES_LABEL},
        {wxTRANSLATE("File Transfer"),
         wxTRANSLATE("File transfer directories, auto receive settings and optimizations."), ID_PREFERENCES_LABEL,
         ID_PREFERENCES_LABEL},
        {wxTRANSLATE("File Sharing"), wxTRANSLATE("Share a folder with all or some of your contacts."),
         ID_PREFERENCES_LABEL, ID_PREFERENCES_LABEL},
        {wxTRANSLATE("Themes"), wxTRANSLATE("Change Talvera's appearance by selecting different icon themes."),
         ID_PREFERENCES_LABEL, ID_PREFERENCES_LABEL},
        {wxTRANSLATE("Away / Idle"), wxTRANSLATE("Manage away messages and options pertaining to being away."),
         ID_PREFERENCES_LABEL, ID_PREFERENCES_LABEL},
        {wxTRANSLATE("Macros"), wxTRANSLATE("Create and manage convenient typing-savers."), ID_PREFERENCES_LABEL,
         ID_PREFERENCES_LABEL},
        {wxTRANSLATE("Helpers"), wxTRANSLATE("External programs used by Talvera."), ID_CLIENT_PAGE_HELPERS_NAME,
         ID_CLIENT_PAGE_HELPERS_TEXT},
    };
    // The count comes from the table, so adding or removing a row needs no other change.
    return OverviewLayout(page, kLines, sizeof kLines / sizeof kLines[0], callFit, setSizer);
}

wxSizer* ServerPageLayout(wxWindow* page, bool callFit, bool setSizer)
{
    // The Contacts row alone has its own ids, so its name and description can be found and altered
    // separately; the other two rows share the label id.
    static const COverviewLine kLines[] = {
        {wxTRANSLATE("Password"), wxTRANSLATE("Change your Talvera password."), ID_PREFERENCES_LABEL,
         ID_PREFERENCES_LABEL},
        {wxTRANSLATE("Offline E-mail"), wxTRANSLATE("Configure your offline messages to be forwarded via e-mail."),
         ID_PREFERENCES_LABEL, ID_PREFERENCES_LABEL},
        {wxTRANSLATE("Contacts"), wxTRANSLATE("Modify add notifications, whitelisting and being a super buddy."),
         ID_SERVER_PAGE_CONTACTS_NAME, ID_SERVER_PAGE_CONTACTS_TEXT},
    };
    return OverviewLayout(page, kLines, sizeof kLines / sizeof kLines[0], callFit, setSizer);
}

// The profile box is the only item with a proportion, so it takes the extra height while the rows
// above keep theirs. Small gaps join items of a group, and the wider group gap ends each group.
wxSizer* BasicQuickPageLayout(wxWindow* page, const CLayoutPathMaker& makePath, bool callFit, bool setSizer)
{
    const int gap = page->FromDIP(kControlGap);
    const int groupGap = page->FromDIP(kGroupGap);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxCheckBox(page, ID_BASIC_GROUPED,
                               _("Group conversations in one window (changing will close open conversations)")),
                0, wxBOTTOM, gap);
    column->Add(new wxCheckBox(page, ID_BASIC_SHOW_SEND,
                               _("Show Send button on conversations (must close and re-open conversations)")),
                0, wxBOTTOM, gap);
    column->Add(new wxCheckBox(page, ID_BASIC_TASKBAR,
                               _("Display contact list in the taskbar (requires logging off and back on)")),
                0, wxBOTTOM, groupGap);

    auto* bandwidth = new wxBoxSizer(wxHORIZONTAL);
    bandwidth->Add(new wxStaticText(page, ID_PREFERENCES_LABEL, _("Bandwidth (for file transfers and voice):")), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    // The order fixes the selection index: 0 for dial-up, 1 for broadband, 2 for LAN. Code that
    // reads or sets the choice depends on it, and the count of 3 passed below must match the
    // array.
    const wxString presets[] = {_("Dial-up"), _("Broadband"), _("LAN")};
    bandwidth->Add(new wxChoice(page, ID_BASIC_BANDWIDTH, wxDefaultPosition, wxDefaultSize, 3, presets), 0,
                   wxALIGN_CENTER_VERTICAL);
    column->Add(bandwidth, 0, wxBOTTOM, groupGap);

    // wxEXPAND gives the row the full column width; without it the growing path label inside would
    // have no spare width to take.
    column->Add(FolderRow(page, ID_BASIC_SHARE, _("Share Files in Folder:"), ID_BASIC_SHARE_FOLDER,
                          ID_BASIC_SHARE_BROWSE, makePath),
                0, wxEXPAND | wxBOTTOM, gap);
    // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut.
    column->Add(FolderRow(page, ID_BASIC_LOG, _("Log Messages && URLs to:"), ID_BASIC_LOG_FOLDER, ID_BASIC_LOG_BROWSE,
                          makePath),
                0, wxEXPAND | wxBOTTOM, groupGap);

    column->Add(new wxStaticText(page, ID_PREFERENCES_LABEL,
                                 _("Profile: Displayed when someone views your status/profile")),
                0, wxBOTTOM, gap);
    // The size acts as a minimum for the sizer, so the box can grow but the fitted page reserves
    // at least 60 units of height for it.
    column->Add(new wxTextCtrl(page, ID_PROFILE_TEXT, wxString(), wxDefaultPosition,
                               wxSize(page->FromDIP(80), page->FromDIP(60)), wxTE_MULTILINE),
                1, wxEXPAND | wxBOTTOM, gap);
    column->Add(new wxStaticText(page, ID_PREFERENCES_LABEL, _("You may use any defined macros in your profile")), 0);
    return FinishWithMargin(page, column, callFit, setSizer);
}

// Uses the same ID_PROFILE_TEXT as the "Basic / Quick" page, so one piece of code can serve
// either. Do not build both pages in one parent, where a lookup by id could not tell the two boxes
// apart.
wxSizer* ProfilePageLayout(wxWindow* page, bool callFit, bool setSizer)
{
    const int gap = page->FromDIP(kControlGap);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(page, ID_PREFERENCES_LABEL,
                                 _("Profile: Displayed when someone views your status/profile")),
                0, wxBOTTOM, gap);
    // A lower minimum than on the "Basic / Quick" page, 40 instead of 60; the proportion of 1
    // still lets it fill the panel.
    column->Add(new wxTextCtrl(page, ID_PROFILE_TEXT, wxString(), wxDefaultPosition,
                               wxSize(page->FromDIP(80), page->FromDIP(40)), wxTE_MULTILINE),
                1, wxEXPAND | wxBOTTOM, gap);
    column->Add(new wxStaticText(page, ID_PREFERENCES_LABEL, _("You may use any defined macros in your profile")), 0,
                wxBOTTOM, gap);
    column->Add(new wxStaticText(page, ID_PREFERENCES_LABEL,
                                 _("Profile macro substitutions occur when your profile is actually sent")),
                0);
    return FinishWithMargin(page, column, callFit, setSizer);
}
