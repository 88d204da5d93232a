/*
 * Builds the controls and menus of two log windows and maps log types to menu ids. Both window
 * layouts stack fixed-height rows above one large control that takes the spare height, then hand
 * the stack to FinishLayout. The table kLogTypeMenuIds links a type number to its menu item and is
 * read in both directions. No events are bound and no data is loaded here, so the tree, the list
 * and the date buttons start empty.
 */
#include "layouts/LogLayouts.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <iterator>

namespace {

constexpr int kBorder = 5;

// Log types 0-5 and their menu items, in type order.
constexpr int kLogTypeMenuIds[] = {ID_MENU_LOG_USER_TEXT,       ID_MENU_LOG_USER_XML,  ID_MENU_LOG_DAILY_TEXT,
                                   ID_MENU_LOG_DAILY_XML,       ID_MENU_LOG_USER_DAILY_TEXT,
                                   ID_MENU_LOG_USER_DAILY_XML};

} // namespace

// A value outside 0 to 5 falls back to type 0, so an unknown stored number still yields a real
// menu item. Type 3 gives ID_MENU_LOG_DAILY_XML, while -1 and 6 both give ID_MENU_LOG_USER_TEXT.
int LogTypeMenuId(int logType)
{
    if (logType < 0 || logType >= static_cast<int>(std::size(kLogTypeMenuIds)))
        return kLogTypeMenuIds[0];
    return kLogTypeMenuIds[logType];
}

// Searches the table because the ids do not follow the type order: type 0 is 10692 and type 1 is
// 10691, so subtracting a base id would swap text and XML. Id 10695 gives 5. Check for -1 before
// using the result as an index.
int LogTypeOfMenuId(int id)
{
    for (int type = 0; type < static_cast<int>(std::size(kLogTypeMenuIds)); ++type) {
        if (kLogTypeMenuIds[type] == id)
            return type;
    }
    return -1;
}

wxSizer* LogDisplayLayout(wxWindow* panel, const CLayoutTextMaker& makeText, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* searchRow = new wxBoxSizer(wxHORIZONTAL);
    searchRow->Add(new wxButton(panel, ID_LOG_RESET, _("&Reset / New Search")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                   2 * kBorder);
    searchRow->Add(new wxStaticText(panel, ID_LOG_LABEL, _("Search for:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                   kBorder);
    searchRow->Add(new wxTextCtrl(panel, ID_LOG_SEARCH_TEXT, wxEmptyString, wxDefaultPosition, wxSize(180, -1)), 1,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 2 * kBorder);
    searchRow->Add(new wxCheckBox(panel, ID_LOG_WITH_USER, _("with user")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                   kBorder);
    searchRow->Add(new wxTextCtrl(panel, ID_LOG_USER_TEXT, wxEmptyString, wxDefaultPosition, wxSize(120, -1)), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 2 * kBorder);
    auto* search = new wxButton(panel, ID_LOG_SEARCH, _("&Search"));
    search->SetDefault();
    searchRow->Add(search, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(searchRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);

    auto* dateRow = new wxBoxSizer(wxHORIZONTAL);
    dateRow->Add(new wxCheckBox(panel, ID_LOG_FILTER_BY_DATE, _("filter by date")), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
    // The position in this array is the selection index, from 0 for "on" to 3 for "between", so
    // code that reads the index depends on this order. The count 4 passed below has to match the
    // array.
    const wxString modes[] = {_("on"), _("before"), _("after"), _("between")};
    auto* mode = new wxChoice(panel, ID_LOG_DATE_MODE, wxDefaultPosition, wxDefaultSize, 4, modes);
    mode->SetSelection(0);
    dateRow->Add(mode, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
    // Wide enough for a date in the locale's long forms ("27.10.2009").
    dateRow->Add(new wxButton(panel, ID_LOG_DATE1, wxEmptyString, wxDefaultPosition, wxSize(110, -1)), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
    dateRow->Add(new wxStaticText(panel, ID_LOG_LABEL, _("and")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
    dateRow->Add(new wxButton(panel, ID_LOG_DATE2, wxEmptyString, wxDefaultPosition, wxSize(110, -1)), 0,
                 wxALIGN_CENTER_VERTICAL);
    top->Add(dateRow, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);

    // Tree and text are created as children of the splitter, not of the panel, because a splitter
    // manages only its own children. The non-zero minimum pane size stops the user from dragging
    // the sash to the edge and so removing a pane. The tree starts 220 wide, which leaves roughly
    // 540 of the 760 for the text.
    auto* splitter = new wxSplitterWindow(panel, ID_LOG_SPLITTER, wxDefaultPosition, wxSize(760, 420),
                                          wxSP_3D | wxSP_LIVE_UPDATE, "splitter");
    splitter->SetMinimumPaneSize(60);
    auto* tree = new wxTreeCtrl(splitter, ID_LOG_TREE, wxDefaultPosition, wxDefaultSize,
                                wxTR_HAS_BUTTONS | wxTR_NO_LINES | wxTR_SINGLE | wxSUNKEN_BORDER);
    const long textStyle = wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxTE_AUTO_URL;
    wxTextCtrl* text = MakeLayoutText(splitter, ID_LOG_TEXT, wxDefaultSize, textStyle, makeText);
    splitter->SplitVertically(tree, text, 220);
    top->Add(splitter, 1, wxEXPAND | wxALL, kBorder);
    return FinishLayout(panel, top, callFit, setSizer);
}

wxMenuBar* LogDisplayMenuBar()
{
    auto* bar = new wxMenuBar;
    auto* file = new wxMenu;
    file->Append(ID_MENU_SAVE_CURRENT, _("&Save Current\tCtrl-S"));
    file->AppendSeparator();
    file->Append(ID_MENU_CLOSE, _("&Close\tAlt-F4"));
    bar->Append(file, _("&File"));
    auto* edit = new wxMenu;
    edit->Append(ID_MENU_LOG_COPY, _("&Copy\tCtrl-C"));
    bar->Append(edit, _("&Edit"));

    auto* types = new wxMenu;
    // Each row becomes one sub-menu. The labels are plain strings translated when the sub-menu is
    // attached, so they follow the language active at that moment. The entries are check items,
    // not radio items: checking one does not clear the others, so keeping a single mark is up to
    // the code that uses the bar.
    const struct
    {
        const char* Label;
        int XmlId;
        int TextId;
    } kGroups[] = {{"User", ID_MENU_LOG_USER_XML, ID_MENU_LOG_USER_TEXT},
                   {"Daily", ID_MENU_LOG_DAILY_XML, ID_MENU_LOG_DAILY_TEXT},
                   {"User / Daily", ID_MENU_LOG_USER_DAILY_XML, ID_MENU_LOG_USER_DAILY_TEXT}};
    for (const auto& group : kGroups) {
        auto* sub = new wxMenu;
        sub->AppendCheckItem(group.XmlId, _("XML"));
        sub->AppendCheckItem(group.TextId, _("Plaintext"));
        types->AppendSubMenu(sub, wxGetTranslation(group.Label));
    }
    bar->Append(types, _("&Use Log Type"));
    bar->Append(CreateHelpMenu(), _("&Help"));
    return bar;
}

wxSizer* URLHistoryLayout(wxWindow* panel, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(panel, ID_URL_LABEL, _("Search:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
    row->Add(new wxTextCtrl(panel, ID_URL_SEARCH, wxEmptyString, wxDefaultPosition, wxSize(200, -1)), 1,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, 2 * kBorder);
    // "All" starts checked and the field boxes start greyed out, so the two states agree from the
    // beginning. Nothing here links them afterwards: enabling the fields when "All" is cleared is
    // left to the window.
    auto* all = new wxCheckBox(panel, ID_URL_ALL, _("&All"));
    all->SetValue(true);
    row->Add(all, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
    const struct
    {
        int Id;
        const char* Label;
    } kFields[] = {{ID_URL_COMMENT, "&Comment"}, {ID_URL_URL, "&URL"}, {ID_URL_SENDER, "&Sender"}};
    for (const auto& field : kFields) {
        auto* box = new wxCheckBox(panel, field.Id, wxGetTranslation(field.Label));
        box->Disable();
        row->Add(box, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
    }
    top->Add(row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, kBorder);

    // Label editing in a report list works on the first column, so the URL has to stay column 0.
    // The column widths add up to 260 + 150 + 110 + 200 = 720, which leaves 20 of the initial
    // width of 740.
    auto* list = new wxListCtrl(panel, ID_URL_LIST, wxDefaultPosition, wxSize(740, 300),
                                wxLC_REPORT | wxLC_SINGLE_SEL | wxLC_EDIT_LABELS | wxSUNKEN_BORDER);
    list->AppendColumn(_("URL"), wxLIST_FORMAT_LEFT, 260);
    list->AppendColumn(_("Comment"), wxLIST_FORMAT_LEFT, 150);
    list->AppendColumn(_("Sender"), wxLIST_FORMAT_LEFT, 110);
    // Wide enough for a date and time in the locale's full form ("%c").
    list->AppendColumn(_("Date / Time"), wxLIST_FORMAT_LEFT, 200);
    top->Add(list, 1, wxEXPAND | wxALL, kBorder);
    return FinishLayout(panel, top, callFit, setSizer);
}

wxMenu* URLHistoryItemMenu()
{
    auto* menu = new wxMenu;
    menu->Append(ID_URL_EDIT_COMMENT, _("&Edit Comment..."));
    menu->Append(ID_URL_EDIT_URL, _("Edit &URL"));
    menu->Append(ID_URL_DELETE, _("&Delete"));
    menu->AppendSeparator();
    menu->Append(ID_URL_COPY, _("&Copy URL to Clipboard"));
    return menu;
}
