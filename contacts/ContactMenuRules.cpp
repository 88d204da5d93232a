#include "contacts/ContactMenuRules.h"

#include "layouts/ContactLayouts.h"
#include "session/LoginRecords.h"

#include <algorithm>

bool CContactMenuPlan::IsDisabled(int id) const
{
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
    const bool emptyGroup = group && facts.m_EmptyGroup;
    for (int id : {ID_CONTACT_STATUS_PROFILE, ID_CONTACT_VIEW_LOG, ID_CONTACT_URL_HISTORY, ID_CONTACT_SEND_FILE,
                   ID_CONTACT_SHARED_FILES, ID_CONTACT_CONFERENCES})
        disable(id, group);
    disable(ID_CONTACT_DIRECTORY, group || facts.m_Detached);
    disable(ID_CONTACT_VOICE, group || facts.m_VoiceActive);
    disable(ID_CONTACT_INVITE, emptyGroup);
    disable(ID_CONTACT_RESET_CONNECTION,
            group || facts.m_Self || (!facts.m_ConnectionLive && !facts.m_ConnectionFailed));
    disable(ID_CONTACT_DISABLE_DIRECT, group || facts.m_Self || facts.m_ConnectionFailed);
    for (int id : {ID_CONTACT_VISIBILITY, ID_CONTACT_RECEIVE, ID_CONTACT_AWAY, ID_CONTACT_DISABLE_ALERTS,
                   ID_CONTACT_CUSTOM_ALERT})
        disable(id, emptyGroup);
    disable(ID_CONTACT_SHARING, emptyGroup || facts.m_FileSharingOff);
    disable(ID_CONTACT_RESTORE_NAME, group || facts.m_AliasIsUsername);
    disable(ID_CONTACT_REMOVE, facts.m_Detached);

    struct Letter
    {
        int m_Id;
        char m_Value;
        char CContactMenuFacts::*m_Field;
    };
    static const Letter kLetters[] = {
        {ID_CONTACT_VISIBILITY_DEFAULT, 'D', &CContactMenuFacts::m_Visibility},
        {ID_CONTACT_VISIBILITY_VISIBLE, 'V', &CContactMenuFacts::m_Visibility},
        {ID_CONTACT_VISIBILITY_INVISIBLE, 'I', &CContactMenuFacts::m_Visibility},
        {ID_CONTACT_VISIBILITY_BLOCKED, 'B', &CContactMenuFacts::m_Visibility},
        {ID_CONTACT_SHARING_DEFAULT, 'D', &CContactMenuFacts::m_FileSharing},
        {ID_CONTACT_SHARING_ENABLED, 'Y', &CContactMenuFacts::m_FileSharing},
        {ID_CONTACT_SHARING_AUTO, 'A', &CContactMenuFacts::m_FileSharing},
        {ID_CONTACT_SHARING_DISABLED, 'N', &CContactMenuFacts::m_FileSharing},
        {ID_CONTACT_RECEIVE_DEFAULT, 'D', &CContactMenuFacts::m_AutoReceive},
        {ID_CONTACT_RECEIVE_ENABLED, 'Y', &CContactMenuFacts::m_AutoReceive},
        {ID_CONTACT_RECEIVE_DISABLED, 'N', &CContactMenuFacts::m_AutoReceive},
    };
    for (const Letter& letter : kLetters) {
        if (facts.*letter.m_Field != 0 && facts.*letter.m_Field == letter.m_Value)
            plan.m_Checked.push_back(letter.m_Id);
    }
    if (facts.m_DisablePopups)
        plan.m_Checked.push_back(ID_CONTACT_DISABLE_ALERTS);
    return plan;
}

CCustomAwayPlan PlanCustomAwayMenu(const CCustomAwayFacts& facts)
{
    CCustomAwayPlan plan;
    if (facts.m_Group && !facts.m_Common) {
        plan.m_EditEnabled = false;
        plan.m_ClearEnabled = false;
        return plan;
    }
    if (facts.m_Group) {
        plan.m_EditEnabled = !facts.m_Title.empty();
    } else if (facts.m_Text.empty()) {
        plan.m_EditEnabled = false;
        plan.m_ClearEnabled = false;
    }
    plan.m_NewChecked = facts.m_Title.empty() && !facts.m_Text.empty();
    return plan;
}

CSavedAwayItems PlanSavedAwayItems(const std::vector<std::string>& titles, const std::string& currentTitle, bool check)
{
    CSavedAwayItems items;
    for (std::size_t i = 0; i < titles.size(); ++i) {
        const std::string cut = CutUtf8(titles[i], CSavedAwayItems::MaxTitleCharacters, titles[i].size());
        std::string label;
        for (char c : cut) {
            label += c;
            if (c == '&')
                label += '&';
        }
        items.m_Labels.push_back(label);
        if (check && items.m_Checked == CSavedAwayItems::None && !currentTitle.empty() && titles[i] == currentTitle)
            items.m_Checked = i;
    }
    return items;
}
