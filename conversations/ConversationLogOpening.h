#pragma once
// Showing a log: a contact's log in the viewer the user chose, and any log file (a conversation
// log, the events file) in the outside log viewer of the Helper preferences.
//
// The outside viewer starts from an argument vector {program, file} through the launcher; with
// "use the system's viewer" the desktop opens the file. No command string is ever built. Failures
// are told in an "Error: ..." box over the parent (core/ErrorMessage.h). Main thread only.

#include "session/Contact.h"

#include <wx/string.h>

#include <functional>
#include <string>

class CClientCore;
class CHelpersPreferences;
class CLauncher;
class wxWindow;

enum class ELogOpenResult
{
    Opened,
    Missing,          // the file does not exist
    NoViewer,         // no viewer program is configured
    ViewerUnusable,   // the configured program did not start
    DesktopRefused    // the desktop could not open the file
};

// Opens the file as the helper preferences say, without message boxes.
ELogOpenResult OpenLogWith(const CHelpersPreferences& helpers, const std::string& path, CLauncher& launcher);
// The error box of a result; false when it needs none.
bool GetLogOpenErrorText(ELogOpenResult result, wxString& caption, wxString& text);

void OpenLogInViewer(CClientCore& account, const std::string& path, wxWindow* parent);

// With "UseTextForLogs" the contact's per-contact text log in the outside viewer; otherwise the
// log viewer window for the contact (the outside viewer while no viewer window is installed).
void ViewConversationLog(CClientCore& account, const ContactPtr& contact, wxWindow* parent);

// The log viewer window's door, filled by the window's folder at start-up.
struct CLogViewerWindows
{
    // A new log viewer window for the account, narrowed to the contact alias (empty: all logs).
    std::function<void(CClientCore& account, wxWindow* parent, const std::string& alias)> m_ShowLogViewer;
};

CLogViewerWindows& GetLogViewerWindows();

// Fills the seams of the event log (CAccountServices::m_OpenLogInViewer), the log viewer window
// (CLogViewerWindows), the contact list's windows (CContactWindowServices: viewing a contact's
// log, the log viewer, URL History) and the account data (every account's URL history). Main
// thread, at start-up.
void InstallConversationLogServices();
