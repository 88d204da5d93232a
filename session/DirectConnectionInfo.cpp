#include "session/DirectConnectionInfo.h"

std::string DirectConnectionContactName(const std::string& alias, const std::string& username)
{
    return alias.empty() ? username : alias;
}
