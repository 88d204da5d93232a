#pragma once
// The account data of one login: who the user is, where the login server is, what the server said
// about the account at login, the account's presence flags, and the objects that belong to the
// account (preference store, contact list, session keys, URL history).
//
// Ownership: the session controller creates one per login, owns it and deletes it when the
// session ends; deletion saves the user settings (never before the preferences were loaded, so a
// login that failed early cannot overwrite stored settings with defaults). Every window and
// subsystem of the login holds a plain pointer to it.
//
// Threads: made on the login thread, then used on the main thread only. Connection worker
// threads read the user id, the key levels and the key holder (which locks itself) while the
// session exists; nothing else here is locked.
//
// The request door: every server request starts with SendRequest (defined with the request
// channel). It returns null while the login server's name did not resolve, and while detached for
// every code but REQ_LOGIN; callers treat null as an unreachable server.

#include "core/CryptoKeys.h"
#include "core/PreferenceStore.h"
#include "session/ContactList.h"
#include "session/LoginRecords.h"

#include <wx/socket.h>
#include <wx/string.h>

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class CServerRequest;
class wxConfigBase;
class wxEvtHandler;

// The conversations subsystem keeps the URL history; it plugs it into the account data.
class CAccountUrlHistory
{
public:
    virtual ~CAccountUrlHistory() = default;
    // Called with the configuration at the account's node when the preferences load.
    virtual void Load(wxConfigBase& config) = 0;
    // Adds the URLs found in the text under the sender's name; returns how many were added.
    virtual int AddUrls(const std::string& text, const std::string& sender) = 0;
    virtual void Save() = 0;
};

// What the account data takes from its surroundings; tests give their own.
struct CClientCoreEnvironment
{
    // Null: the program's configuration object (wxConfigBase::Get).
    wxConfigBase* m_Config = nullptr;
    // Null: a context without program folder. Must outlive the account data.
    const CPreferenceContext* m_PreferenceContext = nullptr;
    // The file behind the configuration: narrowed to the owner when a private key goes into it
    // (a store that only creates its files 0600 cannot narrow one that exists). Empty: unknown.
    std::string m_SettingsFile;
    // A second login server, tried only when the configured one does not resolve; empty: none.
    // Comes from the installation's settings, never from code.
    std::string m_BackupServerHost;
    // Resolves a host name into the address (port left alone); null: the system's resolver. It
    // also serves the lookup made again when an attempt to attach finds no server address, which
    // runs on a worker thread.
    std::function<bool(const std::string& host, wxIPV4address& address)> m_Resolve;
    // Names the login thread has already looked up (host → dotted IPv4 address, empty: not
    // found); the construction takes these instead of asking a resolver.
    std::map<std::string, std::string> m_KnownAddresses;
    // The login server's public key (hex of DER); empty: the installation's (GetLoginServerKey).
    std::string m_LoginServerKey;
    // Makes the account's URL history when the account data is made (before its preferences
    // load); null: the account keeps none. May run on the login thread: it only builds.
    std::function<std::unique_ptr<CAccountUrlHistory>(CClientCore& account)> m_MakeUrlHistory;
    // Where the account's event-log lines go (any thread); null: nowhere.
    std::function<void(CClientCore& account, CContact* contact, const wxString& event, const wxString& detail)>
        m_EventLogPoster;
};

// Operating systems told apart by the login request's OS letter.
enum class EOsFamily
{
    WindowsNT,
    Windows9x,
    LinuxGtk,
    MacOSX,
    Other
};

struct COsDescription
{
    EOsFamily m_Family = EOsFamily::Other;
    int m_Major = 0;
    int m_Minor = 0;
    bool m_Tablet = false;
    bool m_MediaCentre = false;
};

char OsCodeLetter(const COsDescription& os);
// The letter of the system this program was built for ('L' on Linux with GTK).
char CurrentOsCodeLetter();

// Status texts of server-backed windows; translated before the name is put in.
wxString FormatDisabledByAdmin(const wxString& name);
wxString FormatDisabled(const wxString& name);
wxString FormatServerUnreachable(const wxString& name);
wxString GetServerUnreachableText();
wxString FormatSucceeded(const wxString& name);
wxString FormatSending(const wxString& name);
wxString FormatRetrieving(const wxString& name);

// What an attempt to attach looks up again when the account has no server address: the
// configured login host and the backup host, with the account's resolver. Run may run on any
// thread; it asks for the backup host only when the configured one is not found.
struct CServerLookup
{
    std::string m_Host;
    std::string m_BackupHost;
    std::function<bool(const std::string& host, wxIPV4address& address)> m_Resolve; // null: the system's
    // Host → dotted IPv4 address, empty when not found.
    std::map<std::string, std::string> Run() const;
};

// The settings group name of an account: the username with "/" and "\" replaced by "_", so that
// a name from the server can never lead out of its own node; "." and ".." get a leading "_".
wxString AccountNodeName(const std::string& username);

class CClientCore
{
public:
    static constexpr int ServerPort = 4038;
    static constexpr int SessionKeyLength = 16;
    static constexpr int InitialRsaBits = 512;
    static constexpr int MaxKeyBits = 4096;

    static constexpr const char* VersionTitle = "Talvera IM Version 1.7.3a";
    static constexpr const char* VersionLine = "Version 1.7.3a (Amber Reach), October 27th, 2009";
    static constexpr const char* BuildKind = "Release";

    enum EPresenceState : std::int32_t
    {
        PRESENCE_AVAILABLE = 1,
        PRESENCE_AWAY = 2,
        PRESENCE_LOGGED_OFF = 3
    };

    // Network-scope marks: '*' anyone, 'X' nobody, 'A' / 'B' / 'C' peers whose address agrees
    // with the user's LAN address in the first one / two / three parts.
    enum EScopeMark : std::size_t
    {
        SCOPE_PEER_FILES = 0, // login reply byte 69: file transfers the peer starts
        SCOPE_PEER_CHATS = 1, // byte 70: conversations the peer starts
        SCOPE_OWN_FILES = 2,  // byte 71: file transfers this user starts
        SCOPE_OWN_CHATS = 3   // byte 72: conversations this user starts
    };

    // Adds one line to the account's event log (contact may be null).
    using EventLogPoster =
        std::function<void(CClientCore& account, CContact* contact, const wxString& event, const wxString& detail)>;

    CClientCore(const std::string& username, const std::string& password, bool detached, bool invisible,
                const std::string& serverHost, std::int32_t network, bool reconnectAllowed, std::int32_t maxAttempts,
                std::int32_t attemptInterval, const CClientCoreEnvironment& environment = CClientCoreEnvironment());
    virtual ~CClientCore();
    CClientCore(const CClientCore&) = delete;
    CClientCore& operator=(const CClientCore&) = delete;

    // The request door (see the top of this file). The request channel owns the request; the
    // caller neither deletes nor closes it outside the channel's rules.
    CServerRequest* SendRequest(wxEvtHandler* sink, std::int32_t code, std::int32_t argument = 0,
                                std::uint8_t flag = 0, std::int32_t userValue1 = 0, std::int32_t userValue2 = 0);
    // A new, unconnected request with the header {code, user id, argument, network, flag}; null
    // while detached for any code but REQ_LOGIN.
    std::unique_ptr<CServerRequest> CreateRequest(std::int32_t code, std::int32_t argument = 0, std::uint8_t flag = 0,
                                                  std::int32_t userValue1 = 0, std::int32_t userValue2 = 0) const;
    // True when the request may go out now (the name resolved; attached, or the login itself).
    bool CanSendRequest(std::int32_t code) const;
    wxIPV4address GetServerAddress() const { return m_ServerAddress; }
    bool IsServerResolved() const { return m_ServerResolved; }
    CServerLookup GetServerLookup() const;
    // Takes a lookup's answers as the construction takes its own: the configured host's address,
    // else the backup host's.
    void TakeServerLookup(const std::map<std::string, std::string>& answers);
    // The configured host did not resolve and the backup host is used instead.
    bool IsUsingBackupServer() const { return m_UsingBackupServer; }
    const std::string& GetServerHost() const { return m_ServerHost; }

    // The 296-byte login request; null when the server's key is missing or unusable. A chatty
    // account that logs in invisibly or on a network above 9 stops being chatty here.
    std::optional<CLoginRequest> BuildLoginRequest();
    // What taking a login reply depends on, and taking its values (status 0 or 12).
    CLoginAccountBefore GetLoginAccountBefore() const;
    void TakeLoginValues(const CLoginValues& values);

    // The configuration positioned at the account's node, "/<username>" or "/<network>/<username>";
    // environment-variable expansion is off. Callers set the path back to "/" when done.
    wxConfigBase* GetUserConfig() const;
    wxString GetUserNodePath() const;
    void LoadUserSettings();
    // Writes nothing and returns true before LoadPreferences has run.
    bool SaveUserSettings();
    bool LoadPreferences();
    bool ArePreferencesLoaded() const { return m_PreferencesLoaded; }
    // The helper-program choice alone, for the windows of a login before LoadPreferences ran;
    // nothing once the preferences are loaded.
    void LoadHelperPreferences();

    bool IsFeatureEnabled(int bit) const;
    const std::array<std::uint8_t, 16>& GetFeatureMask() const { return m_FeatureMask; }
    void SetFeatureMask(const std::array<std::uint8_t, 16>& mask) { m_FeatureMask = mask; }

    bool PassesPeerFileScope(CContact& contact) const;
    bool PassesPeerChatScope(CContact& contact) const;
    bool PassesOwnFileScope(CContact& contact) const;
    bool PassesOwnChatScope(CContact& contact) const;
    bool PassesNetworkScope(CContact& contact, char mark) const;
    // The test on address texts. An address that is not four dotted parts passes only '*'.
    static bool PassesNetworkScope(const std::string& ownAddress, const std::string& peerAddress, char mark);
    char GetScopeMark(EScopeMark which) const { return m_ScopeMarks[which]; }
    void SetScopeMark(EScopeMark which, char mark) { m_ScopeMarks[which] = mark; }

    // RSA key level × 1024 without a network, × 512 with one; at most 4096.
    std::int32_t GetMaxKeyBits() const;

    // " (" + username + ")".
    std::string FormatAccountSuffix() const;
    // The idle away message while idle, else the away message.
    std::string GetAwayMessage() const;
    std::string GetAwayTitle() const { return m_AwayTitle; }
    void SetAwayTitle(const std::string& title) { m_AwayTitle = title; }
    void SetAwayMessage(const std::string& message) { m_AwayMessage = message; }
    std::string GetIdleAwayTitle() const { return m_IdleAwayTitle; }
    void SetIdleAwayTitle(const std::string& title) { m_IdleAwayTitle = title; }
    std::string GetIdleAwayMessage() const { return m_IdleAwayMessage; }
    void SetIdleAwayMessage(const std::string& message) { m_IdleAwayMessage = message; }
    // Expands the account's macros and variables in the current away message, in place.
    void ExpandStatusMacros();
    // The URL history's share; nothing while no history is plugged in.
    void AddUrlsToHistory(const std::string& text, const std::string& sender);
    void SetUrlHistory(std::unique_ptr<CAccountUrlHistory> history) { m_UrlHistory = std::move(history); }
    CAccountUrlHistory* GetUrlHistory() const { return m_UrlHistory.get(); }

    // Event log: presence lines of the contact list go here when "LogStatusEvents" is on and no
    // presence refresh runs.
    void SetEventLogPoster(EventLogPoster poster) { m_EventLogPoster = std::move(poster); }
    void PostEventLogEntry(CContact* contact, const wxString& event, const wxString& detail = wxString());

    CPreferenceStore& GetPreferences() { return m_Preferences; }
    const CPreferenceStore& GetPreferences() const { return m_Preferences; }
    CContactList& GetContactList() { return m_ContactList; }
    const CContactList& GetContactList() const { return m_ContactList; }
    CCryptoKeys& GetCryptoKeys() const { return *m_Keys; }

    std::int32_t GetUserId() const { return m_UserId; }
    void SetUserId(std::int32_t userId) { m_UserId = userId; }
    std::string GetUsername() const { return m_Username; }
    void SetUsername(const std::string& username) { m_Username = username; }
    std::string GetPassword() const { return m_Password; }
    void SetPassword(const std::string& password) { m_Password = password; }
    std::int32_t GetNetwork() const { return m_Network; }

    bool IsDetached() const { return m_Detached; }
    void SetDetached(bool detached) { m_Detached = detached; }
    bool IsDetachedByNetworkLoss() const { return m_DetachedByNetworkLoss; }
    void SetDetachedByNetworkLoss(bool lost) { m_DetachedByNetworkLoss = lost; }
    bool IsDetachedModeAllowed() const { return m_DetachedModeAllowed; }
    void SetDetachedModeAllowed(bool allowed) { m_DetachedModeAllowed = allowed; }
    bool IsInvisible() const { return m_Invisible; }
    void SetInvisible(bool invisible) { m_Invisible = invisible; }
    bool IsChatty() const { return m_Chatty; }
    void SetChatty(bool chatty) { m_Chatty = chatty; }
    bool UsesPushChannel() const { return m_UsePushChannel; }
    bool IsWhitelist() const { return m_Whitelist; }
    void SetWhitelist(bool whitelist) { m_Whitelist = whitelist; }
    std::int32_t GetPresenceState() const { return m_PresenceState; }
    void SetPresenceState(std::int32_t state) { m_PresenceState = state; }
    bool IsIdle() const { return m_Idle; }
    void SetIdle(bool idle) { m_Idle = idle; }
    bool IsDialing() const { return m_Dialing; }
    void SetDialing(bool dialing) { m_Dialing = dialing; }

    // Addresses are IPv4 in network byte order (first octet in the lowest byte), except the push
    // server's, which is kept in host order.
    std::int32_t GetExternalAddress() const { return m_ExternalAddress; }
    void SetExternalAddress(std::int32_t address) { m_ExternalAddress = address; }
    std::int32_t GetLanAddress() const { return m_LanAddress; }
    void SetLanAddress(std::int32_t address) { m_LanAddress = address; }
    std::uint32_t GetPushServerAddress() const { return m_PushServerAddress; }
    std::int32_t GetPushServerPort() const { return m_PushServerPort; }
    void SetPushServer(std::uint32_t hostOrderAddress, std::int32_t port);
    std::int32_t GetSessionValue() const { return m_SessionValue; }
    void SetSessionValue(std::int32_t value) { m_SessionValue = value; }

    bool IsReconnectAllowed() const { return m_ReconnectAllowed; }
    std::int32_t GetMaxAttempts() const { return m_MaxAttempts; }
    std::int32_t GetAttemptInterval() const { return m_AttemptInterval; }
    std::int32_t GetLoginReplacementCount() const { return m_LoginReplacementCount; }
    void SetLoginReplacementCount(std::int32_t count) { m_LoginReplacementCount = count; }
    std::time_t GetLoginTime() const { return m_LoginTime; }

    std::int32_t GetRsaKeyLevel() const { return m_RsaKeyLevel; }
    void SetRsaKeyLevel(std::int32_t level) { m_RsaKeyLevel = level; }
    std::int32_t GetSessionKeyLevel() const { return m_SessionKeyLevel; }
    void SetSessionKeyLevel(std::int32_t level) { m_SessionKeyLevel = level; }

    std::int32_t GetServerTime() const { return m_ServerTime; }
    // Local clock minus server clock, in seconds.
    std::int32_t GetServerTimeOffset() const { return m_ServerTimeOffset; }
    void SetServerTimeOffset(std::int32_t offset) { m_ServerTimeOffset = offset; }

    bool GetDisplayDetachedInfo() const { return m_DisplayDetachedInfo; }
    void SetDisplayDetachedInfo(bool display) { m_DisplayDetachedInfo = display; }
    bool HasNewerMinorVersion() const { return m_NewerMinorVersion; }
    void SetNewerMinorVersion(bool newer) { m_NewerMinorVersion = newer; }
    bool GetUIPrompt() const { return m_UIPrompt; }
    void SetUIPrompt(bool prompt) { m_UIPrompt = prompt; }
    // Set while the online states are fetched again after the push channel came back.
    bool IsPresenceRefresh() const { return m_PresenceRefresh; }
    void SetPresenceRefresh(bool refresh) { m_PresenceRefresh = refresh; }
    // The next online-contacts request must not be skipped (set at creation and by the user).
    bool IsForcedOnlineRefresh() const { return m_ForcedOnlineRefresh; }
    void SetForcedOnlineRefresh(bool forced) { m_ForcedOnlineRefresh = forced; }
    bool IsListenerRestart() const { return m_ListenerRestart; }
    void SetListenerRestart(bool restart) { m_ListenerRestart = restart; }
    char GetOsCodeLetter() const { return m_OsLetter; }

private:
    void ResolveServer(const std::function<bool(const std::string& host, wxIPV4address& address)>& resolve);
    void OnPresenceLine(CContact& contact, const std::string& eventText);

    wxConfigBase* m_Config;
    const CPreferenceContext* m_PreferenceContext; // outlives the account
    CPreferenceStore m_Preferences;
    std::string m_SettingsFile;
    CContactList m_ContactList;
    std::unique_ptr<CCryptoKeys> m_Keys;
    std::int32_t m_UserId = 0;
    std::string m_Username;
    std::string m_Password;
    std::int32_t m_Network;
    bool m_Detached;
    bool m_DetachedByNetworkLoss = false;
    bool m_Invisible;
    bool m_Chatty = false;
    bool m_UsePushChannel = true;
    std::int32_t m_ExternalAddress = 0;
    std::int32_t m_LanAddress = 0;
    std::uint32_t m_PushServerAddress = 0;
    std::int32_t m_PushServerPort = 0;
    std::int32_t m_SessionValue = 0;
    bool m_ReconnectAllowed;
    std::int32_t m_MaxAttempts;
    std::int32_t m_AttemptInterval;
    std::int32_t m_LoginReplacementCount = 0;
    std::time_t m_LoginTime;
    std::int32_t m_PresenceState = PRESENCE_AVAILABLE;
    bool m_Whitelist = false;
    std::array<std::uint8_t, 16> m_FeatureMask{};
    std::array<char, 4> m_ScopeMarks{{'*', '*', '*', '*'}};
    bool m_DetachedModeAllowed = true;
    std::int32_t m_RsaKeyLevel = 1;
    std::int32_t m_SessionKeyLevel = 2;
    std::string m_ServerHost;
    std::string m_BackupServerHost;
    std::function<bool(const std::string& host, wxIPV4address& address)> m_Resolve;
    wxIPV4address m_ServerAddress;
    bool m_ServerResolved = false;
    bool m_UsingBackupServer = false;
    std::int32_t m_ServerTime = 0;
    std::int32_t m_ServerTimeOffset = 0;
    std::string m_AwayTitle;
    std::string m_AwayMessage;
    bool m_Idle = false;
    std::string m_IdleAwayTitle;
    std::string m_IdleAwayMessage;
    bool m_DisplayDetachedInfo = true;
    bool m_NewerMinorVersion = false;
    bool m_UIPrompt = true;
    bool m_PresenceRefresh = false;
    bool m_ForcedOnlineRefresh = true;
    bool m_ListenerRestart = false;
    bool m_Dialing = false;
    bool m_PreferencesLoaded = false;
    std::unique_ptr<CAccountUrlHistory> m_UrlHistory;
    char m_OsLetter;
    std::string m_LoginServerKey;
    EventLogPoster m_EventLogPoster;
};
