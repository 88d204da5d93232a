// Feeds arbitrary "FileList" texts to the shared-files browser's list model and searches the
// result. Input: one byte of flags (bit 0: search folder names too; the other bits pick the place
// the search starts from), then NUL-separated pieces: the search text, then the texts in the
// order they arrive. Aborts when
//  - a kept file did not come as an entry of the input (its path, "*" and a size the kept size
//    begins), or its folder in the tree is not the folder part of its path (split at "/" and
//    "\", empty parts left out), or its name is empty or holds a separator;
//  - the count differs from the files in the tree, or a bound is passed (entries, depth, size
//    text, path), or the tree's order does not hold every folder once, parents first;
//  - the status or placeholder disagree with what came ("**" with no entry shows "<None>");
//  - the search finds a place whose name does not hold the text, or finds nothing although a
//    file (or, with folder names, a folder other than the root) holds it.
#include "tests/fuzz/FuzzCheck.h"
#include "transfer/SharedFileList.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

const char* const kTarget = "SharedFileListFuzz";

bool IsSeparator(char c)
{
    return c == '/' || c == '\\';
}

// The folder part of a path, as "a/b/c".
std::string FolderKey(std::string_view path)
{
    std::string key;
    std::string part;
    for (char c : path) {
        if (!IsSeparator(c)) {
            part += c;
            continue;
        }
        if (!part.empty())
            key += (key.empty() ? "" : "/") + part;
        part.clear();
    }
    return key;
}

// Every "|"-separated entry of the texts that may be kept.
std::set<std::string> Entries(const std::vector<std::string>& pieces)
{
    std::set<std::string> entries;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        const std::string& text = pieces[i];
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t end = text.find('|', start);
            if (end == std::string::npos)
                end = text.size();
            entries.insert(text.substr(start, end - start));
            start = end + 1;
        }
    }
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool folderNames = data[0] & 1;
    const std::vector<std::string> pieces = SplitAtNul(data, size, 1);
    const std::string& searchText = pieces.front();

    CSharedFileList list("root");
    bool complete = false;
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        list.Receive(pieces[i]);
        complete = complete || pieces[i] == "**";
    }

    const std::set<std::string> entries = Entries(pieces);
    std::size_t files = 0;
    for (std::size_t index = 0; index < list.GetFolders().size(); ++index) {
        const CSharedFolder& folder = list.GetFolder(static_cast<int>(index));
        FuzzCheck(kTarget, folder.m_Depth <= CSharedFileList::MaxFolderDepth, "folder deeper than the bound");
        if (index > 0) {
            FuzzCheck(kTarget, folder.m_Parent >= 0 && static_cast<std::size_t>(folder.m_Parent) < index,
                      "a folder before its parent");
            FuzzCheck(kTarget, !folder.m_Name.empty(), "a folder without a name");
            for (char c : folder.m_Name)
                FuzzCheck(kTarget, !IsSeparator(c), "a separator in a folder's name");
        }
        const std::string folderPath = list.GetFolderPath(static_cast<int>(index));
        for (const CSharedFile& file : folder.m_Files) {
            ++files;
            const std::string_view name = file.GetName();
            FuzzCheck(kTarget, !name.empty(), "a file without a name");
            for (char c : name)
                FuzzCheck(kTarget, !IsSeparator(c), "a separator in a file's name");
            FuzzCheck(kTarget, file.m_Path.size() <= CSharedFileList::MaxPathBytes, "a path longer than the bound");
            FuzzCheck(kTarget, file.m_Size.size() <= CSharedFileList::MaxSizeBytes, "a size longer than the bound");
            FuzzCheck(kTarget, FolderKey(file.m_Path) == folderPath, "a file in the wrong folder");
            // The entry it came from: the path, "*", a size the kept one begins.
            const std::string kept = file.m_Path + "*" + file.m_Size;
            bool sent = false;
            for (auto entry = entries.lower_bound(kept);
                 !sent && entry != entries.end() && entry->compare(0, kept.size(), kept) == 0; ++entry)
                sent = entry->find('*', file.m_Path.size() + 1) == std::string::npos;
            if (!sent)
                FuzzFail(kTarget, "a file that was not sent", kept);
        }
    }
    FuzzCheck(kTarget, files == list.GetCount(), "count differs from the files in the tree");
    FuzzCheck(kTarget, files <= CSharedFileList::MaxEntries, "more entries than the bound");

    const std::vector<int> order = list.GetFolderOrder();
    FuzzCheck(kTarget, order.size() == list.GetFolders().size() && !order.empty() && order.front() == 0,
              "the tree's order misses folders");
    std::vector<bool> seen(order.size(), false);
    for (int folder : order) {
        FuzzCheck(kTarget, !seen[static_cast<std::size_t>(folder)], "a folder twice in the tree's order");
        const int parent = list.GetFolder(folder).m_Parent;
        FuzzCheck(kTarget, folder == 0 || seen[static_cast<std::size_t>(parent)], "a folder before its parent");
        seen[static_cast<std::size_t>(folder)] = true;
    }

    const std::string placeholder = list.GetPlaceholder();
    if (complete && files == 0)
        FuzzCheck(kTarget, placeholder == CSharedFileList::NonePlaceholder, "an empty complete list without <None>");
    if (files > 0)
        FuzzCheck(kTarget, placeholder.empty(), "a placeholder beside files");
    if (complete)
        FuzzCheck(kTarget, list.GetState() == CSharedFileList::EState::Complete, "\"**\" did not end the list");

    // The search, from a place the flags pick.
    CSharedFilePlace from;
    from.m_Folder = static_cast<int>((data[0] >> 1) % list.GetFolders().size());
    const int startFiles = static_cast<int>(list.GetFolder(from.m_Folder).m_Files.size());
    from.m_File = startFiles == 0 ? -1 : static_cast<int>((data[0] >> 4) % (startFiles + 1)) - 1;
    const std::optional<CSharedFilePlace> found = list.Search(searchText, folderNames, from);
    bool anyMatch = false;
    for (std::size_t index = 0; index < list.GetFolders().size() && !searchText.empty(); ++index) {
        const CSharedFolder& folder = list.GetFolder(static_cast<int>(index));
        anyMatch = anyMatch || (folderNames && index > 0 && ContainsIgnoringCase(folder.m_Name, searchText));
        for (const CSharedFile& file : folder.m_Files)
            anyMatch = anyMatch || ContainsIgnoringCase(file.GetName(), searchText);
    }
    FuzzCheck(kTarget, found.has_value() == anyMatch, "the search missed a match or found one that is none");
    if (found) {
        const CSharedFolder& folder = list.GetFolder(found->m_Folder);
        const std::string_view name =
            found->m_File < 0 ? std::string_view(folder.m_Name)
                              : folder.m_Files[static_cast<std::size_t>(found->m_File)].GetName();
        FuzzCheck(kTarget, ContainsIgnoringCase(name, searchText), "the search found a place without the text");
        FuzzCheck(kTarget, found->m_File >= 0 || (folderNames && found->m_Folder != 0),
                  "the search found a folder without folder names");
    }

    list.Reset();
    FuzzCheck(kTarget, list.GetCount() == 0 && list.GetFolders().size() == 1, "a reset kept entries");
    return 0;
}
