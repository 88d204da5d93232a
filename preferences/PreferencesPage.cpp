#include "preferences/PreferencesPage.h"

#include "preferences/PreferencesPrompts.h"

#include <wx/intl.h>
#include <wx/window.h>

CPreferencesPage::CPreferencesPage(CClientCore* account, wxWindow* pageWindow)
    : m_Account(account), m_PageWindow(pageWindow)
{
}

CPreferencesPage::~CPreferencesPage() = default;

bool CPreferencesPage::AskSure(const wxString& text) const
{
    return AskPreferencesQuestion(m_PageWindow, _("Are You Sure?"), text, wxICON_QUESTION);
}

void CPreferencesPage::UndoChanges()
{
    if (AskSure(_("Are you sure you want to undo your changes?")))
        TransferToControls();
}

void CPreferencesPage::RestoreDefaults()
{
    if (!AskSure(_("Are you sure you want to restore default settings?")))
        return;
    ResetDefaults();
    TransferToControls();
}

bool CPreferencesPage::Validate(bool /*leaving*/)
{
    return true;
}

wxWindow* CPreferencesPage::FindCtrl(int id) const
{
    return m_PageWindow ? m_PageWindow->FindWindow(id) : nullptr;
}

void CPreferencesPage::CommitAndReload()
{
    TransferFromControls();
    TransferToControls();
}
