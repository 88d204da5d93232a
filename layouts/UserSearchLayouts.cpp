/*
 * Builds the controls of the windows that add contacts and search for users. Each function creates
 * its controls as children of the given window, which owns them, stacks sizer rows in a vertical
 * top sizer and returns what FinishWithMargin makes of it. Controls are created in reading order,
 * and since wxWidgets takes the tab order from the order of creation, moving a creation line also
 * moves the control in the tab order. Plain captions share one id, so a text that has to be
 * changed later needs an id of its own.
 */
#include "layouts/UserSearchLayouts.h"

#include "layouts/LayoutSpacing.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// Uses a two-column grid for the entries and a separate centred row for the buttons that lead
// elsewhere, so the width of one doesn't set the columns of the other.
wxSizer* AddContactLayout(wxWindow* parent, bool callFit, bool setSizer)
{
    const int gap = parent->FromDIP(kControlGap);
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, gap, gap);
    grid->AddGrowableCol(1);
    grid->Add(new wxStaticText(parent, ID_USER_LABEL, _("Add user:")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxTextCtrl(parent, ID_ADD_CONTACT_USERNAME, wxString()), 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(parent, ID_USER_LABEL, _("To group:")), 0, wxALIGN_CENTER_VERTICAL);
    auto* groupRow = new wxBoxSizer(wxHORIZONTAL);
    // The width of 150 is where the choice starts; with proportion 1 it also takes the width the
    // button beside it leaves over.
    groupRow->Add(new wxChoice(parent, ID_ADD_CONTACT_GROUP, wxDefaultPosition, parent->FromDIP(wxSize(150, -1))), 1,
                  wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    auto* add = new wxButton(parent, ID_ADD_CONTACT_ADD, _("&Add Contact"));
    add->SetDefault();
    // The button is the default one but can't be pressed until other code enables it, for instance
    // once a username has been entered.
    add->Disable();
    groupRow->Add(add, 0, wxALIGN_CENTER_VERTICAL);
    // The choice and its button go in as one sizer because the grid has two cells per row; added
    // singly, the button would slip into the caption column of a third row.
    grid->Add(groupRow, 1, wxEXPAND);
    top->Add(grid, 0, wxEXPAND);
    top->Add(new wxStaticLine(parent, ID_ADD_CONTACT_LINE), 0, wxEXPAND | wxTOP | wxBOTTOM, parent->FromDIP(kGroupGap));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(parent, ID_ADD_CONTACT_SEARCH, _("User &Search...")), 0, wxRIGHT, gap);
    buttons->Add(new wxButton(parent, ID_ADD_CONTACT_CHATTY, _("&Chatty Users...")), 0, wxRIGHT, gap);
    buttons->Add(new wxButton(parent, ID_USER_CLOSE, _("&Close")), 0);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    return FinishWithMargin(parent, top, callFit, setSizer);
}

wxSizer* AddToGroupLayout(wxWindow* parent, bool callFit, bool setSizer)
{
    const int gap = parent->FromDIP(kControlGap);
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The style centres the lines of text inside the label, and the sizer flag centres the label
    // in the window. A question of several lines needs both.
    top->Add(new wxStaticText(parent, ID_ADD_TO_GROUP_QUESTION, wxString(), wxDefaultPosition, wxDefaultSize,
                              wxALIGN_CENTRE_HORIZONTAL),
             0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, parent->FromDIP(kGroupGap));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, ID_USER_LABEL, _("Add to group:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    // Proportion 0 keeps the choice at its width, as the whole row is centred instead of being
    // stretched.
    row->Add(new wxChoice(parent, ID_ADD_TO_GROUP_CHOICE, wxDefaultPosition, parent->FromDIP(wxSize(150, -1))), 0,
             wxALIGN_CENTER_VERTICAL);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, parent->FromDIP(kGroupGap));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* add = new wxButton(parent, ID_ADD_TO_GROUP_ADD, _("&Add"));
    add->SetDefault();
    buttons->Add(add, 0, wxRIGHT, gap);
    buttons->Add(new wxButton(parent, ID_ADD_TO_GROUP_CANCEL, _("&Cancel")), 0);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    return FinishWithMargin(parent, top, callFit, setSizer);
}

wxSizer* UserSearchLayout(wxWindow* parent, bool callFit, bool setSizer)
{
    const int gap = parent->FromDIP(kControlGap);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(parent, ID_USER_LABEL, _("You can search for other Talvera users by several criteria.")));
    top->Add(new wxStaticText(parent, ID_USER_LABEL, _("You can fill in some or all of search fields.")));
    top->Add(new wxStaticText(parent, ID_USER_SEARCH_SEPARATE, _("Separate different interests with a space.")), 0,
             wxBOTTOM, parent->FromDIP(kGroupGap));
    // One search field: the id and untranslated text of its caption, and the id of its text field.
    struct Row
    {
        int m_LabelId;
        const char* m_Label;
        int m_FieldId;
    };
    // The order here gives the order on screen and the tab order. The entry for "State:" thus
    // becomes the third row, with a caption under the shared id 10002 and an empty field 10234.
    // Only the interests caption has its own id, so it alone can be looked up without ambiguity.
    const Row kRows[] = {{ID_USER_SEARCH_INTERESTS_LABEL, "Interests:", ID_USER_SEARCH_INTERESTS},
                         {ID_USER_LABEL, "City:", ID_USER_SEARCH_CITY},
                         {ID_USER_LABEL, "State:", ID_USER_SEARCH_STATE},
                         {ID_USER_LABEL, "Country:", ID_USER_SEARCH_COUNTRY},
                         {ID_USER_LABEL, "Department:", ID_USER_SEARCH_DEPARTMENT},
                         {ID_USER_LABEL, "E-mail Address:", ID_USER_SEARCH_EMAIL}};
    auto* grid = new wxFlexGridSizer(2, gap, gap);
    grid->AddGrowableCol(1);
    for (const Row& row : kRows) {
        grid->Add(new wxStaticText(parent, row.m_LabelId, wxGetTranslation(row.m_Label)), 0,
                  wxALIGN_CENTER_VERTICAL);
        grid->Add(new wxTextCtrl(parent, row.m_FieldId, wxString(), wxDefaultPosition, parent->FromDIP(wxSize(220, -1))),
                  1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    }
    top->Add(grid, 0, wxEXPAND | wxBOTTOM, parent->FromDIP(kGroupGap));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* search = new wxButton(parent, ID_USER_SEARCH_SEARCH, _("&Search"));
    search->SetDefault();
    search->Disable();
    buttons->Add(search, 0, wxRIGHT, gap);
    buttons->Add(new wxButton(parent, ID_USER_CLOSE, _("&Close")), 0);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    return FinishWithMargin(parent, top, callFit, setSizer);
}

wxSizer* UserDisplayLayout(wxWindow* parent, bool callFit, bool setSizer)
{
    const int gap = parent->FromDIP(kControlGap);
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The two literals join into one string before the translation is looked up, so a catalogue
    // needs the whole sentence as its key.
    top->Add(new wxStaticText(parent, ID_USER_DISPLAY_NOTE,
                              _("The number of results can be capped; narrow your search using additional criteria "
                                "for more specific results.")),
             0, wxBOTTOM, gap);
    auto* list = new wxListCtrl(parent, ID_USER_DISPLAY_LIST, wxDefaultPosition, parent->FromDIP(wxSize(610, 160)),
                                wxLC_REPORT | wxLC_SINGLE_SEL | wxSUNKEN_BORDER);
    // The list starts disabled, while the three buttons below start enabled; the window has to
    // bring the two into line with its results.
    list->Disable();
    top->Add(list, 1, wxEXPAND | wxBOTTOM, parent->FromDIP(kGroupGap));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* directory = new wxButton(parent, ID_USER_DISPLAY_DIRECTORY, _("&View Directory Info"));
    directory->SetDefault();
    buttons->Add(directory, 0, wxRIGHT, gap);
    buttons->Add(new wxButton(parent, ID_USER_DISPLAY_ADD, _("&Add Contact")), 0, wxRIGHT, gap);
    buttons->Add(new wxButton(parent, ID_USER_DISPLAY_SEND, _("&Send Message")), 0);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL);
    return FinishWithMargin(parent, top, callFit, setSizer);
}
