#include "session/SessionPrompts.h"

#include <wx/dialog.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/timer.h>

namespace {

wxWindow* ParentOf(wxEvtHandler* owner)
{
    return dynamic_cast<wxWindow*>(owner);
}

// A modal notice without buttons that ends itself when its time is up.
class CTimedNotice : public wxDialog
{
public:
    CTimedNotice(wxWindow* parent, const wxString& title, const wxString& text, int seconds)
        : wxDialog(parent, wxID_ANY, title), m_Timer(this)
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(new wxStaticText(this, wxID_ANY, text), 1, wxALL | wxEXPAND, 15);
        SetSizerAndFit(sizer);
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) { EndModal(wxID_OK); });
        m_Timer.StartOnce(std::max(1, seconds) * 1000);
    }

private:
    wxTimer m_Timer;
};

class CMessageBoxPrompts : public CSessionPrompts
{
public:
    void ShowMessage(wxEvtHandler* owner, const wxString& title, const wxString& text, EIcon icon) override
    {
        wxMessageBox(text, title, wxOK | (icon == EIcon::Error ? wxICON_ERROR : wxICON_INFORMATION), ParentOf(owner));
    }

    bool AskYesNo(wxEvtHandler* owner, const wxString& title, const wxString& text) override
    {
        return wxMessageBox(text, title, wxYES_NO | wxICON_QUESTION, ParentOf(owner)) == wxYES;
    }

    void ShowNewVersion(wxEvtHandler* owner, const wxString& updateType, const wxString& text) override
    {
        wxMessageBox(text, updateType, wxOK | wxICON_INFORMATION, ParentOf(owner));
    }

    void ShowTimedMessage(wxEvtHandler* owner, const wxString& text, const wxString& title, int seconds) override
    {
        CTimedNotice notice(ParentOf(owner), title, text, seconds);
        notice.ShowModal();
    }
};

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

void SetSessionPrompts(std::unique_ptr<CSessionPrompts> prompts)
{
    Prompts() = prompts ? std::move(prompts) : std::make_unique<CMessageBoxPrompts>();
}

wxString SessionText(const char* text)
{
    return wxGetTranslation(wxString::FromUTF8(text));
}
