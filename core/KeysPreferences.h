#pragma once
// "Keys Preferences": which keys send a message, and how the keyboard moves between and
// closes conversations.

#include "core/PreferenceGroup.h"

class CKeysPreferences : public CPreferenceGroup
{
public:
    // Tab and backquote in the grouped conversation window.
    enum { TabPrevious = 0, TabNext = 1, TabNothing = 2 };
    // Escape and Delete in the grouped conversation window.
    enum { CloseCurrent = 0, CloseAll = 1, CloseNothing = 2 };

    explicit CKeysPreferences(const CPreferenceContext& context);

    wxString GetGroupName() const override { return "Keys Preferences"; }
    void ResetDefaults() override;
    bool Load(wxConfigBase& config) override;
    bool Save(wxConfigBase& config) const override;

    // The conversation to show after `current` when moving in `direction` (TabPrevious or
    // TabNext) through `count` conversations; wraps around at both ends. -1 when count is 0
    // or the direction is TabNothing.
    static int NextConversationIndex(int current, int count, int direction);

    // Whether Enter with these modifiers sends (or presses a window's default button): plain
    // Enter with "EnterSends", Ctrl+Enter with "CtrlEnterSends", Shift+Enter with
    // "ShiftEnterSends"; every other Enter starts a new line.
    bool IsEnterSend(bool shift, bool control, bool alt) const
    {
        return (m_EnterSends && !shift && !control && !alt) || (m_CtrlEnterSends && control) ||
               (m_ShiftEnterSends && shift);
    }

    bool IsEnterSends() const { return m_EnterSends; }
    bool IsShiftEnterSends() const { return m_ShiftEnterSends; }
    bool IsCtrlEnterSends() const { return m_CtrlEnterSends; }
    bool IsAltSSends() const { return m_AltSSends; }
    int GetTabDoes() const { return m_TabDoes; }
    int GetCtrlTabDoes() const { return m_CtrlTabDoes; }
    int GetEscapeDoes() const { return m_EscapeDoes; }
    int GetDeleteDoes() const { return m_DeleteDoes; }
    bool IsEscapeCloses() const { return m_EscapeCloses; }

    // Written directly by the preferences page.
    bool m_EnterSends = true;
    bool m_ShiftEnterSends = false;
    bool m_CtrlEnterSends = false;
    bool m_AltSSends = true;
    int m_TabDoes = TabPrevious;
    int m_CtrlTabDoes = TabNext;
    int m_EscapeDoes = CloseCurrent;
    int m_DeleteDoes = CloseNothing;
    bool m_EscapeCloses = true;
};
