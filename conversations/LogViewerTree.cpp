/*
 * Turns the flat run of findings from a scan into labelled nodes at most two levels deep, then
 * sorts them and lets a search thin them out. Reset comes first because it fixes the log type that
 * Add and Finish read, and Add relies on a folder arriving before its own files. Filtering keeps
 * its cursor in the tree, so the caller can spread the steps over separate turns. Add, Finish and
 * FilterStep move or erase nodes, so a pointer from a lookup does not outlast them, while an id
 * does until the next Reset.
 */
#include "conversations/LogViewerTree.h"

#include "core/TextConversions.h"

#include <algorithm>

namespace {

const CLogTypeInfo kLogTypes[kLogTypeCount] = {
    {"Contacts", ".txt", false, false}, {"Contacts", ".xml", false, false}, {"Daily", ".txt", false, true},
    {"Daily", ".xml", false, true},     {"Contacts", ".txt", true, true},   {"Contacts", ".xml", true, true},
};

// Labels that differ only in case compare equal, and the stable sort in Finish then keeps them in
// scan order.
bool LabelLess(const CLogViewerTree::CNode& a, const CLogViewerTree::CNode& b)
{
    return FoldCase(a.m_Label) < FoldCase(b.m_Label);
}

// Newest day first; names that are no day after them, by label.
bool NewestFirst(const CLogViewerTree::CNode& a, const CLogViewerTree::CNode& b)
{
    if (a.m_Day && b.m_Day)
        return *b.m_Day < *a.m_Day;
    // Here at most one side has a day; putting that side first keeps the order consistent for the
    // sort.
    if (a.m_Day || b.m_Day)
        return a.m_Day.has_value();
    return LabelLess(a, b);
}

} // namespace

const CLogTypeInfo& GetLogTypeInfo(int type)
{
    return kLogTypes[ClampLogType(type)];
}

int ClampLogType(int type)
{
    return type >= 0 && type < kLogTypeCount ? type : LOG_TYPE_USER_TEXT;
}

std::string GetLogTypeFolder(int type, const std::string& accountFolder, bool userSubDir, bool dailySubDir,
                             bool userDailySubDir)
{
    if (accountFolder.empty())
        return std::string();
    switch (ClampLogType(type)) {
    case LOG_TYPE_USER_TEXT:
    case LOG_TYPE_USER_XML:
        return userSubDir ? accountFolder + "user/" : accountFolder;
    case LOG_TYPE_DAILY_TEXT:
    case LOG_TYPE_DAILY_XML:
        return dailySubDir ? accountFolder + "daily/" : accountFolder;
    default:
        // Types 4 and 5 share "user/" with types 0 and 1, but follow their own setting.
        return userDailySubDir ? accountFolder + "user/" : accountFolder;
    }
}

int PickLogTypeForContact(bool userDailyXml, bool userDailyText, bool userText, bool userXml, bool dailyXml)
{
    if (userDailyXml)
        return LOG_TYPE_USER_DAILY_XML;
    if (userDailyText)
        return LOG_TYPE_USER_DAILY_TEXT;
    if (userText)
        return LOG_TYPE_USER_TEXT;
    if (userXml)
        return LOG_TYPE_USER_XML;
    if (dailyXml)
        return LOG_TYPE_DAILY_XML;
    return -1;
}

std::string LogBaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // The dot is looked for after the folder is cut off, so dots in folder names do no harm:
    // "a.b/x.y.txt" gives "x.y".
    const std::size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.resize(dot);
    return name;
}

CLogViewerTree::CLogViewerTree(AliasLookup aliasOf, DayLabel dayLabel)
    : m_AliasOf(std::move(aliasOf)), m_DayLabel(std::move(dayLabel))
{
}

void CLogViewerTree::Reset(int type, const std::string& ownName)
{
    m_Type = ClampLogType(type);
    m_OwnName = ownName;
    m_Nodes.clear();
    m_InFolder = false;
    // Ids start at 1 because 0 is kRootId. They are handed out afresh here, so an id kept from an
    // earlier scan may now mean another node.
    m_NextId = 1;
    BeginFilter();
}

void CLogViewerTree::Add(const CLogScanItem& item)
{
    CNode node;
    node.m_Id = m_NextId++;
    node.m_Path = item.m_Path;
    node.m_IsFolder = item.m_IsFolder;
    if (item.m_IsFolder) {
        // A path without a slash is taken whole, since npos + 1 wraps to 0.
        node.m_Label = AliasOr(item.m_Path.substr(item.m_Path.rfind('/') + 1));
        m_Nodes.push_back(std::move(node));
        m_InFolder = true;
        return;
    }
    const std::string name = LogBaseName(item.m_Path);
    // With an empty own name the test would hide contacts' files called "Log" or "URLs", hence the
    // first condition.
    if (!m_OwnName.empty() && (name == m_OwnName + "Log" || name == m_OwnName + "URLs"))
        return;
    if (GetLogTypeInfo(m_Type).m_Daily) {
        node.m_Day = ParseLogDay(name);
        node.m_Label = node.m_Day && m_DayLabel ? m_DayLabel(*node.m_Day) : name;
    } else {
        node.m_Label = AliasOr(name);
    }
    // Paths are not compared: folder A, a1, folder B, b1 puts a1 under A and b1 under B purely by
    // arrival.
    if (m_InFolder && !m_Nodes.empty() && m_Nodes.back().m_IsFolder)
        m_Nodes.back().m_Children.push_back(std::move(node));
    else
        m_Nodes.push_back(std::move(node));
}

std::string CLogViewerTree::AliasOr(const std::string& username) const
{
    const std::string alias = m_AliasOf ? m_AliasOf(username) : std::string();
    return alias.empty() ? username : alias;
}

void CLogViewerTree::Finish()
{
    // The listing order of a folder is the file system's: order is made here.
    const bool daily = GetLogTypeInfo(m_Type).m_Daily;
    // Only types 2 and 3 have day files directly under the root; types 4 and 5 have contact
    // folders there, with the days one level down.
    const bool dayFiles = daily && !GetLogTypeInfo(m_Type).m_PerContactFolders;
    std::stable_sort(m_Nodes.begin(), m_Nodes.end(), dayFiles ? NewestFirst : LabelLess);
    for (CNode& node : m_Nodes)
        std::stable_sort(node.m_Children.begin(), node.m_Children.end(), NewestFirst);
}

const CLogViewerTree::CNode* CLogViewerTree::FindNode(int id) const
{
    for (const CNode& node : m_Nodes) {
        if (node.m_Id == id)
            return &node;
        for (const CNode& child : node.m_Children) {
            if (child.m_Id == id)
                return &child;
        }
    }
    return nullptr;
}

const CLogViewerTree::CNode* CLogViewerTree::FindByLabelPrefix(const std::string& text) const
{
    for (const CNode& node : m_Nodes) {
        if (StrStartsWithNoCase(node.m_Label, text))
            return &node;
    }
    return nullptr;
}

void CLogViewerTree::BeginFilter()
{
    m_FilterNext = 0;
    m_FilterTested = 0;
    m_FilterRemoved = false;
}

bool CLogViewerTree::FilterStep(const std::function<bool(const CNode& file)>& keep)
{
    if (m_FilterNext >= m_Nodes.size())
        return false;
    CNode& node = m_Nodes[m_FilterNext];
    bool removeNode = false;
    if (node.m_IsFolder) {
        auto& children = node.m_Children;
        const std::size_t before = children.size();
        children.erase(std::remove_if(children.begin(), children.end(), [&](const CNode& file) { return !keep(file); }),
                       children.end());
        m_FilterRemoved = m_FilterRemoved || children.size() != before;
        removeNode = children.empty();
    } else {
        removeNode = !keep(node);
    }
    ++m_FilterTested;
    if (removeNode) {
        // The cursor stays put because erasing moves the next node into this slot. With A, B, C
        // and B failing, the second step leaves the cursor at 1, now C, while the tested count is
        // 2 and so still suits a progress display.
        m_Nodes.erase(m_Nodes.begin() + static_cast<std::ptrdiff_t>(m_FilterNext));
        m_FilterRemoved = true;
    } else {
        ++m_FilterNext;
    }
    return true;
}
