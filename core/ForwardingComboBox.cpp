#include "core/ForwardingComboBox.h"

#include <gtk/gtk.h>

namespace {

void KeepArrowOutOfTabOrder(GtkWidget* widget, gpointer data)
{
    if (GTK_IS_TOGGLE_BUTTON(widget))
        gtk_widget_set_can_focus(widget, FALSE);
    else if (GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), KeepArrowOutOfTabOrder, data);
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CForwardComboBox, wxComboBox);

wxBEGIN_EVENT_TABLE(CForwardComboBox, wxComboBox)
    EVT_KEY_DOWN(CForwardComboBox::OnKeyDown)
wxEND_EVENT_TABLE()

CForwardComboBox::CForwardComboBox(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                                   const wxSize& size, const wxArrayString& choices, long style,
                                   const wxValidator& validator, const wxString& name)
    : wxComboBox(parent, id, value, pos, size, choices, style, validator, name)
{
    // GTK lets Tab stop at the list's arrow once the list has entries: the password typed next
    // went nowhere and Enter opened the list. The arrow still opens it with the mouse or Alt+Down.
    if (GtkWidget* widget = GetHandle(); widget && GTK_IS_CONTAINER(widget))
        gtk_container_forall(GTK_CONTAINER(widget), KeepArrowOutOfTabOrder, nullptr);
}

void CForwardComboBox::OnKeyDown(wxKeyEvent& event)
{
    wxWindow* parent = GetParent();
    const bool handled = parent && parent->GetEventHandler()->ProcessEvent(event);
    // Unhandled keys go on to the box, so their characters are typed into it.
    if (!handled)
        event.Skip();
}
