/*
 * Answers the contact-list side of a login server, keeping groups, contacts, presence, directory
 * records, settings and away texts in memory per user id. The service installs a factory and a
 * login hook in the server; MakeExchange turns a request header into a queue of reply, expect,
 * hold and end steps, which the server thread drives through OnInput. Tests reach the same State
 * through the setters and getters, so Mutex guards it, while the push service and the list
 * observer have locks of their own. Faults are copied when an exchange is made, so they have to be
 * set before the request arrives.
 */
#include "support/TestServerContacts.h"

#include "support/TestServerPush.h"

#include <cryptopp/blowfish.h>
#include <cryptopp/modes.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <strings.h>
#include <utility>

namespace TestSupport {

namespace {

// Whole records on the wire: 15 group entries of 36 bytes make 540. The takers index entries by
// these constants without a check of their own, relying on Expect to hand over exactly the size
// asked for.
constexpr size_t kGroupRecordSize = 540;
constexpr size_t kGroupEntries = 15;
// Ten entries of 64 bytes make 640. Presence pages hold ten entries too, which gives 10 * 72 = 720
// bytes.
constexpr size_t kContactPageSize = 640;
constexpr size_t kPageEntries = 10;
constexpr size_t kPresenceRecordSize = 72;
// Kinds of the pushed presence notices.
constexpr int32_t kPresenceLoggedIn = 1;
constexpr int32_t kPresenceLoggedOff = 2;
constexpr int32_t kPresenceAway = 3;
constexpr int32_t kPresenceReturned = 4;
// Room for 200 int32 user ids; a slot holding 0 is unused.
constexpr size_t kUserIdListSize = 800;
constexpr size_t kAddRequestSize = 28;
constexpr size_t kLookupSize = 64;
constexpr size_t kUserDirectorySize = 788;
constexpr size_t kDirectoryInfoSize = 1824;
constexpr size_t kExtendedAwaySize = 2056;
constexpr size_t kSettingSize = 12;
constexpr int32_t kSettingSuperBuddy = 514;
constexpr int32_t kSettingChatty = 515;
constexpr int32_t kSettingAddNotification = 516;
constexpr int32_t kSettingWhitelist = 517;
constexpr size_t kOfflineEmailSize = 144;
constexpr size_t kPasswordRecordSize = 20;
constexpr int kSplitDelayMs = 30;

// Offsets and widths of the directory record's 16 text fields.
constexpr size_t kDirectoryOffsets[16] = {4, 100, 196, 260, 292, 324, 420, 516, 564, 596, 606, 638, 702, 734, 990, 1054};
// The fields lie back to back, so a changed width moves all offsets after it: 4 + 96 gives the
// second offset, 100, and the last field ends at 1054 + 768 = 1822, two bytes short of the record.
// Both tables are indexed by field number and need an entry for each field of ServerDirectory.
constexpr size_t kDirectoryWidths[16] = {96, 96, 64, 32, 32, 96, 96, 48, 32, 10, 32, 64, 32, 256, 64, 768};

// Indexes of the directory fields used outside the directory record itself.
enum DirectoryField { kDirName = 0, kDirNickname = 1, kDirEmail = 2, kDirCity = 7, kDirState = 8, kDirCountry = 10,
                      kDirDepartment = 11, kDirInterests = 13, kDirWebsite = 14 };

std::vector<uint8_t> Int32Bytes(int32_t value)
{
    std::vector<uint8_t> bytes(4, 0);
    CTestServer::PutInt32(bytes, 0, value);
    return bytes;
}

// Compares without regard to case. An empty name matches nobody, so a blank request field cannot
// pick a user. The result points into the vector passed in and is good only as long as that vector
// lives and is not changed.
const TestUser* FindUserByName(const std::vector<TestUser>& users, const std::string& name)
{
    for (const TestUser& user : users)
        if (!name.empty() && ::strcasecmp(user.Name.c_str(), name.c_str()) == 0)
            return &user;
    return nullptr;
}

const TestUser* FindUserById(const std::vector<TestUser>& users, int32_t userId)
{
    for (const TestUser& user : users)
        if (user.UserId == userId)
            return &user;
    return nullptr;
}

// An empty part is contained in any text, which is how a search leaves a criterion open.
bool ContainsNoCase(const std::string& text, const std::string& part)
{
    if (part.empty())
        return true;
    auto lower = [](std::string value) {
        // The cast to unsigned char matters for bytes above 127: tolower is undefined for negative
        // values other than EOF, and a plain char may be negative.
        for (char& c : value)
            c = static_cast<char>(::tolower(static_cast<unsigned char>(c)));
        return value;
    };
    return lower(text).find(lower(part)) != std::string::npos;
}

} // namespace

// ---- encoders ----

void CTestContactService::PutText(std::vector<uint8_t>& out, size_t offset, size_t width, const std::string& text)
{
    // Clears the whole field first, then copies at most width - 1 bytes, so the text ends in a
    // zero even when cut: a 16-byte field keeps 15 bytes. The buffer must already reach offset +
    // width, and width must be at least 1.
    std::fill(out.begin() + offset, out.begin() + offset + width, 0);
    std::memcpy(out.data() + offset, text.data(), std::min(text.size(), width - 1));
}

// Stops at the first zero byte or at the width, so a field filled to its last byte without a
// terminator is read whole and never beyond its end.
std::string CTestContactService::GetText(const uint8_t* bytes, size_t width)
{
    size_t length = 0;
    while (length < width && bytes[length] != 0)
        ++length;
    return std::string(reinterpret_cast<const char*>(bytes), length);
}

// Unused slots get the id -1, because 0 is the id of a real group. Groups beyond the fifteenth are
// dropped.
std::vector<uint8_t> CTestContactService::EncodeGroupRecord(const std::vector<ServerGroup>& entries)
{
    std::vector<uint8_t> out(kGroupRecordSize, 0);
    for (size_t k = 0; k < kGroupEntries; ++k) {
        const size_t at = 36 * k;
        if (k < entries.size()) {
            CTestServer::PutInt32(out, at, entries[k].Id);
            PutText(out, at + 4, 32, entries[k].Name);
        } else {
            CTestServer::PutInt32(out, at, -1);
        }
    }
    return out;
}

// Takes the entries of one page only; the caller cuts a longer list into tens. Slots past the end
// of the entries stay zero throughout, unlike the unused entries of an upload, which carry
// position -1.
std::vector<uint8_t> CTestContactService::EncodeContactPage(const std::vector<ServerContact>& entries)
{
    std::vector<uint8_t> out(kContactPageSize, 0);
    for (size_t k = 0; k < kPageEntries && k < entries.size(); ++k) {
        const size_t at = 64 * k;
        const ServerContact& contact = entries[k];
        CTestServer::PutInt32(out, at, contact.Position);
        CTestServer::PutInt32(out, at + 4, contact.GroupIndex);
        CTestServer::PutInt32(out, at + 8, contact.UserId);
        PutText(out, at + 12, 16, contact.Username);
        PutText(out, at + 28, 32, contact.Alias);
        // One letter at offset 60; the three bytes after it fill the entry up to 64 and stay zero.
        out[at + 60] = static_cast<uint8_t>(contact.Visibility);
    }
    return out;
}

std::vector<uint8_t> CTestContactService::EncodePresence(int32_t accountId, int32_t contactId,
                                                         const ServerPresence& presence)
{
    PushRecordFields fields;
    // The first condition that holds wins: offline hides away and chatty, and away hides chatty. A
    // user who is online, away and chatty is thus sent as 3, while the two chatty fields below are
    // still set.
    fields.Kind = !presence.Online ? 2 : presence.Away ? 3 : presence.Chatty ? 10 : 1;
    fields.AccountId = accountId;
    fields.ContactId = contactId;
    // The same field carries the login time of an online user and the time last seen of an offline
    // one, so it has to be read together with the kind.
    fields.FirstTime = presence.Online ? presence.OnlineSince : presence.LastOnline;
    fields.Address = presence.Address;
    fields.SecondTime = presence.Away ? presence.AwaySince : 0;
    fields.ChattyMode = presence.Chatty ? 1 : 0;
    fields.ChattyValue = presence.Chatty ? 1 : 0;
    return CTestPushServer::EncodeRecord(fields);
}

// The first eight bytes stay zero, then come the id at 8 and the name from 12 to 64. An id of 0 is
// how the exchanges answer for a name or id they do not find.
std::vector<uint8_t> CTestContactService::EncodeUserLookup(int32_t userId, const std::string& name)
{
    std::vector<uint8_t> out(kLookupSize, 0);
    CTestServer::PutInt32(out, 8, userId);
    PutText(out, 12, 52, name);
    return out;
}

// A selection of the directory fields in an order of its own, so the offset tables of the full
// directory record do not apply. The user search reads its criteria from these same offsets; a
// field moved here must be moved there too.
std::vector<uint8_t> CTestContactService::EncodeUserDirectory(int32_t userId, const std::string& username,
                                                              const ServerDirectory& directory, int32_t lastLogin)
{
    std::vector<uint8_t> out(kUserDirectorySize, 0);
    CTestServer::PutInt32(out, 0, userId);
    PutText(out, 4, 16, username);
    PutText(out, 20, 96, directory[kDirName]);
    PutText(out, 116, 96, directory[kDirNickname]);
    PutText(out, 212, 64, directory[kDirEmail]);
    PutText(out, 276, 48, directory[kDirCity]);
    PutText(out, 324, 32, directory[kDirState]);
    // The state field ends at 324 + 32 = 356; the ten bytes from there to 366 stay zero.
    PutText(out, 366, 32, directory[kDirCountry]);
    PutText(out, 398, 256, directory[kDirInterests]);
    PutText(out, 654, 64, directory[kDirWebsite]);
    PutText(out, 718, 64, directory[kDirDepartment]);
    CTestServer::PutInt32(out, 784, lastLogin);
    return out;
}

// Fills the fields by index from the offset and width tables. The four bytes before the first
// field are left zero, as are the last two of the record.
std::vector<uint8_t> CTestContactService::EncodeDirectoryInfo(const ServerDirectory& directory)
{
    std::vector<uint8_t> out(kDirectoryInfoSize, 0);
    for (size_t field = 0; field < directory.size(); ++field)
        PutText(out, kDirectoryOffsets[field], kDirectoryWidths[field], directory[field]);
    return out;
}

// The first int32 tells whether there is a text: the get exchange passes the user's id, or -1 for
// none. Bytes 4 to 7 stay zero, and the text is cut to 2047 bytes.
std::vector<uint8_t> CTestContactService::EncodeExtendedAway(int32_t first, const std::string& text)
{
    std::vector<uint8_t> out(kExtendedAwaySize, 0);
    CTestServer::PutInt32(out, 0, first);
    PutText(out, 8, 2048, text);
    return out;
}

// Offsets of the offline e-mail record: three letters, sender (33), subject (33), recipient (65),
// two zero bytes, two int32.
std::vector<uint8_t> CTestContactService::EncodeOfflineEmail(const ServerOfflineEmail& email)
{
    std::vector<uint8_t> out(kOfflineEmailSize, 0);
    out[0] = static_cast<uint8_t>(email.Enabled);
    out[1] = static_cast<uint8_t>(email.Whose);
    out[2] = static_cast<uint8_t>(email.Format);
    PutText(out, 3, 33, email.Sender);
    PutText(out, 36, 33, email.Subject);
    PutText(out, 69, 65, email.Recipient);
    CTestServer::PutInt32(out, 136, email.MaxPerDay);
    CTestServer::PutInt32(out, 140, email.Count);
    return out;
}

// Reads back what EncodeOfflineEmail writes. A record shorter than 144 bytes gives a default-made
// value rather than a partly filled one; extra bytes at the end are ignored.
ServerOfflineEmail CTestContactService::DecodeOfflineEmail(const std::vector<uint8_t>& record)
{
    ServerOfflineEmail email;
    if (record.size() < kOfflineEmailSize)
        return email;
    email.Enabled = static_cast<char>(record[0]);
    email.Whose = static_cast<char>(record[1]);
    email.Format = static_cast<char>(record[2]);
    email.Sender = GetText(&record[3], 33);
    email.Subject = GetText(&record[36], 33);
    email.Recipient = GetText(&record[69], 65);
    email.MaxPerDay = CTestServer::GetInt32(&record[136]);
    email.Count = CTestServer::GetInt32(&record[140]);
    return email;
}

// The cipher is built anew for each record, so records are deciphered independently and in any
// order. CFB works as a stream here: 20 bytes in give 20 bytes out, with no padding. A wrong key
// is not noticed and yields other bytes; a key length that Blowfish does not take makes the
// library throw, which becomes an empty result.
std::optional<std::vector<uint8_t>> CTestContactService::DecipherSessionRecord(const std::string& key,
                                                                              const std::vector<uint8_t>& bytes)
{
    try {
        const CryptoPP::byte iv[CryptoPP::Blowfish::BLOCKSIZE] = {};
        CryptoPP::CFB_Mode<CryptoPP::Blowfish>::Decryption cipher(
            reinterpret_cast<const CryptoPP::byte*>(key.data()), key.size(), iv);
        std::vector<uint8_t> plain(bytes.size());
        cipher.ProcessData(plain.data(), bytes.data(), bytes.size());
        return plain;
    } catch (const CryptoPP::Exception&) {
        return std::nullopt;
    }
}

// ---- shared state ----

struct CTestContactService::State {
    // What is kept for one user id. Records come into being through Users[id], even on a mere
    // read, so the presence of an entry says nothing; the flags and optionals tell what was really
    // set.
    struct UserData {
        std::vector<ServerGroup> Groups;
        std::vector<ServerContact> Contacts;
        // While false, the login hook leaves the stamps of the login reply as they were set on the
        // server.
        bool HasStamps = false;
        int32_t ListStamp = 0;
        int32_t GroupsStamp = 0;
        // Outlives a connection: it changes by login, by requests and by SetPresence, not when an
        // exchange closes.
        ServerPresence Presence;
        bool HasDirectory = false;
        ServerDirectory Directory;
        std::optional<std::string> ExtendedAway;
        ServerContactSettings Settings;
        bool HasSettings = false; // set by a client or a test; until then the login reply's own
        std::optional<std::vector<uint8_t>> OfflineEmail;
        // Replaced at each successful login, also by nothing when that login's key could not be
        // deciphered. A password change is deciphered with it.
        std::optional<std::string> SessionKey; // of the last login
        // One entry per password change received, deciphered; an empty entry stands for a record
        // that could not be deciphered.
        std::vector<std::vector<uint8_t>> PasswordRecords;
    };

    // Pushed notice records with the user id of their receiver.
    using Notices = std::vector<std::pair<int32_t, std::vector<uint8_t>>>;

    // Guards Push and is held while a notice is pushed; never taken with Mutex held.
    std::mutex PushMutex;
    // Not owned. Whoever destroys the push server first has to call SetPushService with null,
    // which waits for a push under way.
    CTestPushServer* Push = nullptr;
    // Guards ListObserver and is held while it runs; never taken with Mutex held.
    std::mutex ObserverMutex;
    // Runs under ObserverMutex but without Mutex, so it may read the lists through the getters;
    // calling SetListObserver from inside it would deadlock.
    std::function<void()> ListObserver;

    std::mutex Mutex; // guards everything below
    std::map<int32_t, UserData> Users;
    std::map<int32_t, ExchangeFault> Faults;
    std::vector<int32_t> SettingStatuses;
    // Per request code, one entry for each closed connection: all bytes the client wrote after the
    // header, possibly none.
    std::map<int32_t, std::vector<std::vector<uint8_t>>> Writes;
    // The stamp the next change gets. It starts well above the 1000 of GiveContacts, so an
    // uploaded list has a later stamp than a given one.
    int32_t NextStamp = 100000;
    bool ListsChanged = false; // since the observer last heard of it

    // Runs the action with the lock held.
    template <class Action>
    auto Locked(Action action)
    {
        // Not recursive: an action that calls Locked again, or a service method that does, would
        // deadlock. The result is returned by value, which is why an action must hand out copies
        // of what it reads and not pointers into the maps.
        std::lock_guard<std::mutex> lock(Mutex);
        return action(*this);
    }
    // Lock held by the caller. Every change of a list takes a new stamp.
    int32_t TakeStamp()
    {
        // The change and its announcement are separate: the flag is only raised here, and
        // ReportListChanges tells the observer once the lock is free.
        ListsChanged = true;
        return NextStamp++;
    }
    // Outside the lock: tells the observer of list changes since it last heard.
    void ReportListChanges()
    {
        std::lock_guard<std::mutex> observing(ObserverMutex);
        // Reads and clears the flag in one step under Mutex. Several changes in one pass therefore
        // make one call, and a change made while the observer runs raises the flag again for the
        // next pass. The flag is cleared even when there is no observer, so one set later does not
        // hear of earlier changes.
        const bool changed = Locked([](State& s) { return std::exchange(s.ListsChanged, false); });
        if (changed && ListObserver)
            ListObserver();
    }
    ServerPresence PresenceOf(int32_t userId)
    {
        // Uses find so that asking about an unknown id adds no record; such a user counts as
        // default presence.
        auto found = Users.find(userId);
        return found == Users.end() ? ServerPresence() : found->second.Presence;
    }

    // The notice records of a presence change of the user, one for each user whose list holds
    // the user, with the receiver's id. Lock held by the caller.
    Notices PresenceNotices(int32_t userId, int32_t kind)
    {
        // Notices go to those who list the user, not to those the user lists, unless the user's
        // own entry for the receiver is marked 'B' or 'I'. If users 2 and 3 both list user 1, and
        // user 1 has marked 2 with 'B', only 3 is told. An invisible user produces none. The
        // presence must already be in the state the notice is to report, since times and address
        // are read here.
        Notices notices;
        const UserData& subject = Users[userId];
        if (subject.Presence.Invisible)
            return notices;
        for (const auto& [receiver, data] : Users) {
            if (receiver == userId)
                continue;
            const auto listed = [](const std::vector<ServerContact>& contacts, int32_t id) {
                for (const ServerContact& contact : contacts)
                    if (contact.UserId == id)
                        return &contact;
                return static_cast<const ServerContact*>(nullptr);
            };
            if (!listed(data.Contacts, userId))
                continue;
            // The user's own entry for the receiver decides; a receiver the user has not listed is
            // told.
            if (const ServerContact* back = listed(subject.Contacts, receiver);
                back && (back->Visibility == 'B' || back->Visibility == 'I'))
                continue;
            PushRecordFields fields;
            fields.Kind = kind;
            fields.AccountId = receiver;
            fields.ContactId = userId;
            fields.FirstTime = subject.Presence.Online ? subject.Presence.OnlineSince : subject.Presence.LastOnline;
            fields.Address = subject.Presence.Address;
            fields.SecondTime = subject.Presence.Away ? subject.Presence.AwaySince : 0;
            notices.emplace_back(receiver, CTestPushServer::EncodeRecord(fields));
        }
        return notices;
    }

    // Outside the lock.
    void PushNotices(const Notices& notices)
    {
        // Holding PushMutex over the whole loop keeps the push server from being taken away
        // between two notices. The caller must have left Mutex first.
        std::lock_guard<std::mutex> lock(PushMutex);
        if (!Push)
            return;
        for (const auto& [receiver, bytes] : notices)
            Push->Push(receiver, bytes);
    }

    static std::unique_ptr<CTestExchange> MakeExchange(const std::shared_ptr<State>& state, CTestServer& server,
                                                       const std::vector<TestUser>& users,
                                                       const ReceivedHeader& header);
};

namespace {

using StatePtr = std::shared_ptr<CTestContactService::State>;

// One request's conversation: a queue of steps (send a reply, expect bytes from the client,
// close, wait for the client to close) that takers of client bytes may extend.
class ContactExchange : public CTestExchange {
public:
    using Maker = std::function<std::vector<uint8_t>()>;
    using Taker = std::function<void(const std::vector<uint8_t>& bytes)>;

    // Only stores its arguments. Send, SendHeld and Close are set by the server after
    // construction, so code that builds an exchange may queue steps but must not run them.
    ContactExchange(StatePtr state, const ReceivedHeader& header, const ExchangeFault& fault)
        : m_State(std::move(state)), m_Header(header), m_Fault(fault)
    {
    }

    // The maker runs when the step is reached, not when it is queued, so the reply shows the state
    // of that moment and may carry a change with it. If a fault closes the connection at this
    // step, the maker never runs and its change does not happen.
    void Reply(Maker make) { m_Steps.push_back({Kind::Reply, 0, std::move(make), nullptr}); }
    void Reply(std::vector<uint8_t> bytes)
    {
        Reply([bytes] { return bytes; });
    }
    // Waits for exactly this many bytes and hands them over in one piece, however they arrived.
    // Steps the taker adds go to the end of the queue, so a taker that continues the conversation
    // should be the last step queued.
    void Expect(size_t length, Taker take) { m_Steps.push_back({Kind::Expect, length, nullptr, std::move(take)}); }
    void Ignore(size_t length)
    {
        Expect(length, [](const std::vector<uint8_t>&) {});
    }
    // Close once everything is written.
    void End() { m_Steps.push_back({Kind::End, 0, nullptr, nullptr}); }
    // Wait for the client to close.
    void Hold() { m_Steps.push_back({Kind::Hold, 0, nullptr, nullptr}); }
    // A status: the action runs when it is 0, after which the exchange ends; otherwise the
    // client is left to close.
    void StatusReply(int32_t status, std::function<void()> onSuccess)
    {
        // The action runs before the status is sent: a client that has read 0 can count on the
        // change being in place. It shares the fate of the reply, so a fault that closes here also
        // skips it.
        Reply([status, onSuccess] {
            if (status == 0 && onSuccess)
                onSuccess();
            return Int32Bytes(status);
        });
        if (status == 0)
            End();
        else
            Hold();
    }

    void OnInput(std::vector<uint8_t>& input) override
    {
        // The order matters: Advance has released Mutex by the time the observer is called, and
        // the replies of this pass are already queued.
        Advance(input);
        m_State->ReportListChanges();
    }

    void OnClosed() override
    {
        // The log is filed only when the connection is gone, so GetWrites shows nothing of an
        // exchange still open.
        m_State->Locked([this](CTestContactService::State& state) {
            state.Writes[m_Header.Code].push_back(m_Written);
            return 0;
        });
    }

private:
    // Runs steps until one has to wait: for more input, for the client to close, or because the
    // queue is empty. The server calls it once before any input, which sends the replies that come
    // ahead of the first expected byte.
    void Advance(std::vector<uint8_t>& input)
    {
        // Input not yet taken is still at the front on the next call, so m_Logged marks how much
        // of it is already in the log. With 30 bytes in and 28 taken, m_Logged falls from 30 to 2;
        // when 5 more arrive, only those from index 2 on are added.
        m_Written.insert(m_Written.end(), input.begin() + static_cast<std::ptrdiff_t>(m_Logged), input.end());
        m_Logged = input.size();
        while (!m_Steps.empty()) {
            // A copy, because the step is popped before its maker or taker runs: either may add
            // steps, and the functions must stay alive while they run.
            Step step = m_Steps.front();
            if (step.Type == Kind::Hold)
                return;
            // Dropping the remaining steps makes a later OnInput harmless: it logs the bytes and
            // finds nothing to do. Close lets the queued replies go out first.
            if (step.Type == Kind::End) {
                m_Steps.clear();
                Close();
                return;
            }
            if (step.Type == Kind::Expect) {
                if (input.size() < step.Length)
                    return;
                std::vector<uint8_t> bytes(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(step.Length));
                input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(step.Length));
                // The taken bytes leave the front of the input, so the mark moves back with them.
                m_Logged -= step.Length;
                m_Steps.pop_front();
                step.Take(bytes);
                continue;
            }
            m_Steps.pop_front();
            // Closes in place of a reply. With CloseAfterReplies at 1 the first reply goes out and
            // the connection closes where the second would be made; at 0 nothing is answered. A
            // negative value turns this off.
            if (m_Fault.CloseAfterReplies >= 0 && m_Replies >= m_Fault.CloseAfterReplies) {
                m_Steps.clear();
                Close();
                return;
            }
            SendReply(step.Make());
        }
    }

    enum class Kind { Reply, Expect, End, Hold };
    struct Step {
        Kind Type;
        size_t Length;
        Maker Make;
        Taker Take;
    };

    void SendReply(std::vector<uint8_t> bytes)
    {
        // Delay and hold apply to the first reply only; later ones are held back just by standing
        // behind it in the server's queue.
        const bool first = m_Replies++ == 0;
        const int delay = first ? m_Fault.DelayMs : 0;
        // What is queued after a held reply waits behind it.
        auto held = first ? m_Fault.Held : nullptr;
        // Forces the client to read a reply in two parts: an int32 goes out as 2 bytes and then 2
        // more after 30 ms, 5 bytes as 2 and 3. A single byte cannot be split and takes the other
        // branch.
        if (m_Fault.SplitWrites && bytes.size() > 1) {
            const auto half = bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2);
            SendHeld(std::vector<uint8_t>(bytes.begin(), half), delay, std::move(held));
            Send(std::vector<uint8_t>(half, bytes.end()), kSplitDelayMs);
        } else {
            SendHeld(std::move(bytes), delay, std::move(held));
        }
    }

    StatePtr m_State;
    ReceivedHeader m_Header;
    ExchangeFault m_Fault;
    std::deque<Step> m_Steps;
    // Replies made so far, counting a split one once.
    int m_Replies = 0;
    std::vector<uint8_t> m_Written;
    size_t m_Logged = 0;
};

// Needs a full 800-byte list. Zeros are skipped wherever they stand and do not end the list.
std::vector<int32_t> ParseUserIds(const std::vector<uint8_t>& bytes)
{
    std::vector<int32_t> ids;
    for (size_t k = 0; k < kUserIdListSize / 4; ++k)
        if (const int32_t id = CTestServer::GetInt32(&bytes[4 * k]))
            ids.push_back(id);
    return ids;
}

// The contact pages of an upload, one after another until a page holds an unused entry.
struct UploadPageTaker {
    StatePtr State;
    ContactExchange* Exchange;
    int32_t Self;
    // Shared, since the taker is copied into a new step for each further page and all copies must
    // collect into one list.
    std::shared_ptr<std::vector<ServerContact>> Received;

    void operator()(const std::vector<uint8_t>& bytes) const
    {
        // An entry with position -1 marks the last page; the remaining entries of that page are
        // still read. Twelve contacts take two pages, the second with two entries and unused ones
        // behind. Exactly ten need a second page as well, because a full first page does not end
        // the upload.
        bool last = false;
        for (size_t k = 0; k < kPageEntries; ++k) {
            const uint8_t* entry = &bytes[64 * k];
            ServerContact contact;
            contact.Position = CTestServer::GetInt32(entry);
            contact.GroupIndex = CTestServer::GetInt32(entry + 4);
            contact.UserId = CTestServer::GetInt32(entry + 8);
            contact.Username = CTestContactService::GetText(entry + 12, 16);
            contact.Alias = CTestContactService::GetText(entry + 28, 32);
            contact.Visibility = static_cast<char>(entry[60]);
            if (contact.Position == -1)
                last = true;
            else if (contact.UserId > 0)
                Received->push_back(contact);
        }
        if (!last) {
            // A 0 asks for the next page. These steps land at the end of an empty queue, as the
            // taker's own step is already popped.
            Exchange->Reply(Int32Bytes(0));
            Exchange->Expect(kContactPageSize, *this);
            return;
        }
        // The stored list is replaced in one go, and only when the final reply is made. A
        // connection lost between two pages leaves the old contacts and stamp as they were.
        Exchange->Reply([state = State, self = Self, received = Received] {
            return state->Locked([&](CTestContactService::State& locked) {
                auto& data = locked.Users[self];
                data.Contacts = *received;
                data.HasStamps = true;
                data.ListStamp = locked.TakeStamp();
                return Int32Bytes(data.ListStamp);
            });
        });
        Exchange->End();
    }
};

// The setting records of one 1620 connection, each answered by the next status before the next
// record is read; an accepted record takes effect, a refused one ends the exchange.
struct SettingTaker {
    // A new taker with the next index is queued for each record, so the position in the status
    // list travels with the step instead of being kept in the exchange.
    StatePtr State;
    ContactExchange* Exchange;
    int32_t Self;
    std::vector<int32_t> Statuses;
    size_t Index;

    void operator()(const std::vector<uint8_t>& bytes) const
    {
        // Past the end of the list records are accepted: with statuses {0, 7} the first record
        // takes effect, the second is refused with 7 and the exchange holds; with {0} alone all of
        // them are accepted.
        const int32_t status = Index < Statuses.size() ? Statuses[Index] : 0;
        if (status == 0) {
            const int32_t setting = CTestServer::GetInt32(&bytes[4]);
            const char value = static_cast<char>(bytes[8]);
            State->Locked([&](CTestContactService::State& locked) {
                auto& data = locked.Users[Self];
                // The chatty setting belongs to the presence, so it alone does not make the
                // service override the whitelist value of the login reply.
                data.HasSettings = data.HasSettings || setting != kSettingChatty;
                switch (setting) {
                case kSettingSuperBuddy:
                    data.Settings.SuperBuddy = value;
                    break;
                case kSettingChatty:
                    data.Presence.Chatty = value == 'Y';
                    break;
                case kSettingAddNotification:
                    data.Settings.AddNotification = value;
                    break;
                case kSettingWhitelist:
                    data.Settings.Whitelist = value == 'Y';
                    break;
                default:
                    break;
                }
                return 0;
            });
        }
        Exchange->Reply(Int32Bytes(status));
        if (status != 0) {
            Exchange->Hold();
            return;
        }
        // Another record may follow; the client closes when it has none.
        Exchange->Expect(kSettingSize, SettingTaker{State, Exchange, Self, Statuses, Index + 1});
    }
};

} // namespace

// ---- the service ----

CTestContactService::CTestContactService(CTestServer& server)
    : m_Server(server), m_State(std::make_shared<State>())
{
    // The factory and the hook capture the shared state, not this object, so an exchange still
    // open when the service is destroyed keeps valid data. The server is held by plain pointer and
    // must outlive the service.
    CTestServer* serverPointer = &m_Server;
    m_Server.SetExchangeFactory([serverPointer, state = m_State](const ReceivedHeader& header) {
        return State::MakeExchange(state, *serverPointer, serverPointer->GetUsers(), header);
    });
    // Runs under the server's lock, so it works from its arguments alone and calls nothing on the
    // server.
    m_Server.SetLoginHook([state = m_State](const TestUser& user, int32_t status, const ReceivedLogin& login,
                                            LoginReplyFields& fields) {
        // A refused login changes nothing: no presence, no session key, no notice.
        if (status != 0)
            return;
        const auto notices = state->Locked([&](State& locked) {
            State::UserData& data = locked.Users[user.UserId];
            if (data.HasStamps) {
                fields.ContactListStamp = data.ListStamp;
                fields.GroupsStamp = data.GroupsStamp;
            }
            // Set before the notices are built, since these copy the login time and the address
            // from the presence. Chatty and invisible are left as they were, and an invisible
            // user's login is therefore not announced.
            data.Presence.Online = true;
            data.Presence.Away = false;
            data.Presence.OnlineSince = static_cast<int32_t>(std::time(nullptr));
            data.Presence.Address = static_cast<uint32_t>(login.LanAddress);
            data.SessionKey = login.SessionKey;
            if (data.HasSettings)
                fields.Whitelist = data.Settings.Whitelist ? 1 : 0;
            return locked.PresenceNotices(user.UserId, kPresenceLoggedIn);
        });
        // After Locked has returned, because PushMutex must not be taken while Mutex is held.
        state->PushNotices(notices);
    });
}

CTestContactService::~CTestContactService()
{
    // Stops new exchanges and hook calls first, then drops the observer, which waits for a call
    // under way so that what it captured may go.
    m_Server.SetExchangeFactory(nullptr);
    m_Server.SetLoginHook(nullptr);
    SetListObserver(nullptr);
}

// Group ids are the positions in the list, starting at 0; contacts refer to them by GroupIndex.
void CTestContactService::SetGroups(int32_t userId, const std::vector<std::string>& names)
{
    std::vector<ServerGroup> entries;
    for (size_t k = 0; k < names.size(); ++k)
        entries.push_back({static_cast<int32_t>(k), names[k]});
    SetGroupEntries(userId, entries);
}

// Takes the ids as given and neither changes the stamps nor tells the observer; SetTimestamps is
// the way to make a client see a new list.
void CTestContactService::SetGroupEntries(int32_t userId, const std::vector<ServerGroup>& entries)
{
    // The comma makes the lambda return 0; returning the assignment itself would copy the whole
    // list out through Locked. The other setters do the same.
    m_State->Locked([&](State& state) { return state.Users[userId].Groups = entries, 0; });
}

void CTestContactService::SetContacts(int32_t userId, const std::vector<ServerContact>& contacts)
{
    m_State->Locked([&](State& state) { return state.Users[userId].Contacts = contacts, 0; });
}

// Parses entries of the form group/name or name, separated by commas. "Work/u1,u2,Work/u3" makes
// Work group 0 with u1 at position 0 and u3 at position 1, and Contacts group 1 with u2 at
// position 0. The result is empty on success, else the reason; nothing is stored unless the whole
// list is good.
std::optional<std::string> CTestContactService::GiveContacts(int32_t userId, const std::string& list,
                                                             const std::vector<TestUser>& users)
{
    constexpr int32_t kGivenStamp = 1000; // below the stamps of uploads
    std::vector<std::string> groups;
    std::vector<ServerContact> contacts;
    std::map<std::string, int32_t> perGroup;
    size_t start = 0;
    // The comparison includes the end so that the last entry is handled like the others; start
    // then becomes size + 1 and the loop ends. Empty entries, as from a trailing comma, are
    // skipped, and an empty list stores no contacts but still sets the stamps.
    while (start <= list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        const std::string entry = list.substr(start, end - start);
        start = end + 1;
        if (entry.empty())
            continue;
        const size_t slash = entry.find('/');
        // Only the first slash separates; spaces are not trimmed and belong to the names.
        const std::string group = slash == std::string::npos ? "Contacts" : entry.substr(0, slash);
        const std::string name = slash == std::string::npos ? entry : entry.substr(slash + 1);
        const TestUser* user = FindUserByName(users, name);
        if (!user || user->UserId == userId)
            return "\"" + name + "\" is not another user";
        // 31 bytes is what the 32-byte name field holds next to its closing zero; a longer name
        // would reach the client cut.
        if (group.empty() || group.size() > 31)
            return "the group name \"" + group + "\" is empty or longer than 31 bytes";
        // Compares ids, so the same user written in another case or put in another group counts as
        // a duplicate.
        for (const ServerContact& contact : contacts)
            if (contact.UserId == user->UserId)
                return "\"" + name + "\" is listed twice";
        auto found = std::find(groups.begin(), groups.end(), group);
        if (found == groups.end()) {
            if (groups.size() == kGroupEntries)
                return "more than " + std::to_string(kGroupEntries) + " groups";
            found = groups.insert(groups.end(), group);
        }
        const int32_t groupIndex = static_cast<int32_t>(found - groups.begin());
        // The server's spelling of the name is stored, not the one in the list, and doubles as the
        // alias. The counter numbers contacts within their group.
        contacts.push_back({user->UserId, user->Name, user->Name, 'D', groupIndex, perGroup[group]++});
    }
    SetGroups(userId, groups);
    SetContacts(userId, contacts);
    SetTimestamps(userId, kGivenStamp, kGivenStamp);
    return std::nullopt;
}

void CTestContactService::SetTimestamps(int32_t userId, int32_t list, int32_t groups)
{
    m_State->Locked([&](State& state) {
        State::UserData& user = state.Users[userId];
        user.HasStamps = true;
        user.ListStamp = list;
        user.GroupsStamp = groups;
        return 0;
    });
}

void CTestContactService::SetPushService(CTestPushServer* push)
{
    std::lock_guard<std::mutex> lock(m_State->PushMutex);
    m_State->Push = push;
}

// Sets the presence without pushing a notice; only the login hook and the exchanges do that.
void CTestContactService::SetPresence(int32_t userId, const ServerPresence& presence)
{
    m_State->Locked([&](State& state) { return state.Users[userId].Presence = presence, 0; });
}

void CTestContactService::SetDirectory(int32_t userId, const ServerDirectory& directory)
{
    m_State->Locked([&](State& state) {
        state.Users[userId].HasDirectory = true;
        state.Users[userId].Directory = directory;
        return 0;
    });
}

void CTestContactService::SetExtendedAway(int32_t userId, const std::optional<std::string>& text)
{
    m_State->Locked([&](State& state) { return state.Users[userId].ExtendedAway = text, 0; });
}

// Lets a test choose the stamp of the next change. RestoreKeptLists will not lower it afterwards.
void CTestContactService::SetNextStamp(int32_t stamp)
{
    m_State->Locked([&](State& state) { return state.NextStamp = stamp, 0; });
}

void CTestContactService::SetFault(int32_t code, const ExchangeFault& fault)
{
    m_State->Locked([&](State& state) { return state.Faults[code] = fault, 0; });
}

void CTestContactService::SetSettingStatuses(const std::vector<int32_t>& statuses)
{
    m_State->Locked([&](State& state) { return state.SettingStatuses = statuses, 0; });
}

void CTestContactService::ClearFaults()
{
    m_State->Locked([&](State& state) { return state.Faults.clear(), 0; });
}

// Lists and next stamp are taken under one lock, so no kept list has a stamp that a later change
// could be given again.
KeptContactLists CTestContactService::GetKeptLists() const
{
    return m_State->Locked([](State& state) {
        KeptContactLists kept;
        kept.NextStamp = state.NextStamp;
        for (const auto& [userId, data] : state.Users) {
            // Skips records that exist only because someone asked for the id.
            if (data.Groups.empty() && data.Contacts.empty() && !data.HasStamps)
                continue;
            kept.Lists.push_back({userId, data.Groups, data.Contacts, data.HasStamps, data.ListStamp, data.GroupsStamp});
        }
        return kept;
    });
}

void CTestContactService::RestoreKeptLists(const KeptContactLists& kept)
{
    m_State->Locked([&](State& state) {
        // Stamps only grow: a client compares the server's stamp with its own copy's.
        state.NextStamp = std::max(state.NextStamp, kept.NextStamp);
        // Users not among the kept ones stay as they are; for the others, groups, contacts and
        // stamps are replaced and the rest of the record is untouched.
        for (const KeptContactList& list : kept.Lists) {
            State::UserData& data = state.Users[list.UserId];
            data.Groups = list.Groups;
            data.Contacts = list.Contacts;
            data.HasStamps = list.HasStamps;
            data.ListStamp = list.ListStamp;
            data.GroupsStamp = list.GroupsStamp;
        }
        return 0;
    });
}

void CTestContactService::SetListObserver(std::function<void()> observer)
{
    // Waits for a running call of the previous observer, so the caller may destroy what that one
    // captured as soon as this returns.
    std::lock_guard<std::mutex> lock(m_State->ObserverMutex);
    m_State->ListObserver = std::move(observer);
}

std::vector<ServerGroup> CTestContactService::GetGroups(int32_t userId) const
{
    return m_State->Locked([&](State& state) { return state.Users[userId].Groups; });
}

std::vector<ServerContact> CTestContactService::GetContacts(int32_t userId) const
{
    return m_State->Locked([&](State& state) { return state.Users[userId].Contacts; });
}

std::pair<int32_t, int32_t> CTestContactService::GetTimestamps(int32_t userId) const
{
    return m_State->Locked([&](State& state) {
        return std::make_pair(state.Users[userId].ListStamp, state.Users[userId].GroupsStamp);
    });
}

ServerPresence CTestContactService::GetPresence(int32_t userId) const
{
    return m_State->Locked([&](State& state) { return state.PresenceOf(userId); });
}

std::optional<std::string> CTestContactService::GetExtendedAway(int32_t userId) const
{
    return m_State->Locked([&](State& state) { return state.Users[userId].ExtendedAway; });
}

ServerDirectory CTestContactService::GetDirectory(int32_t userId) const
{
    return m_State->Locked([&](State& state) { return state.Users[userId].Directory; });
}

void CTestContactService::SetContactSettings(int32_t userId, const ServerContactSettings& settings)
{
    m_State->Locked([&](State& state) {
        state.Users[userId].HasSettings = true;
        return state.Users[userId].Settings = settings, 0;
    });
}

ServerContactSettings CTestContactService::GetContactSettings(int32_t userId) const
{
    return m_State->Locked([&](State& state) { return state.Users[userId].Settings; });
}

void CTestContactService::SetOfflineEmail(int32_t userId, const std::vector<uint8_t>& record)
{
    m_State->Locked([&](State& state) { return state.Users[userId].OfflineEmail = record, 0; });
}

std::vector<uint8_t> CTestContactService::GetOfflineEmail(int32_t userId) const
{
    // A user without a stored record gets the encoding of a default one, the same answer a client
    // receives.
    return m_State->Locked([&](State& state) {
        return state.Users[userId].OfflineEmail.value_or(EncodeOfflineEmail(ServerOfflineEmail()));
    });
}

std::vector<std::vector<uint8_t>> CTestContactService::GetPasswordRecords(int32_t userId) const
{
    return m_State->Locked([&](State& state) { return state.Users[userId].PasswordRecords; });
}

std::vector<std::vector<uint8_t>> CTestContactService::GetWrites(int32_t code) const
{
    return m_State->Locked([&](State& state) { return state.Writes[code]; });
}

// ---- the exchanges, per request code ----

std::unique_ptr<CTestExchange> CTestContactService::State::MakeExchange(const StatePtr& state, CTestServer& server,
                                                                        const std::vector<TestUser>& users,
                                                                        const ReceivedHeader& header)
{
    // A copy for the life of the exchange: changing or clearing faults later does not affect a
    // request already begun.
    const ExchangeFault fault = state->Locked([&](State& locked) {
        auto found = locked.Faults.find(header.Code);
        return found == locked.Faults.end() ? ExchangeFault() : found->second;
    });
    auto exchange = std::make_unique<ContactExchange>(state, header, fault);
    // The steps capture this plain pointer. They are stored inside the exchange itself, so they
    // cannot outlive it; a shared owner here would keep the exchange alive forever.
    ContactExchange* x = exchange.get();
    const int32_t self = header.UserId;
    const int32_t argument = header.Argument;

    switch (header.Code) {
    case kTestRequestGroupsGet:
        x->Reply([=] { return state->Locked([&](State& s) { return EncodeGroupRecord(s.Users[self].Groups); }); });
        x->End();
        break;

    case kTestRequestContactListGet: {
        // Taken once when the header arrives, so the count and the pages agree even if the list
        // changes while the client is reading.
        const std::vector<ServerContact> contacts = state->Locked([&](State& s) { return s.Users[self].Contacts; });
        // A fault may announce another count than the pages that follow; the pages still come from
        // the real list.
        x->Reply(Int32Bytes(fault.Count.value_or(static_cast<int32_t>(contacts.size()))));
        x->Ignore(1);
        // The client sends one byte after the count and after each page. 23 contacts give the
        // count 23 and pages of 10, 10 and 3; an empty list gives the count 0, one byte and the
        // close.
        for (size_t first = 0; first < contacts.size(); first += kPageEntries) {
            const auto begin = contacts.begin() + static_cast<std::ptrdiff_t>(first);
            const auto end = contacts.begin() + static_cast<std::ptrdiff_t>(std::min(first + kPageEntries, contacts.size()));
            x->Reply(EncodeContactPage(std::vector<ServerContact>(begin, end)));
            x->Ignore(1);
        }
        x->End();
        break;
    }

    case kTestRequestGroupsPut:
        x->Expect(kGroupRecordSize, [=](const std::vector<uint8_t>& bytes) {
            std::vector<ServerGroup> groups;
            for (size_t k = 0; k < kGroupEntries; ++k) {
                const int32_t id = CTestServer::GetInt32(&bytes[36 * k]);
                const std::string name = GetText(&bytes[36 * k + 4], 32);
                // The client's ids serve only to tell used entries from unused ones. The groups
                // kept are numbered anew from 0 in their order, so entries with ids 0, -1 and 5
                // become groups 0 and 1.
                if (id != -1 && !name.empty())
                    groups.push_back({static_cast<int32_t>(groups.size()), name});
            }
            // Stored when the record arrives, before the reply is made. A fault that closes
            // instead of replying thus leaves the groups changed, unlike a contact upload.
            const int32_t stamp = state->Locked([&](State& s) {
                UserData& data = s.Users[self];
                data.Groups = groups;
                data.HasStamps = true;
                data.GroupsStamp = s.TakeStamp();
                return data.GroupsStamp;
            });
            x->Reply(Int32Bytes(stamp));
            x->End();
        });
        break;

    case kTestRequestContactListPut:
        x->Expect(kContactPageSize, UploadPageTaker{state, x, self, std::make_shared<std::vector<ServerContact>>()});
        break;

    case kTestRequestOnlineContacts: {
        const std::vector<std::vector<uint8_t>> records = state->Locked([&](State& s) {
            std::vector<std::vector<uint8_t>> online;
            for (const ServerContact& contact : s.Users[self].Contacts) {
                // PresenceOf only finds and never inserts, so a contact unknown to the service
                // simply counts as offline.
                const ServerPresence presence = s.PresenceOf(contact.UserId);
                if (presence.Online)
                    online.push_back(EncodePresence(self, contact.UserId, presence));
            }
            return online;
        });
        x->Reply(Int32Bytes(fault.Count.value_or(static_cast<int32_t>(records.size()))));
        x->Ignore(1);
        for (size_t first = 0; first < records.size(); first += kPageEntries) {
            // Pages are sent at full size with zeros behind the last record. The copy relies on
            // encoded records being exactly 72 bytes, or they would run into the next slot.
            std::vector<uint8_t> page(kPageEntries * kPresenceRecordSize, 0);
            for (size_t k = first; k < records.size() && k < first + kPageEntries; ++k)
                std::copy(records[k].begin(), records[k].end(),
                          page.begin() + static_cast<std::ptrdiff_t>((k - first) * kPresenceRecordSize));
            x->Reply(page);
            x->Ignore(1);
        }
        x->End();
        break;
    }

    case kTestRequestChattyUsers:
    case kTestRequestUserSearch: {
        // A null pointer lists the chatty users who are online, otherwise users with a directory
        // record that fits. The [=] copies the user table, which is needed because the vector
        // passed in is a temporary of the factory call. The criteria are read before the lambda
        // returns, so their pointer need not last.
        auto listUsers = [=](const std::vector<uint8_t>* criteria) {
            const std::vector<std::vector<uint8_t>> found = state->Locked([&](State& s) {
                std::vector<std::vector<uint8_t>> matches;
                for (const TestUser& user : users) {
                    const UserData& data = s.Users[user.UserId];
                    // A user without a directory record is never found by a search, not even by
                    // one with blank criteria.
                    bool match = criteria ? data.HasDirectory : (data.Presence.Online && data.Presence.Chatty);
                    if (criteria && match) {
                        const uint8_t* c = criteria->data();
                        match = ContainsNoCase(data.Directory[kDirEmail], GetText(c + 212, 64)) &&
                                ContainsNoCase(data.Directory[kDirCity], GetText(c + 276, 48)) &&
                                ContainsNoCase(data.Directory[kDirState], GetText(c + 324, 32)) &&
                                ContainsNoCase(data.Directory[kDirCountry], GetText(c + 366, 32)) &&
                                ContainsNoCase(data.Directory[kDirInterests], GetText(c + 398, 256)) &&
                                ContainsNoCase(data.Directory[kDirDepartment], GetText(c + 718, 64));
                    }
                    if (match)
                        matches.push_back(
                            EncodeUserDirectory(user.UserId, user.Name, data.Directory, data.Presence.OnlineSince));
                }
                return matches;
            });
            // No count is sent: the close tells the client that the list is over. Nothing found
            // means a close at once.
            for (const auto& record : found) {
                x->Reply(record);
                x->Ignore(1);
            }
            x->End();
        };
        if (header.Code == kTestRequestChattyUsers)
            listUsers(nullptr);
        else
            x->Expect(kUserDirectorySize, [listUsers](const std::vector<uint8_t>& criteria) { listUsers(&criteria); });
        break;
    }

    case kTestRequestGroupRemove: {
        // Shared between the two steps: the taker fills it, and the status action, stored as a
        // separate function, reads it later.
        auto ids = std::make_shared<std::vector<int32_t>>();
        x->Expect(kUserIdListSize, [ids](const std::vector<uint8_t>& bytes) { *ids = ParseUserIds(bytes); });
        x->StatusReply(fault.Status, [=] {
            state->Locked([&](State& s) {
                auto& contacts = s.Users[self].Contacts;
                contacts.erase(std::remove_if(contacts.begin(), contacts.end(),
                                              [&](const ServerContact& contact) {
                                                  return std::count(ids->begin(), ids->end(), contact.UserId) > 0;
                                              }),
                               contacts.end());
                // Takes a new stamp even when no contact matched. The groups themselves stay; the
                // client changes them by an upload of its own.
                return s.Users[self].HasStamps = true, s.Users[self].ListStamp = s.TakeStamp();
            });
        });
        break;
    }

    case kTestRequestContactRemove:
        x->StatusReply(fault.Status, [=] {
            state->Locked([&](State& s) {
                auto& contacts = s.Users[self].Contacts;
                contacts.erase(std::remove_if(contacts.begin(), contacts.end(),
                                              [&](const ServerContact& contact) { return contact.UserId == argument; }),
                               contacts.end());
                return s.Users[self].HasStamps = true, s.Users[self].ListStamp = s.TakeStamp();
            });
        });
        break;

    case kTestRequestVisibilityById: {
        auto letter = std::make_shared<char>(0);
        x->Expect(1, [letter](const std::vector<uint8_t>& bytes) { *letter = static_cast<char>(bytes[0]); });
        x->StatusReply(fault.Status, [=] {
            state->Locked([&](State& s) {
                for (ServerContact& contact : s.Users[self].Contacts)
                    if (contact.UserId == argument)
                        contact.Visibility = *letter;
                // Raised by hand because no stamp is taken here: the observer hears of the change,
                // while the stamps of the next login reply stay the same.
                s.ListsChanged = true;
                return 0;
            });
        });
        break;
    }

    // Two statuses with the id list between them, then the letter. Steps behind a refusal are not
    // queued at all, so a refused client finds the connection held open and nothing more sent.
    case kTestRequestVisibilityByName: {
        x->Reply(Int32Bytes(fault.Status));
        if (fault.Status != 0) {
            x->Hold();
            break;
        }
        auto ids = std::make_shared<std::vector<int32_t>>();
        x->Expect(kUserIdListSize, [ids](const std::vector<uint8_t>& bytes) { *ids = ParseUserIds(bytes); });
        x->Reply(Int32Bytes(fault.SecondStatus));
        if (fault.SecondStatus != 0) {
            x->Hold();
            break;
        }
        // The letter is the last thing sent in this exchange; it is applied without an answer, and
        // the connection closes.
        x->Expect(1, [=](const std::vector<uint8_t>& bytes) {
            state->Locked([&](State& s) {
                for (ServerContact& contact : s.Users[self].Contacts)
                    if (std::count(ids->begin(), ids->end(), contact.UserId) > 0)
                        contact.Visibility = static_cast<char>(bytes[0]);
                s.ListsChanged = true;
                return 0;
            });
        });
        x->End();
        break;
    }

    case kTestRequestContactAdd:
        x->Reply(Int32Bytes(fault.Status));
        if (fault.Status != 0) {
            x->Hold();
            break;
        }
        x->Expect(kAddRequestSize, [=](const std::vector<uint8_t>& bytes) {
            const std::string name = GetText(bytes.data(), 16);
            const int32_t groupIndex = CTestServer::GetInt32(&bytes[20]);
            const TestUser* user = FindUserByName(users, name);
            // Id and name are copied out because user points into this lambda's own copy of the
            // table, which is gone when the later steps run.
            const int32_t userId = user ? user->UserId : 0;
            const std::string userName = user ? user->Name : name;
            x->Reply(EncodeUserLookup(userId, userName));
            if (!user) {
                x->Hold();
                return;
            }
            x->Expect(1, [=](const std::vector<uint8_t>&) {
                // The contact is added only when the client has confirmed the lookup with a byte
                // and the last reply is made; a client that leaves earlier has changed nothing.
                x->Reply([=] {
                    return state->Locked([&](State& s) {
                        UserData& data = s.Users[self];
                        // The number of contacts already in the group is the next position, as
                        // positions count from 0: a group of three gives 3.
                        int32_t position = 0;
                        for (const ServerContact& contact : data.Contacts)
                            position += contact.GroupIndex == groupIndex ? 1 : 0;
                        data.Contacts.push_back({userId, userName, userName, 'D', groupIndex, position});
                        // The next login reply names the stamp, so the client takes this list.
                        data.HasStamps = true;
                        data.ListStamp = s.TakeStamp();
                        return EncodePresence(self, userId, s.PresenceOf(userId));
                    });
                });
                x->End();
            });
        });
        break;

    case kTestRequestContactInfo:
    case kTestRequestUserLookup: {
        // Common end of both requests. An unknown user is answered with id 0 and the name asked
        // for, which is empty for a lookup by id, and the client is left to close.
        auto answer = [=](const TestUser* user, const std::string& askedName) {
            x->Reply(EncodeUserLookup(user ? user->UserId : 0, user ? user->Name : askedName));
            if (!user) {
                x->Hold();
                return;
            }
            const int32_t userId = user->UserId;
            x->Ignore(1);
            x->Reply([=] {
                return state->Locked([&](State& s) { return EncodePresence(self, userId, s.PresenceOf(userId)); });
            });
            x->End();
        };
        if (header.Code == kTestRequestUserLookup) {
            answer(FindUserById(users, argument), std::string());
        } else {
            x->Expect(16, [=](const std::vector<uint8_t>& bytes) {
                const std::string name = GetText(bytes.data(), 16);
                answer(FindUserByName(users, name), name);
            });
        }
        break;
    }

    case kTestRequestLastOnline:
        x->Reply([=] {
            return state->Locked([&](State& s) { return EncodePresence(self, argument, s.PresenceOf(argument)); });
        });
        x->End();
        break;

    case kTestRequestExtAwayGet:
        x->Reply([=] {
            return state->Locked([&](State& s) {
                const std::optional<std::string>& text = s.Users[argument].ExtendedAway;
                // An empty text that was set differs from none: it is sent with the user's id,
                // whereas -1 says that nothing was ever set.
                return EncodeExtendedAway(text ? argument : -1, text.value_or(std::string()));
            });
        });
        x->End();
        break;

    case kTestRequestExtAwaySet:
        x->Expect(kExtendedAwaySize, [=](const std::vector<uint8_t>& bytes) {
            // The leading int32 is not looked at; the text belongs to the user of the header.
            state->Locked([&](State& s) { return s.Users[self].ExtendedAway = GetText(&bytes[8], 2048), 0; });
        });
        // Success is 1 in this exchange, not 0 as in the status replies.
        x->Reply(Int32Bytes(1));
        x->End();
        break;

    case kTestRequestDirectoryGet:
        x->Reply(Int32Bytes(fault.Status));
        if (fault.Status != 0) {
            x->Hold();
            break;
        }
        // The client sends four bytes after the status; their value is ignored.
        x->Ignore(4);
        x->Reply([=] {
            return state->Locked([&](State& s) { return EncodeDirectoryInfo(s.Users[argument].Directory); });
        });
        x->End();
        break;

    case kTestRequestDirectorySet:
        x->Expect(kDirectoryInfoSize, [=](const std::vector<uint8_t>& bytes) {
            ServerDirectory directory;
            for (size_t field = 0; field < directory.size(); ++field)
                directory[field] = GetText(&bytes[kDirectoryOffsets[field]], kDirectoryWidths[field]);
            // The record is always read whole, but a refusal keeps the old one. Either way the
            // connection closes after the status.
            if (fault.Status != 0)
                return;
            state->Locked([&](State& s) {
                s.Users[self].HasDirectory = true;
                s.Users[self].Directory = directory;
                return 0;
            });
        });
        x->Reply(Int32Bytes(fault.Status));
        x->End();
        break;

    case kTestRequestSetAway:
    case kTestRequestSetAvailable: {
        const bool away = header.Code == kTestRequestSetAway;
        x->StatusReply(fault.Status, [=] {
            const auto notices = state->Locked([&](State& s) {
                ServerPresence& presence = s.Users[self].Presence;
                // Setting the same state again refreshes the away time but tells nobody; only a
                // real change makes notices.
                const bool changed = presence.Away != away;
                presence.Away = away;
                presence.AwaySince = away ? static_cast<int32_t>(std::time(nullptr)) : 0;
                return changed ? s.PresenceNotices(self, away ? kPresenceAway : kPresenceReturned) : State::Notices();
            });
            // Pushed from the status action, so contacts may hear of the change before the user's
            // own client has read its status.
            state->PushNotices(notices);
        });
        break;
    }

    case kTestRequestInvisibleOn:
    case kTestRequestInvisibleOff: {
        const bool invisible = header.Code == kTestRequestInvisibleOn;
        x->StatusReply(fault.Status, [=] {
            state->Locked([&](State& s) { return s.Users[self].Presence.Invisible = invisible, 0; });
        });
        break;
    }

    case kTestRequestSetting: {
        std::vector<int32_t> statuses = state->Locked([](State& s) { return s.SettingStatuses; });
        // Without a status list the fault's status answers the first record only, and further
        // records on the connection are accepted.
        if (statuses.empty())
            statuses.push_back(fault.Status);
        x->Expect(kSettingSize, SettingTaker{state, x, self, statuses, 0});
        break;
    }

    case kTestRequestContactPrefsGet:
        x->Reply([=] {
            return state->Locked([&](State& s) {
                const ServerContactSettings& settings = s.Users[self].Settings;
                // Two letters, the super buddy setting first, without terminator or length.
                return std::vector<uint8_t>{static_cast<uint8_t>(settings.SuperBuddy),
                                            static_cast<uint8_t>(settings.AddNotification)};
            });
        });
        x->End();
        break;

    case kTestRequestOfflineEmailGet:
        x->Reply([=] {
            return state->Locked([&](State& s) {
                return s.Users[self].OfflineEmail.value_or(EncodeOfflineEmail(ServerOfflineEmail()));
            });
        });
        x->End();
        break;

    case kTestRequestOfflineEmailSet: {
        auto record = std::make_shared<std::vector<uint8_t>>();
        // Kept as the raw bytes, so a later get returns exactly what the client wrote.
        x->Expect(kOfflineEmailSize, [record](const std::vector<uint8_t>& bytes) { *record = bytes; });
        x->StatusReply(fault.Status, [=] {
            state->Locked([&](State& s) { return s.Users[self].OfflineEmail = *record, 0; });
        });
        break;
    }

    case kTestRequestPasswordChange: {
        CTestServer* serverPointer = &server;
        x->Expect(kPasswordRecordSize, [=](const std::vector<uint8_t>& bytes) {
            // The record is noted even when it cannot be deciphered or the change is refused, so a
            // test can look at what came. Without a session key from a login there is nothing to
            // decipher with and the entry is empty.
            const std::optional<std::vector<uint8_t>> plain = state->Locked([&](State& s) {
                UserData& data = s.Users[self];
                std::optional<std::vector<uint8_t>> deciphered;
                if (data.SessionKey)
                    deciphered = DecipherSessionRecord(*data.SessionKey, bytes);
                data.PasswordRecords.push_back(deciphered.value_or(std::vector<uint8_t>()));
                return deciphered;
            });
            // Outside the service's lock: the server's own lock is taken here.
            if (plain && fault.Status == 0)
                serverPointer->SetUserPassword(self, GetText(plain->data(), plain->size()));
        });
        // Queued behind the taker, so the new password is already in force when the client reads
        // 0.
        x->StatusReply(fault.Status, nullptr);
        break;
    }

    case kTestRequestLogOff: {
        // Takes effect as soon as the header arrives, while the exchange is being made; the client
        // gets no answer, just the close.
        const auto notices = state->Locked([&](State& s) {
            ServerPresence& presence = s.Users[self].Presence;
            const bool wasOnline = presence.Online;
            // Seen as it was: an invisible user's log-off is not told either.
            State::Notices told = wasOnline ? s.PresenceNotices(self, kPresenceLoggedOff) : State::Notices();
            // Chatty and invisible end with the session too, so the next login starts visible and
            // is announced.
            presence.Online = false;
            presence.Away = false;
            presence.Chatty = false;
            presence.Invisible = false;
            presence.LastOnline = static_cast<int32_t>(std::time(nullptr));
            return told;
        });
        state->PushNotices(notices);
        x->End();
        break;
    }

    case kTestRequestOfflineMessages:
        // Status 0 and no messages: this server keeps none.
        x->Reply(Int32Bytes(fault.Status));
        x->Reply(Int32Bytes(0));
        x->End();
        break;

    // Nothing to send or store: the request is acknowledged by the close.
    case kTestRequestContactListDone:
        x->End();
        break;

    default:
        // A code this service does not know gets no exchange; the exchange built above is dropped
        // with its steps unused.
        return nullptr;
    }
    return exchange;
}

} // namespace TestSupport
