/*
 * Puts wxWidgets dialogs behind virtual calls on one replaceable object shared by the whole
 * process. The question dialogs live only for their call and hand back a plain value, while a
 * progress dialog lives as long as the object returned to the caller. GetLogWindowPrompts reads
 * the shared slot and SetLogWindowPrompts swaps its content, never leaving it empty afterwards.
 */
#include "conversations/LogWindowPrompts.h"

#include "core/DatePicker.h"
#include "core/ErrorMessage.h"

#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/progdlg.h>
#include <wx/textdlg.h>

#include <algorithm>

namespace {

class CDialogProgress : public CLogProgress
{
public:
    CDialogProgress(wxWindow* parent, const wxString& title, const wxString& message, int maximum)
        : m_Maximum(std::max(1, maximum)),
          m_Dialog(title, message, m_Maximum, parent,
                   wxPD_CAN_ABORT | wxPD_ELAPSED_TIME | wxPD_ESTIMATED_TIME | wxPD_REMAINING_TIME |
                       wxPD_AUTO_HIDE | wxPD_APP_MODAL)
    {
    }
    // Values outside the dialog's range are pulled in: with a maximum of 5, a 7 is passed on as 5.
    bool Update(int value) override { return m_Dialog.Update(std::clamp(value, 0, m_Maximum)); }

private:
    // Must stay declared before m_Dialog: members are initialised in this order, and the dialog's
    // constructor reads the maximum, raised to at least 1.
    int m_Maximum;
    wxProgressDialog m_Dialog;
};

std::unique_ptr<CLogWindowPrompts>& Installed()
{
    // Created on first use, so it does not depend on the initialisation order of other globals.
    static std::unique_ptr<CLogWindowPrompts> prompts = std::make_unique<CLogWindowPrompts>();
    return prompts;
}

} // namespace

void CLogWindowPrompts::ShowMessage(wxWindow* parent, const wxString& caption, const wxString& text, bool error)
{
    if (error)
        ShowErrorMessage(parent, caption, text);
    else
        wxMessageBox(text, caption, wxOK | wxICON_INFORMATION, parent);
}

std::optional<wxDateTime> CLogWindowPrompts::AskDate(wxWindow* parent, const wxString& title, const wxDateTime& date)
{
    CCalendarDlg dialog(parent, title, date);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.GetDate();
}

wxString CLogWindowPrompts::AskSaveFile(wxWindow* parent, const wxString& title, const wxString& wildcard,
                                        const wxString& defaultName)
{
    wxFileDialog dialog(parent, title, wxEmptyString, defaultName, wildcard, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    return dialog.ShowModal() == wxID_OK ? dialog.GetPath() : wxString();
}

std::optional<wxString> CLogWindowPrompts::AskText(wxWindow* parent, const wxString& message, const wxString& caption,
                                                   const wxString& defaultValue)
{
    wxTextEntryDialog dialog(parent, message, caption, defaultValue);
    // Cancelling stays distinct from confirming an empty line, which returns an empty string.
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.GetValue();
}

std::unique_ptr<CLogProgress> CLogWindowPrompts::BeginProgress(wxWindow* parent, const wxString& title,
                                                               const wxString& message, int maximum)
{
    return std::make_unique<CDialogProgress>(parent, title, message, maximum);
}

void CLogWindowPrompts::PopupMenu(wxWindow& window, wxMenu& menu, const wxPoint& position)
{
    window.PopupMenu(&menu, position);
}

CLogWindowPrompts& GetLogWindowPrompts()
{
    return *Installed();
}

std::unique_ptr<CLogWindowPrompts> SetLogWindowPrompts(std::unique_ptr<CLogWindowPrompts> prompts)
{
    // The old set is moved out before the slot is refilled, as the assignment would otherwise
    // destroy it. The caller now owns it; dropping the result deletes it and leaves earlier
    // references from GetLogWindowPrompts dangling.
    std::unique_ptr<CLogWindowPrompts> previous = std::move(Installed());
    Installed() = prompts ? std::move(prompts) : std::make_unique<CLogWindowPrompts>();
    return previous;
}
