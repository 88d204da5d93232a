#pragma once
// The account the screenshot tools show their windows for: detached, with a server name that
// never resolves, so that nothing leaves the machine.
#include "session/ClientCore.h"

#include <memory>
#include <string>

inline std::unique_ptr<CClientCore> MakeScreenshotAccount(const std::string& username, const std::string& password,
                                                          std::int32_t userId)
{
    CClientCoreEnvironment environment;
    environment.m_Resolve = [](const std::string&, wxIPV4address&) { return false; };
    auto account = std::make_unique<CClientCore>(username, password, true, false, "login.invalid", 0, true, 10, 120,
                                                 environment);
    account->SetUserId(userId);
    return account;
}
