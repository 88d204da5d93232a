#include "transfer/SharedFileList.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace {

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The text cut to at most `bytes`, never inside a UTF-8 character.
std::string_view CutToCharacter(std::string_view text, std::size_t bytes)
{
    if (text.size() <= bytes)
        return text;
    std::size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool ContainsIgnoringCase(std::string_view name, std::string_view text)
{
    if (text.empty())
        return false;
    if (text.size() > name.size())
        return false;
    const auto found = std::search(name.begin(), name.end(), text.begin(), text.end(),
                                   [](char a, char b) { return Lower(a) == Lower(b); });
    return found != name.end();
}

CSharedFileList::CSharedFileList(std::string rootName) : m_RootName(std::move(rootName))
{
    Reset();
}

void CSharedFileList::Reset()
{
    m_Folders.clear();
    CSharedFolder root;
    root.m_Name = m_RootName;
    m_Folders.push_back(std::move(root));
    m_State = EState::Requesting;
    m_Answered = false;
    m_Count = 0;
    m_Skipped = 0;
    m_Bytes = 0;
    m_LastFolderPath.clear();
    m_LastFolder = 0;
}

void CSharedFileList::Receive(std::string_view text)
{
    if (m_State == EState::Complete)
        return;
    m_Answered = true;
    if (text == EndOfList) {
        m_State = EState::Complete;
        return;
    }
    const std::size_t before = m_Count;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('|', start);
        if (end == std::string_view::npos)
            end = text.size();
        if (end > start)
            AddEntry(text.substr(start, end - start));
        start = end + 1;
    }
    if (m_Count > before)
        m_State = EState::Receiving;
    else if (m_Count == 0)
        m_State = EState::NothingYet;
    // An entry-less text amid the list changes nothing: the list goes on.
}

void CSharedFileList::AddEntry(std::string_view entry)
{
    const std::size_t star = entry.rfind('*');
    if (star == std::string_view::npos || star == 0 || entry.find('\0') != std::string_view::npos ||
        m_Count >= MaxEntries || star > MaxPathBytes) {
        ++m_Skipped;
        return;
    }
    const std::string_view path = entry.substr(0, star);
    // The name is the last component; a path that ends in a separator names no file.
    std::size_t nameStart = path.size();
    while (nameStart > 0 && !IsSeparator(path[nameStart - 1]))
        --nameStart;
    if (nameStart == path.size()) {
        ++m_Skipped;
        return;
    }
    const std::string_view size = CutToCharacter(entry.substr(star + 1), MaxSizeBytes);
    if (m_Bytes + path.size() + size.size() > MaxListBytes) {
        ++m_Skipped;
        return;
    }
    const int folder = FolderOf(path.substr(0, nameStart));
    if (folder < 0) {
        ++m_Skipped;
        return;
    }
    CSharedFile file;
    file.m_Path.assign(path.data(), path.size());
    file.m_NameOffset = static_cast<std::uint32_t>(nameStart);
    file.m_Size.assign(size.data(), size.size());
    m_Bytes += path.size() + size.size();
    m_Folders[static_cast<std::size_t>(folder)].m_Files.push_back(std::move(file));
    ++m_Count;
}

int CSharedFileList::FolderOf(std::string_view folderPath)
{
    if (m_LastFolder >= 0 && folderPath == m_LastFolderPath)
        return m_LastFolder;
    int folder = 0;
    std::size_t start = 0;
    while (start < folderPath.size()) {
        std::size_t end = start;
        while (end < folderPath.size() && !IsSeparator(folderPath[end]))
            ++end;
        if (end > start) {
            const std::string name(folderPath.substr(start, end - start));
            CSharedFolder& parent = m_Folders[static_cast<std::size_t>(folder)];
            const auto found = parent.m_ByName.find(name);
            if (found != parent.m_ByName.end()) {
                folder = found->second;
            } else {
                if (parent.m_Depth + 1 > MaxFolderDepth)
                    return -1;
                const int made = static_cast<int>(m_Folders.size());
                parent.m_ByName.emplace(name, made);
                parent.m_Folders.push_back(made);
                CSharedFolder child;
                child.m_Name = name;
                child.m_Parent = folder;
                child.m_Depth = parent.m_Depth + 1;
                m_Bytes += name.size();
                // `parent` may move with the vector.
                m_Folders.push_back(std::move(child));
                folder = made;
            }
        }
        start = end + 1;
    }
    m_LastFolderPath.assign(folderPath.data(), folderPath.size());
    m_LastFolder = folder;
    return folder;
}

void CSharedFileList::MarkUnavailable()
{
    if (m_State == EState::Requesting)
        m_State = EState::Unavailable;
}

void CSharedFileList::OnAnswerTimeout()
{
    if (!m_Answered)
        MarkUnavailable();
}

const char* CSharedFileList::GetStatusKey() const
{
    switch (m_State) {
    case EState::Requesting:
    case EState::Receiving:
        return RetrievingText;
    case EState::NothingYet:
        return NoFilesText;
    case EState::Complete:
        return m_Count == 0 ? NoFilesText : NavigateText;
    case EState::Unavailable:
        return UnavailableText;
    }
    return RetrievingText;
}

std::string CSharedFileList::GetStatusText() const
{
    const char* key = GetStatusKey();
    if (key != RetrievingText)
        return key;
    char text[96];
    std::snprintf(text, sizeof text, RetrievingText, static_cast<int>(m_Count));
    return text;
}

const char* CSharedFileList::GetPlaceholder() const
{
    if (m_State == EState::Unavailable)
        return UnavailablePlaceholder;
    if (m_Count == 0 && (m_State == EState::NothingYet || m_State == EState::Complete))
        return NonePlaceholder;
    return "";
}

std::vector<int> CSharedFileList::GetFolderOrder() const
{
    std::vector<int> order;
    order.reserve(m_Folders.size());
    std::vector<int> pending{0};
    while (!pending.empty()) {
        const int folder = pending.back();
        pending.pop_back();
        order.push_back(folder);
        const std::vector<int>& children = GetFolder(folder).m_Folders;
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return order;
}

std::string CSharedFileList::GetFolderPath(int folder) const
{
    std::string path;
    for (int at = folder; at > 0; at = GetFolder(at).m_Parent)
        path = GetFolder(at).m_Name + (path.empty() ? "" : "/") + path;
    return path;
}

std::optional<CSharedFilePlace> CSharedFileList::Search(std::string_view text, bool folderNames,
                                                        CSharedFilePlace from) const
{
    if (text.empty() || from.m_Folder < 0 || static_cast<std::size_t>(from.m_Folder) >= m_Folders.size())
        return std::nullopt;
    const std::vector<int> order = GetFolderOrder();
    const std::size_t start =
        static_cast<std::size_t>(std::find(order.begin(), order.end(), from.m_Folder) - order.begin());
    const auto matches = [&](const CSharedFilePlace& place) {
        const CSharedFolder& folder = GetFolder(place.m_Folder);
        if (place.m_File < 0)
            return folderNames && place.m_Folder != 0 && ContainsIgnoringCase(folder.m_Name, text);
        return ContainsIgnoringCase(folder.m_Files[static_cast<std::size_t>(place.m_File)].GetName(), text);
    };
    // Round the tree once from `from`: its later files, the folders after it, the folders
    // before it, and last the start folder's places up to `from` itself.
    for (std::size_t step = 0; step <= order.size(); ++step) {
        const int folder = order[(start + step) % order.size()];
        const int files = static_cast<int>(GetFolder(folder).m_Files.size());
        const int first = step == 0 ? from.m_File + 1 : -1;
        const int last = step == order.size() ? from.m_File : files - 1;
        for (int file = first; file <= last && file < files; ++file) {
            const CSharedFilePlace place{folder, file};
            if (matches(place))
                return place;
        }
    }
    return std::nullopt;
}
