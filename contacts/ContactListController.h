#pragma once
// CContactListController: everything one account's contact list does without a window. It owns
// the order on the screen (CContactOrderList), the display flags and the search filter; it
// edits the account's CContactList through CContactListEditor; it runs the list's exchanges with
// the server (download, upload, presence, removal, visibility) and keeps the stored copy in the
// account's settings. The contact tree is its view (CContactTreeView), the main window its
// parent: the one the events below go to.
//
// Events (queued, SessionEvents.h), "parent" unless said:
//   EVT_STATUS_TEXT                 progress texts (upload texts go to the upload's sink)
//   EVT_CONTACT_LIST_FETCH_FAILED   a download failed, or detached with no stored list
//   EVT_CONTACT_LIST_UPLOADED       to the sink: upload done or not needed (also the end of a
//                                   fetch without download)
//   EVT_CONTACT_LIST_UPLOAD_FAILED  to the sink: the upload could not be completed
//   EVT_ONLINE_CONTACTS_DONE        the presence download ended, or was not needed
//   EVT_ONLINE_CONTACTS_APPLIED     the presence download lost its connection
// Every upload that starts ends with exactly one of the two upload events, also when the
// controller goes first; a download or upload that cannot even start counts as a lost connection.
//
// Requests: each keeps its own target, counters and sink, so several may be open at once (a
// pushed refresh during an upload) and a reply acts on what was asked, never on what is selected
// by then. Requests that change the list disable the tree until the last of them ends. All close
// with the controller.
//
// One controller per account: it enters itself under the account's user id while it lives
// (FindContactListController). Main thread only.
#include "contacts/ContactDisplayRules.h"
#include "contacts/ContactListEditor.h"
#include "contacts/ContactListHooks.h"
#include "contacts/ContactOrderList.h"

#include <wx/event.h>
#include <wx/socket.h>
#include <wx/weakref.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CClientCore;
class CContactTreeView;
class CServerRequest;
class wxConfigBase;

class CContactListController : public wxEvtHandler, public CContactListEditor
{
public:
    // A presence download is not repeated within this many seconds unless forced.
    static constexpr std::int32_t OnlineRequestInterval = 12;
    static constexpr std::size_t MaxLabelCharacters = 31;

    CContactListController(CClientCore& account, wxEvtHandler* parent,
                           const CPresenceClock& clock = CPresenceClock::System(),
                           CContactListHooks hooks = DefaultContactListHooks());
    ~CContactListController() override;
    CContactListController(const CContactListController&) = delete;
    CContactListController& operator=(const CContactListController&) = delete;

    CClientCore& GetAccount() const { return m_Account; }
    // The tree that shows the list; null: nothing is shown. The view must outlive its use here.
    // A hold on its drawing under way moves to the new view.
    void SetView(CContactTreeView* view);
    const CContactOrderList& GetOrder() const { return m_Order; }

    // ---- display ----
    int GetListStyle() const { return m_ListStyle; }
    // Normalised (NormalizeListStyle), then a full rebuild.
    void SetListStyle(int flags);
    const std::string& GetFilter() const { return m_Filter; }
    // A full rebuild unless both the old and the new filter are empty.
    void SetFilter(const std::string& filter);
    bool IsContactShown(const CContact& record, bool useFilter = true) const;
    // Groups and shown contacts in screen order: what the tree's items must be.
    std::vector<ContactPtr> GetShownRecords() const;
    CTreeRefreshStep PlanRefreshStep(int mode, const std::vector<CTreeItemState>& items) const;
    // The first shown contact in screen order, or null.
    ContactPtr GetFirstContact() const;
    // Groups that show contacts, each with them in screen order (menus of contacts).
    std::vector<std::pair<std::string, std::vector<ContactPtr>>> GetShownContactsByGroup(bool useFilter) const;

    // ---- CContactListEditor ----
    EContactAddResult AddContact(const std::string& username, std::int32_t userId, const std::string& groupName,
                                 const std::string& alias, char visibility, std::uint32_t address, bool sameExternal,
                                 char autoReceive, char fileSharing, std::int32_t utcOffsetMinutes,
                                 std::int32_t iconTimestamp) override;
    bool RemoveContact(const std::string& alias) override;
    bool AddGroup(const std::string& name) override;
    bool RemoveGroup(const std::string& name, const std::string& target) override;
    void RefreshContact(const ContactPtr& contact, bool force) override;
    std::vector<std::string> GetGroupNames() const override;

    // ---- editing ----
    // Asks the server to remove the contact; removed when it agrees. While detached the user is
    // told it cannot be done. False when nothing was sent.
    bool RequestContactRemoval(const ContactPtr& contact);
    // Asks the server for the letter ('D', 'V', 'I', 'B') of a contact, or of every contact of a
    // group record; the letter is taken when the server agrees. False when nothing was sent
    // (the user has been told).
    bool ChangeVisibility(const ContactPtr& record, char visibility);
    // A dragged contact dropped on a record: it goes behind it (first in the group for a group
    // record), taking the visibility the contacts of a new group share. False when nothing moved.
    bool MoveContact(const ContactPtr& drop, const ContactPtr& contact);
    // A dragged group dropped on a record: its block goes behind the drop record's group.
    bool MoveGroup(const ContactPtr& drop, const ContactPtr& group);
    void SortAlphabetically();
    // The account's own contact and the system contact (user id 5) as temporary contacts.
    void EnsureSystemContacts();
    // A label edited in place: false vetoes it (blanks around it, empty, too long, a name that
    // another contact or group has).
    bool RenameRecord(const ContactPtr& record, const std::string& label);
    // The contact's display name back to its username; false (and the user is told) when another
    // contact uses that name.
    bool RestoreOriginalName(const ContactPtr& contact);
    // Local settings of a contact, or of every contact of a group record; never sent to the
    // server, and they leave the list's change flag as it was.
    void SetAutoReceive(const ContactPtr& record, char letter);
    void SetFileSharing(const ContactPtr& record, char letter);
    void SetDisablePopups(const ContactPtr& record, bool disable);
    void SetCustomAway(const ContactPtr& record, const std::string& title, const std::string& text);

    // ---- server ----
    // The login-time choice between download, stored copy and upload. False when it ended at
    // once with EVT_CONTACT_LIST_FETCH_FAILED.
    bool FetchContactList();
    void UploadContactList(wxEvtHandler* sink, bool force, bool saveLocally);
    void RequestOnlineContacts(bool force);
    // Dates local changes with the server's time now; with `save` the list is saved.
    void StampLocalChanges(bool save);
    // The server's copy counts as current unless both its timestamps are older than the list's.
    bool IsServerListCurrent() const;
    int CountOpenExchanges() const { return static_cast<int>(m_Exchanges.size()); }

    // ---- stored copy (the configuration positioned at the account's node) ----
    bool SaveContactList(wxConfigBase& config);
    // False when the store holds no group.
    bool LoadStoredList(wxConfigBase& config, bool attributesOnly);
    void ReadListStyle(wxConfigBase& config);

private:
    struct CExchange;
    using ExchangePtr = std::shared_ptr<CExchange>;

    // Requests.
    ExchangePtr StartExchange(std::int32_t code, std::int32_t argument, bool locksTree);
    // Closes the request and forgets the exchange; the last exchange that locked the tree
    // enables it again, the last that held its drawing lets it draw.
    void EndExchange(CServerRequest& request, CExchange& exchange, bool focus = false);
    // The tree is not drawn while records arrive reply after reply (a download and the presence
    // download after it): drawn once when the last hold ends, never once a record.
    void HoldDrawing();
    void ReleaseDrawing();
    void HoldDrawing(CExchange& exchange);
    void OnServerReply(wxSocketEvent& event);
    void OnGroupsReply(CServerRequest& request, CExchange& exchange, wxSocketNotify kind);
    void OnContactListReply(CServerRequest& request, CExchange& exchange, wxSocketNotify kind);
    void OnGroupsUploadReply(CServerRequest& request, CExchange& exchange, wxSocketNotify kind);
    void OnContactListUploadReply(CServerRequest& request, CExchange& exchange, wxSocketNotify kind);
    void OnOnlineContactsReply(CServerRequest& request, CExchange& exchange, wxSocketNotify kind);
    void OnContactRemoveReply(CServerRequest& request, CExchange& exchange, wxSocketNotify kind);
    void OnGroupRemoveReply(CServerRequest& request, CExchange& exchange, wxSocketNotify kind);
    void OnVisibilityByIdReply(CServerRequest& request, CExchange& exchange, wxSocketNotify kind);
    void OnVisibilityByNameReply(CServerRequest& request, CExchange& exchange, wxSocketNotify kind);
    bool RequestGroups();
    void FailFetch();
    void SendUpload(std::int32_t code, wxEvtHandler* sink);
    void FailUpload(CServerRequest& request, CExchange& exchange);
    void WriteUploadPage(CServerRequest& request, CExchange& exchange);
    // Reads the count that opens a paged reply and answers with its lowest byte; false until
    // all of it is in.
    bool ReadPageCount(CServerRequest& request, CExchange& exchange);
    void FinishContactDownload(CServerRequest& request, CExchange& exchange);
    void FinishOnlineContacts(CServerRequest& request, CExchange& exchange);
    // Reads a visibility change's next status: true when done; false while it is not all in, or
    // when the server refused (the exchange has then ended).
    bool TakeVisibilityStatus(CServerRequest& request, CExchange& exchange);
    void LoseVisibility(CServerRequest& request, CExchange& exchange);
    std::vector<std::uint8_t> GroupUserIds(const std::string& group) const;

    // Editing.
    bool RemoveContactRecord(const ContactPtr& contact);
    void ApplyVisibility(const ContactPtr& contact, char visibility);
    // Runs the change on a contact or on every contact of a group record, keeping the change flag.
    void ChangeLocally(const ContactPtr& record, const std::function<void(CContact&)>& contactChange,
                       const std::function<void(const std::string& group)>& groupChange);
    // The list is about to be filled from scratch (download, full load).
    void StartFromEmpty();

    // Outward.
    void Refresh(int mode);
    void PostToParent(wxEventType type);
    void PostStatus(wxEvtHandler* target, const wxString& text);
    void ShowError(const wxString& caption, const wxString& text);
    void ShowVisibilityError();
    void ShowRemovalError();
    void LockTree();
    void UnlockTree(bool focus);
    void RestoreSelection();
    // The account's node of its settings, back at the root when the guard goes.
    template <class Action>
    bool WithUserConfig(Action action);
    void ApplyStoredIcon(CContact& contact);

    CClientCore& m_Account;
    wxWeakRef<wxEvtHandler> m_Parent;
    const CPresenceClock& m_Clock;
    CContactListHooks m_Hooks;
    CContactTreeView* m_View = nullptr;
    CContactOrderList m_Order;
    int m_ListStyle = LIST_STYLE_DEFAULT;
    std::string m_Filter;
    std::int32_t m_LastOnlineRequest = 0;
    ContactPtr m_ReselectRecord;
    std::vector<ExchangePtr> m_Exchanges;
    int m_TreeLocks = 0;
    int m_DrawingHolds = 0;
};

// The controller of the account, or null (no main window).
CContactListController* FindContactListController(const CClientCore* account);
// The session's upload before it leaves the server goes through the account's controller; an
// account without one has nothing to upload.
void InstallContactListServices();
