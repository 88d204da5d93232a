/*
 * Holds the logging settings in plain fields and moves them between defaults, configuration and
 * use. The constructor fills in the defaults, Load overlays the entries that are stored, and Save
 * writes the fields back under the same keys. The log folder gets extra care: Load replaces one
 * that does not exist with the default folder, and switches disk logging off when there is no
 * default either. The two timestamp methods pass their own pattern to the shared Format call.
 */
#include "core/LoggingPreferences.h"

#include "core/PreferenceReading.h"
#include "core/TextConversions.h"

#include <wx/confbase.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <climits>

namespace {
// Both patterns start from this text but are stored under separate keys, so they can differ later.
const char kDefaultLogTimestamp[] = "[%N/%D/%y, %h:%M:%S %A]";
}

// The context is kept by reference and must outlive this object. It is bound before the body runs,
// which the reset needs to find the default folder.
CLoggingPreferences::CLoggingPreferences(const CPreferenceContext& context) : m_Context(context)
{
    // A virtual call inside a constructor runs this class's own version. The values set here
    // replace the initialisers in the header.
    ResetDefaults();
}

void CLoggingPreferences::ResetDefaults()
{
    // The three parts set separate fields, so their order does not matter and each can be reset on
    // its own.
    ResetLocationDefaults();
    ResetFormatDefaults();
    ResetDisplayDefaults();
}

void CLoggingPreferences::ResetLocationDefaults()
{
    m_ChatLogging = false;
    m_RoomLogging = false;
    // May be empty. In that case m_URLHistory stays true below, but IsURLHistory still reports
    // false.
    m_ChatLocation = GetDefaultLogFolder();
    m_LogEventsToDisk = false;
    m_LogStatusEvents = true;
    m_LogConnectionEvents = true;
    m_LogServerEvents = true;
    m_URLHistory = true;
}

void CLoggingPreferences::ResetFormatDefaults()
{
    // With these defaults three formats are on: user text, user-daily XML and chat-room text.
    m_UserSubDir = true;
    m_UserText = true;
    m_UserXML = false;
    m_DailySubDir = true;
    m_DailyText = false;
    m_DailyXML = false;
    m_UserDailySubDir = true;
    m_UserDailyText = false;
    m_UserDailyXML = true;
    m_MonolithicText = false;
    m_MonolithicXML = false;
    m_ChatRoomsText = true;
    m_ChatRoomsXML = false;
}

void CLoggingPreferences::ResetDisplayDefaults()
{
    m_ChatTimestamp = kDefaultLogTimestamp;
    m_LogTimestamp = kDefaultLogTimestamp;
    m_URLISend = true;
    // The header gives the two colours no initial value, so they get their first real one here.
    m_HighlightColor = wxColour(255, 0, 0);
    m_UnhighlightColor = wxColour(40, 140, 40);
    m_Rescan = false;
    m_XMLDisplayColor = false;
}

// Each switch is read with its current value as the fallback, so a missing entry leaves the field
// as it was. Call ResetDefaults first when earlier values must not show through.
bool CLoggingPreferences::Load(wxConfigBase& config)
{
    {
        CConfigGroupScope scope(config, GetGroupName());
        ReadPlainText(config, "ChatTimestamp", m_ChatTimestamp);
        config.Read("ChatLogging", &m_ChatLogging, m_ChatLogging);
        config.Read("RoomLogging", &m_RoomLogging, m_RoomLogging);
        // Without this check a missing entry would send empty text through PathFromConfig and lose
        // the folder already set.
        if (config.HasEntry("ChatLocation")) {
            wxString stored;
            ReadPlainText(config, "ChatLocation", stored);
            m_ChatLocation = m_Context.PathFromConfig(stored);
        }
        config.Read("UserSubDir", &m_UserSubDir, m_UserSubDir);
        config.Read("UserText", &m_UserText, m_UserText);
        config.Read("UserXML", &m_UserXML, m_UserXML);
        config.Read("DailySubDir", &m_DailySubDir, m_DailySubDir);
        config.Read("DailyText", &m_DailyText, m_DailyText);
        config.Read("DailyXML", &m_DailyXML, m_DailyXML);
        config.Read("UserDailySubDir", &m_UserDailySubDir, m_UserDailySubDir);
        config.Read("UserDailyText", &m_UserDailyText, m_UserDailyText);
        config.Read("UserDailyXML", &m_UserDailyXML, m_UserDailyXML);
        config.Read("MonolithicText", &m_MonolithicText, m_MonolithicText);
        config.Read("MonolithicXML", &m_MonolithicXML, m_MonolithicXML);
        config.Read("ChatRoomsText", &m_ChatRoomsText, m_ChatRoomsText);
        config.Read("ChatRoomsXML", &m_ChatRoomsXML, m_ChatRoomsXML);
        config.Read("XMLDisplayColor", &m_XMLDisplayColor, m_XMLDisplayColor);
        ReadPlainText(config, "LogTimestamp", m_LogTimestamp);
        wxString colour;
        // The colours are converted from text, so a missing entry must skip the conversion to keep
        // the current colour. The same holds for the second colour.
        if (config.HasEntry("HighlightColor")) {
            ReadPlainText(config, "HighlightColor", colour);
            m_HighlightColor = StrToColour(colour.utf8_string());
        }
        if (config.HasEntry("UnhighlightColor")) {
            ReadPlainText(config, "UnhighlightColor", colour);
            m_UnhighlightColor = StrToColour(colour.utf8_string());
        }
        config.Read("LogEventsToDisk", &m_LogEventsToDisk, m_LogEventsToDisk);
        config.Read("LogStatusEvents", &m_LogStatusEvents, m_LogStatusEvents);
        config.Read("LogServerEvents", &m_LogServerEvents, m_LogServerEvents);
        config.Read("LogConnectionEvents", &m_LogConnectionEvents, m_LogConnectionEvents);
        config.Read("URLHistory", &m_URLHistory, m_URLHistory);
        config.Read("URLISend", &m_URLISend, m_URLISend);
    }
    // Runs after the entries are read, because it judges the folder and may override switches just
    // loaded. The fallback replaces the field itself, so a later Save stores the fallback folder.
    if (m_ChatLocation.empty() || !wxDirExists(m_ChatLocation)) {
        m_ChatLocation = GetDefaultLogFolder();
        if (m_ChatLocation.empty()) {
            // Clears the stored switches too, not just what the getters report, so choosing a
            // folder later does not turn logging on by itself. The event-kind switches stay, since
            // they do not depend on a folder.
            m_ChatLogging = false;
            m_RoomLogging = false;
            m_LogEventsToDisk = false;
            m_URLHistory = false;
        }
    }
    return true;
}

bool CLoggingPreferences::Save(wxConfigBase& config) const
{
    CConfigGroupScope scope(config, GetGroupName());
    config.Write("ChatLogging", m_ChatLogging);
    config.Write("ChatTimestamp", m_ChatTimestamp);
    config.Write("RoomLogging", m_RoomLogging);
    // The counterpart of PathFromConfig in Load; the two conversions must stay in step.
    config.Write("ChatLocation", m_Context.PathToConfig(m_ChatLocation));
    config.Write("UserSubDir", m_UserSubDir);
    config.Write("UserText", m_UserText);
    config.Write("UserXML", m_UserXML);
    config.Write("DailySubDir", m_DailySubDir);
    config.Write("DailyText", m_DailyText);
    config.Write("DailyXML", m_DailyXML);
    config.Write("UserDailySubDir", m_UserDailySubDir);
    config.Write("UserDailyText", m_UserDailyText);
    config.Write("UserDailyXML", m_UserDailyXML);
    config.Write("MonolithicText", m_MonolithicText);
    config.Write("MonolithicXML", m_MonolithicXML);
    config.Write("ChatRoomsText", m_ChatRoomsText);
    config.Write("ChatRoomsXML", m_ChatRoomsXML);
    config.Write("Rescan", m_Rescan);
    config.Write("XMLDisplayColor", m_XMLDisplayColor);
    // Stored as text through ColourToStr, which Load reverses with StrToColour.
    config.Write("HighlightColor", wxString::FromUTF8(ColourToStr(m_HighlightColor)));
    config.Write("UnhighlightColor", wxString::FromUTF8(ColourToStr(m_UnhighlightColor)));
    config.Write("LogTimestamp", m_LogTimestamp);
    config.Write("LogEventsToDisk", m_LogEventsToDisk);
    config.Write("LogStatusEvents", m_LogStatusEvents);
    config.Write("LogServerEvents", m_LogServerEvents);
    config.Write("LogConnectionEvents", m_LogConnectionEvents);
    config.Write("URLHistory", m_URLHistory);
    config.Write("URLISend", m_URLISend);
    return true;
}

wxString CLoggingPreferences::GetDefaultLogFolder() const
{
    return m_Context.DefaultFolder("Logs");
}

wxString CLoggingPreferences::GetLogFolder() const
{
    // An empty folder must not turn into the separator alone: that names the root.
    if (m_ChatLocation.empty())
        return wxString();
    wxString folder = m_ChatLocation;
    // Last needs a non-empty string, which the check above ensures. "/data/Logs" becomes
    // "/data/Logs/", while "/data/Logs/" stays as it is, so callers can append a file name
    // directly.
    if (!wxFileName::IsPathSeparator(folder.Last()))
        folder += wxFileName::GetPathSeparator();
    return folder;
}

wxString CLoggingPreferences::FormatChatTimestamp(const wxDateTime& moment, int messageNumber) const
{
    return Format(moment, messageNumber, m_ChatTimestamp);
}

// Reads digits until the first other character: "12a" gives 12, while "a12" and empty text give 0.
// A leading sign or blank also stops it at 0.
wxString CLoggingPreferences::FormatLogTimestamp(const wxDateTime& moment, const wxString& messageNumber) const
{
    long long number = 0;
    for (const wxUniChar c : messageNumber) {
        if (c < '0' || c > '9')
            break;
        number = number * 10 + (c - '0');
        // Checked after each digit, so the long long cannot overflow and the cast below fits an
        // int. "3000000000" passes the limit at its tenth digit and becomes INT_MAX.
        if (number > INT_MAX) {
            number = INT_MAX;
            break;
        }
    }
    return Format(moment, static_cast<int>(number), m_LogTimestamp);
}
