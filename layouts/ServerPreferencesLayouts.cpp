/*
 * Builds the controls of three preference pages, each stacked in one vertical sizer: explanatory
 * text first, then the inputs, a send button and a status line. The page functions share the
 * file-local helpers for wrapped text, labelled fields and the status line, and hand the finished
 * column to FinishWithMargin together with the caller's callFit and setSizer. No value is loaded
 * and no event is bound here, so the fixed ids are the way to reach the controls afterwards. The
 * send buttons are created disabled and stay unusable until other code enables them.
 */
#include "layouts/ServerPreferencesLayouts.h"

#include "layouts/LayoutSpacing.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/radiobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

constexpr int kStatusLines = 3;

// The status line: centred, keeping its size when its text changes, three lines high.
wxStaticText* StatusLine(wxWindow* page)
{
    // Without wxST_NO_AUTORESIZE each SetLabel would shrink or grow the label to its text, and the
    // centring would have no spare width to work in.
    auto* status = new wxStaticText(page, ID_SERVER_PAGE_STATUS, wxString(), wxDefaultPosition, wxDefaultSize,
                                    wxST_NO_AUTORESIZE | wxALIGN_CENTRE_HORIZONTAL);
    // The label starts empty, so its best size would reserve almost nothing; this minimum holds
    // the room. With a character height of 16 pixels it is 3 * 16 = 48 pixels high. GetCharHeight
    // already returns the window's own pixels, so only the width goes through FromDIP.
    status->SetMinSize(wxSize(page->FromDIP(kTextWrapWidth), kStatusLines * status->GetCharHeight()));
    return status;
}

// Wrap puts line breaks into the label once, for the width given here. The text does not flow
// again when the page gets wider, and a new label text would need another Wrap.
wxStaticText* Wrapped(wxWindow* page, const wxString& text)
{
    auto* label = new wxStaticText(page, ID_PREFERENCES_LABEL, text);
    label->Wrap(page->FromDIP(kTextWrapWidth));
    return label;
}

// A label and its field in a two-column grid; a field for text grows with the grid, one for a
// number keeps its width.
wxTextCtrl* AddField(wxWindow* page, wxFlexGridSizer* grid, const wxString& label, int id, int width, long style = 0,
                     bool grows = true)
{
    // The grid fills its cells in the order of the Add calls, so label and field have to be added
    // as a pair; a single extra item would push every later field into the label column.
    grid->Add(new wxStaticText(page, ID_PREFERENCES_LABEL, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* field = new wxTextCtrl(page, id, wxString(), wxDefaultPosition, wxSize(page->FromDIP(width), -1), style);
    // In a grid it is wxEXPAND that stretches the field to its cell, and the caller's
    // AddGrowableCol(1) that widens the cell. Without wxEXPAND a field made 50 wide stays 50
    // however wide the cell becomes.
    grid->Add(field, grows ? 1 : 0, grows ? wxEXPAND : 0);
    return field;
}

} // namespace

wxSizer* ContactsPageLayout(wxWindow* page, bool callFit, bool setSizer)
{
    const int gap = page->FromDIP(kControlGap);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(Wrapped(page, _("The preferences here relate to your contact list and are stored on the server.")),
                0, wxBOTTOM, gap);
    column->Add(page->FromDIP(20), page->FromDIP(20));
    // wxTRANSLATE only marks the text for the message catalogue and leaves the plain literal in
    // the table; the lookup happens in the loop through wxGetTranslation. A text added without the
    // mark would not be extracted for translation.
    const struct {
        int m_Id;
        const char* m_Text;
    } kBoxes[] = {
        {ID_CONTACTS_PAGE_NOTIFY, wxTRANSLATE("Notify me when someone adds me to their contact list")},
        {ID_CONTACTS_PAGE_WHITELIST,
         wxTRANSLATE("Whitelist my contact list so that only users on my list can see me online or contact me")},
        {ID_CONTACTS_PAGE_SUPER_BUDDY,
         wxTRANSLATE("I would like to be a super buddy that is randomly added to new users' contact lists")},
    };
    for (const auto& entry : kBoxes) {
        auto* box = new wxCheckBox(page, entry.m_Id, wxGetTranslation(entry.m_Text));
        box->Disable();
        column->Add(box, 0, wxBOTTOM, gap);
    }
    // The Offline E-mail page gives its button the same id, so a search by id has to start at the
    // page and not at a window that holds both pages.
    auto* send = new wxButton(page, ID_SERVER_PAGE_SEND, _("&Send to Server"));
    send->Disable();
    column->Add(send, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, gap);
    // Proportion 1 gives the status line all spare height, which keeps the controls above it
    // together at the top.
    column->Add(StatusLine(page), 1, wxEXPAND);
    return FinishWithMargin(page, column, callFit, setSizer);
}

wxSizer* PasswordPageLayout(wxWindow* page, bool callFit, bool setSizer)
{
    const int gap = page->FromDIP(kControlGap);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(Wrapped(page, _("Your password must be at least five characters long, and a maximum of 20 "
                                "characters long.")),
                0, wxBOTTOM, gap);
    column->Add(Wrapped(page, _("Passwords must not be based on an English word, or the password will be "
                                "rejected.")),
                0, wxBOTTOM, page->FromDIP(kGroupGap));

    auto* grid = new wxFlexGridSizer(2, gap, gap);
    grid->AddGrowableCol(1);
    AddField(page, grid, _("Current password:"), ID_PASSWORD_PAGE_CURRENT, 80, wxTE_PASSWORD);
    // AddField returns the field so that it can be disabled in place. This field and the next have
    // the same label and differ only in their ids.
    AddField(page, grid, _("New password:"), ID_PASSWORD_PAGE_NEW, 80, wxTE_PASSWORD)->Disable();
    AddField(page, grid, _("New password:"), ID_PASSWORD_PAGE_CONFIRM, 80, wxTE_PASSWORD)->Disable();
    column->Add(grid, 0, wxEXPAND | wxBOTTOM, gap);

    auto* send = new wxButton(page, ID_PASSWORD_PAGE_SEND, _("&Send to Server"));
    send->Disable();
    column->Add(send, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, gap);
    // Taking the spare height here also pushes the forum note down to the bottom edge of the page.
    column->Add(StatusLine(page), 1, wxEXPAND | wxBOTTOM, gap);
    // The centring style shows only because wxEXPAND makes the label wider than its text.
    column->Add(new wxStaticText(page, ID_PASSWORD_PAGE_FORUM_NOTE,
                                 _("Note: If you also have a forum account, that password will NOT be changed"),
                                 wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL),
                0, wxEXPAND);
    return FinishWithMargin(page, column, callFit, setSizer);
}

wxSizer* OfflineEmailPageLayout(wxWindow* page, bool callFit, bool setSizer)
{
    const int gap = page->FromDIP(kControlGap);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxCheckBox(page, ID_OFFLINE_EMAIL_ENABLE, _("&Enable delivery of my offline messages via e-mail")),
                0, wxBOTTOM, gap);
    column->Add(new wxStaticText(page, ID_PREFERENCES_LABEL,
                                 _("If enabled, offline messages are gathered and sent every 15 minutes.")),
                0, wxBOTTOM, page->FromDIP(kGroupGap));

    auto* boxes = new wxBoxSizer(wxHORIZONTAL);
    // The order fixes the selection index of the radio box: 0 is anyone, 1 the contact list, 2 the
    // 'always visible' contacts. Reordering the texts changes what an index means to code that
    // reads or sets it.
    const wxString whose[] = {_("Anyone"), _("Only users on my contact list"),
                              _("Only contacts set to 'always visible'")};
    // The count 3 has to match the array. With wxRA_SPECIFY_COLS the 1 after the choices means one
    // column, so they stand below each other; wxEXPAND gives this box and the two-choice box
    // beside it the same height.
    boxes->Add(new wxRadioBox(page, ID_OFFLINE_EMAIL_WHOSE, _("Send offline messages from"), wxDefaultPosition,
                              wxDefaultSize, 3, whose, 1, wxRA_SPECIFY_COLS),
               0, wxEXPAND);
    boxes->Add(page->FromDIP(10), page->FromDIP(10));
    const wxString formats[] = {_("Individual messages"), _("Digest")};
    boxes->Add(new wxRadioBox(page, ID_OFFLINE_EMAIL_FORMAT, _("E-mail Format"), wxDefaultPosition, wxDefaultSize, 2,
                              formats, 1, wxRA_SPECIFY_COLS),
               0, wxEXPAND);
    column->Add(boxes, 0, wxBOTTOM, page->FromDIP(kGroupGap));

    auto* grid = new wxFlexGridSizer(2, gap, gap);
    grid->AddGrowableCol(1);
    AddField(page, grid, _("Send e-mail to:"), ID_OFFLINE_EMAIL_RECIPIENT, 80);
    AddField(page, grid, _("E-mail is from:"), ID_OFFLINE_EMAIL_SENDER, 80);
    AddField(page, grid, _("E-mail subject:"), ID_OFFLINE_EMAIL_SUBJECT, 80);
    // The 0 is the default style, spelled out only to reach the last argument, which keeps the two
    // number fields at their width while the three text fields above grow.
    AddField(page, grid, _("Max daily e-mails:"), ID_OFFLINE_EMAIL_MAX_DAILY, 50, 0, false);
    AddField(page, grid, _("Current e-mail count:"), ID_OFFLINE_EMAIL_COUNT, 50, 0, false);
    column->Add(grid, 0, wxEXPAND | wxBOTTOM, gap);

    auto* send = new wxButton(page, ID_SERVER_PAGE_SEND, _("&Send to Server"));
    send->Disable();
    column->Add(send, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP | wxBOTTOM, gap);
    column->Add(StatusLine(page), 1, wxEXPAND);
    return FinishWithMargin(page, column, callFit, setSizer);
}
