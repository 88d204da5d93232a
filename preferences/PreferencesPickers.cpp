/*
 * Runs the font, colour and file pickers for the preferences pages. Each call opens a modal box
 * scope, gives the cancel result if that scope is already cancelled, then lets a set hook answer,
 * and shows the wx dialog only when the hook is empty. The scope lives until the function returns,
 * so it covers hook and dialog alike. The hooks sit in one process-wide object, so a hook once set
 * answers every later call until it is replaced.
 */
#include "preferences/PreferencesPickers.h"

#include "core/ModalWindows.h"

#include <wx/colordlg.h>
#include <wx/filedlg.h>
#include <wx/fontdlg.h>
#include <wx/intl.h>
#include <wx/toplevel.h>

namespace {

wxWindow* TopLevelOf(wxWindow* window)
{
    return window ? wxGetTopLevelParent(window) : nullptr;
}

} // namespace

CPreferencesPickers& GetPreferencesPickers()
{
    static CPreferencesPickers pickers;
    return pickers;
}

bool ChoosePreferencesFont(wxWindow* parent, wxFontData& data)
{
    const CModalBoxScope box(parent);
    if (box.IsCancelled())
        return false;
    if (const auto& hook = GetPreferencesPickers().m_ChooseFont)
        return hook(parent, data);
    wxFontDialog dialog(TopLevelOf(parent), data);
    dialog.SetTitle(_("Select Font"));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // Reached only after OK, so a cancelled dialog leaves the caller's data as it was.
    data = dialog.GetFontData();
    return true;
}

bool ChoosePreferencesColour(wxWindow* parent, const wxString& title, wxColourData& data)
{
    const CModalBoxScope box(parent);
    if (box.IsCancelled())
        return false;
    if (const auto& hook = GetPreferencesPickers().m_ChooseColour)
        return hook(parent, title, data);
    wxColourDialog dialog(TopLevelOf(parent), &data);
    dialog.SetTitle(title);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    data = dialog.GetColourData();
    return true;
}

wxString ChoosePreferencesFile(wxWindow* parent, const wxString& title, const wxString& folder,
                               const wxString& wildcard)
{
    const CModalBoxScope box(parent);
    if (box.IsCancelled())
        return wxString();
    if (const auto& hook = GetPreferencesPickers().m_ChooseFile)
        return hook(parent, title, folder, wildcard);
    // wxFD_CHANGE_DIR makes the chosen file's folder the working directory of the process, which
    // changes what relative paths mean afterwards.
    wxFileDialog chooser(TopLevelOf(parent), title, folder, wxString(), wildcard,
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR);
    return chooser.ShowModal() == wxID_OK ? chooser.GetPath() : wxString();
}
