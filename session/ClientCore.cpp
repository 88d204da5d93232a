/*
 * Carries one login's state from construction to the final save. The constructor makes the keys,
 * reads the user settings and then finds the server address, from answers already known or through
 * a resolver. On an attached login TakeLoginValues stores what the server said, and
 * LoadPreferences belongs after it because it uses the key level and feature mask set there; until
 * it has run, SaveUserSettings writes nothing. Configuration access goes through GetUserConfig,
 * which moves the path of a shared object, and CRootOnExit puts it back.
 */
#include "session/ClientCore.h"

#include "core/EncryptionPreferences.h"
#include "session/LoginServerKey.h"
#include "session/LoginThread.h"
#include "session/MacroVariables.h"
#include "session/RequestCodes.h"
#include "session/ServerRequest.h"

#include <wx/config.h>
#include <wx/intl.h>
#include <wx/log.h>

#include <algorithm>

namespace {

// A looked-up name's answer put into the address: false when the name was not found; none when
// the name was not looked up.
std::optional<bool> TakeAnswer(const std::map<std::string, std::string>& answers, const std::string& host,
                               wxIPV4address& address)
{
    const auto found = answers.find(host);
    if (found == answers.end())
        return std::nullopt;
    // An empty answer means the name was looked up in vain. It has to give false rather than none,
    // or the constructor would ask a resolver for the same name again.
    return !found->second.empty() && address.Hostname(wxString::FromUTF8(found->second));
}

const CPreferenceContext& DefaultPreferenceContext()
{
    static const CPreferenceContext context;
    return context;
}

// Moves a configuration back to its root when a load or save is done.
class CRootOnExit
{
public:
    explicit CRootOnExit(wxConfigBase* config) : m_Config(config) {}
    // Runs on every way out of the scope, early returns included, so the next user of the shared
    // configuration starts at "/".
    ~CRootOnExit()
    {
        if (m_Config)
            m_Config->SetPath("/");
    }
    CRootOnExit(const CRootOnExit&) = delete;
    CRootOnExit& operator=(const CRootOnExit&) = delete;

private:
    wxConfigBase* m_Config;
};

void ReadText(wxConfigBase& config, const char* key, std::string& value)
{
    wxString text;
    if (config.Read(key, &text))
        value = text.utf8_string();
}

void ReadInt(wxConfigBase& config, const char* key, std::int32_t& value)
{
    long number = 0;
    // A long may be wider than 32 bits. The cast brings back the signed value that
    // SaveUserSettings widened, so an address stored as a negative number returns unchanged.
    if (config.Read(key, &number))
        value = static_cast<std::int32_t>(number);
}

void ReadFlag(wxConfigBase& config, const char* key, bool& value)
{
    bool flag = false;
    if (config.Read(key, &flag))
        value = flag;
}

// Four parts of a dotted address, or nothing when the text has not exactly three dots.
std::optional<std::array<std::string, 4>> SplitAddress(const std::string& address)
{
    if (std::count(address.begin(), address.end(), '.') != 3)
        return std::nullopt;
    std::array<std::string, 4> parts;
    std::size_t start = 0;
    for (std::string& part : parts) {
        const std::size_t dot = address.find('.', start);
        part = address.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        start = dot == std::string::npos ? address.size() : dot + 1;
    }
    return parts;
}

wxString Translated(const char* text, const wxString& name)
{
    // The English text is the lookup key and its translation is the format, so a translation has
    // to keep the single %s.
    return wxString::Format(wxGetTranslation(text), name);
}

} // namespace

char OsCodeLetter(const COsDescription& os)
{
    switch (os.m_Family) {
    case EOsFamily::WindowsNT:
        if (os.m_Major >= 6)
            return 'V';
        // Within major 5 the minor decides: 5.2 and up give '3', 5.0 gives 'K', and 5.1 gives 'T',
        // 'x' or 'X', where the tablet flag wins if both flags are set. Majors below 5 give 'N'.
        if (os.m_Major == 5) {
            if (os.m_Minor >= 2)
                return '3';
            if (os.m_Minor == 1)
                return os.m_Tablet ? 'T' : (os.m_MediaCentre ? 'x' : 'X');
            return 'K';
        }
        return 'N';
    case EOsFamily::Windows9x:
        // The major number plays no part here: minor 0 gives '5', 1 to 10 give '8' and higher ones
        // 'E', so 4.10 is '8' and 4.90 is 'E'.
        if (os.m_Minor == 0)
            return '5';
        return os.m_Minor <= 10 ? '8' : 'E';
    case EOsFamily::LinuxGtk:
        return 'L';
    case EOsFamily::MacOSX:
        if (os.m_Minor >= 64)
            return 'i';
        return os.m_Minor >= 48 ? 'M' : 'm';
    case EOsFamily::Other:
        break;
    }
    return 'U';
}

char CurrentOsCodeLetter()
{
    COsDescription os;
#if defined(__linux__) && defined(__WXGTK__)
    os.m_Family = EOsFamily::LinuxGtk;
#endif
    return OsCodeLetter(os);
}

wxString FormatDisabledByAdmin(const wxString& name)
{
    return Translated("%s is disabled by your Talvera Administrator", name);
}

wxString FormatDisabled(const wxString& name)
{
    return Translated("%s is disabled", name);
}

wxString FormatServerUnreachable(const wxString& name)
{
    return Translated("%s failed because the server could not be reached", name);
}

wxString GetServerUnreachableText()
{
    return wxGetTranslation("The server could not be reached, try again later");
}

wxString FormatSucceeded(const wxString& name)
{
    return Translated("%s succeeded", name);
}

wxString FormatSending(const wxString& name)
{
    return Translated("Sending %s to server, please wait", name);
}

wxString FormatRetrieving(const wxString& name)
{
    return Translated("Retrieving %s from server, please wait", name);
}

wxString AccountNodeName(const std::string& username)
{
    std::string name = username;
    std::replace(name.begin(), name.end(), '/', '_');
    std::replace(name.begin(), name.end(), '\\', '_');
    // With the separators gone, only an empty name or a dot name could still lead to another
    // group. Unmarked, an empty name would give the root or the network's own group; it becomes
    // "_", and ".." becomes "_..".
    if (name.empty() || name == "." || name == "..")
        name.insert(0, "_");
    return wxString::FromUTF8(name);
}

// Members are initialised in the order the class declares them, not the order written here.
// m_PreferenceContext must stay declared before m_Preferences, which is built from it. The contact
// list gets its pointer to the account before the user name and the other members declared after
// it are set.
CClientCore::CClientCore(const std::string& username, const std::string& password, bool detached, bool invisible,
                         const std::string& serverHost, std::int32_t network, bool reconnectAllowed,
                         std::int32_t maxAttempts, std::int32_t attemptInterval,
                         const CClientCoreEnvironment& environment)
    : m_Config(environment.m_Config),
      m_PreferenceContext(environment.m_PreferenceContext ? environment.m_PreferenceContext
                                                          : &DefaultPreferenceContext()),
      m_Preferences(*m_PreferenceContext),
      m_SettingsFile(environment.m_SettingsFile),
      m_ContactList(this),
      m_Username(username),
      m_Password(password),
      m_Network(network),
      m_Detached(detached),
      m_Invisible(invisible),
      m_ReconnectAllowed(reconnectAllowed),
      m_MaxAttempts(maxAttempts),
      m_AttemptInterval(attemptInterval),
      m_LoginTime(std::time(nullptr)),
      m_ServerHost(serverHost),
      m_BackupServerHost(environment.m_BackupServerHost),
      m_Resolve(environment.m_Resolve),
      m_OsLetter(CurrentOsCodeLetter()),
      m_LoginServerKey(environment.m_LoginServerKey),
      m_EventLogPoster(environment.m_EventLogPoster)
{
    m_ContactList.SetPresenceLog(
        [this](CContact& contact, const std::string& eventText) { OnPresenceLine(contact, eventText); });

    m_Keys = std::make_unique<CCryptoKeys>();
    // This is the pair for key level 1; LoadPreferences makes a larger one when the login reply
    // raises the level. A failure is logged and construction goes on.
    if (!m_Keys->GenerateSessionKeyPair(InitialRsaBits))
        wxLogError("Could not make the session key pair of %s.", wxString::FromUTF8(m_Username));
    m_Keys->NewSessionKey(SessionKeyLength);

    // Everything is enabled while detached: no administrator could have said otherwise.
    if (m_Detached)
        m_FeatureMask[0] = 1;

    LoadUserSettings();
    const std::map<std::string, std::string>& known = environment.m_KnownAddresses;
    ResolveServer([this, &known](const std::string& host, wxIPV4address& address) {
        // A name already known as not found is final here: it returns false without a second
        // lookup, and ResolveServer goes on to the backup host.
        if (const std::optional<bool> taken = TakeAnswer(known, host, address))
            return *taken;
        if (m_Resolve)
            return m_Resolve(host, address);
        return address.Hostname(wxString::FromUTF8(host));
    });
    // Made last, so the factory receives an account whose keys, user settings and server address
    // are already in place.
    if (environment.m_MakeUrlHistory)
        m_UrlHistory = environment.m_MakeUrlHistory(*this);
}

CClientCore::~CClientCore()
{
    SaveUserSettings();
}

void CClientCore::ResolveServer(const std::function<bool(const std::string& host, wxIPV4address& address)>& resolve)
{
    const auto attempt = [&](const std::string& host) { return !host.empty() && resolve(host, m_ServerAddress); };
    // Both flags start over because TakeServerLookup comes here again for an account that already
    // exists.
    m_UsingBackupServer = false;
    m_ServerResolved = attempt(m_ServerHost);
    if (!m_ServerResolved && attempt(m_BackupServerHost)) {
        m_ServerResolved = true;
        m_UsingBackupServer = true;
        // Never talk to a host the user did not name without saying so.
        wxLogWarning("The login server \"%s\" could not be found; the backup login server \"%s\" is used instead.",
                     wxString::FromUTF8(m_ServerHost), wxString::FromUTF8(m_BackupServerHost));
    }
    // Resolvers fill in only the host, so the port is set here for either server, also when
    // neither was found.
    m_ServerAddress.Service(ServerPort);
}

CServerLookup CClientCore::GetServerLookup() const
{
    // Hands out copies of the names and the resolver, so Run can work on another thread without
    // touching the account.
    return CServerLookup{m_ServerHost, m_BackupServerHost, m_Resolve};
}

void CClientCore::TakeServerLookup(const std::map<std::string, std::string>& answers)
{
    ResolveServer([&answers](const std::string& host, wxIPV4address& address) {
        // A name missing from the answers counts as not found. That is normal for the backup host,
        // which Run leaves out once the configured host has an answer.
        return TakeAnswer(answers, host, address).value_or(false);
    });
}

std::map<std::string, std::string> CServerLookup::Run() const
{
    std::map<std::string, std::string> answers;
    for (const std::string& host : {m_Host, m_BackupHost}) {
        if (host.empty() || answers.count(host) > 0)
            continue;
        // Creates the entry before the lookup, so a failed name stays in the map with an empty
        // answer. A backup host equal to the configured one is then skipped by the test above.
        std::string& answer = answers[host];
        if (!m_Resolve) {
            answer = ResolveIPv4(host);
        } else {
            wxIPV4address address;
            if (m_Resolve(host, address))
                answer = address.IPAddress().utf8_string();
        }
        if (!answer.empty())
            break;
    }
    return answers;
}

bool CClientCore::CanSendRequest(std::int32_t code) const
{
    return m_ServerResolved && (!m_Detached || code == REQ_LOGIN);
}

std::unique_ptr<CServerRequest> CClientCore::CreateRequest(std::int32_t code, std::int32_t argument,
                                                           std::uint8_t flag, std::int32_t userValue1,
                                                           std::int32_t userValue2) const
{
    // Only the detached state is tested here; whether the server's name resolved is
    // CanSendRequest's part.
    if (m_Detached && code != REQ_LOGIN)
        return nullptr;
    CRequestHeader header;
    header.m_Code = code;
    header.m_UserId = m_UserId;
    header.m_Argument = argument;
    header.m_Network = m_Network;
    header.m_Flag = flag;
    return std::make_unique<CServerRequest>(header, userValue1, userValue2);
}

std::optional<CLoginRequest> CClientCore::BuildLoginRequest()
{
    CLoginRequestInput input;
    input.m_Username = m_Username;
    input.m_Password = m_Password;
    input.m_SessionKey = m_Keys->GetSessionKey();
    input.m_ServerPublicKeyHex = m_LoginServerKey.empty() ? GetLoginServerKey() : m_LoginServerKey;
    input.m_Network = m_Network;
    input.m_Invisible = m_Invisible;
    input.m_Chatty = m_Chatty;
    input.m_LanAddress = m_LanAddress;
    input.m_OsLetter = m_OsLetter;
    input.m_TimeZoneMinutes = LocalTimeZoneMinutes(std::time(nullptr));
    // The "::" is needed: inside the class the plain name means this member, which takes no
    // argument.
    std::optional<CLoginRequest> request = ::BuildLoginRequest(input);
    // Copied back so that the account's own flag agrees with what the request tells the server.
    // Without a request the flag stays as it was.
    if (request && request->m_ChattyCleared)
        m_Chatty = false;
    return request;
}

CLoginAccountBefore CClientCore::GetLoginAccountBefore() const
{
    // TakeLoginValues overwrites all five of these, so the copy has to be made before it runs.
    CLoginAccountBefore before;
    before.m_ExternalAddress = m_ExternalAddress;
    before.m_RsaKeyLevel = m_RsaKeyLevel;
    before.m_SessionKeyLevel = m_SessionKeyLevel;
    before.m_NewerMinorVersion = m_NewerMinorVersion;
    before.m_Invisible = m_Invisible;
    return before;
}

void CClientCore::TakeLoginValues(const CLoginValues& values)
{
    m_UserId = values.m_UserId;
    m_SessionValue = values.m_SessionValue;
    // An empty name in the values keeps the one used to log in. A new name also moves the settings
    // node, since GetUserNodePath builds the path from it on every call.
    if (!values.m_Username.empty())
        m_Username = values.m_Username;
    m_PushServerAddress = values.m_PushAddress;
    m_PushServerPort = values.m_PushPort;
    m_ContactList.SetServerTimestamp(values.m_ListTimestamp);
    m_ContactList.SetServerGroupsTimestamp(values.m_GroupsTimestamp);
    m_ExternalAddress = values.m_ExternalAddress;
    m_Whitelist = values.m_Whitelist;
    m_FeatureMask = values.m_FeatureMask;
    m_RsaKeyLevel = values.m_RsaKeyLevel;
    m_SessionKeyLevel = values.m_SessionKeyLevel;
    m_NewerMinorVersion = values.m_NewerMinorVersion;
    m_ServerTime = values.m_ServerTime;
    m_ServerTimeOffset = values.m_ServerTimeOffset;
    m_ScopeMarks = values.m_Marks;
    m_Invisible = values.m_Invisible;
}

void CClientCore::SetPushServer(std::uint32_t hostOrderAddress, std::int32_t port)
{
    m_PushServerAddress = hostOrderAddress;
    m_PushServerPort = port;
}

wxString CClientCore::GetUserNodePath() const
{
    wxString path = "/";
    // Zero or a negative number means no network: "ann" is at "/ann" without one and at "/3/ann"
    // on network 3.
    if (m_Network > 0)
        path << m_Network << "/";
    return path + AccountNodeName(m_Username);
}

wxConfigBase* CClientCore::GetUserConfig() const
{
    wxConfigBase* config = m_Config ? m_Config : wxConfigBase::Get(true);
    if (!config)
        return nullptr;
    // Without this, wxConfig would replace something like "$HOME" in a stored away message with
    // the variable's value when reading it.
    config->SetExpandEnvVars(false);
    config->SetPath(GetUserNodePath());
    return config;
}

void CClientCore::LoadUserSettings()
{
    wxConfigBase* config = GetUserConfig();
    if (!config)
        return;
    CRootOnExit root(config);
    ReadInt(*config, "UserID", m_UserId);
    // An attached login gets its external address from the server's reply; a detached one has only
    // the address stored by an earlier session.
    if (m_Detached)
        ReadInt(*config, "ExternalIP", m_ExternalAddress);
    ReadText(*config, "AwayTitle", m_AwayTitle);
    ReadText(*config, "AwayMessage", m_AwayMessage);
    ReadFlag(*config, "DisplayDetachedInfo", m_DisplayDetachedInfo);
    ReadFlag(*config, "Chatty", m_Chatty);
    ReadFlag(*config, "Whitelist", m_Whitelist);
    ReadFlag(*config, "UIPrompt", m_UIPrompt);
}

bool CClientCore::SaveUserSettings()
{
    if (!m_PreferencesLoaded)
        return true;
    wxConfigBase* config = GetUserConfig();
    if (!config)
        return false;
    CRootOnExit root(config);
    bool written = config->Write("Username", wxString::FromUTF8(m_Username));
    // Write stands to the left of "&& written" so that it still runs after an earlier key has
    // failed; the other way round, one failure would skip all later keys.
    written = config->Write("UserID", static_cast<long>(m_UserId)) && written;
    // Zero means no address is known, and the one stored earlier is then left in place.
    if (m_ExternalAddress != 0)
        written = config->Write("ExternalIP", static_cast<long>(m_ExternalAddress)) && written;
    written = config->Write("AwayTitle", wxString::FromUTF8(m_AwayTitle)) && written;
    written = config->Write("AwayMessage", wxString::FromUTF8(m_AwayMessage)) && written;
    written = config->Write("DisplayDetachedInfo", m_DisplayDetachedInfo) && written;
    written = config->Write("Chatty", m_Chatty) && written;
    written = config->Write("UIPrompt", m_UIPrompt) && written;
    written = config->Write("Whitelist", m_Whitelist) && written;
    if (!written)
        wxLogError("Could not write the settings of %s.", wxString::FromUTF8(m_Username));
    return m_Preferences.Save(*config, [this](int bit) { return IsFeatureEnabled(bit); });
}

bool CClientCore::LoadPreferences()
{
    // Level 1 already has its pair from the constructor. Level 2 makes a new one of 2 * 512 = 1024
    // bits.
    if (m_RsaKeyLevel != 1 && !m_Keys->GenerateSessionKeyPair(m_RsaKeyLevel * InitialRsaBits))
        wxLogError("Could not make the session key pair of %s.", wxString::FromUTF8(m_Username));
    wxConfigBase* config = GetUserConfig();
    if (!config)
        return false;
    CRootOnExit root(config);
    // The store cannot make the encryption group itself: it needs this account's key holder.
    if (!m_Preferences.GetEncryptionGroup()) {
        // The key size is passed as a function, so the group gets the limit that holds when it
        // asks, even if the key level changes later. A second load keeps the existing group.
        auto encryption = std::make_unique<CEncryptionPreferences>(
            *m_PreferenceContext, *m_Keys, [this] { return static_cast<int>(GetMaxKeyBits()); });
        encryption->SetSettingsFile(wxString::FromUTF8(m_SettingsFile));
        m_Preferences.SetEncryptionGroup(std::move(encryption));
    }
    const bool loaded = m_Preferences.Load(*config, [this](int bit) { return IsFeatureEnabled(bit); });
    // The store leaves the group to its owner: the identity keys and the key store come from
    // the account's settings here. The main window is not up yet, so a private key to be asked
    // for is asked later (AskPrivateKeyAfterLogin).
    if (CEncryptionPreferences* encryption = GetEncryptionPreferences(m_Preferences)) {
        // Sets the full path again, so that the "Preferences" group is entered from the account's
        // node wherever the load above left the configuration.
        config->SetPath(GetUserNodePath());
        CConfigGroupScope scope(*config, "Preferences");
        encryption->Load(*config);
    }
    if (m_UrlHistory) {
        config->SetPath(GetUserNodePath());
        m_UrlHistory->Load(*config);
    }
    // Set whatever Load returned, and from here on SaveUserSettings writes. The early return
    // above, without a configuration, leaves saving off.
    m_PreferencesLoaded = true;
    return loaded;
}

void CClientCore::LoadHelperPreferences()
{
    if (m_PreferencesLoaded)
        return;
    wxConfigBase* config = GetUserConfig();
    if (!config)
        return;
    CRootOnExit root(config);
    // Keeps messages of this early read from the user. The loaded flag stays false, so
    // LoadPreferences still has its full work to do and nothing is saved yet.
    wxLogNull noLog;
    CConfigGroupScope scope(*config, "Preferences");
    m_Preferences.m_Helpers.Load(*config);
}

bool CClientCore::IsFeatureEnabled(int bit) const
{
    return IsFeatureBitEnabled(m_FeatureMask, bit);
}

bool CClientCore::PassesNetworkScope(const std::string& ownAddress, const std::string& peerAddress, char mark)
{
    if (mark == '*')
        return true;
    if (mark == 'X')
        return false;
    const auto own = SplitAddress(ownAddress);
    const auto peer = SplitAddress(peerAddress);
    if (!own || !peer)
        return false;
    static const char kMarks[] = {'A', 'B', 'C'};
    for (std::size_t part = 0; part < 3; ++part) {
        if ((*own)[part] != (*peer)[part])
            return false;
        if (mark == kMarks[part])
            return true;
    }
    return false;
}

bool CClientCore::PassesNetworkScope(CContact& contact, char mark) const
{
    // Settled before the addresses are looked at, so '*' lets in even a contact whose address is
    // unknown.
    if (mark == '*' || mark == 'X')
        return mark == '*';
    // An unknown address (0) on either side agrees with nothing.
    if (m_LanAddress == 0 || contact.GetAddress() == 0)
        return false;
    return PassesNetworkScope(CPeerAddress::FormatIPv4(static_cast<std::uint32_t>(m_LanAddress)),
                              contact.GetPeerAddress().m_Host, mark);
}

bool CClientCore::PassesPeerFileScope(CContact& contact) const
{
    // The four scope tests differ only in the mark they use. The marks start as '*', so without a
    // login reply everyone passes.
    return PassesNetworkScope(contact, m_ScopeMarks[SCOPE_PEER_FILES]);
}

bool CClientCore::PassesPeerChatScope(CContact& contact) const
{
    return PassesNetworkScope(contact, m_ScopeMarks[SCOPE_PEER_CHATS]);
}

bool CClientCore::PassesOwnFileScope(CContact& contact) const
{
    return PassesNetworkScope(contact, m_ScopeMarks[SCOPE_OWN_FILES]);
}

bool CClientCore::PassesOwnChatScope(CContact& contact) const
{
    return PassesNetworkScope(contact, m_ScopeMarks[SCOPE_OWN_CHATS]);
}

std::int32_t CClientCore::GetMaxKeyBits() const
{
    const std::int32_t unit = m_Network > 0 ? 512 : 1024;
    // Level 3 gives 3072 bits without a network and 1536 with one; level 5 without a network would
    // be 5120 and is cut to 4096.
    return std::min(m_RsaKeyLevel * unit, static_cast<std::int32_t>(MaxKeyBits));
}

std::string CClientCore::FormatAccountSuffix() const
{
    return " (" + m_Username + ")";
}

std::string CClientCore::GetAwayMessage() const
{
    return m_Idle ? m_IdleAwayMessage : m_AwayMessage;
}

void CClientCore::ExpandStatusMacros()
{
    // A reference to the stored text itself, so the expanded form replaces the macros. A later
    // call works on the expanded text unless the message has been set again.
    std::string& message = m_Idle ? m_IdleAwayMessage : m_AwayMessage;
    message = ExpandOutgoingText(*this, nullptr, message, false, true);
}

void CClientCore::AddUrlsToHistory(const std::string& text, const std::string& sender)
{
    if (m_UrlHistory && m_UrlHistory->AddUrls(text, sender) > 0)
        m_UrlHistory->Save();
}

void CClientCore::PostEventLogEntry(CContact* contact, const wxString& event, const wxString& detail)
{
    if (m_EventLogPoster)
        m_EventLogPoster(*this, contact, event, detail);
}

void CClientCore::OnPresenceLine(CContact& contact, const std::string& eventText)
{
    // During a refresh the online states are fetched anew, and logging them would record arrivals
    // that are no news.
    if (!m_Preferences.m_Logging.IsLogStatusEvents() || m_PresenceRefresh)
        return;
    PostEventLogEntry(&contact, wxGetTranslation(wxString::FromUTF8(eventText)), wxString());
}
