#pragma once
// CLogViewerController: everything the "Log Display / Search" window does, without the window.
// It owns the tree of logs (LogViewerTree.h), the search bar's state, the scan, the loading of
// logs into the text and the search (LogSearch.h); the window only shows what it is told through
// CLogViewerView and reports the user's actions through the On... calls.
//
// Nothing here runs a nested event loop. Scans run on CLogScanThread; loading a log and
// filtering the tree go in steps, one piece or one node per step, each started by a one-shot
// timer so that the window's own events are handled in between (queued events would all be
// handled before them) and a progress dialog can be aborted. While a scan, a
// load or a tree search runs the controls are disabled and CanClose is false; when the window is
// destroyed anyway (a close that cannot be refused), destroying the controller detaches the scan
// target and stops the step timer, so nothing reaches a destroyed window.
//
// Main thread only. The account outlives the window (its windows close at log-off).

#include "conversations/LogScanThread.h"
#include "conversations/LogSearch.h"
#include "conversations/LogViewerTree.h"

#include <wx/datetime.h>
#include <wx/event.h>
#include <wx/timer.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CClientCore;

// A local moment's day, and the day at 00:00 local time (today for a day that does not exist).
CLogDay LogDayOf(const wxDateTime& moment);
wxDateTime LogDayMoment(const CLogDay& day);

// Styles of the shown text: the default, and the name and text of sent and received lines.
enum class ELogTextStyle
{
    Default,
    SentName,
    SentText,
    ReceivedName,
    ReceivedText
};

// The search bar and menus as the window shows them.
struct CLogSearchBar
{
    int m_LogType = LOG_TYPE_USER_TEXT;
    // The "&File", "&Edit" and "&Use Log Type" menus.
    bool m_MenusEnabled = false;
    bool m_ResetEnabled = false;
    // The tree, the search text and "&Search".
    bool m_SearchEnabled = false;
    bool m_WithUser = false;
    bool m_WithUserEnabled = false;
    std::string m_UserText;
    bool m_UserTextEnabled = false;
    bool m_FilterByDate = false;
    bool m_FilterByDateEnabled = false;
    ELogDateMode m_DateMode = ELogDateMode::On;
    bool m_DateModeEnabled = false;
    CLogDay m_Date1;
    bool m_Date1Enabled = false;
    CLogDay m_Date2;
    bool m_Date2Enabled = false;
};

// What the controller asks of its window.
class CLogViewerView
{
public:
    virtual ~CLogViewerView() = default;

    // Copies the bar into the controls; a text box whose text differs gets the new text without
    // a change event.
    virtual void ShowBar(const CLogSearchBar& bar) = 0;
    // Rebuilds the tree from the model: the root (with the type's label) expanded and selected.
    virtual void ShowTree(const CLogViewerTree& tree) = 0;
    // Selects the node (kRootId: the root) and makes it visible.
    virtual void SelectNode(int id) = 0;
    virtual void SetStatus(const std::string& text) = 0;
    // An information box, or an error box for `error`.
    virtual void ShowMessage(const std::string& caption, const std::string& text, bool error) = 0;

    virtual void ClearText() = 0;
    virtual void AppendText(const std::string& text, ELogTextStyle style) = 0;
    // Colours characters of the shown text with the highlight or the unhighlight colour.
    virtual void ColourText(std::size_t start, std::size_t length, bool highlight) = 0;
    virtual void ShowTextPosition(std::size_t position) = 0;
    virtual void ScrollTextToEnd() = 0;
    virtual void FocusSearchText() = 0;

    // The progress of a tree search; StepProgress is false once the user aborted.
    virtual void BeginProgress(int maximum) = 0;
    virtual bool StepProgress(int value) = 0;
    virtual void EndProgress() = 0;
};

class CLogViewerController : public wxEvtHandler
{
public:
    CLogViewerController(CClientCore& account, CLogViewerView& view);
    ~CLogViewerController() override;
    CLogViewerController(const CLogViewerController&) = delete;
    CLogViewerController& operator=(const CLogViewerController&) = delete;

    // The window is up: the stored log type (or, for a contact, the type its logs are kept in),
    // the date filter "on" today and yesterday, and the first scan.
    void Open(const std::string& contactAlias);
    // Writes the shown log type under "LogDisplayStyle" (when the window goes).
    void StoreLogType() const;

    // The user's actions. Each does nothing while a scan, load or tree search runs.
    void SetLogType(int type);
    void OnReset();
    void OnSearch();
    void OnSearchTextChanged(const std::string& text);
    void OnUserTextChanged(const std::string& text);
    void OnWithUserClicked(bool checked);
    void OnFilterByDateClicked(bool checked);
    void OnDateModeChanged(int mode);
    // which: 1 or 2. The date picker's answer.
    void SetDate(int which, const CLogDay& day);
    void OnTreeSelChanged(int nodeId);
    // A URL the user opened from the shown text goes to the URL history (when it is kept).
    void RecordOpenedUrl(const std::string& url);

    bool IsScanning() const { return m_Scanning; }
    bool IsLoading() const { return m_Loading; }
    bool IsSearching() const { return m_Searching; }
    bool IsBusy() const { return m_Scanning || m_Loading || m_Searching; }
    // False while the window must not close (see the top).
    bool CanClose() const { return !IsBusy(); }

    // The shown text, its lines ending in LF; saved with CR LF. False when it cannot be written.
    const std::string& GetShownText() const { return m_ShownText; }
    bool SaveShownText(const std::string& path) const;

    const CLogViewerTree& GetTree() const { return m_Tree; }
    const CLogSearchBar& GetBar() const { return m_Bar; }
    bool IsTreeFiltered() const { return m_TreeFiltered; }

private:
    struct CLoadJob;

    void ScanLogs(bool searchAfter);
    void StartScanThread();
    void OnScanEvent(wxThreadEvent& event);
    void OnScanItem(const CLogScanItem& item);
    void OnScanDone();
    void EnableControls(bool on);
    void UpdateDateControls();
    void ShowBar();
    // Puts the two days of "between" in order, the earlier first (and two days apart at least).
    void OrderDateRange();
    void ShowTree();
    void SelectNode(int id);

    // Loading into the text; `then` runs when the last piece is in.
    void LoadLogs(std::vector<std::string> paths, bool clearFirst, std::function<void()> then);
    void ShowNode(const CLogViewerTree::CNode& node, std::function<void()> then);
    void LoadStep();
    void FormatLog(const std::string& path, std::vector<std::pair<std::string, ELogTextStyle>>& runs) const;

    // The search.
    void DoSearch();
    void SearchUser(bool rescanNeeded, const std::string& search, const std::string& user);
    void SearchRoot(bool rescanNeeded, const std::string& search);
    void FindInShownLog(const std::string& search);
    enum class EFilter { Text, User, Date };
    void SearchLogs(EFilter mode, const std::string& text, std::function<void()> then);
    void FilterStep();
    // Runs the step on a later turn of the event loop.
    void QueueStep(void (CLogViewerController::*step)());
    void OnStepTimer(wxTimerEvent& event);

    CClientCore& m_Account;
    CLogViewerView& m_View;
    std::shared_ptr<CLogScanTarget> m_Target;
    CLogViewerTree m_Tree;
    CLogSearchBar m_Bar;
    std::string m_SearchText;
    int m_Selected = CLogViewerTree::kRootId;

    std::string m_ContactName;
    bool m_SearchAfterScan = false;
    bool m_SelectGuard = false;
    std::string m_LastTerm;
    std::string m_LastTreeTerm;
    std::string m_LastUser;
    bool m_DateFilterChanged = false;
    bool m_TreeFiltered = false;
    std::vector<CLogScanItem> m_ScanCache;
    bool m_RebuildingFromCache = false;
    bool m_Scanning = false;
    bool m_Loading = false;
    bool m_Searching = false;

    std::string m_ShownText;
    CLogMatchStepper m_Stepper;
    std::unique_ptr<CLoadJob> m_Load;
    std::function<bool(const CLogViewerTree::CNode&)> m_FilterKeep;
    std::function<void()> m_FilterThen;
    wxTimer m_StepTimer;
    void (CLogViewerController::*m_NextStep)() = nullptr;
};
