/*
 * Works out what the contact menus should show from plain facts and returns it as a plan, without
 * touching any menu. One table links menu ids to setting letters and is used in both directions:
 * LetterOfMenuItem goes from an id to its letter, PlanContactMenu from the current letters to the
 * check marks. The functions for away messages are independent of it, and none of them keeps
 * state.
 */
#include "contacts/ContactMenuRules.h"

#include "layouts/ContactLayouts.h"
#include "session/LoginRecords.h"

#include <algorithm>

namespace {

struct LetterRow
{
    int m_Id;
    ELetterSetting m_Setting;
    char m_Letter;
};

// 'D' stands in three rows and 'Y' and 'N' in two, so a letter identifies an item only together
// with its setting.
const LetterRow kLetterRows[] = {
    {ID_CONTACT_VISIBILITY_DEFAULT, ELetterSetting::Visibility, 'D'},
    {ID_CONTACT_VISIBILITY_VISIBLE, ELetterSetting::Visibility, 'V'},
    {ID_CONTACT_VISIBILITY_INVISIBLE, ELetterSetting::Visibility, 'I'},
    {ID_CONTACT_VISIBILITY_BLOCKED, ELetterSetting::Visibility, 'B'},
    {ID_CONTACT_SHARING_DEFAULT, ELetterSetting::FileSharing, 'D'},
    {ID_CONTACT_SHARING_ENABLED, ELetterSetting::FileSharing, 'Y'},
    {ID_CONTACT_SHARING_AUTO, ELetterSetting::FileSharing, 'A'},
    {ID_CONTACT_SHARING_DISABLED, ELetterSetting::FileSharing, 'N'},
    {ID_CONTACT_RECEIVE_DEFAULT, ELetterSetting::AutoReceive, 'D'},
    {ID_CONTACT_RECEIVE_ENABLED, ELetterSetting::AutoReceive, 'Y'},
    {ID_CONTACT_RECEIVE_DISABLED, ELetterSetting::AutoReceive, 'N'},
};

} // namespace

CLetterItem LetterOfMenuItem(int id)
{
    for (const LetterRow& row : kLetterRows) {
        if (row.m_Id == id)
            return {row.m_Setting, row.m_Letter};
    }
    // An id outside the table gives a default CLetterItem.
    return {};
}

bool CContactMenuPlan::IsDisabled(int id) const
{
    // An id the plan does not list counts as enabled.
    return std::find(m_Disabled.begin(), m_Disabled.end(), id) != m_Disabled.end();
}

bool CContactMenuPlan::IsChecked(int id) const
{
    return std::find(m_Checked.begin(), m_Checked.end(), id) != m_Checked.end();
}

CContactMenuPlan PlanContactMenu(const CContactMenuFacts& facts)
{
    CContactMenuPlan plan;
    const auto disable = [&plan](int id, bool when) {
        if (when)
            plan.m_Disabled.push_back(id);
    };
    const bool group = facts.m_Group;
    // The empty flag counts only for groups; on a single contact it is ignored.
    const bool emptyGroup = group && facts.m_EmptyGroup;
    for (int id : {ID_CONTACT_STATUS_PROFILE, ID_CONTACT_VIEW_LOG, ID_CONTACT_URL_HISTORY, ID_CONTACT_SEND_FILE,
                   ID_CONTACT_SHARED_FILES, ID_CONTACT_CONFERENCES})
        disable(id, group);
    disable(ID_CONTACT_DIRECTORY, group || facts.m_Detached);
    disable(ID_CONTACT_VOICE, group || facts.m_VoiceActive);
    disable(ID_CONTACT_INVITE, emptyGroup);
    disable(ID_CONTACT_CONQUEST, group || facts.m_Self);
    // For another user's contact, a live connection allows both this and the next item, a failed
    // one only the reset, and neither state only disabling.
    disable(ID_CONTACT_RESET_CONNECTION,
            group || facts.m_Self || (!facts.m_ConnectionLive && !facts.m_ConnectionFailed));
    disable(ID_CONTACT_DISABLE_DIRECT, group || facts.m_Self || facts.m_ConnectionFailed);
    for (int id : {ID_CONTACT_VISIBILITY, ID_CONTACT_RECEIVE, ID_CONTACT_AWAY, ID_CONTACT_DISABLE_ALERTS,
                   ID_CONTACT_CUSTOM_ALERT})
        disable(id, emptyGroup);
    disable(ID_CONTACT_SHARING, emptyGroup || facts.m_FileSharingOff);
    disable(ID_CONTACT_RESTORE_NAME, group || facts.m_AliasIsUsername);
    disable(ID_CONTACT_REMOVE, facts.m_Detached);

    for (const LetterRow& row : kLetterRows) {
        const char value = row.m_Setting == ELetterSetting::Visibility    ? facts.m_Visibility
                           : row.m_Setting == ELetterSetting::FileSharing ? facts.m_FileSharing
                                                                          : facts.m_AutoReceive;
        // A value of 0 matches no row, so that setting shows no check mark.
        if (value != 0 && value == row.m_Letter)
            plan.m_Checked.push_back(row.m_Id);
    }
    if (facts.m_DisablePopups)
        plan.m_Checked.push_back(ID_CONTACT_DISABLE_ALERTS);
    return plan;
}

CCustomAwayPlan PlanCustomAwayMenu(const CCustomAwayFacts& facts)
{
    CCustomAwayPlan plan;
    // Only editing and clearing are switched off; the other fields keep the plan's defaults.
    if (facts.m_Group && !facts.m_Common) {
        plan.m_EditEnabled = false;
        plan.m_ClearEnabled = false;
        return plan;
    }
    // For a group, editing depends on the title; for a single contact, both items depend on the
    // text.
    if (facts.m_Group) {
        plan.m_EditEnabled = !facts.m_Title.empty();
    } else if (facts.m_Text.empty()) {
        plan.m_EditEnabled = false;
        plan.m_ClearEnabled = false;
    }
    // Checked for a text without a title: "Lunch" with an empty title is checked, with a title it
    // is not.
    plan.m_NewChecked = facts.m_Title.empty() && !facts.m_Text.empty();
    return plan;
}

CSavedAwayItems PlanSavedAwayItems(const std::vector<std::string>& titles, const std::string& currentTitle, bool check)
{
    CSavedAwayItems items;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        // Cut before the ampersands are doubled, so the limit counts visible characters and no
        // pair is split.
        const std::string cut = CutUtf8(titles[i], CSavedAwayItems::MaxTitleCharacters, titles[i].size());
        std::string label;
        // Menus take a single ampersand as a shortcut mark, so "R&D" becomes "R&&D".
        for (char c : cut) {
            label += c;
            if (c == '&')
                label += '&';
        }
        items.m_Labels.push_back(label);
        // Compares the full title, not the cut label, and the first match wins. Labels keep the
        // order of the titles, so the index fits both.
        if (check && items.m_Checked == CSavedAwayItems::None && !currentTitle.empty() && titles[i] == currentTitle)
            items.m_Checked = i;
    }
    return items;
}
