/*
 * Holds the choices of which keys send a message, switch tabs and close conversations, and
 * computes the tab a switch leads to. The constructor sets defaults, Load overlays the stored
 * values and repairs those out of range, and Save writes the fields back under the same keys.
 */
#include "core/KeysPreferences.h"

#include <wx/confbase.h>

#include "core/PreferenceReading.h"

CKeysPreferences::CKeysPreferences(const CPreferenceContext& /*context*/)
{
    ResetDefaults();
}

void CKeysPreferences::ResetDefaults()
{
    m_EnterSends = true;
    m_ShiftEnterSends = false;
    m_CtrlEnterSends = false;
    m_AltSSends = true;
    m_TabDoes = TabPrevious;
    m_CtrlTabDoes = TabNext;
    m_EscapeDoes = CloseCurrent;
    m_DeleteDoes = CloseNothing;
    m_EscapeCloses = true;
}

bool CKeysPreferences::Load(wxConfigBase& config)
{
    {
        CConfigGroupScope scope(config, GetGroupName());
        // The current value serves as the default, so an absent key leaves the field as it was.
        // Loading does not reset anything first.
        config.Read("AltSSends", &m_AltSSends, m_AltSSends);
        config.Read("EnterSends", &m_EnterSends, m_EnterSends);
        config.Read("ShiftEnterSends", &m_ShiftEnterSends, m_ShiftEnterSends);
        config.Read("CtrlEnterSends", &m_CtrlEnterSends, m_CtrlEnterSends);
        ReadInt(config, "TabDoes", m_TabDoes);
        ReadInt(config, "CtrlTabDoes", m_CtrlTabDoes);
        ReadInt(config, "EscapeDoes", m_EscapeDoes);
        config.Read("EscapeCloses", &m_EscapeCloses, m_EscapeCloses);
        ReadInt(config, "DeleteDoes", m_DeleteDoes);
    }
    // Tab keys fall back to their defaults; Escape and Delete are clamped.
    if (m_TabDoes < TabPrevious || m_TabDoes > TabNothing)
        m_TabDoes = TabPrevious;
    // The range test relies on TabPrevious being the lowest and TabNothing the highest of the tab
    // choices.
    if (m_CtrlTabDoes < TabPrevious || m_CtrlTabDoes > TabNothing)
        m_CtrlTabDoes = TabNext;
    // Pointers let one loop correct both fields in place; a value beyond either end moves to the
    // nearest choice.
    for (int* choice : {&m_EscapeDoes, &m_DeleteDoes}) {
        if (*choice < CloseCurrent)
            *choice = CloseCurrent;
        else if (*choice > CloseNothing)
            *choice = CloseNothing;
    }
    return true;
}

bool CKeysPreferences::Save(wxConfigBase& config) const
{
    CConfigGroupScope scope(config, GetGroupName());
    config.Write("EnterSends", m_EnterSends);
    config.Write("ShiftEnterSends", m_ShiftEnterSends);
    config.Write("CtrlEnterSends", m_CtrlEnterSends);
    config.Write("TabDoes", static_cast<long>(m_TabDoes));
    config.Write("CtrlTabDoes", static_cast<long>(m_CtrlTabDoes));
    config.Write("EscapeDoes", static_cast<long>(m_EscapeDoes));
    config.Write("EscapeCloses", m_EscapeCloses);
    config.Write("DeleteDoes", static_cast<long>(m_DeleteDoes));
    config.Write("AltSSends", m_AltSSends);
    return true;
}

int CKeysPreferences::NextConversationIndex(int current, int count, int direction)
{
    if (count <= 0 || (direction != TabPrevious && direction != TabNext))
        return -1;
    // With no valid current tab, moving forward starts at the first and moving back at the last.
    if (current < 0 || current >= count)
        return direction == TabNext ? 0 : count - 1;
    // Wraps at both ends: of 3 tabs, next from 2 gives 3 % 3 = 0, and previous from 0 gives 2 % 3
    // = 2. Adding the count first keeps the remainder from going negative.
    return direction == TabNext ? (current + 1) % count : (current + count - 1) % count;
}
