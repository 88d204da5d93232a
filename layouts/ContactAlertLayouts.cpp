/*
 * Creates the controls of the contact alert window, its settings window and the contact-icon
 * question, and the icon's menu bar. The sizer functions build a vertical column, nest rows and
 * indented groups in it, and end in the same finishing helper, which receives callFit and
 * setSizer. Texts that depend on the contact are created empty under fixed ids, to be filled in
 * later through those ids. The settings window gets its path label from MakeLayoutPath, which
 * falls back to a plain label, so the layout also works without the caller's own class.
 */
#include "layouts/ContactAlertLayouts.h"

#include "layouts/LayoutSpacing.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

namespace {

// Controls under a check box or a text that belong to it stand this far to the right.
constexpr int kIndent = 20;

} // namespace

wxSizer* ContactAlertDlgLayout(wxWindow* parent, bool callFit, bool setSizer)
{
    const int gap = parent->FromDIP(kControlGap);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    // The bitmap only reserves the place: it is created at 32 x 32 with nothing drawn into it, and
    // the real picture has to be set later.
    top->Add(new wxStaticBitmap(parent, ID_ALERT_PICTURE, wxBitmap(32, 32), wxDefaultPosition, wxSize(32, 32)), 0,
             wxALIGN_TOP | wxRIGHT, parent->FromDIP(kGroupGap));
    auto* texts = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(parent, ID_ALERT_TEXT, wxString());
    text->SetFont(text->GetFont().Bold());
    texts->Add(text, 0, wxEXPAND | wxBOTTOM, gap);
    texts->Add(new wxStaticText(parent, ID_ALERT_TIME, wxString()), 0, wxEXPAND | wxBOTTOM, gap);
    texts->Add(new wxCheckBox(parent, ID_ALERT_DISABLE, _("Disable this alert")), 0, wxTOP, gap);
    // Proportion 1 gives the texts all the width that the picture leaves, so longer alert texts
    // gain room when the window is widened.
    top->Add(texts, 1, wxEXPAND);
    column->Add(top, 0, wxEXPAND | wxBOTTOM, parent->FromDIP(kGroupGap));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(parent, ID_ALERT_SEND_MESSAGE, _("&Send Message")), 0, wxRIGHT, gap);
    auto* close = new wxButton(parent, ID_ALERT_CLOSE, _("&Close"));
    close->SetDefault();
    buttons->Add(close, 0);
    column->Add(buttons, 0, wxALIGN_RIGHT);
    return FinishWithMargin(parent, column, callFit, setSizer);
}

wxWindow* MakeLayoutPath(wxWindow* parent, wxWindowID id, const CLayoutPathMaker& makePath, int minWidth)
{
    // The maker is tested first because calling an empty std::function throws. A maker that
    // returns null leads to the same plain label, so the result is never null.
    wxWindow* path = makePath ? makePath(parent, id) : nullptr;
    if (!path)
        path = new wxStaticText(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    // Applied to the maker's label and the plain one alike. Only the width is fixed; -1 leaves the
    // height to the control. The plain label does not resize itself to its text, so a long path
    // cannot widen it.
    path->SetMinSize(wxSize(parent->FromDIP(minWidth), -1));
    return path;
}

wxSizer* ContactAlertSetDlgLayout(wxWindow* parent, const CLayoutPathMaker& makePath, bool callFit, bool setSizer)
{
    const int gap = parent->FromDIP(kControlGap);
    // Three depths come from this one value. At 96 dots per inch it is 20 pixels: the check boxes
    // stand at 10, the groups that belong to them at 20, and the radio buttons inside the offline
    // group at 20 + 10 = 30.
    const int indent = parent->FromDIP(kIndent);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* when = new wxStaticText(parent, ID_ALERT_SET_WHEN, wxString());
    when->SetFont(when->GetFont().Bold());
    column->Add(when, 0, wxEXPAND | wxBOTTOM, gap);
    column->Add(new wxCheckBox(parent, ID_ALERT_SET_ONLINE, _("Comes online")), 0, wxLEFT | wxBOTTOM, indent / 2);
    column->Add(new wxCheckBox(parent, ID_ALERT_SET_RETURNS, _("Returns from away")), 0, wxLEFT, indent / 2);

    auto* notify = new wxStaticText(parent, ID_ALERT_SET_NOTIFY, _("Notify me by..."));
    notify->SetFont(notify->GetFont().Bold());
    column->Add(notify, 0, wxEXPAND | wxTOP | wxBOTTOM, parent->FromDIP(kGroupGap) / 2 + gap / 2);
    column->Add(new wxCheckBox(parent, ID_ALERT_SET_WINDOW, _("Showing contact alert window")), 0,
                wxLEFT | wxBOTTOM, indent / 2);
    auto* offline = new wxBoxSizer(wxVERTICAL);
    offline->Add(new wxStaticText(parent, ID_ALERT_SET_OFFLINE_TEXT, wxString()), 0, wxEXPAND | wxBOTTOM, gap);
    // wxRB_GROUP starts a new group and the next radio button, made without it, joins that group.
    // The two must therefore be created in this order, with no other group started between them,
    // to exclude each other.
    offline->Add(new wxRadioButton(parent, ID_ALERT_SET_UPDATE, _("Update window"), wxDefaultPosition, wxDefaultSize,
                                   wxRB_GROUP),
                 0, wxLEFT | wxBOTTOM, indent / 2);
    offline->Add(new wxRadioButton(parent, ID_ALERT_SET_REMOVE, _("Remove window")), 0, wxLEFT, indent / 2);
    column->Add(offline, 0, wxEXPAND | wxLEFT | wxBOTTOM, indent);
    column->Add(new wxCheckBox(parent, ID_ALERT_SET_SOUND, _("Playing a custom sound")), 0, wxLEFT | wxBOTTOM,
                indent / 2);

    // The path and its buttons form one group, so a single border on the group indents them
    // together under the sound check box.
    auto* sound = new wxBoxSizer(wxVERTICAL);
    // Wide enough for a usual path; longer ones are shortened by the label.
    sound->Add(MakeLayoutPath(parent, ID_ALERT_SET_PATH, makePath, 240), 0, wxEXPAND | wxBOTTOM, gap);
    auto* soundButtons = new wxBoxSizer(wxHORIZONTAL);
    soundButtons->Add(new wxButton(parent, ID_ALERT_SET_BROWSE, _("&Browse...")), 0, wxRIGHT, gap);
    soundButtons->Add(new wxButton(parent, ID_ALERT_SET_PREVIEW, _("&Preview")), 0);
    sound->Add(soundButtons, 0);
    column->Add(sound, 0, wxEXPAND | wxLEFT, indent);

    auto* save = new wxButton(parent, ID_ALERT_SET_SAVE, _("&Save"));
    save->SetDefault();
    column->Add(save, 0, wxALIGN_RIGHT | wxTOP, parent->FromDIP(kGroupGap));
    return FinishWithMargin(parent, column, callFit, setSizer);
}

wxSizer* ContactIconDlgLayout(wxWindow* parent, bool callFit, bool setSizer)
{
    const int gap = parent->FromDIP(kControlGap);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(parent, ID_ICON_QUESTION, _("Would you like to accept this icon for display?")), 0,
                wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, gap);
    auto* pane = new wxPanel(parent, ID_ICON_PANE, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER);
    // One column whose only cell grows in both directions, so a picture added later can be centred
    // in the pane. The grid is empty here; the minimum sizes keep the pane at 64 x 64 until
    // something is put in.
    auto* grid = new wxFlexGridSizer(1, 0, 0);
    grid->SetMinSize(64, 64);
    grid->AddGrowableCol(0);
    grid->AddGrowableRow(0);
    pane->SetSizer(grid);
    pane->SetMinSize(wxSize(64, 64));
    column->Add(pane, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, parent->FromDIP(kGroupGap));
    auto* answers = new wxBoxSizer(wxHORIZONTAL);
    auto* yes = new wxButton(parent, ID_ICON_YES, _("&Yes"));
    yes->SetDefault();
    answers->Add(yes, 0, wxRIGHT, gap);
    answers->Add(new wxButton(parent, ID_ICON_NO, _("&No")), 0);
    column->Add(answers, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, parent->FromDIP(kGroupGap));
    // Shares its id with the question at the top, so a search by id cannot tell the two texts
    // apart.
    column->Add(new wxStaticText(parent, ID_ICON_QUESTION, _("Change your contact icon preference:")), 0,
                wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, gap);
    auto* preferences = new wxBoxSizer(wxHORIZONTAL);
    // The doubled "&&" shows as one ampersand and the single "&" marks the access key: the button
    // reads "Yes & Always Accept", with A as its key.
    preferences->Add(new wxButton(parent, ID_ICON_ALWAYS, _("Yes && &Always Accept")), 0, wxRIGHT, gap);
    preferences->Add(new wxButton(parent, ID_ICON_NEVER, _("No && &Never Accept")), 0);
    column->Add(preferences, 0, wxALIGN_CENTER_HORIZONTAL);
    return FinishWithMargin(parent, column, callFit, setSizer);
}

wxMenuBar* BuildContactIconMenuBar()
{
    auto* menu = new wxMenu;
    menu->Append(ID_ICON_PREFERENCES, _("Open contact icon preferences"));
    menu->Append(ID_ICON_DO_NOT_DISPLAY, _("Do not display this icon again"));
    // The bar owns the menu once it is appended, so the menu lives only as long as the bar.
    auto* bar = new wxMenuBar;
    bar->Append(menu, _("Icon"));
    return bar;
}
