#pragma once
// The account's conversation and conference logs: where they lie and what the windows append.
//
// Layout below the log folder (Logging Preferences): the account folder named by the account's
// username, then by path mode
//   User        [user/]<contact>.txt|.xml
//   Daily       [daily/]<yyyy-mm-dd>.txt|.xml
//   UserDaily   [user/]<contact>/<yyyy-mm-dd>.txt|.xml
//   Monolithic  <username>Log.txt|.xml
// and conferences/<room>.txt|.xml for conference logs. Every name part goes through
// SanitizeLogName; a part that sanitises to nothing writes no log. The log folder itself is never
// created; the folders below it are, one level at a time, for the owner only.
//
// The writers keep no state but the logs whose last write failed: each call opens, writes and
// closes. Nothing is written while the account's logging switches are off or no log folder is
// set. A file that cannot be written makes that one write do nothing and leaves the file as it
// was; the first failure of a log (until it is written again) goes to the account's event log and
// comes back as a text for the window's status line, never as a box that would take the keyboard.
// An XML log that is not this writer's form is moved aside (LogFormat.h) and the account's event
// log says where it went. Main thread only.

#include "conversations/LogFormat.h"

#include <wx/datetime.h>

#include <functional>
#include <string>

class CClientCore;
class CContact;

enum class ELogPathMode : int
{
    User = 0,
    Daily = 1,
    UserDaily = 2,
    Monolithic = 3
};

// Who wrote a message: the user (Sent) or the contact (Received). In the logs that mix contacts
// (Daily, Monolithic) what the user sent is written as "<username> to <alias>" and, in XML, with To.
enum class ELogDirection
{
    Received,
    Sent
};

// The moment daily logs take their date from (local time); null: the system clock. Returns the
// clock it replaces.
using CLogClock = std::function<wxDateTime()>;
CLogClock SetConversationLogClock(CLogClock clock);

// The moment of that clock.
wxDateTime GetConversationLogNow();

// The account folder with a trailing "/" (log folder and sanitised username), whether it exists
// or not; empty when there is no log folder or the username sanitises to nothing.
std::string GetAccountLogFolder(CClientCore& account);
// The same, created when missing; empty also when it cannot be made.
std::string BuildAccountLogFolder(CClientCore& account);

// The log of a contact for the mode and form, creating the folders on the way; empty when contact
// is null or no path can be made.
std::string BuildLogFileName(CClientCore& account, const CContact* contact, ELogPathMode mode, bool xml);

// Writes the message to every log form and mode that is switched on. `name` is the sender's name
// as shown: the own username for what the user sent, the contact's alias otherwise. Returns the
// status-line text of a log that newly failed (empty: none).
std::string LogConversationMessage(CClientCore& account, const CContact& contact, const std::string& text,
                                   const wxDateTime& when, int number, const std::string& name,
                                   ELogDirection direction);
// The new-conversation marker under the contact's alias, now, number 0; returns as above.
std::string LogNewConversation(CClientCore& account, const CContact& contact);

// One text line with the account's chat timestamp for the moment and number; returns as above.
std::string AppendTextLogEntry(CClientCore& account, const std::string& path, const std::string& text,
                               const wxDateTime& when, int number, const std::string& name);
// 0, or the errno of a write that failed.
int AppendTextLogLine(const std::string& path, const std::string& text, const std::string& timestamp,
                      const std::string& name);
// One XML record; `isTo` writes the name as To (the contact of a sent message in a mixed log).
CXmlLogAppendResult AppendXmlLogEntry(const std::string& path, const std::string& text, const wxDateTime& when,
                                      int number, const std::string& name, bool isTo);

// The name a conference's logs carry: the room's name sanitised, or its ID sanitised when the
// name leaves nothing. The conference window keeps it from its creation.
std::string ConferenceLogName(const std::string& roomName, const std::string& roomId);
// The conference log for the name (from ConferenceLogName), creating "conferences/" when missing;
// empty when no path can be made.
std::string BuildConferenceLogFileName(CClientCore& account, const std::string& logName, bool xml);
// One conference line, now, to the forms switched on while conference logging is on; returns the
// status-line text of a log that newly failed (empty: none).
std::string LogConferenceLine(CClientCore& account, const std::string& logName, const std::string& text,
                              const std::string& name, int number);
