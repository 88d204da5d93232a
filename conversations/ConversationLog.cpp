/*
 * Works out which log files a message or conference line belongs in, makes their folders and
 * appends the line as text or as an XML record. LogConversationMessage walks a table of preference
 * switches; each enabled entry gets a path from BuildLogFileName and goes to one of two writers.
 * Their outcomes pass through NoteWrite, which remembers failing paths for the whole process so
 * that a lasting failure is not repeated. An empty path means that the log is skipped quietly, and
 * an empty returned string means that there is nothing new to tell the user.
 */
#include "conversations/ConversationLog.h"

#include "conversations/LogFormat.h"
#include "core/FileLayer.h"
#include "session/ClientCore.h"
#include "session/Contact.h"

#include <wx/log.h>

#include <sys/stat.h>

#include <cerrno>
#include <set>

namespace {

// Holds an empty function until SetConversationLogClock fills it; Now() then falls back to the
// system time.
CLogClock& LogClock()
{
    static CLogClock clock;
    return clock;
}

wxDateTime Now()
{
    return LogClock() ? LogClock()() : wxDateTime::Now();
}

std::string Today()
{
    const wxDateTime now = Now();
    // wxDateTime counts months from 0, so March arrives as 2 and is passed on as 3.
    return FormatLogDay(now.GetYear(), static_cast<int>(now.GetMonth()) + 1, now.GetDay());
}

std::int64_t SecondsSince1970(const wxDateTime& when)
{
    // An invalid date has no value to read, so it is turned into -1 before GetValue is called.
    if (!when.IsValid())
        return -1;
    // wxDateTime holds milliseconds: 1700000000123 becomes 1700000000.
    return ClampLogTime(when.GetValue().GetValue() / 1000);
}

// Makes one folder level (owner only) unless it is there; false when it is not a folder then.
bool EnsureFolder(const std::string& path)
{
    // mkdir makes a single level, so callers must go down from the parent. EEXIST also comes back
    // when a plain file has that name, which is why the path is checked once more below.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    return IsLogFolder(path);
}

const CLoggingPreferences& Logging(CClientCore& account)
{
    return account.GetPreferences().m_Logging;
}

void ReportMovedAside(CClientCore& account, const std::string& movedTo)
{
    if (movedTo.empty())
        return;
    const wxString where = wxString::FromUTF8(movedTo);
    // Said where the user looks for it, without a box that would take the keyboard.
    wxLogVerbose("A conversation log was not in its usual form and was moved to %s.", where);
    account.PostEventLogEntry(nullptr, "Damaged log moved aside", where);
}

// Logs whose last write failed: a failure is told once, until a write to that log works again.
std::set<std::string>& FailedLogs()
{
    // Keyed by the full path and shared by all accounts.
    static std::set<std::string> logs;
    return logs;
}

// The outcome of one write: the event log hears of a new failure, and the text for the window's
// status line comes back (empty when there is nothing new to tell).
std::string NoteWrite(CClientCore& account, const std::string& path, int error)
{
    if (path.empty())
        return std::string();
    if (error == 0) {
        FailedLogs().erase(path);
        return std::string();
    }
    // insert reports false for a path that is already in the set. Writes that go fail, fail,
    // succeed, fail therefore give a report, silence, silence and a report again.
    if (!FailedLogs().insert(path).second)
        return std::string();
    const std::string reason = DescribeFileError(error);
    wxLogVerbose("The log %s could not be written: %s", wxString::FromUTF8(path), wxString::FromUTF8(reason));
    account.PostEventLogEntry(nullptr, "Log not written", wxString::FromUTF8(path + ": " + reason));
    const std::size_t slash = path.rfind('/');
    // The status line gets the file name only, while the event log above got the full path:
    // "/logs/ann/user/bob.txt" becomes "bob.txt". Without a slash the whole path is used.
    return "Could not write the log " + path.substr(slash == std::string::npos ? 0 : slash + 1) + ": " + reason;
}

std::string WriteXml(CClientCore& account, const std::string& path, const std::string& text, const wxDateTime& when,
                     int number, const std::string& name, bool isTo)
{
    const CXmlLogAppendResult result = AppendXmlLogEntry(path, text, when, number, name, isTo);
    // Independent of the write's outcome: a log moved aside is told even when the new entry was
    // written, and only a failed write shows in the returned text.
    ReportMovedAside(account, result.m_DamagedPath);
    return NoteWrite(account, path, result.m_Error);
}

// The first of the reports that is not empty.
void KeepFirst(std::string& kept, std::string report)
{
    // A report dropped here is missing from the status line only; NoteWrite has already put it
    // into the event log.
    if (kept.empty())
        kept = std::move(report);
}

} // namespace

// Hands back the clock that was set before, so that a caller can restore it. An empty function
// brings back the system time.
CLogClock SetConversationLogClock(CLogClock clock)
{
    CLogClock previous = std::move(LogClock());
    LogClock() = std::move(clock);
    return previous;
}

wxDateTime GetConversationLogNow()
{
    return Now();
}

std::string GetAccountLogFolder(CClientCore& account)
{
    const std::string logFolder = Logging(account).GetLogFolder().utf8_string();
    const std::string own = SanitizeLogName(account.GetUsername());
    if (logFolder.empty() || own.empty())
        return std::string();
    // Joined without a separator, so the configured folder has to end in a slash itself.
    return logFolder + own + "/";
}

std::string BuildAccountLogFolder(CClientCore& account)
{
    const std::string folder = GetAccountLogFolder(account);
    // The test for an empty folder comes first, as size() - 1 would wrap around otherwise. The
    // closing slash is cut for the check but stays in the result, because callers append names to
    // it.
    return !folder.empty() && EnsureFolder(folder.substr(0, folder.size() - 1)) ? folder : std::string();
}

// Makes the folders as a side effect of naming the file. For account "ann" and contact "bob" with
// the subfolder switches on, the text logs are user/bob.txt, a file named after the day in daily/,
// another in user/bob/, and annLog.txt, all inside ann's folder.
std::string BuildLogFileName(CClientCore& account, const CContact* contact, ELogPathMode mode, bool xml)
{
    if (!contact)
        return std::string();
    const CLoggingPreferences& logging = Logging(account);
    std::string folder = BuildAccountLogFolder(account);
    if (folder.empty())
        return std::string();
    std::string file;
    switch (mode) {
    case ELogPathMode::User:
        if (logging.m_UserSubDir)
            folder += "user/";
        file = SanitizeLogName(contact->GetUsername());
        break;
    case ELogPathMode::Daily:
        if (logging.m_DailySubDir)
            folder += "daily/";
        file = Today();
        break;
    case ELogPathMode::UserDaily: {
        const std::string contactName = SanitizeLogName(contact->GetUsername());
        // Has to be tested here: the file is named after the day and is not empty, so the test at
        // the end would not notice, and the entry would land in a folder shared by several
        // contacts.
        if (contactName.empty())
            return std::string();
        if (logging.m_UserDailySubDir) {
            folder += "user/";
            // The "user/" level must exist before the contact's folder inside it can be made by
            // the check after the switch.
            if (!EnsureFolder(folder))
                return std::string();
        }
        folder += contactName + "/";
        file = Today();
        break;
    }
    case ELogPathMode::Monolithic:
        // The account folder's own name is the sanitised username, never empty here.
        file = SanitizeLogName(account.GetUsername()) + "Log";
        break;
    }
    // The name is tested first, so that no subfolder is made for a log that cannot be named.
    if (file.empty() || !EnsureFolder(folder))
        return std::string();
    return folder + file + (xml ? ".xml" : ".txt");
}

int AppendTextLogLine(const std::string& path, const std::string& text, const std::string& timestamp,
                      const std::string& name)
{
    // Stays 0 unless AppendLogBytes reports an error through the pointer; NoteWrite takes 0 as
    // success.
    int error = 0;
    AppendLogBytes(path, FormatTextLogLine(timestamp, name, text), &error);
    return error;
}

std::string AppendTextLogEntry(CClientCore& account, const std::string& path, const std::string& text,
                               const wxDateTime& when, int number, const std::string& name)
{
    // Tested before the call below, whose argument already does the append and would run without a
    // path.
    if (path.empty())
        return std::string();
    return NoteWrite(account, path,
                     AppendTextLogLine(path, text, Logging(account).FormatChatTimestamp(when, number).utf8_string(),
                                       name));
}

CXmlLogAppendResult AppendXmlLogEntry(const std::string& path, const std::string& text, const wxDateTime& when,
                                      int number, const std::string& name, bool isTo)
{
    CLogRecord record;
    record.m_Name = name;
    record.m_IsTo = isTo;
    // An invalid date is recorded as -1.
    record.m_Time = SecondsSince1970(when);
    record.m_Number = std::to_string(number);
    record.m_Text = text;
    return AppendXmlLogRecord(path, record);
}

std::string LogConversationMessage(CClientCore& account, const CContact& contact, const std::string& text,
                                   const wxDateTime& when, int number, const std::string& name,
                                   ELogDirection direction)
{
    const CLoggingPreferences& logging = Logging(account);
    if (!logging.IsChatLogging())
        return std::string();
    // The mixed logs say whom a sent message went to.
    const bool sent = direction == ELogDirection::Sent;
    // When "ann" writes to the contact "Bob", the daily and monolithic text logs show "ann to
    // Bob", while their XML records hold "Bob" with the m_IsTo flag set. The contact's own logs
    // use the name as passed in and leave the flag false.
    const std::string mixedName = sent ? account.GetUsername() + " to " + contact.GetAlias() : name;
    const std::string recordName = sent ? contact.GetAlias() : name;
    struct CStep
    {
        // A pointer to member names a switch without tying it to an object, so the static table
        // stays valid while the preference values change; they are read at each call.
        bool CLoggingPreferences::*m_Switch;
        ELogPathMode m_Mode;
        bool m_Xml;
    };
    // The order decides which failure is returned when several logs fail: text comes before XML,
    // and the contact's own logs come before the mixed ones.
    static const CStep kSteps[] = {
        {&CLoggingPreferences::m_UserText, ELogPathMode::User, false},
        {&CLoggingPreferences::m_UserXML, ELogPathMode::User, true},
        {&CLoggingPreferences::m_UserDailyText, ELogPathMode::UserDaily, false},
        {&CLoggingPreferences::m_UserDailyXML, ELogPathMode::UserDaily, true},
        {&CLoggingPreferences::m_DailyText, ELogPathMode::Daily, false},
        {&CLoggingPreferences::m_DailyXML, ELogPathMode::Daily, true},
        {&CLoggingPreferences::m_MonolithicText, ELogPathMode::Monolithic, false},
        {&CLoggingPreferences::m_MonolithicXML, ELogPathMode::Monolithic, true},
    };
    std::string failure;
    for (const CStep& step : kSteps) {
        if (!(logging.*step.m_Switch))
            continue;
        const bool mixed = step.m_Mode == ELogPathMode::Daily || step.m_Mode == ELogPathMode::Monolithic;
        const std::string path = BuildLogFileName(account, &contact, step.m_Mode, step.m_Xml);
        // The write is an argument of KeepFirst and is done even after an earlier log failed. An
        // empty path may be passed here, as AppendTextLogEntry refuses it; WriteXml would append
        // first, hence the test in the other branch.
        if (!step.m_Xml)
            KeepFirst(failure, AppendTextLogEntry(account, path, text, when, number, mixed ? mixedName : name));
        else if (!path.empty())
            KeepFirst(failure, WriteXml(account, path, text, when, number, mixed ? recordName : name, mixed && sent));
    }
    return failure;
}

std::string LogNewConversation(CClientCore& account, const CContact& contact)
{
    // Passed as received, so that even the mixed logs show the plain alias and not the "ann to
    // Bob" form. The marker follows the same switches as a message and has the number 0.
    return LogConversationMessage(account, contact, kNewConversationMarker, Now(), 0, contact.GetAlias(),
                                  ELogDirection::Received);
}

std::string ConferenceLogName(const std::string& roomName, const std::string& roomId)
{
    const std::string name = SanitizeLogName(roomName);
    // The id stands in when sanitising leaves nothing of the room name. If the id comes out empty
    // as well, BuildConferenceLogFileName gives no path.
    return name.empty() ? SanitizeLogName(roomId) : name;
}

std::string BuildConferenceLogFileName(CClientCore& account, const std::string& logName, bool xml)
{
    // Sanitised here too, since the function also takes names that did not come from
    // ConferenceLogName.
    const std::string name = SanitizeLogName(logName);
    std::string folder = BuildAccountLogFolder(account);
    if (name.empty() || folder.empty())
        return std::string();
    folder += "conferences/";
    if (!EnsureFolder(folder))
        return std::string();
    return folder + name + (xml ? ".xml" : ".txt");
}

std::string LogConferenceLine(CClientCore& account, const std::string& logName, const std::string& text,
                              const std::string& name, int number)
{
    const CLoggingPreferences& logging = Logging(account);
    if (!logging.IsRoomLogging())
        return std::string();
    // Taken once, so that the text line and the XML record of the same entry carry the same time.
    const wxDateTime now = Now();
    std::string failure;
    if (logging.m_ChatRoomsText)
        failure = AppendTextLogEntry(account, BuildConferenceLogFileName(account, logName, false), text, now, number,
                                     name);
    if (logging.m_ChatRoomsXML) {
        const std::string path = BuildConferenceLogFileName(account, logName, true);
        // If both writes fail, the text log's report is the one returned.
        if (!path.empty())
            KeepFirst(failure, WriteXml(account, path, text, now, number, name, false));
    }
    return failure;
}
