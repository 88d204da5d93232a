/*
 * Steps an update through its three records and keeps what the server is known to hold. StartSend
 * stores the choices and goes back to step 0; each OnStatus call then notes the accepted value and
 * returns the next record, or ends the exchange. RecordOf rebuilds a record from m_Sending and
 * m_Step, so both must stay unchanged while a status is awaited.
 */
#include "preferences/ContactsPageModel.h"

#include "session/RequestCodes.h"

namespace {

// The step of the whitelist record, whose acceptance completes the update.
constexpr int kLastStep = 2;

char Letter(bool on)
{
    return on ? 'Y' : 'N';
}

} // namespace

CContactsPageModel::CContactsPageModel(bool offersAll) : m_OffersAll(offersAll)
{
}

void CContactsPageModel::OnFetched(const std::uint8_t* reply)
{
    m_ServerSuperBuddy = Letter(reply[0] == 'Y');
    m_ServerAddNotification = Letter(reply[1] == 'Y');
    m_State = EState::Editing;
    m_Status = EStatus::MakeChanges;
}

void CContactsPageModel::OnFetchLost()
{
    m_State = EState::Unreachable;
    m_Status = EStatus::Unreachable;
}

// When the extra boxes are not offered, their two settings go out as off, whatever m_Sending
// holds.
CSettingRecord CContactsPageModel::RecordOf(int step) const
{
    switch (step) {
    case 0:
        return CSettingRecord::Of(SETTING_SUPER_BUDDY, m_OffersAll && m_Sending.m_SuperBuddy);
    case 1:
        return CSettingRecord::Of(SETTING_ADD_NOTIFICATION, m_Sending.m_AddNotification);
    default:
        return CSettingRecord::Of(SETTING_WHITELIST, m_OffersAll && m_Sending.m_Whitelist);
    }
}

CSettingRecord CContactsPageModel::StartSend(const CContactChoices& choices)
{
    m_Sending = choices;
    m_Step = 0;
    m_AcceptedWhitelist.reset();
    m_State = EState::Sending;
    m_Status = EStatus::Sending;
    return RecordOf(0);
}

std::optional<CSettingRecord> CContactsPageModel::OnStatus(std::int32_t status)
{
    if (m_State != EState::Sending)
        return std::nullopt;
    if (status != REQUEST_STATUS_DONE) {
        m_State = EState::Refused;
        m_Status = status == REQUEST_STATUS_FEATURE_DISABLED ? EStatus::UpdateDisabledByAdmin
                                                             : EStatus::UpdateUnreachable;
        return std::nullopt;
    }
    // Built before the step advances, so it is the record just accepted. If step 0 is accepted and
    // step 1 refused, super buddy has its new value and the add notification its old one.
    const CSettingRecord accepted = RecordOf(m_Step);
    switch (m_Step) {
    case 0:
        m_ServerSuperBuddy = accepted.m_Value;
        break;
    case 1:
        m_ServerAddNotification = accepted.m_Value;
        break;
    default:
        if (m_OffersAll)
            m_AcceptedWhitelist = m_Sending.m_Whitelist;
        break;
    }
    if (m_Step == kLastStep) {
        m_State = EState::Editing;
        m_Status = EStatus::Succeeded;
        return std::nullopt;
    }
    return RecordOf(++m_Step);
}

void CContactsPageModel::OnSendLost()
{
    // A loss reported after the exchange ended must not replace its result.
    if (m_State != EState::Sending)
        return;
    m_State = EState::Editing;
    m_Status = EStatus::UpdateUnreachable;
}

std::optional<bool> CContactsPageModel::TakeAcceptedWhitelist()
{
    std::optional<bool> accepted = m_AcceptedWhitelist;
    m_AcceptedWhitelist.reset();
    return accepted;
}

bool CContactsPageModel::HasUnsentChanges(const CContactChoices& shown, bool accountWhitelist) const
{
    if (m_State != EState::Editing)
        return false;
    const bool superBuddy = m_OffersAll && shown.m_SuperBuddy;
    // Without the box the account's value is compared with itself and never counts as a change.
    const bool whitelist = m_OffersAll ? shown.m_Whitelist : accountWhitelist;
    return Letter(superBuddy) != m_ServerSuperBuddy || Letter(shown.m_AddNotification) != m_ServerAddNotification ||
           whitelist != accountWhitelist;
}
