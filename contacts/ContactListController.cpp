// The display and editing side of the contact-list controller; the server exchanges are in
// ContactListExchanges.cpp, the stored copy in ContactListStore.cpp.
#include "contacts/ContactListController.h"

#include "contacts/AwayMessageRules.h"
#include "contacts/ContactListExchange.h"
#include "contacts/ContactTreeView.h"
#include "contacts/ContactWindowServices.h"
#include "session/ClientCore.h"
#include "session/ContactGroup.h"
#include "session/RequestCodes.h"
#include "session/ServerRequest.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"
#include "session/SessionServices.h"

#include <wx/intl.h>

#include <algorithm>
#include <map>

namespace {

// Keyed by the address of the account object, so a lookup matches that very object and not another
// one with the same user.
std::map<const CClientCore*, CContactListController*>& Controllers()
{
    // A function-local static is built on first use, so the map exists whenever the first
    // controller enters itself, whatever the order of static initialisation.
    static std::map<const CClientCore*, CContactListController*> controllers;
    return controllers;
}

// Strips only the space character; tabs and line breaks stay. For "  Bob " the first non-blank is
// at 2 and the last at 4, so three characters are kept: "Bob".
std::string TrimBlanks(const std::string& text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A null record counts as no group, so a caller that goes on when this is false must still rule
// out null itself.
bool IsGroup(const ContactPtr& record)
{
    return record && CContactOrderList::IsGroupRecord(*record);
}

} // namespace

CContactListController* FindContactListController(const CClientCore* account)
{
    // Uses find, not the index operator, which would enter a null controller for an account that
    // has none.
    const auto found = Controllers().find(account);
    return found == Controllers().end() ? nullptr : found->second;
}

void InstallContactListServices()
{
    // The session is the sink here: it gets one of the upload events in either case. Without a
    // controller the "uploaded" event is posted at once, so a waiting log-off still goes on.
    GetSessionServices().m_UploadContactList = [](CClientCore& account, CServerSession& session) {
        if (CContactListController* controller = FindContactListController(&account))
            controller->UploadContactList(&session, false, true);
        else
            PostSessionEvent(&session, EVT_CONTACT_LIST_UPLOADED);
        return true;
    };
}

CContactListController::CContactListController(CClientCore& account, wxEvtHandler* parent,
                                               const CPresenceClock& clock, CContactListHooks hooks)
    : m_Account(account), m_Parent(parent), m_Clock(clock), m_Hooks(std::move(hooks))
{
    Bind(wxEVT_SOCKET, &CContactListController::OnServerReply, this, ID_SOCKET_REQUEST);
    // Plain assignment: a second controller for the same account takes over the entry of the
    // first. The destructor is written to respect that.
    Controllers()[&m_Account] = this;
}

// Waiting sinks are told first, then the view is let go, then the requests are closed while this
// handler still exists. The view, if set, must still be alive.
CContactListController::~CContactListController()
{
    // An upload cut off here still ends for whoever waits for it (the session's log-off).
    for (const ExchangePtr& exchange : m_Exchanges) {
        if (!exchange->m_Ended && exchange->m_Sink)
            PostSessionEvent(exchange->m_Sink.get(), EVT_CONTACT_LIST_UPLOAD_FAILED);
        // Set on exchanges that have no sink too, so code still holding a shared pointer to one
        // sees that it is over.
        exchange->m_Ended = true;
    }
    m_Exchanges.clear();
    // The view got a single hold however high the count stands, so one release is enough.
    if (m_DrawingHolds > 0 && m_View)
        m_View->HoldDrawing(false);
    CloseRequestsForReceiver(this);
    // Searches by controller, not by account: if a later controller has taken over the account's
    // entry, nothing matches and that entry stays.
    const auto found = std::find_if(Controllers().begin(), Controllers().end(),
                                    [this](const auto& entry) { return entry.second == this; });
    if (found != Controllers().end())
        Controllers().erase(found);
}

// ---- display ----

void CContactListController::SetListStyle(int flags)
{
    m_ListStyle = NormalizeListStyle(flags);
    Refresh(REFRESH_FULL);
}

void CContactListController::SetFilter(const std::string& filter)
{
    if (m_Filter.empty() && filter.empty())
        return;
    m_Filter = filter;
    Refresh(REFRESH_FULL);
}

bool CContactListController::IsContactShown(const CContact& record, bool useFilter) const
{
    // The leading colons pick the free function of the display rules; without them the member of
    // the same name would hide it.
    return ::IsContactShown(record, m_ListStyle, m_Filter, useFilter);
}

std::vector<ContactPtr> CContactListController::GetShownRecords() const
{
    // Filled in the order of m_Order, which MoveContact relies on when it looks for the record
    // standing behind the drop record.
    std::vector<ContactPtr> shown;
    for (const ContactPtr& record : m_Order.GetRecords()) {
        if (IsContactShown(*record))
            shown.push_back(record);
    }
    return shown;
}

CTreeRefreshStep CContactListController::PlanRefreshStep(int mode, const std::vector<CTreeItemState>& items) const
{
    // The wanted records are worked out afresh on each call, so a list changed between two steps
    // is taken into account.
    return PlanTreeRefreshStep(mode, items, GetShownRecords());
}

ContactPtr CContactListController::GetFirstContact() const
{
    for (const ContactPtr& record : m_Order.GetRecords()) {
        if (!IsGroup(record) && IsContactShown(*record))
            return record;
    }
    return nullptr;
}

// One pass over the screen order, in which a group record stands before its contacts. Friends,
// ann, Work, bob (not shown), Home, cy gives Friends with ann and Home with cy.
std::vector<std::pair<std::string, std::vector<ContactPtr>>>
CContactListController::GetShownContactsByGroup(bool useFilter) const
{
    std::vector<std::pair<std::string, std::vector<ContactPtr>>> groups;
    for (const ContactPtr& record : m_Order.GetRecords()) {
        // A group record opens a new entry and the contacts after it go into the last one opened.
        // A contact ahead of any group has no entry and is left out.
        if (IsGroup(record))
            groups.emplace_back(record->GetAlias(), std::vector<ContactPtr>());
        else if (!groups.empty() && IsContactShown(*record, useFilter))
            groups.back().second.push_back(record);
    }
    // Whether a group has shown contacts is known only once its block has been passed, so empty
    // ones are dropped at the end.
    groups.erase(std::remove_if(groups.begin(), groups.end(), [](const auto& group) { return group.second.empty(); }),
                 groups.end());
    return groups;
}

// ---- CContactListEditor ----

EContactAddResult CContactListController::AddContact(const std::string& username, std::int32_t userId,
                                                     const std::string& groupName, const std::string& alias,
                                                     char visibility, std::uint32_t address, bool sameExternal,
                                                     char autoReceive, char fileSharing,
                                                     std::int32_t utcOffsetMinutes, std::int32_t iconTimestamp)
{
    // The contact must end up both in the account's list and in the screen order, or in neither.
    // Capacity is asked before the group, so a full list is reported as ListFull even when the
    // group is missing too.
    CContactList& list = m_Account.GetContactList();
    if (list.IsFull())
        return EContactAddResult::ListFull;
    // The group must be on the screen first: the model would make a missing group by itself.
    const ContactPtr group = m_Order.FindGroup(groupName);
    if (!group)
        return EContactAddResult::Refused;
    // The group's own alias is passed on, not the caller's spelling, so model and screen order get
    // the same name. An empty alias falls back to the username.
    const ContactPtr contact =
        list.AddContact(username, userId, group->GetAlias(), alias.empty() ? username : alias, false, visibility,
                        address, sameExternal, autoReceive, fileSharing, utcOffsetMinutes, iconTimestamp);
    // The refusal reason belongs to the last call on the list, so it is read before anything else
    // is asked of it.
    if (!contact)
        return list.GetLastRefusal() == EContactListRefusal::ListFull ? EContactAddResult::ListFull
                                                                       : EContactAddResult::Refused;
    if (!m_Order.InsertContact(group->GetAlias(), contact)) {
        // The model has taken the contact but the screen order has not: making it temporary takes
        // it back out of the regular contacts.
        list.MakeTemporary(userId);
        return EContactAddResult::Refused;
    }
    // With a filter set the whole tree is rebuilt, whether or not the new contact passes it.
    // Without one, a contact that is not shown causes no refresh.
    if (!m_Filter.empty())
        Refresh(REFRESH_FULL);
    else if (IsContactShown(*contact))
        Refresh(REFRESH_ONE_CONTACT);
    return EContactAddResult::Added;
}

bool CContactListController::RemoveContact(const std::string& alias)
{
    // An alias nobody has gives a null contact, which is answered with false.
    return RemoveContactRecord(m_Order.FindContactByAlias(alias));
}

bool CContactListController::RemoveContactRecord(const ContactPtr& contact)
{
    if (!contact || !m_Order.Contains(contact))
        return false;
    // Asked before the contact is unlinked. The second test catches a contact the rules no longer
    // show but whose item is still in the tree and has to go.
    const bool shown = IsContactShown(*contact) || (m_View && m_View->HasItem(contact));
    // The model goes first: if it refuses, the screen order has not been touched and nothing needs
    // undoing.
    if (!m_Account.GetContactList().MakeTemporary(contact->GetUserId()))
        return false;
    m_Order.Unlink(contact);
    if (shown)
        Refresh(REFRESH_ONE_CONTACT);
    return true;
}

bool CContactListController::AddGroup(const std::string& name)
{
    CContactList& list = m_Account.GetContactList();
    if (!list.AddGroup(name))
        return false;
    // When the screen order refuses the name, the group just made in the model is removed again.
    // It holds no contacts yet, so no target is needed.
    if (!m_Order.AppendGroup(name)) {
        list.RemoveGroup(name, std::string());
        return false;
    }
    Refresh(REFRESH_ONE_CONTACT);
    return true;
}

// Two routes. Without a target the server is asked, and true means only that the request is under
// way, with the group still listed. With a target the group is removed here at once and its
// contacts move to the target.
bool CContactListController::RemoveGroup(const std::string& name, const std::string& target)
{
    const ContactPtr group = m_Order.FindGroup(name);
    if (!group)
        return false;
    if (target.empty()) {
        // A group has no user id, hence -1; the exchange carries the group's name instead.
        ExchangePtr exchange = StartExchange(REQ_GROUP_REMOVE, -1, true);
        if (!exchange) {
            PostStatus(m_Parent.get(), _("Group removal failed"));
            return false;
        }
        exchange->m_GroupName = group->GetAlias();
        return true;
    }
    // An empty group moves nothing: it goes whatever the target, also when the target named is
    // the group itself (the first group of the list, removed while empty).
    const bool empty = m_Order.GetGroupContacts(group->GetAlias()).empty();
    // Stays null for an empty group, so the target name below is empty and both removals are told
    // that nothing moves.
    const ContactPtr targetGroup = empty ? nullptr : m_Order.FindGroup(target);
    // A group with contacts needs another, existing group to take them: removing Work into Work,
    // or into a name not on the screen, is refused before anything changes.
    if (!empty && (!targetGroup || targetGroup == group))
        return false;
    const std::string targetName = targetGroup ? targetGroup->GetAlias() : std::string();
    if (!m_Account.GetContactList().RemoveGroup(group->GetAlias(), targetName))
        return false;
    // Gets the same two names as the model, so the contacts land in the same group in both.
    m_Order.RemoveGroup(group->GetAlias(), targetName);
    Refresh(REFRESH_FULL);
    return true;
}

void CContactListController::RefreshContact(const ContactPtr& contact, bool force)
{
    if (!contact || !m_Order.Contains(contact))
        return;
    // As in RemoveContactRecord, an item still in the tree counts as visible, so a contact that
    // has just become hidden also gets its refresh.
    const bool visible = IsContactShown(*contact) || (m_View && m_View->HasItem(contact));
    // A contact with the letter 'B' is refreshed only when the caller forces it.
    if (visible && (contact->GetVisibility() != 'B' || force))
        Refresh(REFRESH_ONE_CONTACT);
}

std::vector<std::string> CContactListController::GetGroupNames() const
{
    return m_Order.GetGroupNames();
}

// ---- editing ----

bool CContactListController::RequestContactRemoval(const ContactPtr& contact)
{
    if (!contact || IsGroup(contact))
        return false;
    if (m_Account.IsDetached()) {
        ShowError(_("Error: Cannot Remove Contact"),
                  _("You cannot remove contacts while you are detached.  Please reattach to the server to remove any "
                    "contacts."));
        return false;
    }
    // Nothing is removed here: the contact stays in the list and on the screen while the request
    // is open, and the tree is locked meanwhile.
    ExchangePtr exchange = StartExchange(REQ_CONTACT_REMOVE, contact->GetUserId(), true);
    if (!exchange) {
        ShowRemovalError();
        return false;
    }
    exchange->m_Target = contact;
    return true;
}

bool CContactListController::ChangeVisibility(const ContactPtr& record, char visibility)
{
    if (!record || !m_Order.Contains(record))
        return false;
    const bool group = IsGroup(record);
    // A contact is asked for by its user id; a group record has none, so it goes by name with -1
    // as the argument.
    ExchangePtr exchange = group ? StartExchange(REQ_CONTACT_VISIBILITY_BY_NAME, -1, true)
                                 : StartExchange(REQ_CONTACT_VISIBILITY_BY_ID, record->GetUserId(), true);
    if (!exchange) {
        ShowVisibilityError();
        return false;
    }
    // The record's own letter is left alone here; the wanted one waits in the exchange for the
    // server's answer.
    exchange->m_Target = record;
    exchange->m_GroupName = group ? record->GetAlias() : std::string();
    exchange->m_Letter = visibility;
    return true;
}

void CContactListController::ShowRemovalError()
{
    ShowError(_("Error: Could Not Remove Contact"),
              _("For some reason, we could not remove that contact at this time.  Please try again later."));
}

void CContactListController::ShowVisibilityError()
{
    ShowError(_("Connection Error"), _("The server could not be contacted to change the invisibility. Please try "
                                       "again in a few minutes."));
}

// The model is touched only when the group changes; a move within a group alters the screen order
// alone. Both records must be in the order, and the contact must not be a group.
bool CContactListController::MoveContact(const ContactPtr& drop, const ContactPtr& contact)
{
    if (!drop || !contact || IsGroup(contact) || !m_Order.Contains(drop) || !m_Order.Contains(contact))
        return false;
    // Already standing right behind the drop record on the screen.
    const std::vector<ContactPtr> shown = GetShownRecords();
    // Compares with the shown records, not the full order. With ann, bob (hidden), cy, dropping cy
    // on ann changes nothing, since cy already stands right behind ann on the screen.
    const auto dropShown = std::find(shown.begin(), shown.end(), drop);
    if (dropShown != shown.end() && std::next(dropShown) != shown.end() && *std::next(dropShown) == contact)
        return false;
    const std::string target = m_Order.GroupNameOf(drop);
    if (target.empty())
        return false;
    CContactList& list = m_Account.GetContactList();
    if (target != m_Order.GroupNameOf(contact)) {
        // Asked before the move, as the moved contact would otherwise count among the target
        // group's contacts. Zero is treated as no shared letter.
        const char common = list.GetGroupVisibility(target);
        if (!list.MoveContact(contact, target))
            return false;
        // This only sends a request. Its result is not looked at, so the move goes on even when
        // the change of letter could not be sent.
        if (common != 0 && common != contact->GetVisibility())
            ChangeVisibility(contact, common);
    }
    if (!m_Order.MoveContactAfter(contact, drop))
        return false;
    // A move within one group made no call that changes the model, so the list is marked as
    // changed explicitly.
    list.SetModified();
    Refresh(REFRESH_TWO_CONTACTS);
    return true;
}

bool CContactListController::MoveGroup(const ContactPtr& drop, const ContactPtr& group)
{
    // The group test also turns away a null group, before the order is asked to move anything.
    if (!IsGroup(group) || !m_Order.MoveGroupBefore(group, drop))
        return false;
    m_Account.GetContactList().SetModified();
    Refresh(REFRESH_FULL);
    return true;
}

void CContactListController::SortAlphabetically()
{
    m_Order.SortContacts();
    Refresh(REFRESH_FULL);
    // Marked as changed without comparing, so sorting a list that was already in order counts as a
    // change too.
    m_Account.GetContactList().SetModified();
}

// May be called repeatedly: each contact is added only while its user id is missing from the list.
// They go into the model's hidden group and are not entered in m_Order.
void CContactListController::EnsureSystemContacts()
{
    CContactList& list = m_Account.GetContactList();
    const std::string ownName = m_Account.GetUsername();
    // Without a positive user id the account's own contact is left out; the system contact is
    // still ensured.
    if (m_Account.GetUserId() > 0 && !list.FindContact(m_Account.GetUserId()))
        list.AddContact(ownName, m_Account.GetUserId(), CContactList::HiddenGroupName, ownName, true, 0,
                        static_cast<std::uint32_t>(m_Account.GetExternalAddress()), true, 'D', 'D', -1, 0);
    if (!list.FindContact(SYSTEM_CONTACT_ID)) {
        const std::string systemName = _("*Talvera*").utf8_string();
        list.AddContact(systemName, SYSTEM_CONTACT_ID, CContactList::HiddenGroupName, systemName, true, 0, 0, false,
                        'D', 'D', -1, 0);
    }
}

bool CContactListController::RenameRecord(const ContactPtr& record, const std::string& label)
{
    if (!record || !m_Order.Contains(record))
        return false;
    const std::string trimmed = TrimBlanks(label);
    // Trimming serves as a test only: a label with blanks around it is vetoed, not corrected.
    // Length is counted in characters, not bytes, so 31 accented letters pass though they take
    // more than 31 bytes in UTF-8.
    if (trimmed != label || trimmed.empty() || CountUtf8Characters(trimmed) > MaxLabelCharacters)
        return false;
    CContactList& list = m_Account.GetContactList();
    if (IsGroup(record)) {
        // Copied before the rename, because the order and the notification still need the old name
        // afterwards.
        const std::string oldName = record->GetAlias();
        if (list.HasGroup(trimmed) || !list.RenameGroup(oldName, trimmed))
            return false;
        m_Order.RenameGroup(oldName, trimmed);
        if (const auto& notify = GetContactWindowServices().m_NotifyGroupRenamed)
            notify(m_Account, oldName, trimmed);
        return true;
    }
    // Only a change of letter case may keep a name some contact has, and only its own.
    for (const ContactPtr& listed : m_Order.GetRecords()) {
        if (IsGroup(listed) || !ContactNamesEqual(listed->GetAlias(), trimmed, true))
            continue;
        // Renaming Bob to "bob" passes, Bob to "Bob" is vetoed as no change, and Ann to "BOB" is
        // vetoed while Bob is listed.
        if (listed != record || listed->GetAlias() == trimmed)
            return false;
    }
    if (!list.RenameContact(record->GetUserId(), trimmed))
        return false;
    // The hook may be unset, and calling an empty std::function throws, so it is tested first.
    if (const auto& notify = GetContactWindowServices().m_NotifyContactChanged)
        notify(m_Account, record->GetUserId());
    return true;
}

bool CContactListController::RestoreOriginalName(const ContactPtr& contact)
{
    if (!contact || IsGroup(contact))
        return false;
    const std::string username = contact->GetUsername();
    // Only other contacts can block the name. Unlike in RenameRecord, a contact already displayed
    // under its username is not turned away here.
    for (const ContactPtr& listed : m_Order.GetRecords()) {
        if (!IsGroup(listed) && listed != contact && ContactNamesEqual(listed->GetAlias(), username, true)) {
            ShowError(_("Error: Another Contact has that Alias"),
                      wxString::Format(_("Sorry, but you cannot restore %s's original name because another contact "
                                         "is using %s as an alias."),
                                       wxString::FromUTF8(contact->GetAlias()), wxString::FromUTF8(username)));
            return false;
        }
    }
    if (!m_Account.GetContactList().RenameContact(contact->GetUserId(), username))
        return false;
    // The tree's item is told of the new name here, which RenameRecord leaves out.
    if (m_View)
        m_View->UpdateItem(contact);
    if (const auto& notify = GetContactWindowServices().m_NotifyContactChanged)
        notify(m_Account, contact->GetUserId());
    return true;
}

// Exactly one of the two functions runs, at once and before this returns. That lets callers
// capture their own locals and arguments by reference.
void CContactListController::ChangeLocally(const ContactPtr& record,
                                           const std::function<void(CContact&)>& contactChange,
                                           const std::function<void(const std::string& group)>& groupChange)
{
    if (!record)
        return;
    CContactList& list = m_Account.GetContactList();
    // Read before the change, since the change may set it. If the list was clean the flag is
    // cleared again; if changes were already waiting to be uploaded it stays set, so they are not
    // lost.
    const bool wasModified = list.IsModified();
    if (IsGroup(record))
        groupChange(record->GetAlias());
    else
        contactChange(*record);
    if (!wasModified)
        list.ClearModified();
}

void CContactListController::SetAutoReceive(const ContactPtr& record, char letter)
{
    // Needed for the group case only: a single contact is changed directly, a group through the
    // list by name.
    CContactList& list = m_Account.GetContactList();
    ChangeLocally(
        record, [letter](CContact& contact) { contact.SetAutoReceive(letter); },
        [&list, letter](const std::string& group) { list.SetGroupAutoReceive(group, letter); });
}

void CContactListController::SetFileSharing(const ContactPtr& record, char letter)
{
    CContactList& list = m_Account.GetContactList();
    ChangeLocally(
        record, [letter](CContact& contact) { contact.SetFileSharing(letter); },
        [&list, letter](const std::string& group) { list.SetGroupFileSharing(group, letter); });
}

void CContactListController::SetDisablePopups(const ContactPtr& record, bool disable)
{
    CContactList& list = m_Account.GetContactList();
    ChangeLocally(
        record, [disable](CContact& contact) { contact.SetDisablePopups(disable); },
        [&list, disable](const std::string& group) { list.SetGroupDisablePopups(group, disable); });
}

void CContactListController::SetCustomAway(const ContactPtr& record, const std::string& title, const std::string& text)
{
    CContactList& list = m_Account.GetContactList();
    // Title and text are set together on either route, so a record does not keep an old title with
    // a new text.
    ChangeLocally(
        record,
        [&title, &text](CContact& contact) {
            contact.SetAwayTitle(title);
            contact.SetCustomAwayMessage(text);
        },
        [&list, &title, &text](const std::string& group) { list.SetGroupCustomAway(group, title, text); });
}

// ---- outward ----

void CContactListController::Refresh(int mode)
{
    if (m_View)
        m_View->RefreshTree(mode);
}

void CContactListController::PostToParent(wxEventType type)
{
    // The parent is held by a weak reference, which turns null when the window is destroyed, so no
    // dangling pointer is passed on.
    PostSessionEvent(m_Parent.get(), type);
}

void CContactListController::PostStatus(wxEvtHandler* target, const wxString& text)
{
    // The target is a parameter because upload texts go to the upload's sink and not to the
    // parent.
    PostSessionEvent(target, EVT_STATUS_TEXT, 0, text);
}

void CContactListController::ShowError(const wxString& caption, const wxString& text)
{
    // Without a view the message is dropped; callers signal the failure by their return value as
    // well.
    if (m_View)
        m_View->ShowError(caption, text);
}

void CContactListController::LockTree()
{
    // Counts even without a view. Only the step from 0 to 1 disables the tree; with two requests
    // open the second merely raises the count to 2.
    if (m_TreeLocks++ == 0 && m_View)
        m_View->EnableTree(false, false);
}

void CContactListController::UnlockTree(bool focus)
{
    // Only the step from 1 to 0 enables the tree, so the focus wish of the last unlock is the one
    // that counts. A surplus call finds 0 and does not push the count below it.
    if (m_TreeLocks > 0 && --m_TreeLocks == 0 && m_View)
        m_View->EnableTree(true, focus);
}

void CContactListController::SetView(CContactTreeView* view)
{
    // Setting the same view again must not release and repeat a hold that is under way.
    if (view == m_View)
        return;
    // The old view is released before the pointer changes; afterwards nobody here could reach it
    // and it would stay undrawn.
    if (m_DrawingHolds > 0 && m_View)
        m_View->HoldDrawing(false);
    m_View = view;
    if (m_DrawingHolds > 0 && m_View)
        m_View->HoldDrawing(true);
}

void CContactListController::HoldDrawing()
{
    // Holds nest like the tree locks: the view hears of the first hold and the last release, not
    // of those between.
    if (m_DrawingHolds++ == 0 && m_View)
        m_View->HoldDrawing(true);
}

void CContactListController::ReleaseDrawing()
{
    // The test for a positive count keeps an unmatched release from making it negative, which
    // would upset the next hold.
    if (m_DrawingHolds > 0 && --m_DrawingHolds == 0 && m_View)
        m_View->HoldDrawing(false);
}

void CContactListController::HoldDrawing(CExchange& exchange)
{
    // An exchange takes at most one hold however many replies call this, matching the single
    // release at its end. An ended exchange takes none, as its release would not come any more.
    if (exchange.m_HoldsDrawing || exchange.m_Ended)
        return;
    exchange.m_HoldsDrawing = true;
    HoldDrawing();
}

void CContactListController::RestoreSelection()
{
    // Taken out of the member first, so the record is reselected at most once, also when selecting
    // it leads back into the controller.
    const ContactPtr record = std::move(m_ReselectRecord);
    m_ReselectRecord.reset();
    // The record may have left the list since it was remembered; then the selection is left as it
    // is.
    if (record && m_View && m_Order.Contains(record))
        m_View->SelectRecord(record);
}
