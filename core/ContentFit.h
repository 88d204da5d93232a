#pragma once
// KeepContentFitted: the first window of a run is sized before the window manager has said how
// much room its frame takes. The toolkit then keeps the window's outer size and takes that room
// from the contents: the login window lost a row, its "Setup..." button squashed into a sliver
// (and GTK warned of a negative content height). The window is sized again from its contents
// whenever its client area comes out smaller than they need; with fixedHeight it keeps that
// height afterwards (it may only grow sideways). Main thread; the content is a child of the window.
#include <wx/gdicmn.h>
#include <wx/string.h>

class wxFrame;
class wxTopLevelWindow;
class wxWindow;

void KeepContentFitted(wxTopLevelWindow& window, wxWindow& content, bool fixedHeight);

// A start size, widened (never narrowed) so that the frame's tool bar shows every tool without
// its overflow arrow and its status bar's first field shows `statusText` whole beside the other
// fields and `reserved` more pixels (a field that comes and goes): GTK's tools and texts are wider
// than the sizes the windows were once drawn for.
wxSize WidenForBars(const wxFrame& frame, wxSize size, const wxString& statusText = wxString(), int reserved = 0);
