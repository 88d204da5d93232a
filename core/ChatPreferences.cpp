/*
 * Keeps the conversation settings in memory, moves them between the fields and one configuration
 * group, and derives a few display values from them. The constructor sets the defaults; Load then
 * lays stored values over whatever the fields hold and repairs combinations that are not allowed.
 * Save writes the fields under the same keys, so a new setting needs a line in ResetDefaults, Load
 * and Save alike.
 */
#include "core/ChatPreferences.h"

#include "core/PreferenceReading.h"

#include <wx/confbase.h>
#include <wx/defs.h>

// The context is kept by reference and read again in Load, so it must outlive this object.
CChatPreferences::CChatPreferences(const CPreferenceContext& context) : m_Context(context)
{
    ResetDefaults();
    m_Roll = false;
}

void CChatPreferences::ResetDefaults()
{
    m_PWProtect = PWProtectAsk;
    m_TimestampEnabled = true;
    m_Timestamp = "[%h:%M %A] %C";
    m_LoadRecent = false;
    m_LoadRecentGray = true;
    m_Grouped = true;
    m_SendStatus = true;
    m_SendType = true;
    m_SendStatusEvenAway = false;
    m_ShowStatusBar = true;
    m_AutoCopy = false;
    m_StealFocus = false;
    m_Tray = false;
    m_LeftAlign = true;
    m_ShowSend = true;
    m_ShowToolbar = true;
    m_WhiteboardOpenAuto = false;
}

// Each field is passed as its own default, so a missing key leaves the current value alone.
// Loading into an object already in use does not reset it; call ResetDefaults first if absent keys
// should mean the defaults.
bool CChatPreferences::Load(wxConfigBase& config)
{
    {
        CConfigGroupScope scope(config, GetGroupName());
        ReadPlainText(config, "Timestamp", m_Timestamp);
        config.Read("TimestampEnabled", &m_TimestampEnabled, m_TimestampEnabled);
        config.Read("StealFocus", &m_StealFocus, m_StealFocus);
        config.Read("SendStatus", &m_SendStatus, m_SendStatus);
        config.Read("SendType", &m_SendType, m_SendType);
        config.Read("SendStatusEvenAway", &m_SendStatusEvenAway, m_SendStatusEvenAway);
        config.Read("Grouped", &m_Grouped, m_Grouped);
        config.Read("ShowStatusBar", &m_ShowStatusBar, m_ShowStatusBar);
        config.Read("LeftAlign", &m_LeftAlign, m_LeftAlign);
        config.Read("PWProtect", &m_PWProtect, m_PWProtect);
        config.Read("ShowToolbar", &m_ShowToolbar, m_ShowToolbar);
        config.Read("LoadRecent", &m_LoadRecent, m_LoadRecent);
        config.Read("LoadRecentGray", &m_LoadRecentGray, m_LoadRecentGray);
        config.Read("Roll", &m_Roll, m_Roll);
        config.Read("AutoCopy", &m_AutoCopy, m_AutoCopy);
        config.Read("ShowSend", &m_ShowSend, m_ShowSend);
        config.Read("WhiteboardOpenAuto", &m_WhiteboardOpenAuto, m_WhiteboardOpenAuto);
        // Without a tray icon nobody could ever show a window kept hidden in the tray.
        if (m_Context.m_TrayIconEnabled)
            config.Read("Tray", &m_Tray, m_Tray);
    }
    // The stored number may be anything. A value outside 0 to 2, such as 7, becomes 1, so the user
    // is asked rather than the password being sent or withheld silently.
    if (m_PWProtect < PWProtectNever || m_PWProtect > PWProtectAlways)
        m_PWProtect = PWProtectAsk;
    // The two settings exclude each other, and taking the focus wins. This has to follow the
    // reading of both keys.
    if (m_StealFocus && m_Tray)
        m_Tray = false;
    return true;
}

bool CChatPreferences::Save(wxConfigBase& config) const
{
    CConfigGroupScope scope(config, GetGroupName());
    config.Write("TimestampEnabled", m_TimestampEnabled);
    config.Write("Timestamp", m_Timestamp);
    config.Write("StealFocus", m_StealFocus);
    config.Write("SendStatus", m_SendStatus);
    config.Write("SendType", m_SendType);
    config.Write("SendStatusEvenAway", m_SendStatusEvenAway);
    config.Write("Grouped", m_Grouped);
    config.Write("ShowStatusBar", m_ShowStatusBar);
    config.Write("LeftAlign", m_LeftAlign);
    // Stored as a number, which Load reads back into the int and checks for range.
    config.Write("PWProtect", static_cast<long>(m_PWProtect));
    config.Write("ShowToolbar", m_ShowToolbar);
    config.Write("LoadRecent", m_LoadRecent);
    config.Write("LoadRecentGray", m_LoadRecentGray);
    config.Write("Tray", m_Tray);
    config.Write("Roll", m_Roll);
    config.Write("AutoCopy", m_AutoCopy);
    config.Write("ShowSend", m_ShowSend);
    config.Write("WhiteboardOpenAuto", m_WhiteboardOpenAuto);
    return true;
}

wxString CChatPreferences::FormatTimestamp(const wxDateTime& moment, int messageNumber) const
{
    // Disabling passes an empty format and leaves m_Timestamp untouched, so the user's format is
    // there again when timestamps are switched back on.
    return Format(moment, messageNumber, m_TimestampEnabled ? m_Timestamp : wxString());
}

int CChatPreferences::GetTextAlignment() const
{
    // Left alignment is 0 in wxWidgets, so the result can be combined with other style flags by a
    // bitwise or.
    return m_LeftAlign ? 0 : wxALIGN_RIGHT;
}

// Unlike Load, a bad value keeps the present setting: passing 3 while it is 2 leaves 2.
void CChatPreferences::SetPWProtect(int value)
{
    if (value >= PWProtectNever && value <= PWProtectAlways)
        m_PWProtect = value;
}
