#pragma once
// CBuddyListCtrl: the contact tree inside the main window. It is the view of the account's
// contact-list controller (CContactListController), which it owns: the controller decides what
// is shown and how, holds the order, runs the exchanges and edits the list; the tree keeps one
// item per shown record (groups under the hidden root, contacts under their group), applies
// the controller's refresh steps, and turns the user's clicks, keys, drags, label edits and
// context-menu commands into calls of the controller or of the windows of other folders
// (CContactWindowServices, an absent entry doing nothing).
//
// Items carry a CBuddyTreeItemData with the record they show. The image list comes from the
// account's theme in the order of EItemImage. Message boxes go through ShowErrorMessage.
// Main thread only.
#include "contacts/ContactListController.h"
#include "contacts/ContactTreeView.h"

#include <wx/timer.h>
#include <wx/treectrl.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CClientCore;
class CRemoveGroupDlg;
class wxMenu;

class CBuddyTreeItemData : public wxTreeItemData
{
public:
    explicit CBuddyTreeItemData(ContactPtr record) : m_Record(std::move(record)) {}
    ContactPtr m_Record;
};

class CBuddyListCtrl : public wxTreeCtrl, public CContactTreeView
{
public:
    static constexpr int ID_TIMER_DRAG_SCROLL = 7100;
    static constexpr int DragScrollMs = 225;
    // Within this many pixels of the top or bottom edge a drag scrolls (the mouse is captured
    // during a drag, so leaving the window is not always reported).
    static constexpr int DragScrollMargin = 12;

    CBuddyListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style);
    ~CBuddyListCtrl() override;

    // Makes the account's controller (its events go to `owner`), the image list and the root.
    // Once.
    void SetClient(CClientCore& account, wxEvtHandler* owner);
    // Tests: a controller made by the caller (fake clock, recording hooks).
    void SetController(std::unique_ptr<CContactListController> controller);
    CContactListController* GetController() const { return m_Controller.get(); }
    CClientCore* GetClient() const { return m_Client; }

    // ---- what the main window asks ----
    void SetListStyle(int flags);
    int GetListStyle() const;
    void SetFilter(const wxString& filter);
    ContactPtr GetFirstContact() const;
    // A menu with one submenu per group that shows contacts, one item per shown contact, ids
    // from firstId in the order the records are appended to `records`.
    wxMenu* BuildContactMenu(std::vector<ContactPtr>& records, int firstId, bool useFilter) const;
    void SortAlphabetically();
    // The theme changed: a new image list, then a full rebuild.
    void ReloadImages();
    void OpenSelectedConversation();
    // Files dropped at (x, y): offered to the contact there; false when no contact is there.
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files);

    // ---- the user's editing ----
    void RemoveSelected();
    void RemoveGroupWithConfirmation(const std::string& name);
    // Starts editing the selected item's label (Rename, F2).
    void EditSelectedLabel();

    // ---- CContactTreeView ----
    void RefreshTree(int mode) override;
    void ClearItems() override;
    void HoldDrawing(bool hold) override;
    bool HasItem(const ContactPtr& record) const override;
    void UpdateItem(const ContactPtr& record) override;
    void EnableTree(bool enable, bool focus) override;
    ContactPtr GetSelectedRecord() const override;
    void SelectRecord(const ContactPtr& record) override;
    std::vector<bool> GetExpandedStates() const override;
    void SetExpanded(std::size_t groupIndex, bool expanded) override;
    void ShowError(const wxString& caption, const wxString& text) override;

    // ---- for tests and the screenshot tool ----
    wxTreeItemId FindItem(const ContactPtr& record) const;
    ContactPtr GetRecord(const wxTreeItemId& item) const;
    // Every item below the root in display order (groups, then their contacts).
    std::vector<wxTreeItemId> GetItemsInOrder() const;
    // The context menu for the selected item as it would pop up (the caller owns it); null when
    // nothing is selected.
    wxMenu* BuildContextMenu();
    // The tooltip text of an item, as a hover would build it.
    wxString BuildTooltip(const wxTreeItemId& item) const;
    int GetTooltipBuilds() const { return m_TooltipBuilds; }
    wxTimer& GetScrollTimer() { return m_ScrollTimer; }
    bool IsDragging() const { return m_Dragging; }
    CRemoveGroupDlg* GetRemoveGroupDlg() const { return m_RemoveGroupDlg.get(); }
    // One tick of the drag auto-scroll.
    void ScrollStep();
    // What the saved-away items (12000 on) of the last context menu stand for.
    const std::vector<std::string>& GetSavedAwayTitles() const { return m_SavedAwayTitles; }
    const std::vector<std::string>& GetConferenceNames() const { return m_ConferenceNames; }
    const ContactPtr& GetAwayTarget() const { return m_AwayTarget; }

private:
    void BuildImageList();
    void Rebuild();
    bool ApplyStep(const CTreeRefreshStep& step);
    std::vector<CTreeItemState> ItemStates() const;
    wxTreeItemId AppendRecord(const wxTreeItemId& parent, const ContactPtr& record);
    wxTreeItemId InsertRecord(const wxTreeItemId& parent, const wxTreeItemId& after, const ContactPtr& record);
    void ApplyItemStyle(const wxTreeItemId& item, const CContact& record);
    ContactPtr SelectedRecord() const;
    std::string GroupNameOf(const ContactPtr& record) const;
    // The selected contact, or the online contacts of the selected group.
    std::vector<ContactPtr> Invitees() const;
    void FillAwayMessageMenu(wxMenu& menu, const ContactPtr& record);
    std::vector<std::string> SortedAwayTitles(std::vector<std::pair<std::string, std::string>>* messages) const;
    void ApplyCustomAway(const ContactPtr& record, const std::string& title, const std::string& text);
    void StopScrolling();
    wxWindow* ParentWindow() const;

    void OnGetToolTip(wxTreeEvent& event);
    void OnLeaveWindow(wxMouseEvent& event);
    void OnEnterWindow(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void OnScrollTimer(wxTimerEvent& event);
    void OnAwayMessagesChanged(wxCommandEvent& event);
    void OnBeginDrag(wxTreeEvent& event);
    void OnEndDrag(wxTreeEvent& event);
    void OnKeyDown(wxTreeEvent& event);
    void OnLeftDClick(wxMouseEvent& event);
    void OnItemActivated(wxTreeEvent& event);
    void OnItemMenu(wxTreeEvent& event);
    void OnBeginLabelEdit(wxTreeEvent& event);
    void OnEndLabelEdit(wxTreeEvent& event);
    void OnMenuCommand(wxCommandEvent& event);
    void OnSavedAwayMessage(wxCommandEvent& event);
    void OnInviteToConference(wxCommandEvent& event);

    std::unique_ptr<CContactListController> m_Controller;
    CClientCore* m_Client = nullptr;
    wxWeakRef<CRemoveGroupDlg> m_RemoveGroupDlg;
    bool m_Rebuilding = false;
    ContactPtr m_RootRecord;
    wxTreeItemId m_DragItem;
    ContactPtr m_AwayTarget;
    std::vector<std::string> m_ConferenceNames;
    std::vector<std::string> m_SavedAwayTitles;
    wxTreeItemId m_TooltipItem;
    wxString m_TooltipText;
    int m_TooltipBuilds = 0;
    bool m_EditRequested = false;
    bool m_Dragging = false;
    bool m_ScrollUp = false;
    bool m_ScrollDown = false;
    wxTimer m_ScrollTimer;
};
