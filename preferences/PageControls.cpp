/*
 * Helpers that find a page's control by its id and read, set, enable or click it, doing nothing
 * when FindCtrl returns null. The folder chooser works on the label's text alone, so the label
 * holds the choice until the page reads it.
 */
#include "preferences/PageControls.h"

#include "core/PathLabel.h"
#include "preferences/PreferencesPage.h"
#include "preferences/PreferencesPrompts.h"

#include <wx/checkbox.h>
#include <wx/filefn.h>

bool IsExistingFolder(const wxString& path)
{
    return !path.empty() && wxDirExists(path);
}

bool IsExistingFile(const wxString& path)
{
    return !path.empty() && wxFileExists(path) && !wxDirExists(path);
}

CLayoutPathMaker MakePathLabelMaker()
{
    return [](wxWindow* parent, wxWindowID id) {
        // The parent window owns the label, hence the plain new. Without wxST_NO_AUTORESIZE a new
        // text would resize the label.
        return new CPathLabel(parent, id, wxString(), wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    };
}

wxString GetLabelText(const CPreferencesPage& page, int id)
{
    const wxWindow* label = page.FindCtrl(id);
    return label ? label->GetLabel() : wxString();
}

void SetLabelText(const CPreferencesPage& page, int id, const wxString& text)
{
    if (wxWindow* label = page.FindCtrl(id))
        label->SetLabel(text);
}

void EnableControl(const CPreferencesPage& page, int id, bool enable)
{
    if (wxWindow* control = page.FindCtrl(id))
        control->Enable(enable);
}

void BrowseFolderIntoLabel(CPreferencesPage& page, int labelId, const wxString& message)
{
    wxWindow* label = page.FindCtrl(labelId);
    if (!label)
        return;
    const wxString shown = label->GetLabel();
    const wxString chosen =
        ChoosePreferencesFolder(page.GetPageWindow(), message, IsExistingFolder(shown) ? shown : wxString());
    // An empty result means no folder was chosen, and the label keeps its path.
    if (!chosen.empty())
        label->SetLabel(chosen);
}

void PostButtonClick(CPreferencesPage& page, int buttonId)
{
    wxWindow* button = page.FindCtrl(buttonId);
    if (!button)
        return;
    // Must be on the heap: QueueEvent takes ownership and deletes it after delivery.
    auto* click = new wxCommandEvent(wxEVT_BUTTON, buttonId);
    click->SetEventObject(button);
    page.QueueEvent(click);
}
