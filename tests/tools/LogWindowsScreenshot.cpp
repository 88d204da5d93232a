// Opens the log viewer (a contact's folder of daily logs shown, a search match coloured) or the URL
// History window (a few URLs) over sample logs in a scratch folder, and saves a picture of it. Run
// under Xvfb by scripts/screenshot-log-windows.sh: log-windows-screenshot logviewer|urlhistory <out.png>
#include "conversations/ConversationLog.h"
#include "conversations/LogDisplayDlg.h"
#include "conversations/LogWindowPrompts.h"
#include "conversations/URLHistory.h"
#include "conversations/URLHistoryDlg.h"
#include "layouts/LogLayouts.h"
#include "session/ClientCore.h"
#include "tests/tools/ScreenshotAccount.h"

#include <wx/filename.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include <cstdlib>
#include <memory>

namespace {

// No modal boxes in a picture run.
class CQuietPrompts : public CLogWindowPrompts
{
public:
    // Does nothing, so no message box can wait for a click that never comes in an unattended run.
    void ShowMessage(wxWindow*, const wxString&, const wxString&, bool) override {}
};

// A time in October 2009; Day(26, 9, 15) is the 26th at 09:15. Fixed dates keep the log names and
// times the same on every run.
wxDateTime Day(int day, int hour, int minute)
{
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day), wxDateTime::Oct, 2009,
                      static_cast<wxDateTime::wxDateTime_t>(hour), static_cast<wxDateTime::wxDateTime_t>(minute));
}

// OpenWindow prepares a scratch folder, an account that logs into it and the sample logs, and only
// then opens a window over them. For the log viewer, a timer goes on to work the window step by
// step.
class CScreenshotApp : public CAccountPictureApp
{
protected:
    const char* GetUsage() const override { return "log-windows-screenshot logviewer|urlhistory"; }

    wxTopLevelWindow* OpenWindow(const wxString& kind) override
    {
        // mkdtemp replaces the XXXXXX in place with characters that make the name unique, so it
        // needs a writable string of our own.
        std::string folder = (wxFileName::GetTempDir() + "/talvera-log-shots-XXXXXX").utf8_string();
        if (!mkdtemp(folder.data()))
            return nullptr;
        // Set only after the folder has been created, since Release deletes whatever folder is
        // named here, with all its contents.
        m_Folder = folder;
        SetLogWindowPrompts(std::make_unique<CQuietPrompts>());

        CClientCoreEnvironment environment;
        // The factory has to be in the environment before the account is made from it;
        // GetAccountURLHistory later looks for the history on that account.
        environment.m_MakeUrlHistory = [](CClientCore& account) {
            return std::unique_ptr<CAccountUrlHistory>(std::make_unique<CURLHistory>(account));
        };
        m_Account = MakeScreenshotAccount("alice", "secret", 7, environment);
        CLoggingPreferences& logging = m_Account->GetPreferences().m_Logging;
        // The location and the logging switches are set before WriteSampleLogs runs, so that its
        // messages go to the scratch folder.
        logging.m_ChatLocation = wxString::FromUTF8(m_Folder);
        logging.m_ChatLogging = true;
        logging.m_URLHistory = true;
        logging.m_XMLDisplayColor = true;
        logging.m_ChatTimestamp = "[%h:%M:%S] ";
        WriteSampleLogs();

        if (kind == "logviewer")
            return OpenLogViewer();
        if (kind == "urlhistory")
            return ShowURLHistory(*m_Account, nullptr, std::string());
        return nullptr;
    }

    // The order matters: the timer stops first, because its handler holds a pointer to the window;
    // then the windows go, then the account, and last the folder that the account's logs are in.
    void Release() override
    {
        m_Steps.Stop();
        // The windows use the account until they are deleted.
        DeletePendingObjects();
        CAccountPictureApp::Release();
        if (!m_Folder.empty())
            wxFileName::Rmdir(wxString::FromUTF8(m_Folder), wxPATH_RMDIR_RECURSIVE);
    }

private:
    // Sends eight lines from two contacts through the program's own logging calls, so the files
    // have the real format, and also offers each text to the URL history.
    void WriteSampleLogs()
    {
        CClientCore& account = *m_Account;
        const auto addContact = [&account](const std::string& username, std::int32_t userId, const std::string& alias) {
            return account.GetContactList().AddContact(username, userId, "Friends", alias, false, 'D', 0, false, 'D',
                                                       'D', -1, 0);
        };
        const ContactPtr bob = addContact("bob", 1001, "Bob Tamsworth");
        const ContactPtr carol = addContact("carol", 1002, "Carol");
        const struct
        {
            // Points at bob or carol above, which outlive the table.
            const ContactPtr* Contact;
            int Day, Hour, Minute;
            bool Sent;
            const char* Text;
        } kLines[] = {
            {&bob, 26, 9, 12, false, "Morning! Are we still on for lunch?"},
            {&bob, 26, 9, 13, true, "Yes, the café at noon."},
            {&bob, 26, 9, 15, false, "Great, see you there. Menu: http://cafe.example/menu"},
            {&bob, 27, 14, 2, true, "Did you get the plans for the garden shed?"},
            {&bob, 27, 14, 4, false, "Not yet, I will send them after lunch."},
            {&bob, 27, 14, 5, true, "No hurry. Grüße an alle!"},
            {&carol, 27, 16, 40, false, "The photos are up: www.photos.example/autumn"},
            {&carol, 27, 16, 41, true, "Lovely, thanks Carol!"},
        };
        int number = 0;
        for (const auto& line : kLines) {
            const ContactPtr& contact = *line.Contact;
            const wxDateTime when = Day(line.Day, line.Hour, line.Minute);
            // The log clock is pinned to each line's own time before it is logged, so that the
            // messages spread over the 26th and 27th instead of landing on the day of the run. The
            // lambda keeps a copy of the time.
            SetConversationLogClock([when] { return when; });
            LogConversationMessage(account, *contact, line.Text, when, ++number,
                                   line.Sent ? "alice" : contact->GetAlias(),
                                   line.Sent ? ELogDirection::Sent : ELogDirection::Received);
            account.AddUrlsToHistory(line.Text, line.Sent ? "alice" : contact->GetAlias());
        }
        // Takes the pinned clock away again, so that nothing later runs with the time of the last
        // line.
        SetConversationLogClock(nullptr);
        if (CURLHistory* history = GetAccountURLHistory(account)) {
            // Find may return nothing, so each record is checked before use. The timestamps are
            // set to the times of the messages that carried the URLs, 26 October 09:15 and 27
            // October 16:40, which keeps the picture the same on each run.
            if (CURLRecord* menu = history->GetList().Find("http://cafe.example/menu")) {
                menu->SetComment("Lunch menu");
                menu->SetTimestamp(static_cast<std::int32_t>(Day(26, 9, 15).GetTicks()));
            }
            if (CURLRecord* photos = history->GetList().Find("www.photos.example/autumn"))
                photos->SetTimestamp(static_cast<std::int32_t>(Day(27, 16, 40).GetTicks()));
        }
    }

    // Shows Bob's folder, then colours the first "lunch".
    wxTopLevelWindow* OpenLogViewer()
    {
        // Per contact and day, in XML.
        if (wxConfigBase* config = m_Account->GetUserConfig()) {
            // Written before ShowLogViewer, so that the style is in the configuration by the time
            // the window is made.
            config->Write("LogDisplayStyle", 5L);
            config->SetPath("/");
        }
        CLogDisplayDlg* window = ShowLogViewer(*m_Account, nullptr, std::string());
        window->SetSize(wxSize(900, 560));
        // Runs every 100 ms and does at most one step per tick, moving on only when the controller
        // is idle. Step 0 selects and opens the first contact, step 1 searches, and the next idle
        // tick stops the timer.
        m_Steps.Bind(wxEVT_TIMER, [this, window](wxTimerEvent&) {
            CLogViewerController& controller = window->GetController();
            if (controller.IsBusy())
                return;
            wxTreeCtrl* tree = window->GetTree();
            switch (m_Step) {
            case 0: {
                wxTreeItemIdValue cookie;
                const wxTreeItemId first = tree->GetFirstChild(tree->GetRootItem(), cookie);
                // The tree may have no entries yet. Returning without raising m_Step repeats this
                // step on the next tick.
                if (!first.IsOk())
                    return;
                tree->SelectItem(first);
                tree->Expand(first);
                break;
            }
            case 1:
                // ChangeValue raises no text event, so the controller is told of the new text by
                // the call below before the search starts.
                wxDynamicCast(window->FindWindow(ID_LOG_SEARCH_TEXT), wxTextCtrl)->ChangeValue("lunch");
                controller.OnSearchTextChanged("lunch");
                controller.OnSearch();
                break;
            default:
                m_Steps.Stop();
                return;
            }
            ++m_Step;
        });
        m_Steps.Start(100);
        return window;
    }

    std::string m_Folder;
    wxTimer m_Steps;
    // Raised only after a step has been carried out, so ticks that come while the controller is
    // busy do not skip one.
    int m_Step = 0;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CScreenshotApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
