#pragma once
// CChatConsolidatedListCtrl: the list of open conversations on the left of the grouped
// conversation window, one line per conversation with the contact's state image and display
// name, its user id as item data. A line highlighted in orange holds unread messages. Its list
// events go to the grouped window, which decides what a selection means; the control keeps the
// lines, their images and marks, and takes files dropped on a line for that line's contact.
// Main thread only.
#include "session/Contact.h"

#include <wx/listctrl.h>

#include <cstdint>
#include <string>
#include <vector>

class CClientCore;

class CChatConsolidatedListCtrl : public wxListCtrl
{
public:
    static constexpr int ColumnWidth = 98;

    CChatConsolidatedListCtrl();
    CChatConsolidatedListCtrl(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style);

    // Also makes the column and the image list from the account's theme.
    void SetClient(CClientCore& client);
    // The image list again, from the account's theme.
    void RebuildImageList();

    // A new first line for the contact; returns its index.
    long AddConversation(const ContactPtr& contact);
    // The line whose item data is the user id, or -1.
    long FindConversation(std::int32_t contactId) const;
    std::int32_t GetContactId(long index) const;
    // Moves the contact's line to the top (unchanged when it is there already).
    void MoveToTop(const ContactPtr& contact);
    // The line's image from the contact's presence, when it changed.
    void RefreshImage(const ContactPtr& contact);
    void SetAlias(const ContactPtr& contact);

    // Unread marks: black text on orange.
    void MarkUnread(std::int32_t contactId);
    void ClearUnread(std::int32_t contactId);
    bool IsUnread(std::int32_t contactId) const;

    long GetSelectedIndex() const;
    // Selects and focuses the line (which makes it the window's current conversation).
    void SelectConversation(long index);

    // Files dropped at (x, y) in client coordinates: they go to the contact of the line there.
    // False when there is no line there or its name is no contact's (the user is told).
    bool OnDropFiles(wxCoord x, wxCoord y, const std::vector<std::string>& files);

private:
    CClientCore* m_Client = nullptr;

    wxDECLARE_DYNAMIC_CLASS(CChatConsolidatedListCtrl);
};

// Files dropped at (x, y), in client coordinates, on a list whose lines show display names (the
// grouped window's conversations, a conference's participants) and hold their user ids: they go
// to the line's contact, handed on with `sender` as their window. A line of somebody who is no
// contact gets the "not on your contact list" box. False when nothing was handed on.
bool SendFilesDroppedOnLine(wxListCtrl& list, CClientCore& client, wxWindow* sender, wxCoord x, wxCoord y,
                            const std::vector<std::string>& files);
