#pragma once
// The account the screenshot tools show their windows for: detached, with a server name that
// never resolves (unless the environment resolves it, for requests that are replayed), so that
// nothing leaves the machine; and the picture tool that holds it.
#include "session/ClientCore.h"
#include "tests/tools/WindowPicture.h"

#include <memory>
#include <string>

inline std::unique_ptr<CClientCore> MakeScreenshotAccount(const std::string& username, const std::string& password,
                                                          std::int32_t userId,
                                                          CClientCoreEnvironment environment = CClientCoreEnvironment())
{
    if (!environment.m_Resolve)
        environment.m_Resolve = [](const std::string&, wxIPV4address&) { return false; };
    auto account = std::make_unique<CClientCore>(username, password, true, false, "login.invalid", 0, true, 10, 120,
                                                 environment);
    account->SetUserId(userId);
    return account;
}

// A picture tool whose windows are for one account, freed after the windows.
class CAccountPictureApp : public CWindowPictureApp
{
protected:
    void Release() override { m_Account.reset(); }

    std::unique_ptr<CClientCore> m_Account;
};
