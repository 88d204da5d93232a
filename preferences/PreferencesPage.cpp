/*
 * Gives the pages their shared behaviour: confirmed undo and reset, lookup of controls by id, and
 * number parsing. Values move between controls and preference groups only through the two transfer
 * methods that each concrete page supplies.
 */
#include "preferences/PreferencesPage.h"

#include "core/TextConversions.h"
#include "preferences/PreferencesPrompts.h"

#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/window.h>

#include <algorithm>

CPreferencesPage::CPreferencesPage(CClientCore* account, wxWindow* pageWindow)
    : m_Account(account), m_PageWindow(pageWindow)
{
}

// Cannot commit for the derived page, whose part is already destroyed here.
CPreferencesPage::~CPreferencesPage() = default;

bool CPreferencesPage::AskSure(const wxString& text) const
{
    return AskPreferencesQuestion(m_PageWindow, _("Are You Sure?"), text, wxICON_QUESTION);
}

// Goes back to the last commit, as the groups are unchanged while the user edits.
void CPreferencesPage::UndoChanges()
{
    if (AskSure(_("Are you sure you want to undo your changes?")))
        TransferToControls();
}

void CPreferencesPage::RestoreDefaults()
{
    if (!AskSure(_("Are you sure you want to restore default settings?")))
        return;
    // Changes the groups at once, so a later undo shows the defaults, not the earlier values.
    ResetDefaults();
    TransferToControls();
}

bool CPreferencesPage::Validate(bool /*leaving*/)
{
    return true;
}

bool CPreferencesPage::IsChecked(int id) const
{
    // A control of another type counts as absent.
    const auto* box = FindCtrlAs<wxCheckBox>(id);
    return box && box->GetValue();
}

void CPreferencesPage::SetChecked(int id, bool value) const
{
    if (auto* box = FindCtrlAs<wxCheckBox>(id))
        box->SetValue(value);
}

void CPreferencesPage::EnableControls(std::initializer_list<int> ids, bool enable)
{
    for (int id : ids) {
        if (wxWindow* control = FindCtrl(id))
            control->Enable(enable);
    }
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

int CPreferencesPage::ClampedNumber(const wxString& text, int low, int high)
{
    const long number = StrToLong(text.utf8_string(), 0);
    // Clamped as long before narrowing, so large numbers cannot wrap; low must not exceed high.
    // With 1 to 60, an empty text gives 1 and "500" gives 60.
    return static_cast<int>(std::clamp<long>(number, low, high));
}
