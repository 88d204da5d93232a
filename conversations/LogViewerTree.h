#pragma once
// What the log viewer's tree holds: the log types it can show, and the tree of one type's logs
// built from a scan (per-contact folders with their files, or files), labelled, ordered and
// filtered by the search. The window shows it and keeps nothing of its own but the node ids.
//
// Plain C++: no wx. Labels that need the locale (contact aliases, day names) come from the
// functions the owner gives.

#include "conversations/LogSearch.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The six log types, the value stored under "LogDisplayStyle".
enum ELogType : int
{
    LOG_TYPE_USER_TEXT = 0,
    LOG_TYPE_USER_XML = 1,
    LOG_TYPE_DAILY_TEXT = 2,
    LOG_TYPE_DAILY_XML = 3,
    LOG_TYPE_USER_DAILY_TEXT = 4,
    LOG_TYPE_USER_DAILY_XML = 5
};
constexpr int kLogTypeCount = 6;

struct CLogTypeInfo
{
    const char* m_RootLabel;
    // ".txt" or ".xml".
    const char* m_Extension;
    // The folder holds one folder per contact.
    bool m_PerContactFolders;
    // Files are named by their day.
    bool m_Daily;
};

// The type's description; type 0 for a value outside 0-5.
const CLogTypeInfo& GetLogTypeInfo(int type);
int ClampLogType(int type);

// Where the logs of a type lie: the account folder (ending in "/"), then "user/" or "daily/"
// when the type's sub-folder setting is on. Empty without an account folder.
std::string GetLogTypeFolder(int type, const std::string& accountFolder, bool userSubDir, bool dailySubDir,
                             bool userDailySubDir);

// The type a viewer opened for a contact shows, by the logging settings: the first of per
// contact and day in XML (5) or text (4), per contact in text (0) or XML (1), per day in XML (3)
// that is on; -1 when none is.
int PickLogTypeForContact(bool userDailyXml, bool userDailyText, bool userText, bool userXml, bool dailyXml);

// A file's name without folder and without the part after its last dot.
std::string LogBaseName(const std::string& path);

// One finding of a scan, as the scan thread reports it.
struct CLogScanItem
{
    bool m_IsFolder = false;
    std::string m_Path;
};

class CLogViewerTree
{
public:
    static constexpr int kRootId = 0;

    struct CNode
    {
        int m_Id = 0;
        std::string m_Label;
        std::string m_Path;
        bool m_IsFolder = false;
        // Files of the daily types.
        std::optional<CLogDay> m_Day;
        // Files of a per-contact folder.
        std::vector<CNode> m_Children;
    };

    // The alias of the contact with that username, or empty.
    using AliasLookup = std::function<std::string(const std::string& username)>;
    // The label of a daily log's node, such as "10/27/09 (Tuesday)".
    using DayLabel = std::function<std::string(const CLogDay& day)>;

    CLogViewerTree(AliasLookup aliasOf, DayLabel dayLabel);

    // Empties the tree for a new scan of the type; `ownName` is the account's folder name, whose
    // single account log ("<name>Log") and URL history ("<name>URLs") are never listed.
    void Reset(int type, const std::string& ownName);
    void Add(const CLogScanItem& item);
    // Orders the nodes once the scan is complete: contacts by label, days newest first.
    void Finish();

    int GetType() const { return m_Type; }
    const char* GetRootLabel() const { return GetLogTypeInfo(m_Type).m_RootLabel; }
    const std::vector<CNode>& GetNodes() const { return m_Nodes; }
    bool IsEmpty() const { return m_Nodes.empty(); }
    // Null for the root and for unknown ids.
    const CNode* FindNode(int id) const;
    // The first node under the root whose label begins with the text, ignoring case.
    const CNode* FindByLabelPrefix(const std::string& text) const;

    // One step of a filter: tests the next node under the root (a folder file by file) and
    // removes what fails: failing files, and folders none of whose files passed. False when every
    // node has been tested. Start with BeginFilter; nodes not yet tested when the caller stops
    // stay in the tree.
    void BeginFilter();
    bool FilterStep(const std::function<bool(const CNode& file)>& keep);
    // Nodes tested since BeginFilter, and whether one was removed.
    int GetFilterPosition() const { return m_FilterTested; }
    bool HasFilterRemoved() const { return m_FilterRemoved; }

private:
    std::string AliasOr(const std::string& username) const;

    AliasLookup m_AliasOf;
    DayLabel m_DayLabel;
    int m_Type = LOG_TYPE_USER_TEXT;
    std::string m_OwnName;
    std::vector<CNode> m_Nodes;
    // Files go under the last folder, or under the root while there is none.
    bool m_InFolder = false;
    int m_NextId = 1;
    std::size_t m_FilterNext = 0;
    int m_FilterTested = 0;
    bool m_FilterRemoved = false;
};
