#pragma once
// What the contact tree shows of a record and how: the display flags and search filter, the item
// image and font, and the single repairs ("refresh steps") that bring the tree's items in line
// with the ordered list without rebuilding it. No wx; the tree applies what these decide.
#include "session/Contact.h"

#include <cstddef>
#include <string>
#include <vector>

// Display flags of the tree ("ListStyle").
enum EListStyle : int
{
    LIST_STYLE_ONLINE = 2,  // online contacts
    LIST_STYLE_AWAY = 4,    // away contacts
    LIST_STYLE_OFFLINE = 8, // offline and blocked contacts
    LIST_STYLE_DEFAULT = 14
};
// A value with the lowest bit set stands for 30 (everything shown).
int NormalizeListStyle(int flags);

// Every blank-separated word of the filter occurs in the name; letter case is ignored (ASCII and
// the Latin-1 letters). A filter of blanks only matches every name.
bool MatchesFilter(const std::string& name, const std::string& filter);

// The display rule: a group record is always shown; a contact by its presence and the flags, or,
// when a filter is in use and not empty, by the filter alone (display name or username).
bool IsContactShown(const CContact& record, int listStyle, const std::string& filter, bool useFilter);

// Images of the tree's image list, in list order.
enum EItemImage : int
{
    IMAGE_ONLINE = 0,
    IMAGE_AWAY = 1,
    IMAGE_OFFLINE = 2,
    IMAGE_DETACHED = 3,
    IMAGE_SYSTEM_CONTACT = 4,
    IMAGE_GROUP = 5,
    IMAGE_CHATTY = 6
};
int GetItemImageIndex(const CContact& record);

enum class EItemFont
{
    Normal,
    Italic, // always invisible ('I')
    Bold    // blocked ('B'): bold weight and bold item
};
EItemFont GetItemFont(const CContact& record);

// ---- refresh steps ----

// One item of the tree as it stands, in display order (groups and their contacts).
struct CTreeItemState
{
    ContactPtr m_Record; // null: an item without record data
    int m_Image = 0;
};

// The one repair a step refresh makes.
struct CTreeRefreshStep
{
    enum class EAction
    {
        FullRebuild, // no difference found, or none this step can repair
        Delete,      // delete the item of m_Record
        Insert,      // a new item for m_Record under m_Parent (null: the root), behind m_After
                     // (null: first child); a contact's group item is then expanded
        SetImage     // give the item of m_Record the image m_Image
    };
    EAction m_Action = EAction::FullRebuild;
    ContactPtr m_Record;
    ContactPtr m_Parent;
    ContactPtr m_After;
    int m_Image = 0;
};

// Refresh modes of the tree.
enum ETreeRefresh : int
{
    REFRESH_FULL = -1,
    REFRESH_ONE_CONTACT = 1,
    REFRESH_TWO_CONTACTS = 2, // the tree plans and applies a mode-1 step twice
    REFRESH_ONE_GROUP = 3
};

// The first difference between the items and the shown records (list order, groups and shown
// contacts), repaired. Mode 3 compares group items with group records only; modes 1 and 2
// compare everything and also repair images.
CTreeRefreshStep PlanTreeRefreshStep(int mode, const std::vector<CTreeItemState>& items,
                                     const std::vector<ContactPtr>& shown);
