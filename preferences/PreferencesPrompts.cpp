/*
 * Asks the questions of the preferences pages: Yes/No boxes, folder and file choosers, and a popup
 * menu. Each function holds a modal box scope while it waits and returns the cancel answer (false,
 * an empty string or no menu) when the scope is already cancelled; that test comes before the
 * hook, so a hook is not called then either. An empty hook leads to the wx dialog, and the private
 * key check box is carried out of the export chooser by a small customize hook.
 */
#include "preferences/PreferencesPrompts.h"

#include "core/ModalWindows.h"

#include <wx/colordlg.h>
#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filedlgcustomize.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

namespace {

wxWindow* TopLevelOf(wxWindow* window)
{
    return window ? wxGetTopLevelParent(window) : nullptr;
}

const wxString kTextFiles = "Text Files (*.txt)|*.txt";

// The export chooser's "Include my private key", unticked at first.
class CPrivateKeyChoice : public wxFileDialogCustomizeHook
{
public:
    void AddCustomControls(wxFileDialogCustomize& customizer) override
    {
        m_CheckBox = customizer.AddCheckBox(_("Include my private key"));
        m_CheckBox->SetValue(false);
    }
    // wx calls this when the dialog is accepted, while its controls still exist. The tick is
    // copied into a plain bool because the check box must not be touched once the dialog has
    // closed.
    void TransferDataFromCustomControls() override { m_Include = m_CheckBox && m_CheckBox->GetValue(); }

    bool IsIncluded() const { return m_Include; }

private:
    wxFileDialogCheckBox* m_CheckBox = nullptr;
    bool m_Include = false;
};

} // namespace

CPreferencesPrompts& GetPreferencesPrompts()
{
    static CPreferencesPrompts prompts;
    return prompts;
}

bool AskPreferencesQuestion(wxWindow* parent, const wxString& caption, const wxString& text, long icon)
{
    const CModalBoxScope box(parent);
    if (box.IsCancelled())
        return false;
    if (const auto& hook = GetPreferencesPrompts().m_AskYesNo)
        return hook(parent, caption, text, icon);
    // wxMessageBox answers with wxYES, not wxID_YES; closing the box counts as No.
    return wxMessageBox(text, caption, wxYES_NO | icon, TopLevelOf(parent)) == wxYES;
}

wxString ChoosePreferencesFolder(wxWindow* parent, const wxString& message, const wxString& start)
{
    const CModalBoxScope box(parent);
    if (box.IsCancelled())
        return wxString();
    if (const auto& hook = GetPreferencesPrompts().m_ChooseFolder)
        return hook(parent, message, start);
    wxDirDialog chooser(TopLevelOf(parent), message, start, wxDD_DEFAULT_STYLE);
    return chooser.ShowModal() == wxID_OK ? chooser.GetPath() : wxString();
}

wxString ChoosePreferencesExportFile(wxWindow* parent, const wxString& defaultName, bool offerPrivateKey,
                                     bool& includePrivateKey)
{
    // Cleared before the first return, so a cancelled scope or chooser can't leave a true from the
    // caller behind.
    includePrivateKey = false;
    const CModalBoxScope box(parent);
    if (box.IsCancelled())
        return wxString();
    if (const auto& hook = GetPreferencesPrompts().m_ChooseExportFile)
        return hook(parent, defaultName, offerPrivateKey, includePrivateKey);
    wxFileDialog chooser(TopLevelOf(parent), _("Export Preferences"), wxString(), defaultName, kTextFiles,
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR);
    // The chooser keeps only a reference to this object, so it has to live until ShowModal has
    // returned.
    CPrivateKeyChoice choice;
    if (offerPrivateKey)
        chooser.SetCustomizeHook(choice);
    if (chooser.ShowModal() != wxID_OK)
        return wxString();
    // Without the offer the hook is never attached, and the result stays false.
    includePrivateKey = offerPrivateKey && choice.IsIncluded();
    return chooser.GetPath();
}

wxString ChoosePreferencesImportFile(wxWindow* parent, const wxString& title, const wxString& defaultName)
{
    const CModalBoxScope box(parent);
    if (box.IsCancelled())
        return wxString();
    if (const auto& hook = GetPreferencesPrompts().m_ChooseImportFile)
        return hook(parent, title, defaultName);
    wxFileDialog chooser(TopLevelOf(parent), title, wxString(), defaultName, kTextFiles,
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR);
    return chooser.ShowModal() == wxID_OK ? chooser.GetPath() : wxString();
}

void PopupPreferencesMenu(wxWindow* window, wxMenu& menu)
{
    const CModalBoxScope box(window);
    if (box.IsCancelled())
        return;
    if (const auto& hook = GetPreferencesPrompts().m_PopupMenu)
        return hook(window, menu);
    // The mouse position is in screen coordinates while PopupMenu expects those of the window. The
    // window is used directly here, so it must not be null.
    window->PopupMenu(&menu, window->ScreenToClient(wxGetMousePosition()));
}
