/*
 * Turns the services' kept state into text and back, and keeps that text in a file. Load parses
 * the whole file before it touches the services. Save gathers their state, formats it and replaces
 * the file when the text has changed. m_Written, the last text read or written, links the two and
 * is guarded by the mutex that also keeps saves apart. Load belongs before SaveOnChanges, since a
 * save triggered earlier would replace the file before it was read.
 */
#include "support/TestServerState.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <limits>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace TestSupport {

namespace {

// Compared with the whole first line, so a file with another number at the end is refused.
constexpr char kHeader[] = "talvera-test-server-state 1";

// Makes any text a single field without blanks: "a b" becomes "a%20b" and a percent sign "%25".
// Bytes from 0x80 up pass unchanged.
std::string EscapeField(const std::string& text)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : text) {
        // A plain char may be signed; without the cast, bytes from 0x80 up would count as below
        // the blank and give a negative index into kDigits.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == '%' || byte == 0x7F) {
            out += '%';
            out += kDigits[byte >> 4];
            out += kDigits[byte & 15];
        } else {
            out += c;
        }
    }
    // An empty field still takes its place among the blanks.
    return out.empty() ? "%" : out;
}

std::optional<std::string> UnescapeField(const std::string& field)
{
    // A lone percent sign can only mean the empty text, because a real one is written as "%25".
    if (field == "%")
        return std::string();
    std::string out;
    for (size_t k = 0; k < field.size(); ++k) {
        if (field[k] != '%') {
            out += field[k];
            continue;
        }
        // Two digits must follow the percent sign. In "a%2" it stands at 1, and 1 + 2 reaches the
        // size 3, so the field is refused.
        if (k + 2 >= field.size())
            return std::nullopt;
        // Takes capital letters only, as EscapeField writes them; "%2f" is an error.
        const auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            return -1;
        };
        const int high = digit(field[k + 1]);
        const int low = digit(field[k + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        // Skips the two digits, and the loop's own step then moves on to the next character.
        k += 2;
    }
    return out;
}

std::optional<int32_t> ParseNumber(const std::string& field)
{
    if (field.empty())
        return std::nullopt;
    // strtoll sets errno on overflow but does not clear it on success, so an old error would spoil
    // a good number.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(field.c_str(), &end, 10);
    // The end check refuses "12x". The range check refuses 2147483648, which fits a long long but
    // not an int32_t.
    if (errno != 0 || *end != '\0' || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(value);
}

std::vector<std::string> SplitFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    std::string field;
    // Runs of blanks count as one separator, so an empty text would vanish here without the mark
    // EscapeField gives it.
    while (in >> field)
        fields.push_back(field);
    return fields;
}

// The pointer goes into the vector and is valid only until another list is added; TakeRecord uses
// it within one record.
KeptContactList* FindList(KeptServerState& state, int32_t userId)
{
    for (KeptContactList& list : state.Lists.Lists)
        if (list.UserId == userId)
            return &list;
    return nullptr;
}

// One record line into the state; false with the reason.
bool TakeRecord(const std::vector<std::string>& fields, KeptServerState& state, std::string& error)
{
    // There is a first field because ParseServerState skips blank lines.
    const std::string& kind = fields[0];
    std::vector<int32_t> numbers;
    // The leading numeric fields of each record, and how many fields it has in all.
    const auto numeric = [&](size_t count, size_t total) {
        // The total includes the record's own name, hence the one less in the message. This check
        // comes first so that the field indexes used below and in text() are in range.
        if (fields.size() != total) {
            error = "\"" + kind + "\" needs " + std::to_string(total - 1) + " fields";
            return false;
        }
        for (size_t k = 1; k <= count; ++k) {
            const std::optional<int32_t> value = ParseNumber(fields[k]);
            if (!value) {
                error = "\"" + fields[k] + "\" is not a number";
                return false;
            }
            numbers.push_back(*value);
        }
        return true;
    };
    const auto text = [&](size_t index, std::string& out) {
        const std::optional<std::string> value = UnescapeField(fields[index]);
        if (!value) {
            error = "bad escape in \"" + fields[index] + "\"";
            return false;
        }
        out = *value;
        return true;
    };

    if (kind == "next-stamp") {
        if (!numeric(1, 2))
            return false;
        state.Lists.NextStamp = numbers[0];
        return true;
    }
    if (kind == "list") {
        if (!numeric(4, 5))
            return false;
        // With two lists of one user, FindList would give all later groups and contacts to the
        // first.
        if (FindList(state, numbers[0])) {
            error = "a second list of user " + std::to_string(numbers[0]);
            return false;
        }
        KeptContactList list;
        list.UserId = numbers[0];
        list.HasStamps = numbers[1] != 0;
        list.ListStamp = numbers[2];
        list.GroupsStamp = numbers[3];
        state.Lists.Lists.push_back(list);
        return true;
    }
    if (kind == "group" || kind == "contact") {
        // A group has its name, two numbers and one text, 4 fields; a contact has its name, four
        // numbers and three texts, 8 fields.
        if (!(kind == "group" ? numeric(2, 4) : numeric(4, 8)))
            return false;
        // The list record must come before its groups and contacts, which is the order
        // FormatServerState writes.
        KeptContactList* list = FindList(state, numbers[0]);
        if (!list) {
            error = "no list of user " + std::to_string(numbers[0]) + " before it";
            return false;
        }
        if (kind == "group") {
            ServerGroup group;
            group.Id = numbers[1];
            if (!text(3, group.Name))
                return false;
            list->Groups.push_back(group);
            return true;
        }
        ServerContact contact;
        contact.UserId = numbers[1];
        contact.GroupIndex = numbers[2];
        contact.Position = numbers[3];
        std::string visibility;
        if (!text(5, visibility) || !text(6, contact.Username) || !text(7, contact.Alias))
            return false;
        // Measured after unescaping: "%20" is one character and passes, while "%" is empty and
        // fails.
        if (visibility.size() != 1) {
            error = "a visibility is one letter";
            return false;
        }
        contact.Visibility = visibility[0];
        list->Contacts.push_back(contact);
        return true;
    }
    if (kind == "offline") {
        if (!numeric(3, 5))
            return false;
        KeptOfflineMessage message;
        message.AddresseeId = numbers[0];
        message.SenderId = numbers[1];
        message.Time = numbers[2];
        if (!text(4, message.Text))
            return false;
        state.Offline.push_back(message);
        return true;
    }
    // An unknown record fails the whole text; if it were skipped, the next save would drop it from
    // the file.
    error = "unknown record \"" + kind + "\"";
    return false;
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// A name beside the file that nothing holds yet.
std::string DamagedPathFor(const std::string& path)
{
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    std::string candidate = path + ".damaged-" + stamp;
    // The stamp is exact to the second, so further files damaged within one second get "-2", "-3"
    // and so on.
    for (int k = 2; FileExists(candidate); ++k)
        candidate = path + ".damaged-" + stamp + "-" + std::to_string(k);
    return candidate;
}

} // namespace

// The same state in the same order gives the same text, which Save relies on to see whether
// anything changed.
std::string FormatServerState(const KeptServerState& state)
{
    std::ostringstream out;
    out << kHeader << "\n";
    out << "next-stamp " << state.Lists.NextStamp << "\n";
    for (const KeptContactList& list : state.Lists.Lists) {
        out << "list " << list.UserId << " " << (list.HasStamps ? 1 : 0) << " " << list.ListStamp << " "
            << list.GroupsStamp << "\n";
        for (const ServerGroup& group : list.Groups)
            out << "group " << list.UserId << " " << group.Id << " " << EscapeField(group.Name) << "\n";
        // The visibility is escaped like a text, so a blank or a zero character ("%00") still
        // fills its field and reads back as one character.
        for (const ServerContact& contact : list.Contacts)
            out << "contact " << list.UserId << " " << contact.UserId << " " << contact.GroupIndex << " "
                << contact.Position << " " << EscapeField(std::string(1, contact.Visibility)) << " "
                << EscapeField(contact.Username) << " " << EscapeField(contact.Alias) << "\n";
    }
    for (const KeptOfflineMessage& message : state.Offline)
        out << "offline " << message.AddresseeId << " " << message.SenderId << " " << message.Time << " "
            << EscapeField(message.Text) << "\n";
    return out.str();
}

std::optional<KeptServerState> ParseServerState(const std::string& text, std::string& error)
{
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kHeader) {
        error = "line 1: not a test server state (expected \"" + std::string(kHeader) + "\")";
        return std::nullopt;
    }
    KeptServerState state;
    int number = 1;
    // getline returns a last line the same way with or without its line break, so the break is
    // looked for in the text itself. Without this, an offline text cut from "hello" to "hel" would
    // pass as a complete record.
    bool ended = text.empty() || text.back() == '\n';
    while (std::getline(in, line)) {
        // Blank lines are counted too, so the number in an error matches the line in the file.
        ++number;
        const std::vector<std::string> fields = SplitFields(line);
        if (fields.empty())
            continue;
        std::string reason;
        if (!TakeRecord(fields, state, reason)) {
            error = "line " + std::to_string(number) + ": " + reason;
            return std::nullopt;
        }
    }
    // A file cut short (a disk that filled up) ends without its last line break.
    if (!ended) {
        error = "line " + std::to_string(number) + ": the file ends in the middle of a line";
        return std::nullopt;
    }
    return state;
}

// Keeps references to both services, and the destructor still calls them, so they must outlive
// this object.
CTestServerState::CTestServerState(std::string path, CTestContactService& contacts, CTestOfflineStore& offline)
    : m_Path(std::move(path)), m_Contacts(contacts), m_Offline(offline)
{
}

CTestServerState::~CTestServerState()
{
    // The observers set by SaveOnChanges capture this and must not be called once it is gone.
    m_Contacts.SetListObserver(nullptr);
    m_Offline.SetObserver(nullptr);
}

CTestServerState::ELoad CTestServerState::Load(std::string& message)
{
    std::ifstream in(m_Path, std::ios::binary);
    if (!in) {
        if (!FileExists(m_Path)) {
            message = "No state file " + m_Path + " yet: the server starts empty and keeps its state there.";
            return ELoad::Missing;
        }
        message = "Cannot read the state file " + m_Path + ": " + std::strerror(errno);
        return ELoad::Failed;
    }
    std::ostringstream whole;
    // An empty file gives an empty text, which fails at the header and is handled as damaged.
    whole << in.rdbuf();
    const std::string text = whole.str();
    std::string error;
    const std::optional<KeptServerState> state = ParseServerState(text, error);
    if (!state) {
        m_DamagedPath = DamagedPathFor(m_Path);
        // Once the file is moved, later saves create a new one and the damaged text stays
        // available.
        if (std::rename(m_Path.c_str(), m_DamagedPath.c_str()) != 0) {
            message = "The state file " + m_Path + " is damaged (" + error + ") and could not be moved aside: " +
                      std::strerror(errno);
            // Cleared so that GetDamagedPath names a file only after a move that worked.
            m_DamagedPath.clear();
            return ELoad::Failed;
        }
        message = "The state file " + m_Path + " is damaged (" + error + "); it was moved to " + m_DamagedPath +
                  " and the server starts empty.";
        return ELoad::MovedAside;
    }
    // Reached only when the whole text has parsed, so a damaged file leaves the services
    // untouched.
    m_Contacts.RestoreKeptLists(state->Lists);
    m_Offline.RestoreKept(state->Offline);
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // If the restored state formats to this same text, the next Save writes nothing. A file
        // with extra blank lines differs from its formatted text and is rewritten.
        m_Written = text;
    }
    size_t contacts = 0;
    for (const KeptContactList& list : state->Lists.Lists)
        contacts += list.Contacts.size();
    message = "Read " + m_Path + ": " + std::to_string(state->Lists.Lists.size()) + " contact list(s) with " +
              std::to_string(contacts) + " contact(s), " + std::to_string(state->Offline.size()) +
              " waiting offline message(s).";
    return ELoad::Loaded;
}

void CTestServerState::SaveOnChanges()
{
    // Save asks both services for their state, so each must report a change at a point where that
    // state can be read.
    m_Contacts.SetListObserver([this] { Save(); });
    m_Offline.SetObserver([this] { Save(); });
}

bool CTestServerState::Save()
{
    KeptServerState state;
    // Taken before the services are read. Otherwise a save that had read an older state could
    // write it after a newer one.
    std::lock_guard<std::mutex> lock(m_Mutex);
    state.Lists = m_Contacts.GetKeptLists();
    state.Offline = m_Offline.GetKept();
    const std::string text = FormatServerState(state);
    // Before any load or save m_Written is empty and equals no text, so the first save then always
    // writes.
    if (m_Written == text)
        return true;
    // Written aside and renamed: a stop at any moment leaves a whole file.
    const std::string written = m_Path + ".new" + std::to_string(::getpid());
    {
        // The inner block closes the stream before the rename.
        std::ofstream out(written, std::ios::binary | std::ios::trunc);
        out << text;
        // Buffered bytes may fail only when they reach the disk, so the flush must come before the
        // check.
        out.flush();
        if (!out) {
            out.close();
            std::remove(written.c_str());
            std::fprintf(stderr, "Cannot write the state file %s\n", written.c_str());
            return false;
        }
    }
    // The new file lies in the same directory, so rename can replace the old one in one step. On
    // failure m_Written keeps its old value and the next Save tries again.
    if (std::rename(written.c_str(), m_Path.c_str()) != 0) {
        std::fprintf(stderr, "Cannot replace the state file %s: %s\n", m_Path.c_str(), std::strerror(errno));
        std::remove(written.c_str());
        return false;
    }
    m_Written = text;
    return true;
}

} // namespace TestSupport
