/*
 * Condenses an account and a contact into two ids and a name held by value, so the result can
 * outlive both objects.
 */
#include "session/DirectConnectionInfo.h"

#include "session/ClientCore.h"
#include "session/Contact.h"

std::string DirectConnectionContactName(const std::string& alias, const std::string& username)
{
    return alias.empty() ? username : alias;
}

CDirectConnectionInfo DescribeDirectConnection(const CClientCore& account, const CContact& contact)
{
    CDirectConnectionInfo info;
    info.m_AccountId = account.GetUserId();
    info.m_ContactId = contact.GetUserId();
    info.m_ContactName = DirectConnectionContactName(contact.GetAlias(), contact.GetUsername());
    return info;
}
