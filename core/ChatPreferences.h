#pragma once
// "Chat Preferences": the conversation timestamp, how conversation windows look and behave,
// which notices go to the other side, and whether the own password may be sent.

#include "core/PreferenceGroup.h"
#include "core/TimestampFormatter.h"

class CChatPreferences : public CTimestampFormatter, public CPreferenceGroup
{
public:
    // Password protection: 0 never send the own password, 1 ask each time, 2 always.
    enum { PWProtectNever = 0, PWProtectAsk = 1, PWProtectAlways = 2 };

    explicit CChatPreferences(const CPreferenceContext& context);

    wxString GetGroupName() const override { return "Chat Preferences"; }
    void ResetDefaults() override;
    bool Load(wxConfigBase& config) override;
    bool Save(wxConfigBase& config) const override;

    // The timestamp in front of a conversation line; empty while timestamps are disabled.
    wxString FormatTimestamp(const wxDateTime& moment, int messageNumber) const;
    // 0 for left-aligned text, else the class library's right-alignment flag.
    int GetTextAlignment() const;
    // Takes 0, 1 or 2; any other value is ignored.
    void SetPWProtect(int value);

    int GetPWProtect() const { return m_PWProtect; }
    bool IsTimestampEnabled() const { return m_TimestampEnabled; }
    const wxString& GetTimestamp() const { return m_Timestamp; }
    bool IsLoadRecent() const { return m_LoadRecent; }
    bool IsLoadRecentGray() const { return m_LoadRecentGray; }
    bool IsGrouped() const { return m_Grouped; }
    bool IsSendStatus() const { return m_SendStatus; }
    bool IsSendType() const { return m_SendType; }
    bool IsSendStatusEvenAway() const { return m_SendStatusEvenAway; }
    bool IsShowStatusBar() const { return m_ShowStatusBar; }
    bool IsAutoCopy() const { return m_AutoCopy; }
    bool IsStealFocus() const { return m_StealFocus; }
    bool IsTray() const { return m_Tray; }
    bool IsLeftAlign() const { return m_LeftAlign; }
    bool IsShowSend() const { return m_ShowSend; }
    bool IsShowToolbar() const { return m_ShowToolbar; }
    bool IsWhiteboardOpenAuto() const { return m_WhiteboardOpenAuto; }
    bool IsRoll() const { return m_Roll; }
    void SetRoll(bool roll) { m_Roll = roll; }

    // Written directly by the preferences page.
    int m_PWProtect = PWProtectAsk;
    bool m_TimestampEnabled = true;
    wxString m_Timestamp;
    bool m_LoadRecent = false;
    bool m_LoadRecentGray = true;
    bool m_Grouped = true;
    bool m_SendStatus = true;
    bool m_SendType = true;
    bool m_SendStatusEvenAway = false;
    bool m_ShowStatusBar = true;
    bool m_AutoCopy = false;
    bool m_StealFocus = false;
    bool m_Tray = false;
    bool m_LeftAlign = true;
    bool m_ShowSend = true;
    bool m_ShowToolbar = true;
    bool m_WhiteboardOpenAuto = false;
    // A display state of the grouped conversation window; only the constructor resets it.
    bool m_Roll = false;

private:
    const CPreferenceContext& m_Context;
};
