#pragma once
// The contact list of one account: named groups of contacts, the hidden group of temporary
// contacts (" _TRTempAdd "), the change flag, four time stamps and the presence applier.
//
// Limits: at most 200 real contacts (temporary ones not counted) and 15 groups besides the hidden
// one. Every refusal is a null or false result, leaves the list unchanged and is named by
// GetLastRefusal().
//
// Ownership: the list owns its groups; groups hold their members through ContactPtr. A contact
// keeps its object when it moves between groups, becomes temporary or becomes real again. When
// the list drops a contact (ClearTemporaryGroup, PurgeTemporaryContacts, destruction) the object
// lives on for as long as someone else holds it, and AddContact of that user id while it lives
// hands back that same object, so a window that kept it keeps seeing the user's presence.
//
// Threads: main thread only; nothing is locked. A direct connection's worker thread does not look
// contacts up itself: it asks the main thread (an event) and gets the contact from there.

#include "session/Contact.h"
#include "session/ContactGroup.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CClientCore;
struct ServerNotice;

enum class EContactListRefusal
{
    None,
    ListFull,        // 200 real contacts
    GroupListFull,   // 15 groups
    ContactExists,   // the user id is already a real contact, or placed in another group
    EmptyName,
    GroupExists,
    NoSuchGroup,
    NoSuchContact,
    HiddenGroup,     // the hidden group cannot be renamed, removed or given group-wide settings
    TargetIsRemoved, // RemoveGroup into the group being removed
    InvalidUserId    // user ids below 1 name no user (0 and -1 mark group and root records)
};

class CContactList
{
public:
    static constexpr const char* HiddenGroupName = " _TRTempAdd ";
    static constexpr int MaxContacts = 200;
    static constexpr int MaxGroups = 15;
    static constexpr const char* CollisionMark = "#";
    static constexpr std::size_t CollisionNameLength = 15;

    // Receives every presence line ("Logged In", "Went Away", ...): untranslated event text.
    // The account data decides whether it goes to the event log.
    using PresenceLog = std::function<void(CContact& contact, const std::string& eventText)>;
    // Called for each contact that MarkAllOffline set offline.
    using OfflineNotifier = std::function<void(CContact& contact)>;

    explicit CContactList(CClientCore* account, const CPresenceClock& clock = CPresenceClock::System());
    virtual ~CContactList();
    CContactList(const CContactList&) = delete;
    CContactList& operator=(const CContactList&) = delete;

    void SetPresenceLog(PresenceLog log) { m_PresenceLog = std::move(log); }
    void SetOfflineNotifier(OfflineNotifier notifier) { m_OfflineNotifier = std::move(notifier); }
    CClientCore* GetAccount() const { return m_Account; }
    EContactListRefusal GetLastRefusal() const { return m_LastRefusal; }

    // Lookup. Groups are visited in name order.
    ContactPtr FindContact(std::int32_t userId) const;
    ContactPtr FindContactByAlias(const std::string& name, bool ignoreCase) const;
    // Real contacts only (the hidden group is skipped).
    ContactPtr FindContactByUsername(const std::string& name, bool ignoreCase) const;
    // The only contact whose display name begins with the prefix (case ignored); null when none
    // or several.
    ContactPtr FindContactByAliasPrefix(const std::string& prefix) const;
    std::string GetGroupNameOfAlias(const std::string& name, bool ignoreCase) const;
    // Case ignored; null for an empty name.
    CContactGroup* FindGroup(const std::string& name) const;
    bool HasGroup(const std::string& name) const { return FindGroup(name) != nullptr; }
    CContactGroup& GetHiddenGroup() const { return *m_HiddenGroup; }
    bool IsHiddenGroup(const CContactGroup* group) const { return group == m_HiddenGroup; }
    // Names of the groups besides the hidden one, in name order.
    std::vector<std::string> GetGroupNames() const;

    int CountContacts() const;
    bool IsFull() const { return CountContacts() >= MaxContacts; }
    int CountGroups() const { return static_cast<int>(m_Groups.size()) - 1; }
    bool IsGroupListFull() const { return CountGroups() >= MaxGroups; }
    // Members, or online members, of the group with exactly that name; -1 when there is none.
    int CountGroupMembers(const std::string& name) const;
    int CountOnline(const std::string& name) const;
    std::vector<ContactPtr> GetGroupContacts(const std::string& name) const;

    // Adds a real contact to the named group, or a temporary one (temporary set) to the hidden
    // group. A user id that is a temporary contact keeps its object. Null when refused.
    ContactPtr AddContact(const std::string& username, std::int32_t userId, const std::string& groupName,
                          const std::string& alias, bool temporary, char visibility, std::uint32_t address,
                          bool sameExternal, char autoReceive, char fileSharing, std::int32_t utcOffsetMinutes,
                          std::int32_t iconTimestamp);
    // Moves a contact into the group (created when missing) and gives it that group's common
    // settings. On any refusal the contact stays where it was.
    bool MoveContact(const ContactPtr& contact, const std::string& targetGroup);
    bool MoveContact(CContact* contact, const std::string& targetGroup);
    // Takes a contact off the list: it becomes a temporary contact in the hidden group.
    bool MakeTemporary(std::int32_t userId);
    bool RemoveContactByAlias(const std::string& alias);
    bool RenameContact(std::int32_t userId, const std::string& alias);

    bool AddGroup(const std::string& name);
    bool RenameGroup(const std::string& oldName, const std::string& newName);
    // Members go to the target group, or to the hidden group when the target is empty or names
    // no group. Refused for the hidden group and when the target is the group itself.
    bool RemoveGroup(const std::string& name, const std::string& targetGroup);
    // Every contact into the hidden group, every other group removed.
    void ClearGroups();
    // Drops every temporary contact (the hidden group is left empty).
    void ClearTemporaryGroup();
    // Drops hidden-group entries whose user id is also placed in a real group; returns how many.
    int PurgeTemporaryContacts();
    void MarkAllOffline();

    // Group-wide settings on the group found by FindGroup; nothing for none or the hidden group.
    void SetGroupVisibility(const std::string& name, char visibility);
    void SetGroupAutoReceive(const std::string& name, char autoReceive);
    void SetGroupFileSharing(const std::string& name, char fileSharing);
    void SetGroupDisablePopups(const std::string& name, bool disable);
    void SetGroupCustomAway(const std::string& name, const std::string& title, const std::string& message);
    void SetGroupAlerts(const std::string& name, bool online, bool returns, bool window, bool update,
                        const std::string& sound);

    // Common values of a group: the members' common letter, or 0 when they differ or the group
    // is empty or missing.
    char GetGroupVisibility(const std::string& name) const;
    char GetGroupAutoReceive(const std::string& name) const;
    char GetGroupFileSharing(const std::string& name) const;
    // True when every member has pop-ups disabled (also for an empty group); false for none.
    bool GetGroupDisablePopups(const std::string& name) const;
    // True when the members hold a custom away message; an empty title then means that they do
    // not all share one.
    bool GetGroupCustomAway(const std::string& name, std::string& title, std::string& message) const;
    // The first member's settings with every flag and the sound cleared where members differ.
    CContactAlertSettings GetGroupAlerts(const std::string& name) const;

    bool IsModified() const { return m_Modified; }
    void SetModified() { m_Modified = true; }
    void ClearModified() { m_Modified = false; }

    // Own time stamps only grow; 0 and 1 are ignored.
    void SetListTimestamp(std::int32_t timestamp);
    void SetGroupsTimestamp(std::int32_t timestamp);
    std::int32_t GetListTimestamp() const { return m_ListTimestamp; }
    std::int32_t GetGroupsTimestamp() const { return m_GroupsTimestamp; }
    void SetServerTimestamp(std::int32_t timestamp) { m_ServerListTimestamp = timestamp; }
    std::int32_t GetServerTimestamp() const { return m_ServerListTimestamp; }
    void SetServerGroupsTimestamp(std::int32_t timestamp) { m_ServerGroupsTimestamp = timestamp; }
    std::int32_t GetServerGroupsTimestamp() const { return m_ServerGroupsTimestamp; }
    void AcceptServerTimestamp() { m_ListTimestamp = m_ServerListTimestamp; }
    void AcceptGroupsTimestamp() { m_GroupsTimestamp = m_ServerGroupsTimestamp; }
    // Back to "never synchronised" (a fetch failed): the next login fetches the whole list.
    void ResetTimestamps()
    {
        m_ListTimestamp = 0;
        m_GroupsTimestamp = 0;
    }

    // The server's copy holds contacts this list could not take (more than MaxContacts): what is
    // held here must never replace the server's copy.
    bool IsCutShort() const { return m_CutShort; }
    void SetCutShort(bool cutShort) { m_CutShort = cutShort; }

    // Applies one presence record (times already on the local clock) to the contact it names;
    // true when the change is worth announcing. The record's kind (4 → 1) and status letter
    // ('S') may be rewritten for the caller.
    bool ApplyPresence(ServerNotice& record);

private:
    struct GroupCommons
    {
        char m_AutoReceive = 0;
        char m_FileSharing = 0;
        std::string m_AwayTitle;
        std::string m_AwayMessage;
        CContactAlertSettings m_Alerts;
    };

    bool Refuse(EContactListRefusal why);
    CContactGroup* FindGroupExactly(const std::string& name) const;
    CContactGroup* GroupOf(std::int32_t userId) const;
    GroupCommons ReadCommons(const CContactGroup& group) const;
    // Finds or creates the group a contact is to be placed in.
    CContactGroup* PrepareGroup(const std::string& name);
    // Puts a contact that is in no group into `group` and gives it the group's common values.
    void Insert(const ContactPtr& contact, CContactGroup& group);
    bool MoveInto(const ContactPtr& contact, CContactGroup& target);
    // Forgets a contact (it lives on while held elsewhere).
    void Release(const ContactPtr& contact);
    ContactPtr TakeReleased(std::int32_t userId);
    void Log(CContact& contact, const char* eventText);
    static std::string CollisionName(const std::string& name);

    CClientCore* m_Account;
    const CPresenceClock& m_Clock;
    std::map<std::int32_t, CContactGroup*> m_GroupOfContact;
    std::map<std::string, std::unique_ptr<CContactGroup>> m_Groups;
    CContactGroup* m_HiddenGroup = nullptr;
    std::map<std::int32_t, std::weak_ptr<CContact>> m_Released;
    bool m_Modified = false;
    bool m_CutShort = false;
    std::int32_t m_ListTimestamp = 0;
    std::int32_t m_GroupsTimestamp = 0;
    std::int32_t m_ServerListTimestamp = 0;
    std::int32_t m_ServerGroupsTimestamp = 0;
    EContactListRefusal m_LastRefusal = EContactListRefusal::None;
    PresenceLog m_PresenceLog;
    OfflineNotifier m_OfflineNotifier;
};
