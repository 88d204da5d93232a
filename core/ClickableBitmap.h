#pragma once
// CClickableBitmap: a picture that passes a left button press on to its parent window (a copy
// of the mouse event, queued, with the picture as its object). The conversation window's status
// bar builds its status symbols from it.
//
// It draws itself (a generic static bitmap): the native GTK picture has no window of its own
// and would never see the click.

#include <wx/generic/statbmpg.h>

class CClickableBitmap : public wxGenericStaticBitmap
{
public:
    CClickableBitmap(wxWindow* parent, wxWindowID id, const wxBitmap& bitmap, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize, long style = 0,
                     const wxString& name = wxStaticBitmapNameStr);

private:
    void OnLeftDown(wxMouseEvent& event);

    wxDECLARE_EVENT_TABLE();
};
