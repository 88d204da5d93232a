#include "layouts/ConversationLayouts.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

constexpr int kBorder = 5;

wxTextCtrl* MakeText(wxWindow* parent, wxWindowID id, const wxSize& size, long style, const CLayoutTextMaker& maker)
{
    if (maker)
        if (wxTextCtrl* made = maker(parent, id, size, style))
            return made;
    return new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, size, style);
}

} // namespace

wxSizer* NewMacroLayout(wxWindow* panel, const CLayoutTextMaker& makeText, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(MakeText(panel, ID_NEW_MACRO_DEFINITION, wxSize(320, 140), wxTE_MULTILINE | wxTE_RICH2, makeText), 1,
             wxEXPAND | wxALL, kBorder);

    auto* nameRow = new wxBoxSizer(wxHORIZONTAL);
    nameRow->Add(new wxStaticText(panel, ID_NEW_MACRO_LABEL, _("Macro name:")), 0,
                 wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, kBorder);
    nameRow->Add(MakeText(panel, ID_NEW_MACRO_NAME, wxSize(160, -1), 0, makeText), 1,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
    top->Add(nameRow, 0, wxEXPAND | wxTOP | wxBOTTOM, kBorder);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* save = new wxButton(panel, ID_NEW_MACRO_SAVE, _("&Save"));
    save->SetDefault();
    save->Disable();
    buttons->Add(save, 0, wxALL, kBorder);
    buttons->Add(new wxButton(panel, ID_NEW_MACRO_CANCEL, _("&Cancel")), 0, wxALL, kBorder);
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, kBorder);
    auto* margin = new wxBoxSizer(wxVERTICAL);
    margin->Add(top, 1, wxEXPAND | wxALL, kBorder);
    return FinishLayout(panel, margin, callFit, setSizer);
}

wxSizer* ChatPasswordLayout(wxWindow* parent, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    const auto line = [&](const wxString& text) {
        top->Add(new wxStaticText(parent, ID_PASSWORD_TEXT, text), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kBorder);
    };
    line(_("The message that you are sending contains your Talvera password, which you usually want to keep "
           "private."));
    line(_("Do you still want to send this message?"));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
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
