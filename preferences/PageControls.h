#pragma once
// What the Preferences pages share in handling their controls: reading and setting controls by
// layout id (a control that is not on the page is left alone and reads as empty or off), the
// path labels of core/, the folder and file checks of the path labels, the folder chooser that
// fills a label, and the posted button click by which a page's question opens its chooser only
// after the question has closed. Main thread only.

#include "layouts/ContactAlertLayouts.h"
#include "preferences/PreferencesPage.h"

#include <wx/string.h>

#include <cstddef>

// A folder that exists (an empty text never does).
bool IsExistingFolder(const wxString& path);
// A file that exists and is no folder.
bool IsExistingFile(const wxString& path);

// Makes the core's path label (shortened to fit, "None specified" when empty) for a layout.
CLayoutPathMaker MakePathLabelMaker();

// The full text of a label (a path label gives its whole path).
wxString GetLabelText(const CPreferencesPage& page, int id);
void SetLabelText(const CPreferencesPage& page, int id, const wxString& text);
void EnableControl(const CPreferencesPage& page, int id, bool enable);

// A check box of a page and the flag of a group that it shows.
template <class Group>
struct CFlagBox
{
    int m_Id;
    bool Group::*m_Flag;
};

template <class Group, std::size_t Count>
void ShowFlags(const CPreferencesPage& page, const Group& group, const CFlagBox<Group> (&boxes)[Count])
{
    for (const CFlagBox<Group>& box : boxes)
        page.SetChecked(box.m_Id, group.*box.m_Flag);
}

// A flag whose box is not on the page keeps its value.
template <class Group, std::size_t Count>
void StoreFlags(const CPreferencesPage& page, Group& group, const CFlagBox<Group> (&boxes)[Count])
{
    for (const CFlagBox<Group>& box : boxes)
        if (page.FindCtrl(box.m_Id))
            group.*box.m_Flag = page.IsChecked(box.m_Id);
}

// The folder chooser with the message, starting at the label's folder when it exists; a chosen
// folder goes into the label (nothing reaches a group before the page commits).
void BrowseFolderIntoLabel(CPreferencesPage& page, int labelId, const wxString& message);

// Queues a click of the page's button (event object the button) to the page itself: it runs
// once the current event, and any box it shows, is over. Nothing when the button is not there.
void PostButtonClick(CPreferencesPage& page, int buttonId);
