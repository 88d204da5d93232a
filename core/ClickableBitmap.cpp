/*
 * Relays a left press to the parent's event queue while the picture's own handling continues.
 */
#include "core/ClickableBitmap.h"

wxBEGIN_EVENT_TABLE(CClickableBitmap, wxGenericStaticBitmap)
    EVT_LEFT_DOWN(CClickableBitmap::OnLeftDown)
wxEND_EVENT_TABLE()

CClickableBitmap::CClickableBitmap(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos,
                                   const wxSize& size, long style, const wxString& name)
    : wxGenericStaticBitmap(parent, id, bitmap, pos, size, style, name)
{
}

void CClickableBitmap::OnLeftDown(wxMouseEvent& event)
{
    event.SetEventObject(this);
    // The queue takes ownership and delivers after this handler has returned, so it needs a heap
    // copy.
    if (wxWindow* parent = GetParent())
        wxQueueEvent(parent->GetEventHandler(), event.Clone());
    event.Skip();
}
