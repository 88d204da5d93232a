/*
 * Opens logs for the windows, either in the outside viewer of the Helper preferences or in the log
 * viewer window. OpenLogWith makes the attempt and returns a result, GetLogOpenErrorText turns
 * that into a caption and text, and OpenLogInViewer joins the two and shows the box.
 * ViewConversationLog picks between window and outside viewer for one contact.
 * InstallConversationLogServices must have run before other folders can reach any of this through
 * their callbacks.
 */
#include "conversations/ConversationLogOpening.h"

#include "contacts/ContactWindowServices.h"
#include "conversations/ConversationLog.h"
#include "conversations/LogDisplayDlg.h"
#include "conversations/LogFormat.h"
#include "conversations/URLHistory.h"
#include "conversations/URLHistoryDlg.h"
#include "core/AccountServices.h"
#include "core/ErrorMessage.h"
#include "core/HelpersPreferences.h"
#include "core/Launcher.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"

ELogOpenResult OpenLogWith(const CHelpersPreferences& helpers, const std::string& path, CLauncher& launcher)
{
    // Checked before the viewer settings, so a missing log is reported as Missing even when no
    // viewer is configured either.
    if (!IsLogFile(path))
        return ELogOpenResult::Missing;
    const wxString file = wxString::FromUTF8(path);
    // The desktop's choice wins over a configured program, whose path is then not looked at.
    if (helpers.IsLogViewerDefault())
        return launcher.OpenWithDefaultApplication(file) ? ELogOpenResult::Opened : ELogOpenResult::DesktopRefused;
    if (helpers.GetLogViewer().empty())
        return ELogOpenResult::NoViewer;
    // File and program are separate arguments, so a path with blanks in it still arrives as one.
    return launcher.StartProgram({helpers.GetLogViewer(), file}) ? ELogOpenResult::Opened
                                                                 : ELogOpenResult::ViewerUnusable;
}

// Caption and text are written only when the result is true; for Opened they keep what the caller
// had in them.
bool GetLogOpenErrorText(ELogOpenResult result, wxString& caption, wxString& text)
{
    switch (result) {
    case ELogOpenResult::Opened:
        return false;
    case ELogOpenResult::Missing:
        caption = "Error: Log File Does Not Exist";
        text = "Sorry, but the log file does not exist. Has anything been logged yet?";
        return true;
    case ELogOpenResult::NoViewer:
        caption = "Error: Helper Program Missing";
        text = "You have not defined what program to use as your log viewer.  Please specify a log viewer from the "
               "Helper preferences page.";
        return true;
    case ELogOpenResult::ViewerUnusable:
        caption = "Error: Helper Program Missing";
        text = "The log viewer that you specified no longer exists or cannot be used in this way.  Please specify a "
               "different log viewer from the Helper preferences page.";
        return true;
    case ELogOpenResult::DesktopRefused:
        caption = "Error: Helper Program Missing";
        text = "The desktop has no program to open this log file.  Please specify a log viewer from the Helper "
               "preferences page.";
        return true;
    }
    return false;
}

void OpenLogInViewer(CClientCore& account, const std::string& path, wxWindow* parent)
{
    wxString caption;
    wxString text;
    if (GetLogOpenErrorText(OpenLogWith(account.GetPreferences().m_Helpers, path, GetLauncher()), caption, text))
        ShowErrorMessage(parent, caption, text);
}

void ViewConversationLog(CClientCore& account, const ContactPtr& contact, wxWindow* parent)
{
    if (!contact)
        return;
    const auto& showViewer = GetLogViewerWindows().m_ShowLogViewer;
    if (!account.GetPreferences().m_Helpers.IsUseTextForLogs() && showViewer) {
        showViewer(account, parent, contact->GetAlias());
        return;
    }
    // This is the per-contact text file whichever log modes are switched on, so a user who logs
    // only by day can be told that nothing exists.
    OpenLogInViewer(account, BuildLogFileName(account, contact.get(), ELogPathMode::User, false), parent);
}

// Built on first use, so it is ready however early start-up code asks for it; callers share the
// one object.
CLogViewerWindows& GetLogViewerWindows()
{
    static CLogViewerWindows windows;
    return windows;
}

void InstallConversationLogServices()
{
    // Holds the user ID and looks the account up when called, so a request for an account that is
    // no longer found does nothing.
    GetAccountServices().m_OpenLogInViewer = [](std::int32_t userId, const wxString& file, wxWindow* parent) {
        if (CClientCore* account = FindClientCore(userId))
            OpenLogInViewer(*account, file.utf8_string(), parent);
    };
    GetLogViewerWindows().m_ShowLogViewer = [](CClientCore& account, wxWindow* parent, const std::string& alias) {
        ShowLogViewer(account, parent, alias);
    };
    CContactWindowServices& windows = GetContactWindowServices();
    windows.m_ViewConversationLog = ViewConversationLog;
    // Reads the door at the moment of the call, so a viewer installed later is the one used. The
    // empty alias asks for all logs.
    windows.m_ShowLogViewer = [](CClientCore& account, wxWindow* parent) {
        if (const auto& show = GetLogViewerWindows().m_ShowLogViewer)
            show(account, parent, std::string());
    };
    windows.m_ShowUrlHistory = [](CClientCore& account, wxWindow* parent) {
        ShowURLHistory(account, parent, std::string());
    };
    windows.m_ShowContactUrlHistory = [](CClientCore& account, const std::string& alias, wxWindow* parent) {
        ShowURLHistory(account, parent, alias);
    };
    InstallURLHistory();
}
