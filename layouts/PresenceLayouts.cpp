/*
 * Builds the windows about presence and directory data: status and profile, the away window, the
 * away message editor, and viewing and editing directory info. Each layout stacks its parts in a
 * vertical sizer, ends with a button row and hands the result to FinishWithMargin. Many text boxes
 * and the website link go through makers supplied by the caller, so these can be custom controls.
 * The layouts leave values empty or set a starting state, such as a disabled button; other code
 * finds the controls by id and fills or enables them.
 */
#include "layouts/PresenceLayouts.h"

#include "layouts/LayoutSpacing.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/gbsizer.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// Shared by the boxes that only display text. wxTE_AUTO_URL highlights addresses and reports
// clicks as events, which on Windows needs a rich edit control, hence wxTE_RICH2.
constexpr long kReadOnlyText = wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxTE_AUTO_URL;

// A row of buttons at the right, the first one the default button.
wxSizer* ButtonRow(wxWindow* parent, std::initializer_list<std::pair<wxWindowID, wxString>> buttons,
                   wxWindowID defaultId)
{
    // The stretching space in front keeps the buttons at the right, provided the caller adds the
    // row with wxEXPAND.
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->AddStretchSpacer();
    bool first = true;
    for (const auto& [id, label] : buttons) {
        auto* button = new wxButton(parent, id, label);
        // The id decides, not the position: the status window passes ID_PRESENCE_CLOSE and so
        // makes its second button the default. An id that is not in the list leaves the row
        // without a default button.
        if (id == defaultId)
            button->SetDefault();
        // With a flag of 0 the border is ignored, so the gap appears only between buttons and
        // never before the first.
        row->Add(button, 0, first ? 0 : wxLEFT, parent->FromDIP(kControlGap));
        first = false;
    }
    return row;
}

// Shortens the many label calls; the style matters only where a label needs its own text
// alignment.
wxStaticText* Label(wxWindow* parent, wxWindowID id, const wxString& text, long style = 0)
{
    return new wxStaticText(parent, id, text, wxDefaultPosition, wxDefaultSize, style);
}

} // namespace

// The profile text is the only part with a proportion and absorbs extra height; the facts above it
// and the buttons keep theirs.
wxSizer* StatusProfileLayout(wxWindow* panel, const CLayoutTextMaker& makeText, bool callFit, bool setSizer)
{
    const int gap = panel->FromDIP(kControlGap);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, gap, gap * 2);
    grid->AddGrowableCol(1, 1);
    // One entry per fact, in display order. A new fact needs a row here and two ids, one for the
    // caption and one for the value.
    const struct
    {
        wxWindowID LabelId;
        const char* Label;
        wxWindowID ValueId;
    } kRows[] = {{ID_STATUS_PROFILE_ONLINE_LABEL, "Online since:", ID_STATUS_PROFILE_ONLINE},
                 {ID_STATUS_PROFILE_AWAY_LABEL, "Away since:", ID_STATUS_PROFILE_AWAY},
                 {ID_STATUS_PROFILE_IDLE_LABEL, "Idle since:", ID_STATUS_PROFILE_IDLE},
                 {ID_STATUS_PROFILE_LOCAL_TIME_LABEL, "Local time:", ID_STATUS_PROFILE_LOCAL_TIME},
                 {ID_STATUS_PROFILE_ADDRESS_LABEL, "IP address:", ID_STATUS_PROFILE_ADDRESS}};
    // Every pass adds two cells, which fills exactly one row of the two-column grid. The value
    // labels start empty and are meant to be set through their ids.
    for (const auto& row : kRows) {
        grid->Add(Label(panel, row.LabelId, wxGetTranslation(row.Label), wxALIGN_RIGHT), 0,
                  wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL);
        grid->Add(Label(panel, row.ValueId, wxString()), 0, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    }
    top->Add(grid, 0, wxEXPAND | wxBOTTOM, panel->FromDIP(kGroupGap));
    top->Add(MakeLayoutText(panel, ID_STATUS_PROFILE_TEXT, panel->FromDIP(wxSize(300, 70)), kReadOnlyText, makeText), 1,
             wxEXPAND | wxBOTTOM, panel->FromDIP(kGroupGap));
    top->Add(ButtonRow(panel, {{ID_STATUS_PROFILE_DIRECTORY, _("&Directory Info.")}, {ID_PRESENCE_CLOSE, _("&Close")}},
                       ID_PRESENCE_CLOSE),
             0, wxEXPAND);
    return FinishWithMargin(panel, top, callFit, setSizer);
}

// Here the list of senders takes the extra height, while the away message stays at its initial 70
// units.
wxSizer* AwayWindowLayout(wxWindow* panel, const CLayoutTextMaker& makeText, bool callFit, bool setSizer)
{
    const int gap = panel->FromDIP(kControlGap);
    const int group = panel->FromDIP(kGroupGap);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(Label(panel, ID_PRESENCE_LABEL, _("You are currently away:")), 0, wxBOTTOM, gap);
    top->Add(MakeLayoutText(panel, ID_AWAY_WINDOW_MESSAGE, panel->FromDIP(wxSize(320, 70)), kReadOnlyText, makeText), 0,
             wxEXPAND | wxBOTTOM, group);
    top->Add(Label(panel, ID_PRESENCE_LABEL, _("While away, you have received messages from:")), 0, wxBOTTOM, gap);
    // Starts without entries. Because of wxLB_SORT the control chooses each position, so code
    // adding a sender must use the index it gets back instead of assuming the end of the list.
    top->Add(new wxListBox(panel, ID_AWAY_WINDOW_SENDERS, wxDefaultPosition, panel->FromDIP(wxSize(320, 110)), 0,
                           nullptr, wxLB_SINGLE | wxLB_SORT | wxLB_NEEDED_SB | wxLB_HSCROLL),
             1, wxEXPAND | wxBOTTOM, group);
    top->Add(Label(panel, ID_PRESENCE_LABEL, _("While away:")), 0, wxBOTTOM, gap);
    const struct
    {
        wxWindowID Id;
        const char* Label;
    } kChecks[] = {{ID_AWAY_WINDOW_HIDE, "Hide conversations"},
                   {ID_AWAY_WINDOW_SUPPRESS, "Suppress Alerts"},
                   {ID_AWAY_WINDOW_COME_OUT, "Return from away when I send a message"}};
    // Each box is indented by one gap and leaves one gap below it, the last one included.
    for (const auto& check : kChecks)
        top->Add(new wxCheckBox(panel, check.Id, wxGetTranslation(check.Label)), 0, wxLEFT | wxBOTTOM, gap);
    // The last check box already left one gap, so only the rest is added: gap + (group - gap)
    // makes exactly one group gap before the buttons.
    top->AddSpacer(group - gap);
    top->Add(ButtonRow(panel, {{ID_AWAY_WINDOW_RETURN, _("&Return")}, {ID_PRESENCE_CLOSE, _("&Close")}},
                       ID_AWAY_WINDOW_RETURN),
             0, wxEXPAND);
    return FinishWithMargin(panel, top, callFit, setSizer);
}

// Both the message and its title come from the text maker, the title as a single line because its
// style is 0. The Set Away button and the store option start disabled, so the code using this
// layout has to enable them.
wxSizer* AwayMessageLayout(wxWindow* panel, const CLayoutTextMaker& makeText, bool callFit, bool setSizer)
{
    const int gap = panel->FromDIP(kControlGap);
    const int group = panel->FromDIP(kGroupGap);
    auto* top = new wxBoxSizer(wxVERTICAL);
    // Editable, so the shared read-only style is not used; this box takes all extra height.
    top->Add(MakeLayoutText(panel, ID_AWAY_EDITOR_MESSAGE, panel->FromDIP(wxSize(340, 130)), wxTE_MULTILINE | wxTE_RICH2,
                      makeText),
             1, wxEXPAND | wxBOTTOM, group);
    auto* titleRow = new wxBoxSizer(wxHORIZONTAL);
    titleRow->Add(Label(panel, ID_PRESENCE_LABEL, _("Save message as:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    titleRow->Add(MakeLayoutText(panel, ID_AWAY_EDITOR_TITLE, panel->FromDIP(wxSize(180, -1)), 0, makeText), 1,
                  wxALIGN_CENTER_VERTICAL);
    top->Add(titleRow, 0, wxEXPAND | wxBOTTOM, gap);
    auto* store = new wxCheckBox(panel, ID_AWAY_EDITOR_STORE, _("S&tore to server as extended away message"));
    store->Disable();
    top->Add(store, 0, wxBOTTOM, group);
    top->Add(ButtonRow(panel, {{ID_AWAY_EDITOR_SET, _("&Set Away")}, {ID_AWAY_EDITOR_CANCEL, _("&Cancel")}},
                       ID_AWAY_EDITOR_SET),
             0, wxEXPAND);
    // ButtonRow returns just the sizer, so the button is looked up by id. This must stay after the
    // row is created: earlier, FindWindow would return null and the call would crash.
    panel->FindWindow(ID_AWAY_EDITOR_SET)->Disable();
    return FinishWithMargin(panel, top, callFit, setSizer);
}

// The contact data stands on the left, general data and interests on the right, with the account
// facts below across the full width. privateNetwork changes only captions; the ids stay the same,
// so code that fills the window need not distinguish the two cases.
wxSizer* DirectoryInfoLayout(wxWindow* panel, bool privateNetwork, const CLayoutTextMaker& makeText,
                             const CLayoutLinkMaker& makeLink, bool callFit, bool setSizer)
{
    const int gap = panel->FromDIP(kControlGap);
    const int group = panel->FromDIP(kGroupGap);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(Label(panel, ID_PRESENCE_LABEL, _("Contact Information:")), 0, wxBOTTOM, gap);
    // Created directly, not through the text maker, and without URL detection. The waiting text is
    // what the user sees until other code replaces it.
    left->Add(new wxTextCtrl(panel, ID_DIRECTORY_CONTACT,
                             _("Please wait... retrieving directory information from the server."), wxDefaultPosition,
                             panel->FromDIP(wxSize(250, 200)), wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2),
              1, wxEXPAND);
    columns->Add(left, 1, wxEXPAND | wxRIGHT, group);

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(Label(panel, ID_PRESENCE_LABEL, _("General Information:")), 0, wxBOTTOM, gap);
    // The proportions 3 and 2 divide the height left by the captions: of 500 pixels this box gets
    // about 300 and the interests about 200, as long as neither falls below its minimum.
    right->Add(MakeLayoutText(panel, ID_DIRECTORY_GENERAL, panel->FromDIP(wxSize(280, 110)), kReadOnlyText, makeText), 3,
               wxEXPAND | wxBOTTOM, group);
    right->Add(Label(panel, ID_DIRECTORY_INTERESTS_LABEL, privateNetwork ? _("Expertise:") : _("Interests:")), 0,
               wxBOTTOM, gap);
    right->Add(MakeLayoutText(panel, ID_DIRECTORY_INTERESTS, panel->FromDIP(wxSize(280, 60)), kReadOnlyText, makeText), 2,
               wxEXPAND);
    columns->Add(right, 1, wxEXPAND);
    top->Add(columns, 1, wxEXPAND | wxBOTTOM, group);

    auto* facts = new wxFlexGridSizer(2, gap, gap * 2);
    facts->AddGrowableCol(1, 1);
    facts->Add(Label(panel, ID_DIRECTORY_ACCOUNT_TYPE_LABEL,
                     privateNetwork ? _("Classification:") : _("Account Type:")),
               0, wxALIGN_CENTER_VERTICAL);
    facts->Add(Label(panel, ID_DIRECTORY_ACCOUNT_TYPE, wxString()), 0, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    facts->Add(Label(panel, ID_PRESENCE_LABEL, _("Website:")), 0, wxALIGN_CENTER_VERTICAL);
    // The maker may be empty or may return null. Either way a plain label with the same id takes
    // its place, so the cell is filled and a lookup by ID_DIRECTORY_WEBSITE still finds a window.
    wxWindow* link = makeLink ? makeLink(panel, ID_DIRECTORY_WEBSITE, wxString(), 0, "HyperLink") : nullptr;
    if (!link)
        link = Label(panel, ID_DIRECTORY_WEBSITE, wxString());
    facts->Add(link, 0, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    top->Add(facts, 0, wxEXPAND | wxBOTTOM, group);

    top->Add(ButtonRow(panel,
                       {{ID_DIRECTORY_STATUS_PROFILE, _("&Status/Profile...")}, {ID_PRESENCE_CLOSE, _("&Close")}},
                       ID_PRESENCE_CLOSE),
             0, wxEXPAND);
    return FinishWithMargin(panel, top, callFit, setSizer);
}

// The fields are ordinary text controls, which is why no makers are passed. Single-line fields
// share one grid, and the two larger boxes below it divide the extra height.
wxSizer* EditDirectoryInfoLayout(wxWindow* panel, bool privateNetwork, bool callFit, bool setSizer)
{
    const int gap = panel->FromDIP(kControlGap);
    const int group = panel->FromDIP(kGroupGap);
    // Minimum widths only: the fields expand with their cells, and -1 keeps the platform's height
    // for a single line.
    const wxSize field(panel->FromDIP(170), -1);
    const wxSize shortField(panel->FromDIP(96), -1);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(Label(panel, ID_PRESENCE_LABEL,
                   _("Unicode characters are not yet supported in directory info, use ASCII only.")),
             0, wxBOTTOM, group);

    const auto text = [panel](wxWindowID id, const wxSize& size, long style = 0) {
        return new wxTextCtrl(panel, id, wxString(), wxDefaultPosition, size, style);
    };
    // One grid, so that every label column lines up: two pairs to a row, then the rows that
    // span the width; created in record order, which is also the keyboard's order.
    auto* grid = new wxGridBagSizer(gap, gap * 2);
    // Captured by reference in the helpers below. labelled places its cells in the current row
    // without advancing, whereas pair advances after both halves; two items in the same cells
    // would make the grid refuse the second.
    int row = 0;
    const auto labelled = [&](wxWindowID id, const char* label, int column, int span) {
        grid->Add(Label(panel, ID_PRESENCE_LABEL, wxGetTranslation(label)), wxGBPosition(row, column), wxGBSpan(1, 1),
                  wxALIGN_CENTER_VERTICAL);
        // The field starts right after its caption. For an address line, column 0 and span 3 give
        // the caption column 0 and the field columns 1 to 3.
        grid->Add(text(id, field), wxGBPosition(row, column + 1), wxGBSpan(1, span), wxEXPAND);
    };
    // The first half takes columns 0 and 1, the second 2 and 3. After the three calls below, row
    // is 3, where the first address line goes.
    const auto pair = [&](wxWindowID firstId, const char* first, wxWindowID secondId, const char* second) {
        labelled(firstId, first, 0, 1);
        labelled(secondId, second, 2, 1);
        ++row;
    };
    pair(ID_EDIT_DIRECTORY_NAME, "Name:", ID_EDIT_DIRECTORY_NICKNAME, "Nickname:");
    pair(ID_EDIT_DIRECTORY_EMAIL, "E-mail:", ID_EDIT_DIRECTORY_PHONE1, "Phone 1:");
    pair(ID_EDIT_DIRECTORY_DEPARTMENT, "Dept:", ID_EDIT_DIRECTORY_PHONE2, "Phone 2:");
    labelled(ID_EDIT_DIRECTORY_ADDRESS1, "Address 1:", 0, 3);
    ++row;
    labelled(ID_EDIT_DIRECTORY_ADDRESS2, "Address 2:", 0, 3);
    ++row;

    // A grid of its own, as four equal-ranking fields with captions above do not fit the
    // caption-and-field columns. It fills row by row, so all four captions must be added before
    // the fields.
    auto* place = new wxFlexGridSizer(4, gap / 2, gap);
    // Only city and country grow: 40 spare pixels give each of them 20, while state and zip, with
    // proportion 0, keep their widths.
    for (int column = 0; column < 4; ++column)
        place->AddGrowableCol(column, column == 1 || column == 2 ? 0 : 1);
    for (const char* label : {"City:", "State:", "Zip:", "Country:"})
        place->Add(Label(panel, ID_PRESENCE_LABEL, wxGetTranslation(label)), 0, wxALIGN_BOTTOM);
    place->Add(text(ID_EDIT_DIRECTORY_CITY, shortField), 1, wxEXPAND);
    place->Add(text(ID_EDIT_DIRECTORY_STATE, shortField), 1, wxEXPAND);
    place->Add(text(ID_EDIT_DIRECTORY_ZIP, wxSize(panel->FromDIP(70), -1)), 1, wxEXPAND);
    place->Add(text(ID_EDIT_DIRECTORY_COUNTRY, shortField), 1, wxEXPAND);
    // The post-increment places this block in row 5 and leaves row at 6 for the website, which is
    // the last line and so does not advance it.
    grid->Add(place, wxGBPosition(row++, 0), wxGBSpan(1, 4), wxEXPAND);
    labelled(ID_EDIT_DIRECTORY_WEBSITE, "Website:", 0, 3);
    // Columns 1 and 3 hold the fields and share spare width equally; the caption columns 0 and 2
    // stay as wide as their longest text.
    grid->AddGrowableCol(1, 1);
    grid->AddGrowableCol(3, 1);
    top->Add(grid, 0, wxEXPAND | wxBOTTOM, group);

    const wxSize box(panel->FromDIP(440), panel->FromDIP(64));
    top->Add(Label(panel, ID_DIRECTORY_INTERESTS_LABEL, privateNetwork ? _("Expertise:") : _("Interests:")), 0,
             wxBOTTOM, gap);
    top->Add(text(ID_EDIT_DIRECTORY_INTERESTS, box, wxTE_MULTILINE | wxTE_RICH2), 1, wxEXPAND | wxBOTTOM, gap);
    top->Add(Label(panel, ID_PRESENCE_LABEL, _("Anything:")), 0, wxBOTTOM, gap);
    // Reuses the width of the interests box, so both line up, with a taller minimum of 90 against
    // 64.
    top->Add(text(ID_EDIT_DIRECTORY_ANYTHING, wxSize(box.x, panel->FromDIP(90)), wxTE_MULTILINE | wxTE_RICH2), 1,
             wxEXPAND | wxBOTTOM, group);
    top->Add(Label(panel, ID_EDIT_DIRECTORY_NOTE,
                   privateNetwork
                       ? _("Note: City, state, country, expertise and e-mail are searchable by all users.")
                       : _("Note: City, state, country, interests and e-mail are searchable by all users.")),
             0, wxBOTTOM, group);
    top->Add(ButtonRow(panel, {{ID_EDIT_DIRECTORY_SEND, _("&Send to Server")}, {ID_PRESENCE_CLOSE, _("&Close")}},
                       ID_EDIT_DIRECTORY_SEND),
             0, wxEXPAND);
    // Sending starts out disabled and must be enabled by the code that uses the panel. As in the
    // away editor, the lookup works only once ButtonRow has created the button.
    panel->FindWindow(ID_EDIT_DIRECTORY_SEND)->Disable();
    return FinishWithMargin(panel, top, callFit, setSizer);
}
