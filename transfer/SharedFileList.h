#pragma once
// CSharedFileList: what the shared-files browser knows of one contact's shared files, without a
// window. The contact's client sends its list in "FileList" texts: entries joined by "|", each a
// path relative to its share folder, "*" and a size text; a text "**" ends the list. The model
// files the entries into a folder tree (paths split at "/" and "\"), counts them, finds files by
// name and says what the browser's status bar and placeholder row read.
//
// A list is outside input. Entries without "*", with an empty path, without a file name or with
// a NUL are skipped; so is everything past MaxEntries, MaxFolderDepth, MaxPathBytes or
// MaxListBytes. The size is display text, kept as it came but cut to MaxSizeBytes. Names are
// shown and the path is sent back as it came (FileReq); neither is ever a local path here.
//
// An empty text means "no entries here": the owner cuts its list per 50 walked paths, so a text
// may be empty in the middle of a list, and an owner that shares nothing sends one empty text
// and no "**". Both count nothing; "<None>" shows only while no entry has come. Texts after "**"
// are ignored until the next request (Reset). Main thread only; texts are UTF-8.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct CSharedFile
{
    std::string m_Path;            // as listed: what a request sends back
    std::uint32_t m_NameOffset = 0; // the name (last component) starts here in m_Path
    std::string m_Size;            // display text

    std::string_view GetName() const { return std::string_view(m_Path).substr(m_NameOffset); }
};

struct CSharedFolder
{
    std::string m_Name;
    int m_Parent = -1;
    std::size_t m_Depth = 0;
    std::vector<int> m_Folders; // in the order they came
    std::vector<CSharedFile> m_Files;
    std::unordered_map<std::string, int> m_ByName;
};

// A place in the tree: a folder, and one of its files (-1: the folder itself).
struct CSharedFilePlace
{
    int m_Folder = 0;
    int m_File = -1;

    bool operator==(const CSharedFilePlace& other) const
    {
        return m_Folder == other.m_Folder && m_File == other.m_File;
    }
};

class CSharedFileList
{
public:
    static constexpr std::size_t MaxEntries = 100000;
    static constexpr std::size_t MaxFolderDepth = 64;
    static constexpr std::size_t MaxPathBytes = 4096;
    static constexpr std::size_t MaxSizeBytes = 40;
    // Bytes of paths and sizes kept in all (100 000 entries of 160 bytes).
    static constexpr std::size_t MaxListBytes = 16u << 20;

    enum class EState
    {
        Requesting,  // asked, nothing came yet
        Receiving,   // entries are coming
        NothingYet,  // answers came, none with an entry ("<None>" for now)
        Complete,    // "**" came
        Unavailable  // no connection, or no answer in time
    };

    // The texts the browser shows (catalogue keys; the first takes the count). Arrays, not
    // pointers to literals: callers tell the keys apart by address, and equal literals need not
    // share one.
    static constexpr char RetrievingText[] = "Please wait, retrieving file list... %d";
    static constexpr char NoFilesText[] = "No shared files are available.";
    static constexpr char NavigateText[] =
        "Navigate the files using the tree; files are requested from the list on the right.";
    static constexpr char UnavailableText[] = "Unable to connect; file list unavailable.";
    static constexpr char NonePlaceholder[] = "<None>";
    static constexpr char UnavailablePlaceholder[] = "<Unavailable>";
    static constexpr char EndOfList[] = "**";

    // The root folder carries the contact's name.
    explicit CSharedFileList(std::string rootName = std::string());

    // A new request: every entry is forgotten and the count is 0.
    void Reset();
    // One "FileList" text. The folders made by it are those from the folder count before it on
    // (parents before their children).
    void Receive(std::string_view text);
    // No connection can be made.
    void MarkUnavailable();
    // The answer timer ran out: unavailable only when nothing came.
    void OnAnswerTimeout();

    EState GetState() const { return m_State; }
    bool HasAnswer() const { return m_Answered; }
    std::size_t GetCount() const { return m_Count; }
    // Entries left out (malformed or past a bound) since the last Reset.
    std::size_t GetSkipped() const { return m_Skipped; }
    // The status text's catalogue key; RetrievingText takes GetCount().
    const char* GetStatusKey() const;
    // The status text in the program's own words.
    std::string GetStatusText() const;
    // What the file list shows instead of files: "<None>", "<Unavailable>" or nothing.
    const char* GetPlaceholder() const;

    const std::vector<CSharedFolder>& GetFolders() const { return m_Folders; }
    const CSharedFolder& GetFolder(int index) const { return m_Folders[static_cast<std::size_t>(index)]; }
    // Folders in the order the tree shows them (each before its children).
    std::vector<int> GetFolderOrder() const;
    // The folder's path below the root, joined with "/" (the root: empty).
    std::string GetFolderPath(int folder) const;

    // The next place after `from`, in tree order and wrapping round once, whose name contains
    // the text (case ignored for ASCII letters): files, and folders too with `folderNames`.
    // `from` itself comes last. None for an empty text or when nothing matches.
    std::optional<CSharedFilePlace> Search(std::string_view text, bool folderNames, CSharedFilePlace from) const;

private:
    void AddEntry(std::string_view entry);
    // The folder of the segments, made where missing; -1 when too deep.
    int FolderOf(std::string_view folderPath);

    std::string m_RootName;
    std::vector<CSharedFolder> m_Folders;
    EState m_State = EState::Requesting;
    bool m_Answered = false;
    std::size_t m_Count = 0;
    std::size_t m_Skipped = 0;
    std::size_t m_Bytes = 0;
    // The folder part of the last entry and its folder: lists come sorted, so most entries
    // share the folder of the one before.
    std::string m_LastFolderPath;
    int m_LastFolder = -1;
};

// True when the name contains the text, ASCII letters compared without case.
bool ContainsIgnoringCase(std::string_view name, std::string_view text);
