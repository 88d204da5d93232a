/*
 * Asks the X server itself about a window's focus or mapping, and answers false while events still
 * wait on this side, so callers must ask repeatedly. Without an X11 window it falls back on what
 * wxWidgets reports.
 */
#include "support/WindowFocus.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/toplevel.h>

namespace TestSupport {

bool HoldsKeyboard(wxTopLevelWindow& window)
{
    GdkWindow* own = gtk_widget_get_window(window.GetHandle());
    if (!own || !GDK_IS_X11_WINDOW(own))
        return window.IsActive();
    Display* display = GDK_WINDOW_XDISPLAY(own);
    // A round trip: what the server sent before is on this side now.
    XSync(display, False);
    // XPending sees events still in Xlib's queue, gtk_events_pending also those GTK has yet to
    // handle.
    if (XPending(display) > 0 || gtk_events_pending())
        return false;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus == GDK_WINDOW_XID(own) && window.IsActive();
}

bool IsShownAtServer(wxTopLevelWindow& window)
{
    GdkWindow* own = gtk_widget_get_window(window.GetHandle());
    if (!own || !GDK_IS_X11_WINDOW(own))
        return window.IsShownOnScreen();
    Display* display = GDK_WINDOW_XDISPLAY(own);
    XSync(display, False);
    if (XPending(display) > 0 || gtk_events_pending())
        return false;
    XWindowAttributes attributes;
    // IsViewable requires the window's ancestors to be mapped too.
    return XGetWindowAttributes(display, GDK_WINDOW_XID(own), &attributes) && attributes.map_state == IsViewable;
}

} // namespace TestSupport
