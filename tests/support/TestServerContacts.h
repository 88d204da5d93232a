#pragma once
// The contact-list side of the test server: it answers every request of the contact list and
// its windows from per-user data (groups, contacts and their timestamps, presence, directory,
// extended away text), keeps what clients upload, and misbehaves on demand per request code.
// Attach one to a CTestServer (it serves the codes that have no script of their own); the
// stand-alone server keeps its lists this way while it runs.
//
// Every record is encoded and decoded here by hand, independently of the client's codecs, so
// that a misread layout cannot pass a test by symmetry. Server thread and test thread share the
// data under one lock; the service never calls the server while holding it.
#include "support/TestServer.h"

#include <array>
#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace TestSupport {

class CTestPushServer;

constexpr int32_t kTestRequestContactListPut = 1040;
constexpr int32_t kTestRequestGroupsPut = 1041;
constexpr int32_t kTestRequestContactListGet = 1056;
constexpr int32_t kTestRequestGroupsGet = 1057;
constexpr int32_t kTestRequestOnlineContacts = 1072;
constexpr int32_t kTestRequestChattyUsers = 1073;
constexpr int32_t kTestRequestUserSearch = 1074;
constexpr int32_t kTestRequestGroupRemove = 1088;
constexpr int32_t kTestRequestContactRemove = 1089;
constexpr int32_t kTestRequestContactAdd = 1090;
constexpr int32_t kTestRequestUserLookup = 1104;
constexpr int32_t kTestRequestLastOnline = 1105;
constexpr int32_t kTestRequestExtAwayGet = 1111;
constexpr int32_t kTestRequestDirectoryGet = 1112;
constexpr int32_t kTestRequestContactInfo = 1120;
constexpr int32_t kTestRequestInvisibleOn = 1536;
constexpr int32_t kTestRequestInvisibleOff = 1537;
constexpr int32_t kTestRequestVisibilityById = 1538;
constexpr int32_t kTestRequestVisibilityByName = 1539;
constexpr int32_t kTestRequestSetAway = 1540;
constexpr int32_t kTestRequestSetAvailable = 1541;
constexpr int32_t kTestRequestExtAwaySet = 1542;
constexpr int32_t kTestRequestLogOff = 1552;
constexpr int32_t kTestRequestOfflineMessages = 1555;
constexpr int32_t kTestRequestContactListDone = 1562;
constexpr int32_t kTestRequestSetting = 1620;
constexpr int32_t kTestRequestDirectorySet = 1624;
constexpr int32_t kTestRequestOfflineEmailGet = 1113;
constexpr int32_t kTestRequestContactPrefsGet = 1115;
constexpr int32_t kTestRequestPasswordChange = 1616;
constexpr int32_t kTestRequestOfflineEmailSet = 1625;

struct ServerGroup {
    int32_t Id = 0; // -1: an empty entry
    std::string Name;
};

struct ServerContact {
    int32_t UserId = 0;
    std::string Username;
    std::string Alias;
    char Visibility = 'D';
    int32_t GroupIndex = 0;
    int32_t Position = 0; // 999: the server set none
};

// One user's contact list as the server keeps it between runs.
struct KeptContactList {
    int32_t UserId = 0;
    std::vector<ServerGroup> Groups;
    std::vector<ServerContact> Contacts;
    bool HasStamps = false; // else the login reply names no stamps
    int32_t ListStamp = 0;
    int32_t GroupsStamp = 0;
};

struct KeptContactLists {
    int32_t NextStamp = 0;
    std::vector<KeptContactList> Lists; // by user id
};

struct ServerPresence {
    bool Online = false;
    bool Away = false;
    bool Chatty = false;
    bool Invisible = false;
    int32_t OnlineSince = 0;
    int32_t AwaySince = 0;
    int32_t LastOnline = 0; // offline users
    uint32_t Address = 0;
};

// The 16 text fields of a directory record, in record order: name, nickname, e-mail, phone 1,
// phone 2, address 1, address 2, city, state, zip, country, department, account type,
// interests, website, anything.
using ServerDirectory = std::array<std::string, 16>;

// The contact-list settings the server keeps for a user (1115; 1620 records 514, 516, 517).
struct ServerContactSettings {
    char SuperBuddy = 'N';
    char AddNotification = 'Y';
    bool Whitelist = false; // also the whitelist byte of the user's login replies
};

// The offline e-mail record (1113, 1625) as the server reads it.
struct ServerOfflineEmail {
    char Enabled = 'N';
    char Whose = 'A';
    char Format = 'S';
    std::string Sender;
    std::string Subject;
    std::string Recipient;
    int32_t MaxPerDay = 0;
    int32_t Count = 0;
};

// How the server misbehaves on one request code (until cleared).
struct ExchangeFault {
    int32_t Status = 0;        // the first status the exchange answers
    int32_t SecondStatus = 0;  // the second status (1539)
    int CloseAfterReplies = -1; // close instead of the reply after this many (0: no reply at all)
    bool SplitWrites = false;  // every reply in two writes, the second a little later
    std::optional<int32_t> Count; // the count announced (1056, 1072) instead of the true one
    int DelayMs = 0;           // the first reply waits this long
    // The first reply (after DelayMs) also waits for as long as this reads true: a hold that the
    // test ends, not the clock.
    std::shared_ptr<const std::atomic<bool>> Held;
};

class CTestContactService {
public:
    // Serves the server's unscripted codes and sees its logins; both are taken back on destruction.
    explicit CTestContactService(CTestServer& server);
    ~CTestContactService();
    CTestContactService(const CTestContactService&) = delete;
    CTestContactService& operator=(const CTestContactService&) = delete;

    // Per-user data, by user id. Groups given by name get ids 0, 1, ...
    void SetGroups(int32_t userId, const std::vector<std::string>& names);
    void SetGroupEntries(int32_t userId, const std::vector<ServerGroup>& entries);
    void SetContacts(int32_t userId, const std::vector<ServerContact>& contacts);
    // Also the stamps of the user's login replies.
    void SetTimestamps(int32_t userId, int32_t list, int32_t groups);
    void SetPresence(int32_t userId, const ServerPresence& presence);
    void SetDirectory(int32_t userId, const ServerDirectory& directory);
    void SetExtendedAway(int32_t userId, const std::optional<std::string>& text);
    // Gives the user a list of other users as contacts: "name,name,Group/name,..." in order; a
    // name without a group goes to the group "Contacts". The list gets stamps (first upload
    // stamps are later), so that a client downloads it once and keeps it between logins. The
    // error (a name that is not another user, one listed twice, a group name over 31 bytes, more
    // groups than a group record holds), or nothing when the list was given.
    std::optional<std::string> GiveContacts(int32_t userId, const std::string& list,
                                            const std::vector<TestUser>& users);
    // The timestamp the next upload answers (then counted up).
    void SetNextStamp(int32_t stamp);
    void SetFault(int32_t code, const ExchangeFault& fault);
    // The statuses that answer the setting records of a 1620 exchange in turn, then 0 (empty:
    // the fault's Status answers the first).
    void SetSettingStatuses(const std::vector<int32_t>& statuses);
    void ClearFaults();
    // Pushes every presence change of a user (log-in, going away 1540, returning 1541, log-off
    // 1552) as a notice record to each other user whose list holds that user, through the push
    // service (to the channels it has open). Not while the user is invisible, nor to someone the
    // user lists as blocked or always invisible. Null stops it; clear it before the push service
    // goes (it waits for a push under way).
    void SetPushService(CTestPushServer* push);

    // The lists, their stamps and the next stamp, to keep across runs; Restore replaces them.
    KeptContactLists GetKeptLists() const;
    void RestoreKeptLists(const KeptContactLists& kept);
    // Called on the server thread after a client's request changed a list or its visibility
    // letters (nothing: no observer); not while the service's lock is held. Returns once no call
    // of the previous observer is under way.
    void SetListObserver(std::function<void()> observer);

    std::vector<ServerGroup> GetGroups(int32_t userId) const;
    std::vector<ServerContact> GetContacts(int32_t userId) const;
    std::pair<int32_t, int32_t> GetTimestamps(int32_t userId) const;
    ServerPresence GetPresence(int32_t userId) const;
    std::optional<std::string> GetExtendedAway(int32_t userId) const;
    ServerDirectory GetDirectory(int32_t userId) const;
    void SetContactSettings(int32_t userId, const ServerContactSettings& settings);
    ServerContactSettings GetContactSettings(int32_t userId) const;
    // The user's stored 144-byte offline e-mail record (a default one until one is stored).
    void SetOfflineEmail(int32_t userId, const std::vector<uint8_t>& record);
    std::vector<uint8_t> GetOfflineEmail(int32_t userId) const;
    // The 20-byte records of the user's password changes (1616), deciphered with the session key
    // of the user's last login; a record that could not be deciphered is empty. A change that was
    // answered 0 made the record's text (up to its first zero) the user's password.
    std::vector<std::vector<uint8_t>> GetPasswordRecords(int32_t userId) const;
    // Everything the client wrote after the header, one entry per finished connection of the code.
    std::vector<std::vector<uint8_t>> GetWrites(int32_t code) const;

    // Encoders of the records the server sends.
    static std::vector<uint8_t> EncodeGroupRecord(const std::vector<ServerGroup>& entries);
    static std::vector<uint8_t> EncodeContactPage(const std::vector<ServerContact>& entries);
    static std::vector<uint8_t> EncodePresence(int32_t accountId, int32_t contactId, const ServerPresence& presence);
    static std::vector<uint8_t> EncodeUserLookup(int32_t userId, const std::string& name);
    static std::vector<uint8_t> EncodeUserDirectory(int32_t userId, const std::string& username,
                                                    const ServerDirectory& directory, int32_t lastLogin);
    static std::vector<uint8_t> EncodeDirectoryInfo(const ServerDirectory& directory);
    static std::vector<uint8_t> EncodeExtendedAway(int32_t first, const std::string& text);
    static std::vector<uint8_t> EncodeOfflineEmail(const ServerOfflineEmail& email);
    // Texts end at the first zero or at the end of their field.
    static ServerOfflineEmail DecodeOfflineEmail(const std::vector<uint8_t>& record);
    // Blowfish in CFB mode from a zero IV, as the client enciphers fixed records.
    static std::optional<std::vector<uint8_t>> DecipherSessionRecord(const std::string& key,
                                                                     const std::vector<uint8_t>& bytes);
    // A zero-padded text field of `width` bytes holding at most width - 1 of the text's bytes.
    static void PutText(std::vector<uint8_t>& out, size_t offset, size_t width, const std::string& text);
    static std::string GetText(const uint8_t* bytes, size_t width);

    // The data the service shares with its exchanges, which may outlive the service on a server
    // that keeps running (defined with the service).
    struct State;

private:

    CTestServer& m_Server;
    std::shared_ptr<State> m_State;
};

} // namespace TestSupport
