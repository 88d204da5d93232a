/*
 * Finds log files for a tree, shows a chosen log or a folder of logs as text, and searches both.
 * Scan results arrive as events from a thread, while loading and filtering advance in short steps
 * on a one-shot timer and then call a stored continuation. DoSearch applies the date filter first,
 * then the user, then the text; a chosen log is stepped through instead of the tree being
 * filtered. Filters can only remove files, so a search that needs removed ones rescans first, and
 * OnScanDone starts the search again. The state of the controls is kept in m_Bar and passed to the
 * view as a whole.
 */
#include "conversations/LogViewerController.h"

#include "conversations/ConversationElements.h"
#include "conversations/ConversationLog.h"
#include "conversations/LogFormat.h"
#include "conversations/LogReader.h"
#include "conversations/URLList.h"
#include "core/KeyFiles.h"
#include "session/ClientCore.h"

#include <wx/config.h>
#include <wx/datetime.h>

#include <algorithm>

namespace {

constexpr const char* kLogDisplayStyleKey = "LogDisplayStyle";
// Characters put into the text per step.
constexpr std::size_t kTextPieceBytes = 131072;

// Goes through wxString so that letters beyond ASCII are lowered too, which a byte-wise conversion
// would miss.
std::string Lower(const std::string& text)
{
    return wxString::FromUTF8(text).Lower().utf8_string();
}

// An empty prefix fits any text. DoSearch relies on this: the last terms are empty after a scan,
// so the search that follows a scan passes its prefix tests.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The end of a piece of at most `budget` bytes from `start` that does not split a character.
std::size_t PieceEnd(const std::string& text, std::size_t start, std::size_t budget)
{
    std::size_t end = std::min(text.size(), start + budget);
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so the end moves back to where a
    // character begins. "aé" takes 3 bytes: with a budget of 2 from 0, byte 2 is a continuation
    // and the piece ends at 1, holding "a".
    while (end < text.size() && end > start && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return end == start ? std::min(text.size(), start + budget) : end;
}

} // namespace

// wxDateTime counts months from 0 and CLogDay from 1: October is 9 there and 10 here. LogDayMoment
// takes the 1 off again.
CLogDay LogDayOf(const wxDateTime& moment)
{
    return CLogDay{moment.GetYear(), static_cast<int>(moment.GetMonth()) + 1, moment.GetDay()};
}

wxDateTime LogDayMoment(const CLogDay& day)
{
    // The month is tested first, as the number of days can only be asked for a real month. An
    // impossible day such as 30 February gives today, so callers can format the result or
    // calculate with it.
    if (day.m_Month < 1 || day.m_Month > 12 || day.m_Day < 1 ||
        day.m_Day > wxDateTime::GetNumberOfDays(static_cast<wxDateTime::Month>(day.m_Month - 1), day.m_Year))
        return wxDateTime::Today();
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(day.m_Day), static_cast<wxDateTime::Month>(day.m_Month - 1),
                      day.m_Year);
}

// The state of one load between timer steps. The place reached is m_NextRun plus m_RunOffset, a
// byte offset within that run; m_NextPath is already one past the file whose runs are being shown.
struct CLogViewerController::CLoadJob
{
    std::vector<std::string> m_Paths;
    std::size_t m_NextPath = 0;
    // Holds the runs of one file at a time; LoadStep empties it before it formats the next.
    std::vector<std::pair<std::string, ELogTextStyle>> m_Runs;
    std::size_t m_NextRun = 0;
    std::size_t m_RunOffset = 0;
    std::function<void()> m_Then;
};

// The target is shared with the scan thread, which may still hold it when the controller goes. The
// alias callback keeps a reference to the account, so the account must outlive the tree; it
// returns an empty string when no contact has the username.
CLogViewerController::CLogViewerController(CClientCore& account, CLogViewerView& view)
    : m_Account(account),
      m_View(view),
      m_Target(std::make_shared<CLogScanTarget>(this)),
      m_Tree(
          [&account](const std::string& username) {
              const ContactPtr contact = account.GetContactList().FindContactByUsername(username, false);
              return contact ? contact->GetAlias() : std::string();
          },
          [](const CLogDay& day) {
              const wxDateTime moment = LogDayMoment(day);
              return (moment.Format("%x") + " (" + wxDateTime::GetWeekDayName(moment.GetWeekDay()) + ")").utf8_string();
          })
{
    m_StepTimer.SetOwner(this);
    Bind(EVT_LOG_SCAN, &CLogViewerController::OnScanEvent, this);
    Bind(wxEVT_TIMER, &CLogViewerController::OnStepTimer, this);
}

CLogViewerController::~CLogViewerController()
{
    // No queued load or filter step may run once destruction has begun.
    m_StepTimer.Stop();
    // The scan thread must not post here any more.
    m_Target->Detach();
}

// There is one slot: a step queued before the timer fires replaces the waiting one, so a load and
// a filter must not run at the same time. Going through the timer lets the event loop handle input
// between steps.
void CLogViewerController::QueueStep(void (CLogViewerController::*step)())
{
    m_NextStep = step;
    m_StepTimer.StartOnce(1);
}

void CLogViewerController::OnStepTimer(wxTimerEvent&)
{
    // The slot is emptied before the call because a step often queues itself again; emptying it
    // afterwards would lose that request.
    if (auto step = std::exchange(m_NextStep, nullptr))
        (this->*step)();
}

// Sets the starting type and days, then begins the first scan through SetLogType. With a contact,
// the type comes from the logging preferences in place of the stored one.
void CLogViewerController::Open(const std::string& contactAlias)
{
    long stored = LOG_TYPE_USER_TEXT;
    if (wxConfigBase* config = m_Account.GetUserConfig()) {
        config->Read(kLogDisplayStyleKey, &stored, static_cast<long>(LOG_TYPE_USER_TEXT));
        config->SetPath("/");
    }
    m_Bar.m_LogType = ClampLogType(static_cast<int>(stored));
    const wxDateTime today = GetConversationLogNow();
    m_Bar.m_DateMode = ELogDateMode::On;
    // Both today: the greyed second day never stands before the first. "between" widens the
    // range to yesterday when it is chosen (OrderDateRange).
    m_Bar.m_Date1 = LogDayOf(today);
    m_Bar.m_Date2 = m_Bar.m_Date1;
    m_ContactName = contactAlias;
    // Removes each asterisk from the alias: "*Bob*" becomes "Bob". An alias of nothing but
    // asterisks becomes empty and opens the viewer as if no contact had been given.
    m_ContactName.erase(std::remove(m_ContactName.begin(), m_ContactName.end(), '*'), m_ContactName.end());
    if (!m_ContactName.empty()) {
        const CLoggingPreferences& logging = m_Account.GetPreferences().m_Logging;
        const int type = PickLogTypeForContact(logging.m_UserDailyXML, logging.m_UserDailyText, logging.m_UserText,
                                               logging.m_UserXML, logging.m_DailyXML);
        // A negative pick drops the contact, so the viewer opens on the stored type without a
        // contact filter.
        if (type < 0)
            m_ContactName.clear();
        else
            m_Bar.m_LogType = type;
    }
    SetLogType(m_Bar.m_LogType);
}

// Writes the type now in use, which may be one that Open picked for a contact.
void CLogViewerController::StoreLogType() const
{
    if (wxConfigBase* config = m_Account.GetUserConfig()) {
        config->Write(kLogDisplayStyleKey, static_cast<long>(ClampLogType(m_Bar.m_LogType)));
        config->SetPath("/");
    }
}

void CLogViewerController::SetLogType(int type)
{
    if (IsBusy())
        return;
    // The cache holds files of the previous type; left in place, ScanLogs could rebuild the tree
    // from them.
    m_ScanCache.clear();
    m_Bar.m_LogType = ClampLogType(type);
    ScanLogs(false);
}

// ---- Scanning ----

void CLogViewerController::ScanLogs(bool searchAfter)
{
    // Two scans at once would mix their items in one tree. A request made during a scan is dropped
    // along with its searchAfter, not queued.
    if (m_Scanning)
        return;
    m_Scanning = true;
    m_Bar.m_MenusEnabled = false;
    EnableControls(false);
    m_Tree.Reset(m_Bar.m_LogType, SanitizeLogName(m_Account.GetUsername()));
    m_ShownText.clear();
    m_Stepper.SetText(std::string());
    m_View.ClearText();
    // Only noted here, because the thread delivers its files after this method has returned.
    // OnScanDone reads it and starts the search.
    m_SearchAfterScan = searchAfter;
    // Replays the items of the last scan through the handlers the thread's events use, without
    // reading the folders again. The m_Rescan preference or an empty cache leads to a real scan.
    if (!m_Account.GetPreferences().m_Logging.m_Rescan && !m_ScanCache.empty()) {
        m_View.SetStatus("Recreating log file tree from cache, please wait");
        // While this is set, OnScanItem does not add to m_ScanCache. Adding would grow the vector
        // that the loop below is walking and invalidate its iterators.
        m_RebuildingFromCache = true;
        for (const CLogScanItem& item : m_ScanCache)
            OnScanItem(item);
        OnScanDone();
        m_RebuildingFromCache = false;
        return;
    }
    m_View.SetStatus("Scanning log files, please wait");
    StartScanThread();
}

void CLogViewerController::StartScanThread()
{
    m_ScanCache.clear();
    const CLogTypeInfo& info = GetLogTypeInfo(m_Bar.m_LogType);
    const CLoggingPreferences& logging = m_Account.GetPreferences().m_Logging;
    CLogScanRequest request;
    request.m_Folder = GetLogTypeFolder(m_Bar.m_LogType, GetAccountLogFolder(m_Account), logging.m_UserSubDir,
                                        logging.m_DailySubDir, logging.m_UserDailySubDir);
    request.m_Extension = info.m_Extension;
    request.m_PerContactFolders = info.m_PerContactFolders;
    // Daily logs kept in one common folder are named by day, not by contact, so no name filter is
    // applied to them. The contact is left to the user search that OnScanDone starts.
    std::string filter = info.m_Daily && !info.m_PerContactFolders ? std::string() : m_ContactName;
    if (!filter.empty()) {
        // The contact name is an alias while files go by username, so it is translated where a
        // contact is found and otherwise used as it stands.
        if (const ContactPtr contact = m_Account.GetContactList().FindContactByAlias(filter, false))
            filter = contact->GetUsername();
        // File and folder names are sanitised usernames; a filter that leaves nothing finds nothing.
        filter = SanitizeLogName(filter);
        // An empty filter stands for no filter, as with the common daily logs, so the folder is
        // cleared instead.
        if (filter.empty())
            request.m_Folder.clear();
    }
    request.m_ContactFilter = filter;
    CLogScanThread::Start(m_Target, request);
}

void CLogViewerController::OnScanEvent(wxThreadEvent& event)
{
    // An event that arrives when no scan is running is dropped, as it would add nodes to a
    // finished tree.
    if (!m_Scanning)
        return;
    if (event.GetId() == ID_LOGSCAN_DONE) {
        OnScanDone();
        return;
    }
    OnScanItem(CLogScanItem{event.GetId() == ID_LOGSCAN_FOLDER, event.GetPayload<std::string>()});
}

void CLogViewerController::OnScanItem(const CLogScanItem& item)
{
    if (!m_RebuildingFromCache)
        m_ScanCache.push_back(item);
    m_Tree.Add(item);
}

// Both ways of filling the tree, thread and cache, end here. The remembered terms are forgotten
// because they describe filters that the new tree has not been through.
void CLogViewerController::OnScanDone()
{
    m_LastTerm.clear();
    m_LastTreeTerm.clear();
    m_LastUser.clear();
    m_Stepper.Reset();
    // A ticked date filter has not been applied to the new tree, so it counts as changed and the
    // next search runs it.
    m_DateFilterChanged = m_Bar.m_FilterByDate;
    m_TreeFiltered = false;
    m_Bar.m_ResetEnabled = false;
    m_Tree.Finish();
    ShowTree();
    m_View.SetStatus(m_RebuildingFromCache ? "Log file structure restored" : "Log file scan complete");
    const bool found = !m_Tree.IsEmpty();
    m_Bar.m_MenusEnabled = true;
    // With no files there is nothing to search, but the menus come back so that another type can
    // be chosen.
    EnableControls(found);
    if (!found)
        m_View.ShowMessage("No Log Files Found",
                           "No log files were found in the directory specified in the logging preferences.", false);
    if (!m_ContactName.empty()) {
        if (found) {
            // Fills in the user as if it had been typed, and forces the search so that the
            // contact's log is opened straight after the scan.
            m_Bar.m_WithUser = true;
            m_Bar.m_UserTextEnabled = true;
            m_Bar.m_UserText = m_ContactName;
            m_SearchAfterScan = true;
        }
        // The tree holds one contact's logs: a reset must scan again.
        m_TreeFiltered = true;
        m_Bar.m_ResetEnabled = true;
        ShowBar();
        m_ScanCache.clear();
    }
    // Cleared before the search: a search may start the next scan.
    m_ContactName.clear();
    m_Scanning = false;
    if (found && m_SearchAfterScan)
        DoSearch();
}

// ---- Controls ----

void CLogViewerController::EnableControls(bool on)
{
    m_Bar.m_SearchEnabled = on;
    const int type = m_Bar.m_LogType;
    if (!on) {
        m_Bar.m_WithUserEnabled = m_Bar.m_UserTextEnabled = false;
        m_Bar.m_FilterByDateEnabled = false;
    } else {
        // Text logs never match a user search, so the user field stays off for this type.
        if (type == LOG_TYPE_DAILY_TEXT) {
            m_Bar.m_WithUserEnabled = m_Bar.m_UserTextEnabled = false;
        } else {
            m_Bar.m_WithUserEnabled = true;
            m_Bar.m_UserTextEnabled = m_Bar.m_WithUser;
        }
        // These types are not split by day. A date filter left on would remove each file whose
        // name is not a day, so the tick and any pending change are taken away.
        if (type == LOG_TYPE_USER_TEXT || type == LOG_TYPE_USER_XML) {
            m_Bar.m_FilterByDate = false;
            m_Bar.m_FilterByDateEnabled = false;
            m_DateFilterChanged = false;
        } else {
            m_Bar.m_FilterByDateEnabled = true;
        }
    }
    UpdateDateControls();
}

void CLogViewerController::UpdateDateControls()
{
    // The date fields need the tick to be both set and usable, and the second day needs "between"
    // as well. This ends in ShowBar, so bar fields that a caller changed beforehand are shown too.
    const bool dates = m_Bar.m_FilterByDateEnabled && m_Bar.m_FilterByDate;
    m_Bar.m_DateModeEnabled = dates;
    m_Bar.m_Date1Enabled = dates;
    m_Bar.m_Date2Enabled = dates && m_Bar.m_DateMode == ELogDateMode::Between;
    ShowBar();
}

void CLogViewerController::ShowBar()
{
    m_View.ShowBar(m_Bar);
}

void CLogViewerController::ShowTree()
{
    // Filling the tree can report a change of selection, which the guard makes OnTreeSelChanged
    // ignore. The selection then returns to the root, so the next search works on the tree and not
    // on the shown text.
    m_SelectGuard = true;
    m_View.ShowTree(m_Tree);
    m_Selected = CLogViewerTree::kRootId;
    m_SelectGuard = false;
}

void CLogViewerController::SelectNode(int id)
{
    // Without the guard, OnTreeSelChanged could clear the "with user" choice and load the log by
    // itself, while SearchUser is about to load it with its own continuation.
    m_SelectGuard = true;
    m_View.SelectNode(id);
    m_Selected = id;
    m_SelectGuard = false;
}

void CLogViewerController::OnReset()
{
    if (IsBusy())
        return;
    // The search text and the date tick are kept but not applied: the tree comes back whole, and
    // they take effect at the next search.
    m_Bar.m_ResetEnabled = false;
    m_Bar.m_WithUser = false;
    ScanLogs(false);
}

void CLogViewerController::OnUserTextChanged(const std::string& text)
{
    m_Bar.m_UserText = text;
    // SearchUser skips a user equal to the last one; forgetting it makes the next search look
    // again even if the same name is typed back.
    m_LastUser.clear();
}

void CLogViewerController::OnWithUserClicked(bool checked)
{
    m_Bar.m_WithUser = checked;
    m_Bar.m_UserTextEnabled = checked && m_Bar.m_WithUserEnabled;
    m_LastUser.clear();
    m_LastTerm.clear();
    ShowBar();
}

void CLogViewerController::OnFilterByDateClicked(bool checked)
{
    // The tree stays as it is until the next search; the flag tells DoSearch that the date filter
    // has to run then. The same holds for the date mode and the two days.
    m_Bar.m_FilterByDate = checked;
    m_DateFilterChanged = true;
    UpdateDateControls();
}

void CLogViewerController::OnDateModeChanged(int mode)
{
    m_DateFilterChanged = true;
    // Keeps the value inside the enumeration: -1 becomes On and 7 becomes Between.
    m_Bar.m_DateMode = static_cast<ELogDateMode>(std::clamp(mode, 0, 3));
    OrderDateRange();
    UpdateDateControls();
}

void CLogViewerController::SetDate(int which, const CLogDay& day)
{
    (which == 2 ? m_Bar.m_Date2 : m_Bar.m_Date1) = day;
    m_DateFilterChanged = true;
    OrderDateRange();
    UpdateDateControls();
}

void CLogViewerController::OrderDateRange()
{
    // With "between", 20 and 10 March are swapped to 10 and 20 March. If both are 1 March 2009,
    // the first becomes 28 February 2009.
    if (m_Bar.m_DateMode != ELogDateMode::Between)
        return;
    // "between <first> and <second>" reads as a range from the earlier day to the later one; the
    // filter itself does not mind the order. One day alone is what "on" is for: a range of one
    // day becomes that day and the day before.
    if (m_Bar.m_Date2 < m_Bar.m_Date1)
        std::swap(m_Bar.m_Date1, m_Bar.m_Date2);
    else if (m_Bar.m_Date1 == m_Bar.m_Date2)
        m_Bar.m_Date1 = LogDayOf(LogDayMoment(m_Bar.m_Date2) - wxDateSpan::Day());
}

void CLogViewerController::RecordOpenedUrl(const std::string& url)
{
    if (m_Account.GetPreferences().m_Logging.IsURLHistory())
        m_Account.AddUrlsToHistory(url, kURLFromLogsSender);
}

// ---- The tree and the text ----

void CLogViewerController::OnTreeSelChanged(int nodeId)
{
    if (m_SelectGuard || IsBusy())
        return;
    m_Selected = nodeId;
    // Choosing an entry by hand ends the user search; otherwise the next search could jump away to
    // that user's log.
    m_Bar.m_WithUser = false;
    m_Bar.m_UserTextEnabled = false;
    ShowBar();
    // An id without a node loads nothing, yet stays in m_Selected, which decides whether a search
    // filters the tree or steps through the text.
    const CLogViewerTree::CNode* node = m_Tree.FindNode(nodeId);
    if (!node)
        return;
    // A folder is shown as the joined text of its logs and searched at once. A single log only
    // moves the focus to the search text.
    if (node->m_IsFolder) {
        ShowNode(*node, [this] { DoSearch(); });
        return;
    }
    if (!IsLogFile(node->m_Path)) {
        m_View.ShowMessage("Error: Cannot Load Log File",
                           "It appears that the file selected has been deleted, and cannot be loaded.", true);
        return;
    }
    ShowNode(*node, [this] { m_View.FocusSearchText(); });
}

void CLogViewerController::ShowNode(const CLogViewerTree::CNode& node, std::function<void()> then)
{
    // The paths are copied because the load runs on after this call and must not depend on nodes
    // that a later scan may replace. Only direct children are taken.
    std::vector<std::string> paths;
    if (node.m_IsFolder) {
        for (const CLogViewerTree::CNode& child : node.m_Children)
            paths.push_back(child.m_Path);
    } else {
        paths.push_back(node.m_Path);
    }
    LoadLogs(std::move(paths), true, std::move(then));
}

// Sets up the job and queues its first step; nothing is read before this returns. Without
// clearFirst the new logs are added after the text already shown.
void CLogViewerController::LoadLogs(std::vector<std::string> paths, bool clearFirst, std::function<void()> then)
{
    m_Loading = true;
    m_View.SetStatus("Loading log file for display, please wait");
    EnableControls(false);
    if (clearFirst) {
        m_View.ClearText();
        m_ShownText.clear();
    }
    m_Load = std::make_unique<CLoadJob>();
    m_Load->m_Paths = std::move(paths);
    m_Load->m_Then = std::move(then);
    QueueStep(&CLogViewerController::LoadStep);
}

void CLogViewerController::FormatLog(const std::string& path,
                                     std::vector<std::pair<std::string, ELogTextStyle>>& runs) const
{
    // A text log becomes a single run in the default style, and one that cannot be read adds
    // nothing.
    if (IsTextLogPath(path)) {
        std::string text;
        if (ReadTextLog(path, text))
            // Line ends as the text control counts them: one LF each.
            runs.emplace_back(CrLfToLf(text), ELogTextStyle::Default);
        return;
    }
    // A damaged log shows what can be read of it.
    const CXmlLogContent content = ReadXmlLog(path);
    const CLoggingPreferences& logging = m_Account.GetPreferences().m_Logging;
    const bool coloured = logging.IsXMLDisplayColor();
    const std::string own = m_Account.GetUsername();
    std::string together;
    for (const CLogRecord& record : content.m_Records) {
        if (!record.m_HasName)
            continue;
        // A record with a To is sent, and so is one whose name is the user's own; the rest are
        // shown as received.
        const bool sent = record.m_IsTo || record.m_Name == own;
        const std::string name = record.m_IsTo ? "To " + record.m_Name : record.m_Name;
        const wxDateTime when(static_cast<time_t>(record.m_Time));
        std::string head = logging.FormatLogTimestamp(when, wxString::FromUTF8(record.m_Number)).utf8_string();
        // The line feed goes before the timestamp, which leaves an empty line between the previous
        // conversation and the new one.
        if (record.m_Text == kNewConversationMarker)
            head.insert(0, "\n");
        head += name + ": ";
        const std::string text = record.m_Text + "\n";
        // Without colours the records are joined into one run, so the view gets large pieces and
        // not two small ones per record.
        if (!coloured) {
            together += head + text;
            continue;
        }
        runs.emplace_back(head, sent ? ELogTextStyle::SentName : ELogTextStyle::ReceivedName);
        runs.emplace_back(text, sent ? ELogTextStyle::SentText : ELogTextStyle::ReceivedText);
    }
    if (!coloured && !together.empty())
        runs.emplace_back(together, ELogTextStyle::Default);
}

void CLogViewerController::LoadStep()
{
    if (!m_Load)
        return;
    CLoadJob& job = *m_Load;
    std::size_t budget = kTextPieceBytes;
    bool formatted = false;
    // A step ends when its budget is used up or when a second file would have to be read. One run
    // of 300000 ASCII bytes is shown in pieces of 131072, 131072 and 37856 bytes over three steps.
    while (budget > 0) {
        if (job.m_NextRun >= job.m_Runs.size()) {
            // One file read per step.
            if (job.m_NextPath >= job.m_Paths.size() || formatted)
                break;
            formatted = true;
            job.m_Runs.clear();
            job.m_NextRun = 0;
            job.m_RunOffset = 0;
            FormatLog(job.m_Paths[job.m_NextPath++], job.m_Runs);
            continue;
        }
        const auto& run = job.m_Runs[job.m_NextRun];
        const std::size_t end = PieceEnd(run.first, job.m_RunOffset, budget);
        const std::string piece = run.first.substr(job.m_RunOffset, end - job.m_RunOffset);
        m_View.AppendText(piece, run.second);
        // Must stay equal to what the view was given: match positions are counted in this string,
        // and SaveShownText writes it.
        m_ShownText += piece;
        budget -= std::min(budget, piece.size());
        job.m_RunOffset = end;
        // An empty run passes this test at once, so it cannot hold up the loop although it takes
        // nothing from the budget.
        if (job.m_RunOffset >= run.first.size()) {
            ++job.m_NextRun;
            job.m_RunOffset = 0;
        }
    }
    const bool more = job.m_NextRun < job.m_Runs.size() || job.m_NextPath < job.m_Paths.size();
    if (more) {
        QueueStep(&CLogViewerController::LoadStep);
        return;
    }
    // Taken out before the reset destroys the job, after which the reference to it must not be
    // used. The continuation may also start another load, which creates a new job.
    std::function<void()> then = std::move(job.m_Then);
    m_Load.reset();
    m_View.SetStatus("Log file loaded for display");
    m_Stepper.SetText(m_ShownText);
    // With no search text the end of the log is shown; otherwise the position is left to the
    // search.
    if (m_SearchText.empty())
        m_View.ScrollTextToEnd();
    // Cleared before the continuation, which may begin a filter or a scan of its own.
    m_Loading = false;
    EnableControls(true);
    if (then)
        then();
}

bool CLogViewerController::SaveShownText(const std::string& path) const
{
    std::string bytes;
    bytes.reserve(m_ShownText.size() + m_ShownText.size() / 16);
    for (char c : m_ShownText) {
        // Each LF is written as CR LF: "a", LF, "b" grows from 3 bytes to 4. The file is opened in
        // binary mode so that no platform adds a second CR.
        if (c == '\n')
            bytes += '\r';
        bytes += c;
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // The close comes first in the condition so that it also happens after a failed write.
    // Buffered data may not be written until then, so its result counts as well.
    return std::fclose(file) == 0 && written;
}

// ---- The search ----

void CLogViewerController::OnSearch()
{
    if (!IsBusy())
        DoSearch();
}

void CLogViewerController::OnSearchTextChanged(const std::string& text)
{
    // Stored even while busy, so the next search uses the new text; only the immediate search is
    // skipped.
    m_SearchText = text;
    if (IsBusy())
        return;
    // The colour has to go before the reset, which forgets where the match was.
    if (m_Stepper.HasMatch())
        m_View.ColourText(m_Stepper.GetMatchStart(), m_Stepper.GetMatchLength(), false);
    m_Stepper.Reset();
    m_LastTerm.clear();
    // The tree is filtered while the user types; a shown log waits for OnSearch.
    if (m_Selected == CLogViewerTree::kRootId)
        DoSearch();
}

void CLogViewerController::DoSearch()
{
    // A narrowed tree may lack files that the new dates let in. The scan clears m_TreeFiltered, so
    // the search it starts gets past this point.
    if (m_TreeFiltered && m_DateFilterChanged) {
        ScanLogs(true);
        return;
    }
    const std::string search = m_SearchText;
    // A "with user" left without a user text filters nothing.
    if (m_Bar.m_UserText.empty() && m_Bar.m_WithUser) {
        m_Bar.m_WithUser = false;
        m_Bar.m_UserTextEnabled = false;
        ShowBar();
    }
    const bool withUser = m_Bar.m_WithUser && m_Bar.m_WithUserEnabled;
    const std::string user = withUser ? Lower(m_Bar.m_UserText) : std::string();
    const bool atRoot = m_Selected == CLogViewerTree::kRootId;
    if (atRoot) {
        // Terms count from two characters on. With no usable term and no date filter, a tree that
        // was narrowed or searched is restored and an untouched one is left alone: cutting "abc"
        // to "a" brings back the files that "abc" removed.
        if (CountCharacters(search) < 2 && CountCharacters(user) < 2 && !m_Bar.m_FilterByDate) {
            if (m_LastTerm.empty() && !m_TreeFiltered) {
                if (!m_LastUser.empty() || m_DateFilterChanged)
                    ScanLogs(true);
            } else {
                ScanLogs(false);
            }
            return;
        }
        // A term that does not extend the last one starts again from the whole tree: after "hel",
        // "ha" scans at once, while "help" goes on to the test below.
        if (!StartsWith(search, m_LastTreeTerm) || !StartsWith(user, m_LastUser)) {
            ScanLogs(true);
            return;
        }
    }
    // True when files are already gone and the date, text or user differs from the last search. It
    // is worked out before the date filter, which can itself set m_TreeFiltered; testing again
    // afterwards would ask for a new scan each time.
    const bool rescanNeeded =
        m_TreeFiltered && !(!m_DateFilterChanged && m_LastTerm == search && m_LastUser == user);
    // Captures copies, since the date filter calls this after DoSearch has returned and the fields
    // may have changed by then.
    const auto afterDate = [this, rescanNeeded, search, user] { SearchUser(rescanNeeded, search, user); };
    if (m_Bar.m_FilterByDate && m_DateFilterChanged) {
        m_DateFilterChanged = false;
        SearchLogs(EFilter::Date, std::string(), afterDate);
        return;
    }
    afterDate();
}

void CLogViewerController::SearchUser(bool rescanNeeded, const std::string& search, const std::string& user)
{
    const bool withUser = m_Bar.m_WithUser && m_Bar.m_WithUserEnabled;
    // Without a user, or with one already looked up, the search goes straight to the text.
    if (!withUser || user == m_LastUser) {
        SearchRoot(rescanNeeded, search);
        return;
    }
    m_LastUser = user;
    // The user may be among the files removed earlier, so the message appears only when no rescan
    // is due.
    const auto notFound = [this, rescanNeeded, user] {
        if (rescanNeeded) {
            ScanLogs(true);
            return;
        }
        m_View.ShowMessage("No Search Results", "Sorry, but user " + user + " was not found", false);
    };
    // Once the node is selected the root no longer is, so the SearchRoot that follows the load
    // steps through this log and leaves the tree as it is.
    const auto showFirst = [this, rescanNeeded, search](const CLogViewerTree::CNode* node) {
        SelectNode(node->m_Id);
        ShowNode(*node, [this, rescanNeeded, search] { SearchRoot(rescanNeeded, search); });
    };
    // A daily log can hold many users, so each file has to be read. For the other types the user
    // is found by the label of a node.
    if (m_Bar.m_LogType == LOG_TYPE_DAILY_XML) {
        if (rescanNeeded) {
            ScanLogs(true);
            return;
        }
        SearchLogs(EFilter::User, user, [this, notFound, showFirst] {
            if (m_Tree.IsEmpty())
                notFound();
            else
                showFirst(&m_Tree.GetNodes().front());
        });
        return;
    }
    if (const CLogViewerTree::CNode* node = m_Tree.FindByLabelPrefix(user))
        showFirst(node);
    else
        notFound();
}

void CLogViewerController::SearchRoot(bool rescanNeeded, const std::string& search)
{
    if (CountCharacters(search) < 2)
        return;
    // The selection decides what is searched: the shown text for a log or folder, the tree for the
    // root.
    if (m_Selected != CLogViewerTree::kRootId) {
        FindInShownLog(search);
        return;
    }
    if (rescanNeeded) {
        ScanLogs(true);
        return;
    }
    // Typing clears m_LastTerm, whereas m_LastTreeTerm lasts until the next scan ends, so DoSearch
    // can still compare a new term with the one the tree was filtered by.
    m_LastTerm = search;
    m_LastTreeTerm = search;
    SearchLogs(EFilter::Text, search, [this, search] {
        if (m_Tree.IsEmpty())
            m_View.ShowMessage("No Search Results", "Sorry, but " + search + " was not found", false);
    });
}

void CLogViewerController::FindInShownLog(const std::string& search)
{
    // The old match loses its colour first, because FindNext replaces the position it is stored
    // at.
    if (m_Stepper.HasMatch())
        m_View.ColourText(m_Stepper.GetMatchStart(), m_Stepper.GetMatchLength(), false);
    switch (m_Stepper.FindNext(search)) {
    case CLogMatchStepper::EResult::Found:
        m_View.ShowTextPosition(m_Stepper.GetMatchStart());
        m_LastTerm = search;
        m_View.ColourText(m_Stepper.GetMatchStart(), m_Stepper.GetMatchLength(), true);
        break;
    case CLogMatchStepper::EResult::Wrapped:
        m_View.ShowMessage("No More Search Results",
                           "No more search results are available. Continuing will wrap the search to the beginning.",
                           false);
        break;
    case CLogMatchStepper::EResult::NotFound: {
        const std::string text = search + " not found in current log";
        m_View.SetStatus(text);
        m_View.ShowMessage("No Search Results", text, false);
        break;
    }
    }
}

void CLogViewerController::SearchLogs(EFilter mode, const std::string& text, std::function<void()> then)
{
    switch (mode) {
    case EFilter::Text: {
        // Compiled once for all files. It is held by a shared pointer because a std::function must
        // be copyable and the pattern is not.
        auto pattern = std::make_shared<CLogSearchPattern>(text);
        m_FilterKeep = [pattern](const CLogViewerTree::CNode& file) { return SearchLogFile(file.m_Path, *pattern); };
        break;
    }
    case EFilter::User:
        m_FilterKeep = [text](const CLogViewerTree::CNode& file) { return UserInLogFile(file.m_Path, text); };
        break;
    case EFilter::Date: {
        // Copies, so that changing the date controls while the filter runs cannot give files
        // different tests.
        const ELogDateMode dateMode = m_Bar.m_DateMode;
        const CLogDay first = m_Bar.m_Date1;
        const CLogDay second = m_Bar.m_Date2;
        m_FilterKeep = [dateMode, first, second](const CLogViewerTree::CNode& file) {
            const auto day = ParseLogDay(LogBaseName(file.m_Path));
            // A file whose name is not a day fails the test, whatever the mode.
            return day && LogDayPasses(dateMode, *day, first, second);
        };
        break;
    }
    }
    m_FilterThen = std::move(then);
    m_Searching = true;
    EnableControls(false);
    m_Tree.BeginFilter();
    m_View.BeginProgress(static_cast<int>(m_Tree.GetNodes().size()));
    QueueStep(&CLogViewerController::FilterStep);
}

void CLogViewerController::FilterStep()
{
    if (!m_Searching)
        return;
    const bool tested = m_Tree.FilterStep(m_FilterKeep);
    // Filtering goes on while the tree reports more and the view agrees. A false from StepProgress
    // ends it early, and the steps below still run, including the continuation.
    if (tested && m_View.StepProgress(m_Tree.GetFilterPosition())) {
        QueueStep(&CLogViewerController::FilterStep);
        return;
    }
    m_View.EndProgress();
    // If nothing was removed the tree is still whole: there is nothing to reset, and the next term
    // can be tried without a scan.
    if (m_Tree.HasFilterRemoved()) {
        m_TreeFiltered = true;
        m_Bar.m_ResetEnabled = true;
    }
    // Puts the selection back on the root before the continuation runs, so a text search that
    // follows a date filter works on the tree.
    ShowTree();
    m_Searching = false;
    m_FilterKeep = nullptr;
    EnableControls(true);
    // Moved out and cleared before the call, because the continuation may start the next filter
    // and store its own; clearing afterwards would lose that one.
    std::function<void()> then = std::move(m_FilterThen);
    m_FilterThen = nullptr;
    if (then)
        then();
}
