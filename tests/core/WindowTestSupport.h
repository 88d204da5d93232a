/*
 * These fixtures replace the process-wide hooks through which windows reach their surroundings:
 * account services, error box handler and screen source. CAccountsFixture opens a settings file in
 * a scratch folder and answers account lookups with views into its CTestAccount objects, which all
 * share that one file and are kept apart by a node named after the user. The hooks hold a pointer
 * to the fixture, so it has to outlive the windows that use them. Its destructor puts the former
 * services and handler back, whereas CScreenScope just clears the screen source.
 */
#pragma once
// Fixtures for the window tests: a logged-in account as the windows see it (preference store and
// a settings file of its own, found through the account services), a recorder for error boxes,
// and a helper that destroys top-level windows and lets wx delete them.

#include "core/AccountServices.h"
#include "core/ErrorMessage.h"
#include "core/PersistentFrame.h"
#include "core/PreferenceStore.h"
#include "support/EventPump.h"

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/toplevel.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace WindowTest {

// Owns a folder with a unique name and removes it with its contents. It cannot be copied, because
// two owners would delete the same folder.
class CScratchFolder
{
public:
    CScratchFolder()
    {
        std::string pattern = (wxFileName::GetTempDir() + "/talvera-windows-XXXXXX").ToStdString();
        // mkdtemp writes the final name over the six X characters, hence the modifiable string. If
        // it fails, m_Path stays empty and the destructor removes nothing.
        if (mkdtemp(pattern.data()))
            m_Path = pattern;
    }
    ~CScratchFolder()
    {
        if (!m_Path.empty())
            wxFileName::Rmdir(m_Path, wxPATH_RMDIR_RECURSIVE);
    }
    CScratchFolder(const CScratchFolder&) = delete;
    CScratchFolder& operator=(const CScratchFolder&) = delete;
    const wxString& GetPath() const { return m_Path; }

private:
    wxString m_Path;
};

// One account with its own preferences; several may be registered at once.
class CTestAccount
{
public:
    CTestAccount(std::int32_t userId, const std::string& username, wxConfigBase& config)
        : m_UserId(userId), m_Username(username), m_Config(config), m_Preferences(m_Context)
    {
    }
    // Builds a new view for each call, so a change to m_Away shows in the next lookup. The view
    // points into this account and must not be used after LogOff.
    CAccountView View()
    {
        CAccountView view;
        view.m_UserId = m_UserId;
        view.m_Username = m_Username;
        view.m_Preferences = &m_Preferences;
        view.m_Config = &m_Config;
        view.m_NodePath = "/" + wxString::FromUTF8(m_Username);
        view.m_Away = m_Away;
        return view;
    }

    std::int32_t m_UserId;
    std::string m_Username;
    wxConfigBase& m_Config;
    // Declared before m_Preferences, which is constructed from it.
    CPreferenceContext m_Context;
    CPreferenceStore m_Preferences;
    bool m_Away = false;
    std::map<std::int32_t, CContactSnapshot> m_Contacts;
};

// Installs the account services for a test and takes them away afterwards.
class CAccountsFixture
{
public:
    CAccountsFixture()
        : m_Config(std::make_unique<wxFileConfig>(wxString(), wxString(), m_Folder.GetPath() + "/Talvera.ini",
                                                  wxString(), wxCONFIG_USE_LOCAL_FILE))
    {
        // Keeps a value containing a dollar sign as it was written instead of expanding it as an
        // environment variable.
        m_Config->SetExpandEnvVars(false);
        // Copied before the global object is reset to defaults below, so that the destructor can
        // put the former services back.
        m_Saved = GetAccountServices();
        CAccountServices& services = GetAccountServices();
        services = CAccountServices();
        services.m_FindAccount = [this](std::int32_t id) -> std::optional<CAccountView> {
            const auto found = m_Accounts.find(id);
            if (found == m_Accounts.end())
                return std::nullopt;
            return found->second->View();
        };
        services.m_FindContact = [this](std::int32_t account, std::int32_t contact) -> std::optional<CContactSnapshot> {
            const auto found = m_Accounts.find(account);
            if (found == m_Accounts.end())
                return std::nullopt;
            const auto known = found->second->m_Contacts.find(contact);
            if (known == found->second->m_Contacts.end())
                return std::nullopt;
            return known->second;
        };
        m_PreviousErrorHandler = SetErrorMessageHandler([this](wxWindow*, const wxString& caption, const wxString& text) {
            m_ErrorBoxes.push_back({caption, text});
        });
    }
    ~CAccountsFixture()
    {
        GetAccountServices() = m_Saved;
        SetErrorMessageHandler(m_PreviousErrorHandler);
    }
    CAccountsFixture(const CAccountsFixture&) = delete;
    CAccountsFixture& operator=(const CAccountsFixture&) = delete;

    // The account lives on the heap, so the returned reference stays good while others are added.
    // Using an id again destroys the earlier account.
    CTestAccount& AddAccount(std::int32_t userId, const std::string& username)
    {
        auto account = std::make_unique<CTestAccount>(userId, username, *m_Config);
        CTestAccount& result = *account;
        m_Accounts[userId] = std::move(account);
        return result;
    }
    void LogOff(std::int32_t userId) { m_Accounts.erase(userId); }
    wxConfigBase& Config() { return *m_Config; }
    const wxString& Folder() const { return m_Folder.GetPath(); }

    struct CErrorBox
    {
        wxString m_Caption;
        wxString m_Text;
    };
    std::vector<CErrorBox> m_ErrorBoxes;

private:
    // Declared before m_Config: the folder must exist when the settings file is opened, and
    // wxFileConfig writes unsaved changes when destroyed, which must happen before the folder
    // goes.
    CScratchFolder m_Folder;
    std::unique_ptr<wxFileConfig> m_Config;
    std::map<std::int32_t, std::unique_ptr<CTestAccount>> m_Accounts;
    CAccountServices m_Saved;
    CErrorMessageHandler m_PreviousErrorHandler;
};

// Destroys a top-level window and lets wx delete it.
inline void DestroyNow(wxWindow* window)
{
    if (!window)
        return;
    // For a top-level window this merely schedules the deletion; the idle processing and the short
    // pump after it carry it out. The caller's pointer is invalid on return.
    window->Destroy();
    if (wxTheApp)
        wxTheApp->ProcessIdle();
    TestSupport::PumpFor(std::chrono::milliseconds(20));
}

// A fixed screen for placement tests.
class CScreenScope
{
public:
    explicit CScreenScope(CScreenInfo screen) { SetScreenInfoSource([screen] { return screen; }); }
    // Clears the source and does not bring back that of an enclosing scope, so once an inner scope
    // ends the outer one's screen no longer applies.
    ~CScreenScope() { SetScreenInfoSource(nullptr); }
    CScreenScope(const CScreenScope&) = delete;
    CScreenScope& operator=(const CScreenScope&) = delete;
};

} // namespace WindowTest
