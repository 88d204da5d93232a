#pragma once
// What the Direct Connection Information frame says after a direct connection to a contact
// failed. The peer folder fills it (peer/DirectConnectionInfoSource.h) and hands it to the frame;
// the frame keeps ids, not the account or the contact, which may be gone before it closes.
#include <cstdint>
#include <string>

class CClientCore;
class CContact;

struct CDirectConnectionInfo
{
    std::int32_t m_AccountId = 0;
    std::int32_t m_ContactId = 0;
    // UTF-8; the contact's alias, or its user name when it has none.
    std::string m_ContactName;
};

// The per-user setting that lets the frame open; absent means "show".
constexpr const char* kDirectConnectionInfoSetting = "DCInfo";
// Where the help page lives on the product's web site.
constexpr const char* kDirectConnectionHelpPath = "/docs/DirectConnections.php";

// The name to show for a contact: the alias, else the user name.
std::string DirectConnectionContactName(const std::string& alias, const std::string& username);

// The frame's facts about the account and one of its contacts.
CDirectConnectionInfo DescribeDirectConnection(const CClientCore& account, const CContact& contact);
