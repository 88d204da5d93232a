/*
 * Shows the contact list as a two-level tree, each item carrying a shared pointer to its record.
 * The controller decides which records show and in what order; this window carries out its
 * rebuilds and single steps, and hands drags, renames, removals and menu choices back to it.
 * SetClient or SetController has to come first, as the root item is made there. Item ids die with
 * their items, so items are found again by record pointer and the remembered tooltip item is reset
 * on removal. An away message arrives later, by event, for the record noted when its editor was
 * opened.
 */
#include "contacts/BuddyListCtrl.h"

#include "contacts/ContactMenuRules.h"
#include "contacts/ContactTooltip.h"
#include "contacts/ContactWindowEvents.h"
#include "contacts/ContactWindowServices.h"
#include "contacts/RemoveGroupDlg.h"
#include "core/AwayMessageStore.h"
#include "core/ErrorMessage.h"
#include "layouts/ContactLayouts.h"
#include "session/ClientCore.h"
#include "session/DispatchHandlers.h"
#include "session/ServerSession.h"

#include <wx/clipbrd.h>
#include <wx/dnd.h>
#include <wx/imaglist.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/settings.h>

#include <algorithm>

namespace {

// A null record counts as no group, so a caller that goes on to treat the record as a contact
// still has to test it for null.
bool IsGroup(const ContactPtr& record)
{
    return record && CContactOrderList::IsGroupRecord(*record);
}

// A literal "&" in a name must not become a mnemonic.
wxString MenuLabel(const std::string& text)
{
    wxString label = wxString::FromUTF8(text);
    label.Replace("&", "&&");
    return label;
}

class CTreeFileDropTarget : public wxFileDropTarget
{
public:
    explicit CTreeFileDropTarget(CBuddyListCtrl* tree) : m_Tree(tree) {}
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override
    {
        return m_Tree->OnDropFiles(x, y, files);
    }

private:
    // SetDropTarget gives this object to the tree, which deletes it, so the plain pointer does not
    // outlive the tree.
    CBuddyListCtrl* m_Tree;
};

// Freezes the window while it lives; thawing repaints it with its background, at once unless
// the window is still frozen (its drawing held): then once the hold ends.
class CWindowFreezer
{
public:
    // Freezes nest in wxWidgets: this adds one level and the destructor takes off just that one,
    // so a hold begun by HoldDrawing stays in force through a rebuild.
    explicit CWindowFreezer(wxWindow* window) : m_Window(window) { m_Window->Freeze(); }
    ~CWindowFreezer()
    {
        m_Window->Thaw();
        m_Window->Refresh(true);
        if (!m_Window->IsFrozen())
            m_Window->Update();
    }
    // A copy would thaw a second time for a single freeze.
    CWindowFreezer(const CWindowFreezer&) = delete;
    CWindowFreezer& operator=(const CWindowFreezer&) = delete;

private:
    wxWindow* m_Window;
};

} // namespace

CBuddyListCtrl::CBuddyListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
    : wxTreeCtrl(parent, id, pos, size, style), m_ScrollTimer(this, ID_TIMER_DRAG_SCROLL)
{
    Bind(wxEVT_TREE_ITEM_GETTOOLTIP, &CBuddyListCtrl::OnGetToolTip, this, id);
    Bind(wxEVT_LEAVE_WINDOW, &CBuddyListCtrl::OnLeaveWindow, this);
    Bind(wxEVT_ENTER_WINDOW, &CBuddyListCtrl::OnEnterWindow, this);
    Bind(wxEVT_MOTION, &CBuddyListCtrl::OnMotion, this);
    Bind(wxEVT_TIMER, &CBuddyListCtrl::OnScrollTimer, this, ID_TIMER_DRAG_SCROLL);
    Bind(EVT_AWAY_MESSAGES_CHANGED, &CBuddyListCtrl::OnAwayMessagesChanged, this);
    Bind(wxEVT_TREE_END_DRAG, &CBuddyListCtrl::OnEndDrag, this, id);
    Bind(wxEVT_TREE_KEY_DOWN, &CBuddyListCtrl::OnKeyDown, this, id);
    Bind(wxEVT_LEFT_DCLICK, &CBuddyListCtrl::OnLeftDClick, this);
    Bind(wxEVT_TREE_ITEM_ACTIVATED, &CBuddyListCtrl::OnItemActivated, this, id);
    Bind(wxEVT_TREE_ITEM_MENU, &CBuddyListCtrl::OnItemMenu, this, id);
    Bind(wxEVT_TREE_BEGIN_DRAG, &CBuddyListCtrl::OnBeginDrag, this, id);
    Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &CBuddyListCtrl::OnBeginLabelEdit, this, id);
    Bind(wxEVT_TREE_END_LABEL_EDIT, &CBuddyListCtrl::OnEndLabelEdit, this, id);
    // One handler takes the whole range of ids between these two, so a new contact command has to
    // lie within it to arrive. Ids in the range that OnMenuCommand has no case for are skipped
    // there.
    Bind(wxEVT_MENU, &CBuddyListCtrl::OnMenuCommand, this, ID_CONTACT_STATUS_PROFILE, ID_CONTACT_REMOVE);
    Bind(wxEVT_MENU, &CBuddyListCtrl::OnSavedAwayMessage, this, ID_MAIN_SAVED_AWAY_FIRST, ID_MAIN_SAVED_AWAY_LAST);
    Bind(wxEVT_MENU, &CBuddyListCtrl::OnInviteToConference, this, ID_CONTACT_CONFERENCE_FIRST,
         ID_CONTACT_CONFERENCE_LAST);
    SetDropTarget(new CTreeFileDropTarget(this));
}

CBuddyListCtrl::~CBuddyListCtrl()
{
    m_ScrollTimer.Stop();
    // Ending the modal loop lets the ShowModal call in RemoveGroupWithConfirmation return. That
    // call then finds its weak reference to the tree empty and leaves without touching a member.
    if (CRemoveGroupDlg* dialog = m_RemoveGroupDlg.get(); dialog && dialog->IsModal())
        dialog->EndModal(wxID_CANCEL);
    // The view is taken away before the controller is destroyed, so that nothing it does while
    // going can call back into a half-destroyed window.
    if (m_Controller)
        m_Controller->SetView(nullptr);
    m_Controller.reset();
}

// Only the first call has an effect: once a controller is there, another account is ignored.
// SetController, in contrast, replaces the controller and empties the tree.
void CBuddyListCtrl::SetClient(CClientCore& account, wxEvtHandler* owner)
{
    if (m_Controller)
        return;
    SetController(std::make_unique<CContactListController>(account, owner));
}

void CBuddyListCtrl::SetController(std::unique_ptr<CContactListController> controller)
{
    if (!controller)
        return;
    if (m_Controller)
        m_Controller->SetView(nullptr);
    m_Controller = std::move(controller);
    // The account has to be set before BuildImageList, which reads its theme. It is set together
    // with the controller and nowhere else in this code, so a method that has tested m_Controller
    // may use m_Client.
    m_Client = &m_Controller->GetAccount();
    m_Controller->SetView(this);
    BuildImageList();
    DeleteAllItems();
    // The root's record is told from real ones by its pointer, not by its values: the handlers
    // compare with m_RootRecord to keep the root from being renamed, dropped on or opened.
    m_RootRecord = std::make_shared<CContact>(-1, "Root", "Root", 'D', 0, false, 'D', 'D', -1, 0);
    // The root doubles as the neutral value of m_TooltipItem. Setting it back to the root makes
    // the next tip request for a group or contact build its text anew.
    m_TooltipItem = AddRoot(_("Contact List"), -1, -1, new CBuddyTreeItemData(m_RootRecord));
}

void CBuddyListCtrl::BuildImageList()
{
    const CThemePreferences& theme = m_Client->GetPreferences().m_Theme;
    auto* images = new wxImageList(16, 16, true, 7);
    // The order is EItemImage's.
    for (const wxIcon& icon : {theme.GetOnlineIcon(), theme.GetAwayIcon(), theme.GetOfflineIcon(),
                               theme.GetDetachedIcon(), theme.GetContactTalveraIcon(), theme.GetGroupIcon(),
                               theme.GetChattyIcon()}) {
        if (icon.IsOk()) {
            images->Add(icon);
        } else {
            // An icon that failed to load still takes its place, because items refer to images by
            // position. If the third icon is missing, the blank holds index 2 and the fourth icon
            // stays at 3.
            wxBitmap blank(16, 16);
            images->Add(blank);
        }
    }
    // AssignImageList passes the list to the tree, which frees the one it was assigned before, so
    // ReloadImages can call this repeatedly.
    AssignImageList(images);
}

void CBuddyListCtrl::ReloadImages()
{
    if (!m_Client)
        return;
    BuildImageList();
    RefreshTree(REFRESH_FULL);
}

// ---- display ----

void CBuddyListCtrl::SetListStyle(int flags)
{
    if (m_Controller)
        m_Controller->SetListStyle(flags);
}

int CBuddyListCtrl::GetListStyle() const
{
    return m_Controller ? m_Controller->GetListStyle() : LIST_STYLE_DEFAULT;
}

void CBuddyListCtrl::SetFilter(const wxString& filter)
{
    if (m_Controller)
        m_Controller->SetFilter(filter.utf8_string());
}

ContactPtr CBuddyListCtrl::GetFirstContact() const
{
    return m_Controller ? m_Controller->GetFirstContact() : nullptr;
}

// An item's id less firstId is the index of its contact in records. The vector is added to, not
// cleared: with firstId 500 and two records already in it, the first contact here gets id 502 and
// index 2. The caller must therefore keep the ids from firstId on free for as many contacts as are
// shown. It also owns the returned menu, which is empty but not null when there is no controller.
wxMenu* CBuddyListCtrl::BuildContactMenu(std::vector<ContactPtr>& records, int firstId, bool useFilter) const
{
    auto* menu = new wxMenu;
    if (!m_Controller)
        return menu;
    for (const auto& [group, contacts] : m_Controller->GetShownContactsByGroup(useFilter)) {
        auto* submenu = new wxMenu;
        for (const ContactPtr& contact : contacts) {
            submenu->Append(firstId + static_cast<int>(records.size()), MenuLabel(contact->GetAlias()));
            records.push_back(contact);
        }
        menu->AppendSubMenu(submenu, MenuLabel(group));
    }
    return menu;
}

void CBuddyListCtrl::SortAlphabetically()
{
    if (m_Controller)
        m_Controller->SortAlphabetically();
}

wxWindow* CBuddyListCtrl::ParentWindow() const
{
    return wxGetTopLevelParent(const_cast<CBuddyListCtrl*>(this));
}

void CBuddyListCtrl::OpenSelectedConversation()
{
    const ContactPtr record = SelectedRecord();
    if (!record || IsGroup(record) || !m_Client)
        return;
    // The tree's record only supplies the alias. The conversation opens with the contact that the
    // list finds under it now, and nothing opens when it finds none.
    const ContactPtr contact = m_Client->GetContactList().FindContactByAlias(record->GetAlias(), false);
    const auto& open = GetContactWindowServices().m_OpenConversation;
    if (contact && open)
        open(*m_Client, contact, true, true, ParentWindow());
}

bool CBuddyListCtrl::OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files)
{
    int flags = 0;
    const wxTreeItemId item = HitTest(wxPoint(x, y), flags);
    const ContactPtr record = item.IsOk() ? GetRecord(item) : nullptr;
    // A drop on empty space, on a group or on a record without a positive user id is refused,
    // since there is nobody to send the files to.
    if (!record || IsGroup(record) || record->GetUserId() <= 0 || !m_Client)
        return false;
    if (const auto& send = GetContactWindowServices().m_SendDroppedFiles) {
        std::vector<std::string> names;
        for (const wxString& file : files)
            names.push_back(file.utf8_string());
        send(this, *m_Client, record, names);
    }
    return true;
}

// ---- items ----

ContactPtr CBuddyListCtrl::GetRecord(const wxTreeItemId& item) const
{
    if (!item.IsOk())
        return nullptr;
    // The cast holds because AddRoot in SetController, AppendRecord and InsertRecord all attach a
    // CBuddyTreeItemData; an item made in another way would have to do the same.
    const auto* data = static_cast<CBuddyTreeItemData*>(GetItemData(item));
    return data ? data->m_Record : nullptr;
}

// Flattens the tree without its root, each group followed by its contacts: group A with a and b,
// then group B, gives A, a, b, B. ApplyStep compares these positions one by one with the
// controller's shown records, so both have to use this order.
std::vector<wxTreeItemId> CBuddyListCtrl::GetItemsInOrder() const
{
    std::vector<wxTreeItemId> items;
    const wxTreeItemId root = GetRootItem();
    if (!root.IsOk())
        return items;
    wxTreeItemIdValue groupCookie;
    for (wxTreeItemId group = GetFirstChild(root, groupCookie); group.IsOk(); group = GetNextChild(root, groupCookie)) {
        items.push_back(group);
        // Each level needs its own cookie; sharing one would lose the place among the groups while
        // the children are walked.
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = GetFirstChild(group, cookie); child.IsOk(); child = GetNextChild(group, cookie))
            items.push_back(child);
    }
    return items;
}

wxTreeItemId CBuddyListCtrl::FindItem(const ContactPtr& record) const
{
    if (!record)
        return wxTreeItemId();
    // Records are compared by pointer, so another object with the same alias is not found. The
    // first match wins, which matters while a moved record has two items. Each call walks the tree
    // from the top.
    for (const wxTreeItemId& item : GetItemsInOrder()) {
        if (GetRecord(item) == record)
            return item;
    }
    return wxTreeItemId();
}

std::vector<CTreeItemState> CBuddyListCtrl::ItemStates() const
{
    std::vector<CTreeItemState> states;
    // The image is the one the item has at this moment, not the one its record calls for, so the
    // planner can notice an icon that is out of date.
    for (const wxTreeItemId& item : GetItemsInOrder())
        states.push_back({GetRecord(item), GetItemImage(item)});
    return states;
}

void CBuddyListCtrl::ApplyItemStyle(const wxTreeItemId& item, const CContact& record)
{
    // Each call starts from the window's own font, so an earlier italic or bold does not carry
    // over. The bold flag is set in each case too, as it is kept apart from the item's font and
    // would otherwise survive a change back to normal.
    wxFont font = GetFont();
    // The leading :: reaches the free function that takes a record; without it the tree's own
    // GetItemFont, which takes an item, would hide it.
    switch (::GetItemFont(record)) {
    case EItemFont::Italic:
        font.SetStyle(wxFONTSTYLE_ITALIC);
        font.SetWeight(wxFONTWEIGHT_NORMAL);
        SetItemFont(item, font);
        SetItemBold(item, false);
        break;
    case EItemFont::Bold:
        font.SetWeight(wxFONTWEIGHT_BOLD);
        SetItemFont(item, font);
        SetItemBold(item, true);
        break;
    case EItemFont::Normal:
        SetItemFont(item, font);
        SetItemBold(item, false);
        break;
    }
}

wxTreeItemId CBuddyListCtrl::AppendRecord(const wxTreeItemId& parent, const ContactPtr& record)
{
    const int image = GetItemImageIndex(*record);
    // The same image is given for the normal and the selected state, so selecting an item does not
    // change its icon.
    const wxTreeItemId item =
        AppendItem(parent, wxString::FromUTF8(record->GetAlias()), image, image, new CBuddyTreeItemData(record));
    // A new item has the normal font already.
    if (!IsGroup(record) && ::GetItemFont(*record) != EItemFont::Normal)
        ApplyItemStyle(item, *record);
    return item;
}

wxTreeItemId CBuddyListCtrl::InsertRecord(const wxTreeItemId& parent, const wxTreeItemId& after,
                                          const ContactPtr& record)
{
    const int image = GetItemImageIndex(*record);
    const wxString label = wxString::FromUTF8(record->GetAlias());
    // An invalid "after" stands for the first place: a step without a predecessor puts its record
    // above the others of that parent. A caller that looked for a predecessor in vain must stop
    // before this call, as ApplyStep does.
    const wxTreeItemId item = after.IsOk()
                                  ? InsertItem(parent, after, label, image, image, new CBuddyTreeItemData(record))
                                  : PrependItem(parent, label, image, image, new CBuddyTreeItemData(record));
    if (!IsGroup(record))
        ApplyItemStyle(item, *record);
    return item;
}

void CBuddyListCtrl::Rebuild()
{
    // The flag is cleared only after the inner block, so it is still set while the freezer's
    // destructor repaints. Tip requests that come in meanwhile keep the present tip and do not
    // touch items in the making.
    m_Rebuilding = true;
    {
        CWindowFreezer freezer(this);
        // The selection and the scroll place are remembered as records, since DeleteChildren makes
        // the item ids below the root invalid. The shared pointers live on and FindItem can look
        // for them in the new tree.
        const ContactPtr selected = SelectedRecord();
        const ContactPtr firstVisible = GetRecord(GetFirstVisibleItem());
        const wxTreeItemId root = GetRootItem();
        DeleteChildren(root);
        m_TooltipItem = root;
        std::vector<wxTreeItemId> expand;
        wxTreeItemId group;
        // A contact goes under the group that came last before it; one that precedes any group
        // gets no item. For the records A, a, b, B, C, c the groups to expand become A and C: b
        // finds A already at the end of the list, and B has no contacts.
        for (const ContactPtr& record : m_Controller->GetShownRecords()) {
            if (IsGroup(record)) {
                group = AppendRecord(root, record);
            } else if (group.IsOk()) {
                AppendRecord(group, record);
                if (expand.empty() || expand.back() != group)
                    expand.push_back(group);
            }
        }
        // Groups are opened only after they have been filled. One that was collapsed comes back
        // open if it has shown contacts, so a caller that wants the old state has to read
        // GetExpandedStates before and call SetExpanded after.
        for (const wxTreeItemId& item : expand)
            Expand(item);
        if (firstVisible && firstVisible != m_RootRecord) {
            if (const wxTreeItemId item = FindItem(firstVisible); item.IsOk())
                ScrollTo(item);
        }
        if (selected) {
            if (const wxTreeItemId item = FindItem(selected); item.IsOk())
                SelectItem(item);
        }
    }
    m_Rebuilding = false;
}

// Carries out one planned change, and returns false when the tree does not fit the step or the
// step asks for a rebuild. RefreshTree answers false with a full rebuild, so a refusal costs time
// but leaves no wrong tree.
bool CBuddyListCtrl::ApplyStep(const CTreeRefreshStep& step)
{
    using EAction = CTreeRefreshStep::EAction;
    switch (step.m_Action) {
    case EAction::FullRebuild:
        return false;
    case EAction::Delete: {
        // While a move is repaired the record has two items: the surplus one is the first that
        // stands where the shown records have something else.
        wxTreeItemId item;
        const std::vector<ContactPtr> shown = m_Controller->GetShownRecords();
        const std::vector<wxTreeItemId> items = GetItemsInOrder();
        // Say b moves from the front of group G to its end: the shown records are G, a, b, and
        // after the insertion the items are G, b, a, b. At index 1 the item is b but the shown
        // record is a, so this b goes and the one at index 3 stays. An item beyond the end of the
        // shown records is surplus as well.
        for (std::size_t i = 0; i < items.size() && !item.IsOk(); ++i) {
            if (GetRecord(items[i]) == step.m_Record && (i >= shown.size() || shown[i] != step.m_Record))
                item = items[i];
        }
        // A group's contacts would go with it: only a rebuild keeps them.
        if (!item.IsOk() || ItemHasChildren(item))
            return false;
        Delete(item);
        m_TooltipItem = GetRootItem();
        return true;
    }
    case EAction::SetImage: {
        const wxTreeItemId item = FindItem(step.m_Record);
        if (!item.IsOk())
            return false;
        SetItemImage(item, step.m_Image);
        // The selected state has an image of its own; without this call a selected contact would
        // go on showing its former icon.
        SetItemImage(item, step.m_Image, wxTreeItemIcon_Selected);
        return true;
    }
    case EAction::Insert:
        break;
    }
    if (!step.m_Record)
        return false;
    // A step without a parent places a record directly under the root, where the groups stand.
    const wxTreeItemId parent = step.m_Parent ? FindItem(step.m_Parent) : GetRootItem();
    const wxTreeItemId after = step.m_After ? FindItem(step.m_After) : wxTreeItemId();
    // A parent or predecessor that is named but not found means that the tree and the plan have
    // drifted apart. Without this test the invalid "after" would quietly put the record first.
    if (!parent.IsOk() || (step.m_After && !after.IsOk()))
        return false;
    InsertRecord(parent, after, step.m_Record);
    // The group is opened so that the new contact can be seen, even if the user had collapsed it.
    if (step.m_Parent)
        Expand(parent);
    return true;
}

void CBuddyListCtrl::RefreshTree(int mode)
{
    if (!m_Controller || !GetRootItem().IsOk())
        return;
    if (mode == REFRESH_FULL) {
        Rebuild();
        return;
    }
    // A change of two contacts is run as two plans for one contact. The states are read again for
    // the second, so it is planned on the tree as the first step left it. If either step fails,
    // the rebuild covers both and the loop ends.
    const int runs = mode == REFRESH_TWO_CONTACTS ? 2 : 1;
    const int planMode = mode == REFRESH_TWO_CONTACTS ? REFRESH_ONE_CONTACT : mode;
    for (int run = 0; run < runs; ++run) {
        m_Rebuilding = true;
        const bool applied = ApplyStep(m_Controller->PlanRefreshStep(planMode, ItemStates()));
        m_Rebuilding = false;
        if (!applied) {
            Rebuild();
            return;
        }
    }
}

// Holds nest as freezes do, so each call with true needs one with false before drawing resumes.
// The IsFrozen test lets a release without a hold pass, where a bare Thaw would be an error in
// wxWidgets.
void CBuddyListCtrl::HoldDrawing(bool hold)
{
    if (hold) {
        Freeze();
    } else if (IsFrozen()) {
        Thaw();
        Refresh();
    }
}

void CBuddyListCtrl::ClearItems()
{
    // The root stays, because RefreshTree does nothing in a tree without one.
    if (const wxTreeItemId root = GetRootItem(); root.IsOk())
        DeleteChildren(root);
    m_TooltipItem = GetRootItem();
}

bool CBuddyListCtrl::HasItem(const ContactPtr& record) const
{
    return FindItem(record).IsOk();
}

// Brings the label, icons and font of one item up to date where it stands. It does not move the
// item, so a change that affects the order or the group needs RefreshTree.
void CBuddyListCtrl::UpdateItem(const ContactPtr& record)
{
    const wxTreeItemId item = FindItem(record);
    if (!item.IsOk())
        return;
    SetItemText(item, wxString::FromUTF8(record->GetAlias()));
    const int image = GetItemImageIndex(*record);
    SetItemImage(item, image);
    SetItemImage(item, image, wxTreeItemIcon_Selected);
    if (!IsGroup(record))
        ApplyItemStyle(item, *record);
    // The kept tip text describes the record as it was, so it is dropped and built again when next
    // asked for.
    if (item == m_TooltipItem)
        m_TooltipItem = GetRootItem();
}

void CBuddyListCtrl::EnableTree(bool enable, bool focus)
{
    Enable(enable);
    if (enable && focus)
        SetFocus();
}

ContactPtr CBuddyListCtrl::SelectedRecord() const
{
    const wxTreeItemId item = GetSelection();
    // A selected root counts as no selection, so the commands built on this method see a group, a
    // contact or null.
    if (!item.IsOk() || item == GetRootItem())
        return nullptr;
    return GetRecord(item);
}

ContactPtr CBuddyListCtrl::GetSelectedRecord() const
{
    return SelectedRecord();
}

void CBuddyListCtrl::SelectRecord(const ContactPtr& record)
{
    const wxTreeItemId item = FindItem(record);
    if (!item.IsOk())
        return;
    // EnsureVisible opens the group if it is collapsed and scrolls to the item, so the selection
    // does not land out of sight.
    EnsureVisible(item);
    SelectItem(item);
}

// Returns one value per group in display order, leaving out contacts: an open group, a closed one
// and an open one give true, false, true. The position is the groupIndex that SetExpanded takes,
// so the two match only while the groups keep their order.
std::vector<bool> CBuddyListCtrl::GetExpandedStates() const
{
    std::vector<bool> states;
    for (const wxTreeItemId& item : GetItemsInOrder()) {
        if (IsGroup(GetRecord(item)))
            states.push_back(IsExpanded(item));
    }
    return states;
}

void CBuddyListCtrl::SetExpanded(std::size_t groupIndex, bool expanded)
{
    std::size_t index = 0;
    for (const wxTreeItemId& item : GetItemsInOrder()) {
        if (!IsGroup(GetRecord(item)))
            continue;
        // The index advances at groups only. For groupIndex 1 the first group compares 0 and is
        // passed over, the second compares 1 and is changed. An index past the last group changes
        // nothing.
        if (index++ != groupIndex)
            continue;
        if (expanded)
            Expand(item);
        else
            Collapse(item);
        return;
    }
}

void CBuddyListCtrl::ShowError(const wxString& caption, const wxString& text)
{
    ShowErrorMessage(this, caption, text);
}

// ---- tooltips ----

wxString CBuddyListCtrl::BuildTooltip(const wxTreeItemId& item) const
{
    const ContactPtr record = GetRecord(item);
    if (!record || record == m_RootRecord || !m_Client)
        return wxString();
    CTooltipGroupCounts counts;
    if (IsGroup(record)) {
        const CContactList& list = m_Client->GetContactList();
        // A negative count from the list is shown as 0.
        counts.m_Contacts = std::max(0, list.CountGroupMembers(record->GetAlias()));
        counts.m_Online = std::max(0, list.CountOnline(record->GetAlias()));
    }
    return BuildContactTooltip(record.get(), counts);
}

void CBuddyListCtrl::OnGetToolTip(wxTreeEvent& event)
{
    // The generic tree clears its tip on a veto: a refused request keeps the tip it has.
    if (m_Dragging || !IsEnabled() || m_Rebuilding) {
        event.SetToolTip(GetToolTipText());
        return;
    }
    const wxTreeItemId item = event.GetItem();
    int flags = 0;
    // The request is checked against where the mouse is now, because it may have moved on since
    // the event was sent. A tip for an item no longer under it is cleared.
    const wxTreeItemId under = HitTest(ScreenToClient(wxGetMousePosition()), flags);
    if (!item.IsOk() || under != item || !IsVisible(item)) {
        event.SetToolTip(wxString());
        return;
    }
    // The text is built once and reused while the mouse stays on the same item. Code that changes
    // or removes an item must therefore reset m_TooltipItem, or the old text would be shown.
    if (item != m_TooltipItem) {
        m_TooltipItem = item;
        m_TooltipText = BuildTooltip(item);
        ++m_TooltipBuilds;
    }
    event.SetToolTip(m_TooltipText);
}

// ---- drag and drop ----

void CBuddyListCtrl::OnBeginDrag(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk() || item == GetRootItem())
        return;
    // The dragged item is kept because the event that ends the drag names only the item dropped
    // on.
    m_DragItem = item;
    SelectItem(item);
    m_Dragging = true;
    // wxWidgets refuses a tree drag unless the handler allows it.
    event.Allow();
}

void CBuddyListCtrl::StopScrolling()
{
    m_ScrollTimer.Stop();
    m_ScrollUp = false;
    m_ScrollDown = false;
}

void CBuddyListCtrl::OnLeaveWindow(wxMouseEvent& event)
{
    if (m_Dragging) {
        // A position above the top edge scrolls up, and leaving at any other height scrolls down.
        // The timer then keeps the list moving although the mouse may send nothing more from
        // outside.
        m_ScrollUp = event.GetY() < 0;
        m_ScrollDown = !m_ScrollUp;
        if (!m_ScrollTimer.IsRunning())
            m_ScrollTimer.Start(DragScrollMs);
    }
    // The mouse handlers skip their events so that the tree's own handling of the mouse still
    // runs.
    event.Skip();
}

void CBuddyListCtrl::OnEnterWindow(wxMouseEvent& event)
{
    StopScrolling();
    event.Skip();
}

void CBuddyListCtrl::OnMotion(wxMouseEvent& event)
{
    if (m_Dragging) {
        const int height = GetClientSize().GetHeight();
        // With a margin of 10 and a height of 200, for example, Y from 0 to 9 scrolls up, 191 and
        // more scrolls down, and 10 to 190 stops. In a window so low that both hold, up wins.
        const bool up = event.GetY() < DragScrollMargin;
        const bool down = event.GetY() > height - DragScrollMargin;
        if (up || down) {
            m_ScrollUp = up;
            m_ScrollDown = !up;
            if (!m_ScrollTimer.IsRunning())
                m_ScrollTimer.Start(DragScrollMs);
        } else {
            StopScrolling();
        }
    }
    event.Skip();
}

void CBuddyListCtrl::ScrollStep()
{
    const int position = GetScrollPos(wxVERTICAL);
    const int thumb = GetScrollThumb(wxVERTICAL);
    const int range = GetScrollRange(wxVERTICAL);
    // Position, thumb and range are in scroll units. With a range of 100 and a thumb of 30,
    // position 69 still scrolls down and 70 is the end. At either end the timer runs on without
    // effect until StopScrolling.
    if (m_ScrollDown && position + thumb < range)
        ScrollLines(2);
    else if (m_ScrollUp && position > 0)
        ScrollLines(-2);
}

void CBuddyListCtrl::OnScrollTimer(wxTimerEvent& /*event*/)
{
    ScrollStep();
}

void CBuddyListCtrl::OnEndDrag(wxTreeEvent& event)
{
    StopScrolling();
    const wxTreeItemId drop = event.GetItem();
    const wxTreeItemId dragged = m_DragItem;
    // The drag state is cleared before the drop is judged, so a refused drop also ends the drag
    // and tips work again.
    m_DragItem = wxTreeItemId();
    m_Dragging = false;
    if (!m_Controller || !drop.IsOk() || !dragged.IsOk() || drop == dragged)
        return;
    // Both records are fetched before the controller is called, since a refresh during the move
    // can delete the items behind these ids.
    const ContactPtr record = GetRecord(dragged);
    const ContactPtr dropRecord = GetRecord(drop);
    if (!record || !dropRecord || dropRecord == m_RootRecord)
        return;
    if (IsGroup(record))
        m_Controller->MoveGroup(dropRecord, record);
    else
        m_Controller->MoveContact(dropRecord, record);
    m_Client->GetContactList().SetModified();
}

// ---- keys and mouse ----

void CBuddyListCtrl::OnKeyDown(wxTreeEvent& event)
{
    // A key dealt with here returns without Skip and so goes no further. F2 with nothing selected
    // is passed on like any unknown key.
    switch (event.GetKeyCode()) {
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE:
    case WXK_BACK:
        RemoveSelected();
        return;
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        OpenSelectedConversation();
        return;
    case WXK_F2:
        if (SelectedRecord()) {
            EditSelectedLabel();
            return;
        }
        break;
    default:
        break;
    }
    event.Skip();
}

void CBuddyListCtrl::OnLeftDClick(wxMouseEvent& event)
{
    int flags = 0;
    const wxTreeItemId item = HitTest(event.GetPosition(), flags);
    const ContactPtr record = GetRecord(item);
    // Only a hit on a contact's label or icon opens a conversation. Groups and clicks beside the
    // text are skipped to the tree, which keeps its usual response to them.
    if (record && !IsGroup(record) && record != m_RootRecord &&
        (flags & (wxTREE_HITTEST_ONITEMLABEL | wxTREE_HITTEST_ONITEMICON)) != 0) {
        // OpenSelectedConversation works on the selection, so the item that was hit has to be
        // selected first.
        SelectItem(item);
        OpenSelectedConversation();
        return;
    }
    event.Skip();
}

void CBuddyListCtrl::OnItemActivated(wxTreeEvent& event)
{
    // A group opens or closes; a contact's activation is the double click's conversation.
    if (event.GetItem().IsOk() && ItemHasChildren(event.GetItem()))
        event.Skip();
}

// ---- renaming ----

void CBuddyListCtrl::EditSelectedLabel()
{
    const wxTreeItemId item = GetSelection();
    if (!item.IsOk() || item == GetRootItem())
        return;
    // EditLabel sends its begin event before it returns, so the flag is set just while
    // OnBeginLabelEdit asks for it. Left set, it would also allow edits started by a click on an
    // unfocused tree.
    m_EditRequested = true;
    EditLabel(item);
    m_EditRequested = false;
}

void CBuddyListCtrl::OnBeginLabelEdit(wxTreeEvent& event)
{
    // A click on an unfocused tree must not start an edit; Rename and F2 always may.
    const ContactPtr record = GetRecord(event.GetItem());
    if (!record || record == m_RootRecord || (!m_EditRequested && FindFocus() != this))
        event.Veto();
}

void CBuddyListCtrl::OnEndLabelEdit(wxTreeEvent& event)
{
    if (event.IsEditCancelled())
        return;
    const ContactPtr record = GetRecord(event.GetItem());
    // The veto puts the old label back, so a name that RenameRecord refuses does not stay on
    // screen.
    if (!m_Controller || !record || !m_Controller->RenameRecord(record, event.GetLabel().utf8_string()))
        event.Veto();
}

// ---- removal ----

void CBuddyListCtrl::RemoveSelected()
{
    const ContactPtr record = SelectedRecord();
    if (!record || !m_Controller)
        return;
    if (IsGroup(record))
        RemoveGroupWithConfirmation(record->GetAlias());
    else
        m_Controller->RequestContactRemoval(record);
}

void CBuddyListCtrl::RemoveGroupWithConfirmation(const std::string& name)
{
    if (!m_Controller)
        return;
    const std::vector<std::string> names = m_Controller->GetGroupNames();
    // The contacts of a removed group need another group to go to, so the last one is refused
    // before any question is asked.
    if (names.size() == 1) {
        ShowErrorMessage(this, _("Error: Cannot Remove Only Group"),
                         wxString::Format(_("%s is the only group on your list, and cannot be removed."),
                                          wxString::FromUTF8(name)));
        return;
    }
    // A question still open from an earlier request is closed first, so that at most one is
    // tracked by m_RemoveGroupDlg.
    if (CRemoveGroupDlg* previous = m_RemoveGroupDlg.get())
        previous->Destroy();
    if (m_Client->GetContactList().CountGroupMembers(name) <= 0) {
        // Nothing moves; the target is only named, and never the group itself.
        const auto other = std::find_if(names.begin(), names.end(), [&name](const std::string& n) { return n != name; });
        m_Controller->RemoveGroup(name, other == names.end() ? std::string() : *other);
        return;
    }
    // The dialog is given the address of this local, so it must not write to it after this method
    // has returned; the value is used only after wxID_OK.
    std::string answer;
    auto* dialog = new CRemoveGroupDlg(m_Client, name, names, &answer, this);
    m_RemoveGroupDlg = dialog;
    wxWeakRef<CBuddyListCtrl> alive(this);
    const int result = dialog->ShowModal();
    // The tree may have gone while the question was open (log-off): it ended the dialog.
    if (!alive)
        return;
    // The dialog is asked for through the weak reference again, since it may have been destroyed
    // while it was open; the plain pointer would not tell.
    if (CRemoveGroupDlg* shown = m_RemoveGroupDlg.get())
        shown->Destroy();
    if (result == wxID_OK)
        m_Controller->RemoveGroup(name, answer);
}

// ---- context menu ----

std::string CBuddyListCtrl::GroupNameOf(const ContactPtr& record) const
{
    return IsGroup(record) ? record->GetAlias() : std::string();
}

std::vector<ContactPtr> CBuddyListCtrl::Invitees() const
{
    const ContactPtr record = SelectedRecord();
    if (!record || !m_Client)
        return {};
    // A single contact is returned whether online or not, while a group yields only its online
    // contacts and may so give an empty list.
    if (!IsGroup(record))
        return {record};
    std::vector<ContactPtr> online;
    for (const ContactPtr& contact : m_Client->GetContactList().GetGroupContacts(record->GetAlias())) {
        if (contact->IsOnline())
            online.push_back(contact);
    }
    return online;
}

// Titles and messages are filled in the same sorted order, so one index means the same saved
// message in both. The ids of the saved away items count along this order, which is why the menu
// and OnSavedAwayMessage both go through this method.
std::vector<std::string> CBuddyListCtrl::SortedAwayTitles(
    std::vector<std::pair<std::string, std::string>>* messages) const
{
    std::vector<std::string> titles;
    if (!m_Client)
        return titles;
    const CPreferenceStore& preferences = m_Client->GetPreferences();
    for (const CAwayMessage* message : preferences.m_AwayMessages.GetSorted(preferences.m_Away.GetSorting())) {
        titles.push_back(message->GetTitle().utf8_string());
        if (messages)
            messages->emplace_back(message->GetTitle().utf8_string(), message->GetMessage().utf8_string());
    }
    return titles;
}

void CBuddyListCtrl::FillAwayMessageMenu(wxMenu& menu, const ContactPtr& record)
{
    CCustomAwayFacts facts;
    facts.m_Group = IsGroup(record);
    if (facts.m_Group) {
        std::string title;
        std::string text;
        facts.m_Common = m_Client->GetContactList().GetGroupCustomAway(record->GetAlias(), title, text);
        facts.m_Title = title;
        facts.m_Text = text;
        // The common title is written to the group's record because the saved items below are
        // ticked by the record's title, for groups and contacts alike.
        if (facts.m_Common)
            record->SetAwayTitle(title);
    } else {
        facts.m_Title = record->GetAwayTitle();
        facts.m_Text = record->GetCustomAwayMessage();
    }
    const CCustomAwayPlan plan = PlanCustomAwayMenu(facts);
    menu.Check(ID_CONTACT_AWAY_NEW, plan.m_NewChecked);
    menu.Enable(ID_CONTACT_AWAY_EDIT, plan.m_EditEnabled);
    menu.Enable(ID_CONTACT_AWAY_CLEAR, plan.m_ClearEnabled);
    m_SavedAwayTitles = SortedAwayTitles(nullptr);
    const CSavedAwayItems items = PlanSavedAwayItems(m_SavedAwayTitles, record->GetAwayTitle(), true);
    AppendSavedAwayItems(menu, items.m_Labels, items.m_Checked);
}

// Gathers facts about the selected record, lets PlanContactMenu turn them into item states, and
// then fills the two submenus whose entries vary. The result is null without a selection or
// account; otherwise the caller owns it.
wxMenu* CBuddyListCtrl::BuildContextMenu()
{
    const ContactPtr record = SelectedRecord();
    if (!record || !m_Client)
        return nullptr;
    const CContactList& list = m_Client->GetContactList();
    const CPreferenceStore& preferences = m_Client->GetPreferences();
    const std::string name = record->GetAlias();
    CContactMenuFacts facts;
    facts.m_Group = IsGroup(record);
    facts.m_Detached = m_Client->IsDetached();
    const auto& voiceActive = GetDispatchHandlers().m_IsVoiceChatActive;
    // The handler may be unset, which reads as no voice chat.
    facts.m_VoiceActive = voiceActive && voiceActive(*m_Client);
    facts.m_FileSharingOff = preferences.m_FileSharing.IsDisableFileSharing();
    if (facts.m_Group) {
        facts.m_EmptyGroup = list.CountGroupMembers(name) <= 0;
        facts.m_Visibility = list.GetGroupVisibility(name);
        facts.m_FileSharing = list.GetGroupFileSharing(name);
        facts.m_AutoReceive = list.GetGroupAutoReceive(name);
        facts.m_DisablePopups = !facts.m_EmptyGroup && list.GetGroupDisablePopups(name);
    } else {
        facts.m_Self = record->GetUserId() == m_Client->GetUserId();
        facts.m_ConnectionLive = IsPeerConnected(m_Client, record.get());
        facts.m_ConnectionFailed = IsPeerUnreachable(m_Client, record.get());
        facts.m_AliasIsUsername = record->GetAlias() == record->GetUsername();
        facts.m_Visibility = record->GetVisibility();
        facts.m_FileSharing = record->GetFileSharing();
        facts.m_AutoReceive = record->GetAutoReceive();
        facts.m_DisablePopups = record->GetDisablePopups();
    }
    wxMenu* menu = ContactContextMenu();
    const CContactMenuPlan plan = PlanContactMenu(facts);
    // The plan names only the items to disable or tick; the others stay as ContactContextMenu made
    // them.
    for (int id : plan.m_Disabled)
        menu->Enable(id, false);
    for (int id : plan.m_Checked)
        menu->Check(id, true);
    if (wxMenuItem* away = menu->FindItem(ID_CONTACT_AWAY); away && away->GetSubMenu())
        FillAwayMessageMenu(*away->GetSubMenu(), record);

    const auto& conferences = GetContactWindowServices().m_GetConferenceNames;
    // The names are kept in a member because the menu command carries only an id, from which
    // OnInviteToConference finds the name by index.
    m_ConferenceNames = conferences ? conferences(*m_Client) : std::vector<std::string>();
    if (wxMenuItem* invite = menu->FindItem(ID_CONTACT_INVITE); invite && invite->GetSubMenu()) {
        wxMenu* submenu = invite->GetSubMenu();
        // Both ends of the id range are usable, hence the 1: ids 100 to 109 would hold ten names.
        // Further names are left out, as their ids would run into those of other commands.
        const int count = std::min<int>(static_cast<int>(m_ConferenceNames.size()),
                                        ID_CONTACT_CONFERENCE_LAST - ID_CONTACT_CONFERENCE_FIRST + 1);
        if (count > 0)
            submenu->AppendSeparator();
        for (int i = 0; i < count; ++i)
            submenu->Append(ID_CONTACT_CONFERENCE_FIRST + i, MenuLabel(m_ConferenceNames[static_cast<std::size_t>(i)]));
    }
    return menu;
}

void CBuddyListCtrl::OnItemMenu(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    // The menu and its commands work on the selection, so the item clicked is selected before the
    // menu is built.
    if (item.IsOk() && item != GetRootItem() && item != GetSelection())
        SelectItem(item);
    // PopupMenu does not take the menu over, so it is freed here once the menu has closed.
    std::unique_ptr<wxMenu> menu(BuildContextMenu());
    if (!menu)
        return;
    PopupMenu(menu.get(), event.GetPoint());
}

void CBuddyListCtrl::ApplyCustomAway(const ContactPtr& record, const std::string& title, const std::string& text)
{
    if (m_Controller && record)
        m_Controller->SetCustomAway(record, title, text);
}

void CBuddyListCtrl::OnMenuCommand(wxCommandEvent& event)
{
    const ContactPtr record = SelectedRecord();
    if (!record || !m_Client || !m_Controller)
        return;
    CClientCore& account = *m_Client;
    const CContactWindowServices& services = GetContactWindowServices();
    const bool group = IsGroup(record);
    // For a group this is null, which makes the commands meant for a single contact do nothing.
    const ContactPtr contact = group ? nullptr : record;
    wxWindow* parent = ParentWindow();
    // The items that set a letter are handled first and return, so the switch further down sees
    // only the other commands.
    const CLetterItem letter = LetterOfMenuItem(event.GetId());
    switch (letter.m_Setting) {
    case ELetterSetting::Visibility:
        m_Controller->ChangeVisibility(record, letter.m_Letter);
        return;
    case ELetterSetting::FileSharing:
        m_Controller->SetFileSharing(record, letter.m_Letter);
        return;
    case ELetterSetting::AutoReceive:
        m_Controller->SetAutoReceive(record, letter.m_Letter);
        return;
    case ELetterSetting::None:
        break;
    }
    // Serves the services that take account, contact and window, and drops the call when there is
    // no contact or the service is not set. It captures by reference and so is only for use within
    // this method.
    const auto withContact = [&](const auto& service) {
        if (contact && service)
            service(account, contact, parent);
    };
    switch (event.GetId()) {
    case ID_CONTACT_STATUS_PROFILE:
        withContact(services.m_ShowStatusProfile);
        break;
    case ID_CONTACT_VIEW_LOG:
        withContact(services.m_ViewConversationLog);
        break;
    case ID_CONTACT_URL_HISTORY:
        if (contact && services.m_ShowContactUrlHistory)
            services.m_ShowContactUrlHistory(account, contact->GetAlias(), parent);
        break;
    case ID_CONTACT_DIRECTORY:
        withContact(services.m_ShowDirectoryInfo);
        break;
    case ID_CONTACT_SEND_FILE:
        withContact(services.m_SendFile);
        break;
    case ID_CONTACT_SHARED_FILES:
        withContact(services.m_ShowSharedFiles);
        break;
    case ID_CONTACT_VOICE:
        if (contact && contact->GetUserId() > 0)
            withContact(services.m_StartVoiceChat);
        break;
    case ID_CONTACT_CONFERENCES:
        withContact(services.m_ShowConferenceList);
        break;
    case ID_CONTACT_CONQUEST:
        withContact(services.m_StartConquestGame);
        break;
    case ID_CONTACT_NEW_CONFERENCE:
        if (services.m_InviteToConference)
            services.m_InviteToConference(account, Invitees(), parent);
        break;
    case ID_CONTACT_RESET_CONNECTION:
        if (contact)
            DropPeerConnection(&account, contact.get());
        break;
    case ID_CONTACT_DISABLE_DIRECT:
        if (contact)
            AbortPeerConnection(&account, contact);
        break;
    case ID_CONTACT_AWAY_NEW:
        // The editor answers later through EVT_AWAY_MESSAGES_CHANGED, and the selection may be
        // another by then, so the record is remembered now.
        m_AwayTarget = record;
        if (services.m_ShowAwayMessageEditor)
            services.m_ShowAwayMessageEditor(account, this, std::string());
        break;
    case ID_CONTACT_AWAY_EDIT: {
        std::string title = record->GetAwayTitle();
        std::string text = record->GetCustomAwayMessage();
        // A group's title and text come from the contact list, not from its own record; if the
        // list reports none for the group, there is nothing to edit.
        if (group && !account.GetContactList().GetGroupCustomAway(record->GetAlias(), title, text))
            break;
        if (text.empty())
            break;
        m_AwayTarget = record;
        if (services.m_EditAwayMessage)
            services.m_EditAwayMessage(account, this, title, text);
        break;
    }
    case ID_CONTACT_AWAY_CLEAR:
        // For a group the clearing is passed on without a look at its own record's text, while a
        // contact that has no message needs no call.
        if (group || !record->GetCustomAwayMessage().empty())
            ApplyCustomAway(record, std::string(), std::string());
        break;
    case ID_CONTACT_DISABLE_ALERTS:
        m_Controller->SetDisablePopups(record, event.IsChecked());
        break;
    case ID_CONTACT_CUSTOM_ALERT:
        if (services.m_ShowContactAlertSettings)
            services.m_ShowContactAlertSettings(account, contact, GroupNameOf(record), parent);
        break;
    case ID_CONTACT_COPY_NAME:
        if (wxTheClipboard->Open()) {
            wxTheClipboard->Clear();
            // The clipboard owns the data object from here on. A contact is copied by user name,
            // not by the alias shown in the tree; a group by its alias.
            wxTheClipboard->SetData(
                new wxTextDataObject(wxString::FromUTF8(group ? record->GetAlias() : record->GetUsername())));
            // Flush keeps the text available after the program has ended.
            wxTheClipboard->Flush();
            wxTheClipboard->Close();
        }
        break;
    case ID_CONTACT_RESTORE_NAME:
        if (contact)
            m_Controller->RestoreOriginalName(contact);
        break;
    case ID_CONTACT_RENAME:
        EditSelectedLabel();
        break;
    case ID_CONTACT_REMOVE:
        RemoveSelected();
        break;
    default:
        event.Skip();
        break;
    }
}

void CBuddyListCtrl::OnSavedAwayMessage(wxCommandEvent& event)
{
    const ContactPtr record = SelectedRecord();
    std::vector<std::pair<std::string, std::string>> messages;
    SortedAwayTitles(&messages);
    // The id FIRST + 2 stands for the third saved message in sorted order. The list is read afresh
    // for the texts, and an index beyond its end does nothing.
    const std::size_t index = static_cast<std::size_t>(event.GetId() - ID_MAIN_SAVED_AWAY_FIRST);
    if (record && index < messages.size())
        ApplyCustomAway(record, messages[index].first, messages[index].second);
}

void CBuddyListCtrl::OnAwayMessagesChanged(wxCommandEvent& event)
{
    // The payload is taken before anything is tested, so that it is freed even when no record is
    // waiting for it.
    const std::unique_ptr<CAwayMessage> message = TakeEventPayload<CAwayMessage>(event);
    // The target is moved out and cleared before use: one opened editor changes one record once,
    // and a later event without a new target is ignored.
    const ContactPtr target = std::move(m_AwayTarget);
    m_AwayTarget.reset();
    if (message && target)
        ApplyCustomAway(target, message->GetTitle().utf8_string(), message->GetMessage().utf8_string());
}

void CBuddyListCtrl::OnInviteToConference(wxCommandEvent& event)
{
    const std::size_t index = static_cast<std::size_t>(event.GetId() - ID_CONTACT_CONFERENCE_FIRST);
    const auto& invite = GetContactWindowServices().m_InviteToNamedConference;
    // The conference name comes from the menu built last, the people to invite from the selection
    // as it is now.
    if (m_Client && invite && index < m_ConferenceNames.size())
        invite(*m_Client, m_ConferenceNames[index], Invitees());
}
