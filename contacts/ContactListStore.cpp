// The stored copy of the contact list in the account's node of the settings: three values at the
// node and the group "Contact List" with one numbered sub-group per group (from 10) holding one
// numbered sub-group per contact (from 100, counted on across groups). It carries what never goes
// to the server (local letters, alerts, address, icon timestamp, game score) and, by its two
// timestamps, which version of the list it is.
#include "contacts/ContactListController.h"

#include "contacts/ContactListExchange.h"
#include "contacts/ContactTreeView.h"
#include "core/PreferenceGroup.h"
#include "core/TextConversions.h"
#include "session/ClientCore.h"
#include "session/LoginRecords.h"

#include <wx/config.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <fstream>
#include <iterator>

namespace {

// This name and the keys below are the stored format: a changed one no longer finds what earlier
// runs saved.
constexpr char kGroupName[] = "Contact List";
// The loader does not interpret these numbers. It takes sub-groups in the order ConfigSubGroups
// returns them, so that order decides the order of the list.
constexpr int kFirstGroupNumber = 10;
constexpr int kFirstContactNumber = 100;
constexpr std::size_t kGroupNameCharacters = 32;
constexpr std::size_t kUsernameCharacters = 16;
constexpr std::size_t kAliasCharacters = 31;
// Written instead of the list timestamp for a list cut short: an attached login then downloads
// the whole list again, a detached one still loads what is stored.
constexpr long kCutShortTimestamp = 1;
// Contact icons are small pictures; a larger file in the icon folder is not read.
constexpr unsigned long long kMaxIconFileSize = 4 * 1024 * 1024;

wxString Key(const char* name)
{
    return wxString::FromUTF8(name);
}

// A missing value reads as an empty text, not as a failure.
std::string ReadText(wxConfigBase& config, const char* key, std::size_t maxCharacters)
{
    const std::string text = config.Read(Key(key), wxString()).utf8_string();
    return CutUtf8(text, maxCharacters, text.size());
}

// Letters are stored as their character code, 'V' as 86. A missing value, 0, a negative one or one
// above 255 becomes 'D'; other codes pass even if no setting uses them.
char ReadLetter(wxConfigBase& config, const char* key)
{
    const long code = config.ReadLong(Key(key), 'D');
    return (code > 0 && code < 256) ? static_cast<char>(code) : 'D';
}

bool ReadFlag(wxConfigBase& config, const char* key)
{
    bool flag = false;
    config.Read(Key(key), &flag, false);
    return flag;
}

// Every value of one contact, as stored.
struct CStoredContact
{
    // A long because the settings read into one; the loader narrows it to 32 bits.
    long m_UserId = 0;
    std::string m_Username;
    std::string m_Alias;
    char m_Visibility = 'D';
    char m_AutoReceive = 'D';
    char m_FileSharing = 'D';
    std::uint32_t m_Address = 0;
    bool m_SameExternal = false;
    std::int32_t m_UtcOffset = -1;
    std::int32_t m_IconTimestamp = 0;
    std::int32_t m_Wins = 0;
    std::int32_t m_Losses = 0;
    CContactAlertSettings m_Alerts;
    bool m_DisablePopups = false;
};

// Reads relative to the current path, which must already be the contact's own sub-group. Only the
// user id is required; every other missing value takes a default.
bool ReadStoredContact(wxConfigBase& config, CStoredContact& stored)
{
    if (!config.Read(Key("UserID"), &stored.m_UserId))
        return false;
    stored.m_Username = ReadText(config, "Username", kUsernameCharacters);
    stored.m_Alias = ReadText(config, "Alias", kAliasCharacters);
    if (stored.m_Alias.empty())
        stored.m_Alias = stored.m_Username;
    stored.m_Visibility = ReadLetter(config, "Visibility");
    stored.m_AutoReceive = ReadLetter(config, "Autoreceive");
    stored.m_FileSharing = ReadLetter(config, "FileSharing");
    // The address was written as a signed number, and the cast restores it: 3232235521 is stored
    // as -1062731775 and comes back as 3232235521.
    stored.m_Address = static_cast<std::uint32_t>(config.ReadLong(Key("IPAddress"), 0));
    stored.m_SameExternal = ReadFlag(config, "SameExternal");
    stored.m_UtcOffset = static_cast<std::int32_t>(config.ReadLong(Key("UTCOffsetMinutes"), -1));
    stored.m_IconTimestamp = static_cast<std::int32_t>(config.ReadLong(Key("BuddyIconTimestamp"), 0));
    stored.m_Wins = static_cast<std::int32_t>(config.ReadLong(Key("ConquestWins"), 0));
    stored.m_Losses = static_cast<std::int32_t>(config.ReadLong(Key("ConquestLosses"), 0));
    stored.m_Alerts.m_AlertOnline = ReadFlag(config, "AlertOnline");
    stored.m_Alerts.m_AlertReturns = ReadFlag(config, "AlertReturns");
    stored.m_Alerts.m_AlertWindow = ReadFlag(config, "AlertWindow");
    stored.m_Alerts.m_AlertUpdate = ReadFlag(config, "AlertUpdate");
    stored.m_Alerts.m_AlertSound = config.Read(Key("AlertSound"), wxString()).utf8_string();
    stored.m_DisablePopups = ReadFlag(config, "DisablePopups");
    return true;
}

// The counterpart of ReadStoredContact, key by key. A key renamed in just one of them raises no
// error: the reader silently falls back to its default.
void WriteContact(wxConfigBase& config, const CContact& contact)
{
    config.Write(Key("UserID"), static_cast<long>(contact.GetUserId()));
    config.Write(Key("Username"), wxString::FromUTF8(contact.GetUsername()));
    config.Write(Key("Alias"), wxString::FromUTF8(contact.GetAlias()));
    // Going through unsigned char keeps codes above 127 positive; ReadLetter would turn a negative
    // one into 'D'.
    config.Write(Key("Visibility"), static_cast<long>(static_cast<unsigned char>(contact.GetVisibility())));
    config.Write(Key("Autoreceive"), static_cast<long>(static_cast<unsigned char>(contact.GetAutoReceive())));
    config.Write(Key("FileSharing"), static_cast<long>(static_cast<unsigned char>(contact.GetFileSharing())));
    // A 32-bit number, as every reader of the stored list expects.
    config.Write(Key("IPAddress"), static_cast<long>(static_cast<std::int32_t>(contact.GetAddress())));
    config.Write(Key("SameExternal"), contact.IsSameExternal());
    config.Write(Key("UTCOffsetMinutes"), static_cast<long>(contact.GetUtcOffsetMinutes()));
    config.Write(Key("BuddyIconTimestamp"), static_cast<long>(contact.GetIconTimestamp()));
    config.Write(Key("ConquestWins"), static_cast<long>(contact.GetConquestWins()));
    config.Write(Key("ConquestLosses"), static_cast<long>(contact.GetConquestLosses()));
    const CContactAlertSettings& alerts = contact.GetAlertSettings();
    config.Write(Key("AlertOnline"), alerts.m_AlertOnline);
    config.Write(Key("AlertReturns"), alerts.m_AlertReturns);
    config.Write(Key("AlertWindow"), alerts.m_AlertWindow);
    config.Write(Key("AlertUpdate"), alerts.m_AlertUpdate);
    config.Write(Key("AlertSound"), wxString::FromUTF8(alerts.m_AlertSound));
    config.Write(Key("DisablePopups"), contact.GetDisablePopups());
}

// A file that cannot be opened gives no bytes. The whole file is loaded, so the caller limits the
// size first.
std::vector<std::uint8_t> ReadFileBytes(const wxString& path)
{
    std::ifstream in(path.fn_str(), std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

void CContactListController::ReadListStyle(wxConfigBase& config)
{
    // The present style is the default, so a missing value changes nothing.
    SetListStyle(static_cast<int>(config.ReadLong(Key("ListStyle"), m_ListStyle)));
}

// The three values at the node are always written, the groups and contacts only for a list with a
// timestamp of 2 or more. The path of `config` is the account's node on entry and again on return.
bool CContactListController::SaveContactList(wxConfigBase& config)
{
    const CContactList& list = m_Account.GetContactList();
    const bool synchronised = list.GetListTimestamp() >= 2;
    config.Write(Key("ListStyle"), static_cast<long>(m_ListStyle));
    config.Write(Key("ContactListTimestamp"),
                 synchronised && list.IsCutShort() ? kCutShortTimestamp : static_cast<long>(list.GetListTimestamp()));
    config.Write(Key("ContactGroupsTimestamp"), static_cast<long>(list.GetGroupsTimestamp()));
    // Returning here leaves the stored groups and contacts, with their local settings, as they
    // were.
    if (!synchronised)
        return config.Flush();

    const wxString node = config.GetPath();
    // Sub-groups are numbered by position, so without the deletion a list that became shorter
    // would leave its old last contacts behind.
    config.DeleteGroup(Key(kGroupName));
    config.SetPath(Key(kGroupName));
    // One below the first number: the increment then gives 10 for the first group, and a value
    // under 10 means that no group is open, so there is none to step out of.
    int groupNumber = kFirstGroupNumber - 1;
    int contactNumber = kFirstContactNumber;
    // The records are flat, a group record followed by its contacts. Group A with one contact and
    // group B with one contact become 10/100 and 11/101.
    for (const ContactPtr& record : m_Order.GetRecords()) {
        if (CContactOrderList::IsGroupRecord(*record)) {
            if (groupNumber >= kFirstGroupNumber)
                config.SetPath("..");
            config.SetPath(wxString::Format("%d", ++groupNumber));
            config.Write(Key("GroupName"), wxString::FromUTF8(record->GetAlias()));
            continue;
        }
        config.SetPath(wxString::Format("%d", contactNumber++));
        WriteContact(config, *record);
        config.SetPath("..");
    }
    if (groupNumber >= kFirstGroupNumber)
        config.SetPath("..");

    // After two groups groupNumber is 11, which gives 2; without groups it is still 9, which gives
    // 0.
    const std::size_t groupCount = static_cast<std::size_t>(groupNumber - kFirstGroupNumber + 1);
    std::vector<bool> expanded = m_View ? m_View->GetExpandedStates() : std::vector<bool>();
    // Without a view, or for groups it reports nothing about, the group is stored as expanded;
    // surplus states are dropped.
    expanded.resize(groupCount, true);
    for (std::size_t k = 0; k < groupCount; ++k) {
        config.SetPath(wxString::Format("%d", kFirstGroupNumber + static_cast<int>(k)));
        config.Write(Key("Expanded"), static_cast<bool>(expanded[k]));
        config.SetPath("..");
    }
    config.SetPath(node);
    return config.Flush();
}

// Works in two ways. Normally it rebuilds the list from the store; with `attributesOnly` it leaves
// groups and membership alone and just puts the stored local settings back on contacts already
// listed. It gives false only when no groups are stored.
bool CContactListController::LoadStoredList(wxConfigBase& config, bool attributesOnly)
{
    CContactList& list = m_Account.GetContactList();
    const long storedList = config.ReadLong(Key("ContactListTimestamp"), 0);
    const long storedGroups = config.ReadLong(Key("ContactGroupsTimestamp"), 0);
    // The list in memory is kept when it is at least as new as the stored one: 900/900 held
    // against 850/900 stored loads nothing. A stored timestamp below 2, as a list cut short has,
    // does not take this shortcut.
    if (!attributesOnly && storedList <= list.GetListTimestamp() && storedGroups <= list.GetGroupsTimestamp() &&
        storedList >= 2 && storedGroups >= 2) {
        EnsureSystemContacts();
        return true;
    }
    const wxString node = config.GetPath();
    config.SetPath(Key(kGroupName));
    const std::vector<wxString> groups = ConfigSubGroups(config);
    if (groups.empty()) {
        config.SetPath(node);
        EnsureSystemContacts();
        return false;
    }
    // Comes after the test for stored groups, so an empty store does not wipe the list in memory.
    if (!attributesOnly)
        StartFromEmpty();

    std::size_t groupIndex = 0;
    for (const wxString& group : groups) {
        config.SetPath(group);
        const std::string groupName = ReadText(config, "GroupName", kGroupNameCharacters);
        bool expanded = true;
        config.Read(Key("Expanded"), &expanded, true);
        if (!attributesOnly)
            AddGroup(groupName);
        for (const wxString& entry : ConfigSubGroups(config)) {
            config.SetPath(entry);
            CStoredContact stored;
            const bool readable = ReadStoredContact(config, stored);
            // Leaves the contact's sub-group before the test, so that `continue` goes on from the
            // group's level.
            config.SetPath("..");
            if (!readable)
                continue;
            const auto userId = static_cast<std::int32_t>(stored.m_UserId);
            if (!attributesOnly)
                AddContact(stored.m_Username, userId, groupName, stored.m_Alias, stored.m_Visibility, stored.m_Address,
                           stored.m_SameExternal, stored.m_AutoReceive, stored.m_FileSharing, stored.m_UtcOffset,
                           stored.m_IconTimestamp);
            // Only contacts on the list take stored settings: a user dropped from it (now a
            // temporary contact) must not keep what it was allowed before.
            const ContactPtr contact = list.FindContact(userId);
            // The contact is looked up instead of taken from AddContact, so both modes share the
            // lines below.
            if (!contact || contact->IsTemporary())
                continue;
            contact->SetAutoReceive(stored.m_AutoReceive);
            contact->SetAddress(stored.m_Address, stored.m_SameExternal);
            contact->SetFileSharing(stored.m_FileSharing);
            contact->SetUtcOffsetMinutes(stored.m_UtcOffset);
            contact->SetIconTimestamp(stored.m_IconTimestamp);
            contact->SetConquestWins(stored.m_Wins);
            contact->SetConquestLosses(stored.m_Losses);
            contact->GetAlertSettings() = stored.m_Alerts;
            contact->SetDisablePopups(stored.m_DisablePopups);
            // Must follow SetIconTimestamp: it resets the timestamp to 0 when no picture is found,
            // and the other order would put the stored one back.
            ApplyStoredIcon(*contact);
        }
        config.SetPath("..");
        // Groups are matched to the view by position, not by name.
        if (m_View)
            m_View->SetExpanded(groupIndex, expanded);
        ++groupIndex;
    }
    config.SetPath(node);

    const std::vector<ContactPtr> groupRecords = m_Order.GetGroupRecords();
    if (m_View && !groupRecords.empty())
        m_View->SelectRecord(groupRecords.front());
    EnsureSystemContacts();
    // Placed after the rebuilding and EnsureSystemContacts, so that neither leaves the list marked
    // as modified.
    list.ClearModified();
    // Done in both modes, so timestamps set before an attributes-only load are replaced. A
    // cut-short list comes back with timestamp 1, and SaveContactList then leaves its stored
    // contacts alone.
    list.SetListTimestamp(static_cast<std::int32_t>(storedList));
    list.SetGroupsTimestamp(static_cast<std::int32_t>(storedGroups));
    return true;
}

// The image stays empty unless every condition holds, so a disabled store, a missing folder and an
// unusable file all end the same way.
void CContactListController::ApplyStoredIcon(CContact& contact)
{
    std::vector<std::uint8_t> image;
    const CBuddyIconsPreferences& icons = m_Account.GetPreferences().m_BuddyIcons;
    const wxString folder = icons.GetIconStoreFolder();
    const std::string name = SanitizeFileName(contact.GetUsername());
    if (icons.IsStoreIcons() && !folder.empty() && wxDirExists(folder) && !name.empty()) {
        // The name comes from the server: only a file directly inside the icon folder is read.
        wxFileName file(folder + wxString::FromUTF8(name) + ".png");
        file.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
        wxFileName inside(folder, wxString());
        inside.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
        // Both paths are normalised first, so dots in either one are resolved before the
        // comparison. The size is tested before the file is loaded; exactly 4 MB still passes.
        if (file.GetPath() == inside.GetPath() && file.FileExists() && file.GetSize().GetValue() <= kMaxIconFileSize) {
            std::vector<std::uint8_t> bytes = ReadFileBytes(file.GetFullPath());
            if (!bytes.empty() && (m_Hooks.m_IsImage ? m_Hooks.m_IsImage(bytes) : LooksLikeImage(bytes)))
                image = std::move(bytes);
        }
    }
    // Without a picture held here, the contact's timestamp must not claim one: it is asked again.
    if (image.empty())
        contact.SetIconTimestamp(0);
    // Called with an empty image too, so the contact does not keep an earlier picture.
    contact.SetIcon(image);
}
