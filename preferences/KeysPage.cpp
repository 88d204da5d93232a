/*
 * Moves the keyboard settings between the account's m_Keys group and a page of radio buttons with
 * one check box. The constructor builds the controls, binds the events and fills the controls from
 * the group; the destructor writes them back. Edits live only in the controls until
 * TransferFromControls runs, and a handler on the send choices puts back a change that would leave
 * nothing able to send. Buttons are reached by id arithmetic, so the ids within a row must stay
 * consecutive.
 */
#include "preferences/KeysPage.h"

#include "core/ErrorMessage.h"
#include "layouts/ConversationPreferencesLayouts.h"
#include "preferences/PreferencesPageTable.h"
#include "session/ClientCore.h"

#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/radiobut.h>

namespace {

// A row of two radio buttons (sends, inserts a newline) or of three (first, second, nothing).
struct CKeyRow
{
    int m_First;
    int m_Count;
};

// TransferToControls pairs these rows by index with its array of stored flags, so both must keep
// the order Enter, Shift+Enter, Ctrl+Enter.
const CKeyRow kEnterRows[] = {
    {ID_KEYS_PAGE_ENTER_SENDS, 2}, {ID_KEYS_PAGE_SHIFT_ENTER_SENDS, 2}, {ID_KEYS_PAGE_CTRL_ENTER_SENDS, 2}};

// The radio button of a row's value: for Enter rows on = the first; for navigation rows 0 the
// first, 1 the second, any other value the third.
int RadioOf(const CKeyRow& row, int value)
{
    // With a count of 3, value 1 gives m_First + 1, while 7 or -1 falls back to m_First + 2.
    return row.m_First + (value >= 0 && value < row.m_Count ? value : row.m_Count - 1);
}

} // namespace

CKeysPage::CKeysPage(CClientCore& account, wxWindow* pageWindow) : CPreferencesPage(&account, pageWindow)
{
    KeysPageLayout(pageWindow, true, true);
    // Only the second button of a row is bound, since choosing it is what takes a way of sending
    // away; OnSendChoiceChanged relies on this when it steps back by one id.
    for (const CKeyRow& row : kEnterRows)
        Bind(wxEVT_RADIOBUTTON, &CKeysPage::OnSendChoiceChanged, this, row.m_First + 1);
    Bind(wxEVT_CHECKBOX, &CKeysPage::OnSendChoiceChanged, this, ID_KEYS_PAGE_ALT_S_SENDS);
    CKeysPage::TransferToControls();
}

CKeysPage::~CKeysPage()
{
    // The controls must still exist here: IsOn reports a missing control as off, and that would be
    // stored.
    CKeysPage::TransferFromControls();
}

bool CKeysPage::IsOn(int id) const
{
    if (const auto* radio = FindCtrlAs<wxRadioButton>(id))
        return radio->GetValue();
    const auto* box = FindCtrlAs<wxCheckBox>(id);
    return box && box->GetValue();
}

void CKeysPage::TransferToControls()
{
    const CKeysPreferences& keys = GetAccount()->GetPreferences().m_Keys;
    const auto select = [this](int id) {
        if (auto* radio = FindCtrlAs<wxRadioButton>(id))
            radio->SetValue(true);
    };
    const bool sends[] = {keys.m_EnterSends, keys.m_ShiftEnterSends, keys.m_CtrlEnterSends};
    for (std::size_t row = 0; row < WXSIZEOF(kEnterRows); ++row)
        select(kEnterRows[row].m_First + (sends[row] ? 0 : 1));
    if (auto* altS = FindCtrlAs<wxCheckBox>(ID_KEYS_PAGE_ALT_S_SENDS))
        altS->SetValue(keys.m_AltSSends);
    select(RadioOf({ID_KEYS_PAGE_TAB_UP, 3}, keys.m_TabDoes));
    select(RadioOf({ID_KEYS_PAGE_BACKTICK_UP, 3}, keys.m_CtrlTabDoes));
    select(RadioOf({ID_KEYS_PAGE_ESCAPE_CLOSE, 3}, keys.m_EscapeDoes));
    select(RadioOf({ID_KEYS_PAGE_DELETE_CLOSE, 3}, keys.m_DeleteDoes));
}

void CKeysPage::TransferFromControls()
{
    CKeysPreferences& keys = GetAccount()->GetPreferences().m_Keys;
    keys.m_AltSSends = IsOn(ID_KEYS_PAGE_ALT_S_SENDS);
    keys.m_CtrlEnterSends = IsOn(ID_KEYS_PAGE_CTRL_ENTER_SENDS);
    keys.m_ShiftEnterSends = IsOn(ID_KEYS_PAGE_SHIFT_ENTER_SENDS);
    keys.m_EnterSends = IsOn(ID_KEYS_PAGE_ENTER_SENDS);
    // The value of the radio that is on: 0 the first, 1 the second, else 2.
    const auto value = [this](int first) { return IsOn(first) ? 0 : IsOn(first + 1) ? 1 : 2; };
    keys.m_TabDoes = value(ID_KEYS_PAGE_TAB_UP);
    keys.m_CtrlTabDoes = value(ID_KEYS_PAGE_BACKTICK_UP);
    keys.m_EscapeDoes = value(ID_KEYS_PAGE_ESCAPE_CLOSE);
    keys.m_DeleteDoes = value(ID_KEYS_PAGE_DELETE_CLOSE);
}

void CKeysPage::ResetDefaults()
{
    // Changes the group only. The controls keep their old values until TransferToControls runs; a
    // TransferFromControls before that would write the old values back.
    GetAccount()->GetPreferences().m_Keys.ResetDefaults();
}

bool CKeysPage::IsSendCombinationValid() const
{
    for (const CKeyRow& row : kEnterRows) {
        if (IsOn(row.m_First))
            return true;
    }
    if (IsOn(ID_KEYS_PAGE_ALT_S_SENDS))
        return true;
    ShowErrorMessage(GetPageWindow(), _("Error: Invalid Key Combination"),
                     _("At least one enter combination (or Alt-S) must be selected to send a message"));
    return false;
}

void CKeysPage::OnSendChoiceChanged(wxCommandEvent& event)
{
    if (!IsSendCombinationValid()) {
        // The control has already changed when the event arrives, so the check above saw the new
        // state. A radio event comes from a row's second button, so id - 1 is the button that
        // sends. SetValue raises no event, so the handler does not call itself.
        const int id = event.GetId();
        if (id == ID_KEYS_PAGE_ALT_S_SENDS) {
            if (auto* altS = FindCtrlAs<wxCheckBox>(id))
                altS->SetValue(true);
        } else if (auto* sends = FindCtrlAs<wxRadioButton>(id - 1)) {
            sends->SetValue(true);
        }
    }
    event.Skip();
}

TALVERA_PREFERENCES_PAGE(Keys, "Keys")
{
    return std::make_unique<CKeysPage>(account, page);
}
