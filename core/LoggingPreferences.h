#pragma once
// "Logging Preferences": whether and where conversation logs are written and in which formats,
// the timestamps of log lines and of the log viewer, the viewer's match colours, the URL
// history, and which events the event log records and whether it writes them to disk.
//
// Nothing is ever written to disk without a log folder: while the folder is empty the disk
// switches read as off (IsChatLogging, IsRoomLogging, IsLogEventsToDisk, IsURLHistory) and
// GetLogFolder gives empty text, whatever the stored switches say.

#include "core/PreferenceGroup.h"
#include "core/TimestampFormatter.h"

#include <wx/colour.h>

class CLoggingPreferences : public CTimestampFormatter, public CPreferenceGroup
{
public:
    explicit CLoggingPreferences(const CPreferenceContext& context);

    wxString GetGroupName() const override { return "Logging Preferences"; }
    // ResetLocationDefaults, ResetFormatDefaults, ResetDisplayDefaults.
    void ResetDefaults() override;
    void ResetLocationDefaults();
    void ResetFormatDefaults();
    void ResetDisplayDefaults();
    bool Load(wxConfigBase& config) override;
    bool Save(wxConfigBase& config) const override;

    // The program folder's "Logs" folder when it exists, else empty.
    wxString GetDefaultLogFolder() const;
    // The log folder in native form ending in a separator; empty while no folder is set.
    wxString GetLogFolder() const;
    bool HasLogFolder() const { return !m_ChatLocation.empty(); }

    wxString FormatChatTimestamp(const wxDateTime& moment, int messageNumber) const;
    // The message number is the decimal number at the start of the text (0 without digits).
    wxString FormatLogTimestamp(const wxDateTime& moment, const wxString& messageNumber) const;

    bool IsChatLogging() const { return m_ChatLogging && HasLogFolder(); }
    bool IsRoomLogging() const { return m_RoomLogging && HasLogFolder(); }
    bool IsLogEventsToDisk() const { return m_LogEventsToDisk && HasLogFolder(); }
    bool IsURLHistory() const { return m_URLHistory && HasLogFolder(); }
    bool IsURLISend() const { return m_URLISend; }
    bool IsLogStatusEvents() const { return m_LogStatusEvents; }
    bool IsLogConnectionEvents() const { return m_LogConnectionEvents; }
    bool IsLogServerEvents() const { return m_LogServerEvents; }
    const wxString& GetChatTimestamp() const { return m_ChatTimestamp; }
    const wxString& GetLogTimestamp() const { return m_LogTimestamp; }
    wxColour GetHighlightColor() const { return m_HighlightColor; }
    wxColour GetUnhighlightColor() const { return m_UnhighlightColor; }
    bool IsXMLDisplayColor() const { return m_XMLDisplayColor; }

    // Written directly by the preferences pages. Location set:
    wxString m_ChatLocation;
    bool m_ChatLogging = false;
    bool m_RoomLogging = false;
    bool m_URLHistory = true;
    bool m_LogEventsToDisk = false;
    bool m_LogStatusEvents = true;
    bool m_LogConnectionEvents = true;
    bool m_LogServerEvents = true;
    // Format set:
    bool m_UserSubDir = true;
    bool m_UserText = true;
    bool m_UserXML = false;
    bool m_DailySubDir = true;
    bool m_DailyText = false;
    bool m_DailyXML = false;
    bool m_UserDailySubDir = true;
    bool m_UserDailyText = false;
    bool m_UserDailyXML = true;
    bool m_MonolithicText = false;
    bool m_MonolithicXML = false;
    bool m_ChatRoomsText = true;
    bool m_ChatRoomsXML = false;
    // Display set:
    wxString m_ChatTimestamp;
    wxString m_LogTimestamp;
    bool m_URLISend = true;
    wxColour m_HighlightColor;
    wxColour m_UnhighlightColor;
    // Always off: written, never read.
    bool m_Rescan = false;
    bool m_XMLDisplayColor = false;

private:
    const CPreferenceContext& m_Context;
};
