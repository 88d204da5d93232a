/*
 * Keeps one replaceable prompt object for the whole program and supplies the default, which shows
 * each prompt as a modal box over the owner's window. Callers fetch the object through
 * GetSessionPrompts and pass texts already translated by SessionText.
 */
#include "session/SessionPrompts.h"

#include "core/NewVersionDialog.h"
#include "session/ClientCore.h"
#include "session/TimedMessageDlg.h"

#include <wx/intl.h>
#include <wx/msgdlg.h>

namespace {

// A null owner, or a handler that is no window, gives null and so a box without a parent.
wxWindow* ParentOf(wxEvtHandler* owner)
{
    return dynamic_cast<wxWindow*>(owner);
}

class CMessageBoxPrompts : public CSessionPrompts
{
public:
    void ShowMessage(wxEvtHandler* owner, const wxString& title, const wxString& text, EIcon icon) override
    {
        wxMessageBox(text, title, wxOK | (icon == EIcon::Error ? wxICON_ERROR : wxICON_INFORMATION), ParentOf(owner));
    }

    bool AskYesNo(wxEvtHandler* owner, const wxString& title, const wxString& text) override
    {
        // Any answer but wxYES counts as no.
        return wxMessageBox(text, title, wxYES_NO | wxICON_QUESTION, ParentOf(owner)) == wxYES;
    }

    void ShowNewVersion(wxEvtHandler* owner, const CClientCore& account, const wxString& updateType,
                        const wxString& text) override
    {
        CNewVersionDlg dialog(ParentOf(owner), account.GetUserId(), account.GetOsCodeLetter(), updateType, text);
        dialog.ShowModal();
    }

    void ShowTimedMessage(wxEvtHandler* owner, const wxString& text, const wxString& title, int seconds) override
    {
        CTimedMessageDialog dialog(ParentOf(owner), text, title, seconds, 0);
        dialog.ShowModal();
    }
};

// Built on first use and returned by reference, so that SetSessionPrompts can replace the pointer
// itself.
std::unique_ptr<CSessionPrompts>& Prompts()
{
    static std::unique_ptr<CSessionPrompts> prompts = std::make_unique<CMessageBoxPrompts>();
    return prompts;
}

} // namespace

CSessionPrompts& GetSessionPrompts()
{
    return *Prompts();
}

// The previous object is destroyed here, so references obtained earlier from GetSessionPrompts
// become invalid.
void SetSessionPrompts(std::unique_ptr<CSessionPrompts> prompts)
{
    Prompts() = prompts ? std::move(prompts) : std::make_unique<CMessageBoxPrompts>();
}

wxString SessionText(const char* text)
{
    return wxGetTranslation(wxString::FromUTF8(text));
}
