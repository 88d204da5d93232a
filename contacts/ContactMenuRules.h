#pragma once
// Which items of the contact tree's context menu are greyed or ticked, and what its custom away
// submenu offers. No wx: the tree gathers the facts of the selected contact or group, asks here
// and applies the plan to the menu it built (layouts/ContactLayouts.h has the ids).
#include <cstddef>
#include <string>
#include <vector>

struct CContactMenuFacts
{
    bool m_Group = false;
    bool m_EmptyGroup = false;
    bool m_Detached = false;
    bool m_VoiceActive = false;
    // The contact is the user's own account.
    bool m_Self = false;
    bool m_ConnectionLive = false;
    bool m_ConnectionFailed = false;
    // "DisableFileSharing" of the file-sharing preferences.
    bool m_FileSharingOff = false;
    bool m_AliasIsUsername = false;
    // The contact's letters, or those every contact of a group shares (0: they differ).
    char m_Visibility = 0;
    char m_FileSharing = 0;
    char m_AutoReceive = 0;
    // The contact's "DisablePopups"; for a group, every contact has it.
    bool m_DisablePopups = false;
};

struct CContactMenuPlan
{
    std::vector<int> m_Disabled;
    std::vector<int> m_Checked;

    bool IsDisabled(int id) const;
    bool IsChecked(int id) const;
};

CContactMenuPlan PlanContactMenu(const CContactMenuFacts& facts);

// The letter items of the Visibility, File Sharing and Auto-Receive submenus.
enum class ELetterSetting
{
    None,
    Visibility,
    FileSharing,
    AutoReceive
};

struct CLetterItem
{
    ELetterSetting m_Setting = ELetterSetting::None;
    char m_Letter = 0;
};

// What a menu id sets; ELetterSetting::None for any other id.
CLetterItem LetterOfMenuItem(int id);

// The custom away texts of a contact, or the ones every contact of a group shares.
struct CCustomAwayFacts
{
    bool m_Group = false;
    // A group's contacts all have the same title and text.
    bool m_Common = true;
    std::string m_Title;
    std::string m_Text;
};

struct CCustomAwayPlan
{
    bool m_NewChecked = false;
    bool m_EditEnabled = true;
    bool m_ClearEnabled = true;
};

CCustomAwayPlan PlanCustomAwayMenu(const CCustomAwayFacts& facts);

// Saved away messages as menu items: the label is the title cut to 40 characters (a literal
// "&" doubled so it is no mnemonic); `checked` is the index of the first title equal to
// `currentTitle` (none when `check` is false or nothing matches).
struct CSavedAwayItems
{
    static constexpr std::size_t MaxTitleCharacters = 40;
    static constexpr std::size_t None = static_cast<std::size_t>(-1);

    std::vector<std::string> m_Labels;
    std::size_t m_Checked = None;
};

CSavedAwayItems PlanSavedAwayItems(const std::vector<std::string>& titles, const std::string& currentTitle, bool check);
