#pragma once
// What the contact-list controller asks of the contact tree that shows it. The tree is a thin
// view: it keeps one item per shown record (groups under the root, contacts under their group)
// and takes every decision from the controller (CContactListController): which records are shown
// (GetShownRecords), how (GetItemImageIndex, GetItemFont in ContactDisplayRules.h) and how to
// repair a difference (PlanRefreshStep). Texts are UTF-8 in the records; the view converts them.
// Main thread only; the controller never keeps anything the view hands it beyond the call.
#include "session/Contact.h"

#include <wx/string.h>

#include <cstddef>
#include <vector>

class CContactTreeView
{
public:
    virtual ~CContactTreeView() = default;

    // Brings the items in line with the controller's shown records: REFRESH_FULL rebuilds
    // (keeping the selection and the first visible record), the step modes plan and apply one
    // repair each (mode 2: two). See ETreeRefresh.
    virtual void RefreshTree(int mode) = 0;
    // Deletes every item (a download starts over).
    virtual void ClearItems() = 0;
    // While a download's records arrive reply after reply the tree is held: nothing of it is
    // drawn until the hold ends, and then it is drawn once. Calls come in pairs, never nested.
    virtual void HoldDrawing(bool hold) = 0;
    virtual bool HasItem(const ContactPtr& record) const = 0;
    // The record's label, image or font changed: its item, when it has one, shows them again.
    virtual void UpdateItem(const ContactPtr& record) = 0;
    // A request that changes the list disables the tree until its answer; `focus` gives the
    // enabled tree the keyboard focus.
    virtual void EnableTree(bool enable, bool focus) = 0;
    // Null when nothing (or the root) is selected.
    virtual ContactPtr GetSelectedRecord() const = 0;
    // Finds the record's item, scrolls it into view and selects it; nothing when it has none.
    virtual void SelectRecord(const ContactPtr& record) = 0;
    // Expanded states of the group items in screen order, and setting one of them.
    virtual std::vector<bool> GetExpandedStates() const = 0;
    virtual void SetExpanded(std::size_t groupIndex, bool expanded) = 0;
    // A message box titled `caption` with an error icon and an OK button.
    virtual void ShowError(const wxString& caption, const wxString& text) = 0;
};
