#include "core/ForwardingComboBox.h"

wxIMPLEMENT_DYNAMIC_CLASS(CForwardComboBox, wxComboBox);

wxBEGIN_EVENT_TABLE(CForwardComboBox, wxComboBox)
    EVT_KEY_DOWN(CForwardComboBox::OnKeyDown)
wxEND_EVENT_TABLE()

CForwardComboBox::CForwardComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                                   const wxSize& size, const wxArrayString& choices, long style,
                                   const wxValidator& validator, const wxString& name)
    : wxComboBox(parent, id, value, pos, size, choices, style, validator, name)
{
}

void CForwardComboBox::OnKeyDown(wxKeyEvent& event)
{
    wxWindow* parent = GetParent();
    const bool handled = parent && parent->GetEventHandler()->ProcessEvent(event);
    // Unhandled keys go on to the box, so their characters are typed into it.
    if (!handled)
        event.Skip();
}
