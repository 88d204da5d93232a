/*
 * Decides from a typed name and the contact list alone, keeping no state between calls.
 * CheckUsername lets later tests overwrite the hint of earlier ones, while JudgeNewGroupName
 * shortens its argument in place, so the caller goes on with exactly the name that was judged.
 */
#include "contacts/AddContactDlgRules.h"

#include "contacts/AwayMessageRules.h"
#include "session/ContactList.h"

#include <algorithm>

namespace AddContactRules {

namespace {

bool IsWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace

CUsernameCheck CheckUsername(const std::string& name, const CContactList& list)
{
    CUsernameCheck check;
    if (name.empty())
        return check;
    check.m_CanAdd = true;
    check.m_Hint = EUsernameHint::None;
    if (name.find(' ') != std::string::npos) {
        check.m_CanAdd = false;
        check.m_Hint = EUsernameHint::NoSpaces;
    }
    const std::size_t length = CountUtf8Characters(name);
    // A name of 15 characters gets the hint but keeps m_CanAdd as it was; 16 clears it. With a
    // space among the 15, TooLong replaces NoSpaces, yet the name stays refused.
    if (length >= UsernameLimit) {
        check.m_Hint = EUsernameHint::TooLong;
        if (length > UsernameLimit)
            check.m_CanAdd = false;
    }
    const ContactPtr listed = list.FindContactByUsername(name, true);
    // A contact that is only temporary does not block the add.
    if (listed && !listed->IsTemporary()) {
        check.m_CanAdd = false;
        check.m_Hint = EUsernameHint::OnList;
        check.m_Listed = listed;
    }
    return check;
}

std::string WithoutBlanks(const std::string& name)
{
    std::string result = name;
    result.erase(std::remove(result.begin(), result.end(), ' '), result.end());
    return result;
}

ENewGroupAnswer JudgeNewGroupName(std::string& name, const CContactList& list)
{
    while (!name.empty() && IsWhiteSpace(name.back()))
        name.pop_back();
    if (name.empty())
        return ENewGroupAnswer::Cancelled;
    return list.HasGroup(name) ? ENewGroupAnswer::Exists : ENewGroupAnswer::Add;
}

} // namespace AddContactRules
