/*
 * Shows a modal error box over the parent's top-level window, or passes the same arguments to an
 * installed handler; a cancelled modal scope ends the call before either.
 */
#include "core/ErrorMessage.h"

#include "core/ModalWindows.h"

#include <wx/msgdlg.h>
#include <wx/toplevel.h>
#include <wx/window.h>

#include <utility>

namespace {
CErrorMessageHandler& Handler()
{
    static CErrorMessageHandler handler;
    return handler;
}
} // namespace

void ShowErrorMessage(wxWindow* parent, const wxString& caption, const wxString& text)
{
    const CModalBoxScope box(parent);
    if (box.IsCancelled())
        return;
    if (Handler()) {
        Handler()(parent, caption, text);
        return;
    }
    wxWindow* owner = parent ? wxGetTopLevelParent(parent) : nullptr;
    wxMessageBox(text, caption, wxOK | wxICON_ERROR, owner);
}

CErrorMessageHandler SetErrorMessageHandler(CErrorMessageHandler handler)
{
    // The old handler goes back to the caller, who can reinstall it later.
    return std::exchange(Handler(), std::move(handler));
}
