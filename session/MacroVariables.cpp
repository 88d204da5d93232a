/*
 * Gathers values of the account and a contact into CMacroVariables and runs texts through
 * CMacroTable with them. Outgoing text has its macros expanded first, so variables inside a
 * macro's text are replaced too; a peer's text skips the account's macros.
 */
#include "session/MacroVariables.h"

#include "session/ClientCore.h"
#include "session/Contact.h"

CMacroVariables MakeMacroVariables(const CClientCore& account, const CContact* contact)
{
    CMacroVariables variables;
    if (contact)
        variables.m_Contact = CMacroVariables::CContactNames{contact->GetUsername(), contact->GetAlias()};
    variables.m_ExternalIp = CPeerAddress::FormatIPv4(static_cast<std::uint32_t>(account.GetExternalAddress()));
    variables.m_OwnUserName = account.GetUsername();
    variables.m_LoginTime = account.GetLoginTime();
    return variables;
}

std::string ExpandOutgoingText(const CClientCore& account, const CContact* contact, const std::string& text,
                               bool replaceMe, bool countdown)
{
    const std::string expanded = account.GetPreferences().m_Macros.ExpandMacros(text);
    return CMacroTable::ExpandVariables(expanded, MakeMacroVariables(account, contact), replaceMe, countdown);
}

std::string ExpandPeerText(const CClientCore& account, const std::string& text, bool replaceMe, bool countdown,
                           std::size_t limit)
{
    // self must outlive the call below, since only its raw pointer is passed on; a null one is
    // accepted.
    const ContactPtr self = account.GetContactList().FindContact(account.GetUserId());
    return CMacroTable::ExpandVariables(text, MakeMacroVariables(account, self.get()), replaceMe, countdown, limit);
}
