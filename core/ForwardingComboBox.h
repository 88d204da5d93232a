#pragma once
// CForwardComboBox: a combo box that lets its parent window handle every key-down event first,
// so that the parent's key handling (Enter in the login window) sees keys typed into the box.
// When the parent does not handle a key, the box goes on as usual and typed characters reach
// it as character events. Tab leads from its text to the next field, never to the list's arrow.

#include <wx/combobox.h>

class CForwardComboBox : public wxComboBox
{
public:
    CForwardComboBox() = default;
    CForwardComboBox(wxWindow* parent, wxWindowID id, const wxString& value = wxString(),
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                     const wxArrayString& choices = wxArrayString(), long style = 0,
                     const wxValidator& validator = wxDefaultValidator,
                     const wxString& name = wxASCII_STR(wxComboBoxNameStr));

private:
    void OnKeyDown(wxKeyEvent& event);

    wxDECLARE_DYNAMIC_CLASS(CForwardComboBox);
    wxDECLARE_EVENT_TABLE();
};
