/*
 * Points the process-wide account lookup, error box and chooser hooks at lambdas that work on the
 * fixture's members, so no real dialog waits for a user. A test queues replies in m_Answers and
 * m_Folders, opens a window through Track, clicks or closes it, calls Settle, and then checks
 * m_Questions, m_Boxes and the files. The lambdas capture the fixture, so the hooks saved by SetUp
 * must be back in place before it dies. TearDown does that after the windows are destroyed, while
 * the preferences still exist.
 */
#pragma once
// Shared fixture of the key window tests: one fake account (user id 7) whose encryption group
// works on a temporary folder, recorded message boxes and scripted choosers.

#include "core/AccountServices.h"
#include "core/CryptoKeys.h"
#include "core/EncryptionPreferences.h"
#include "core/ErrorMessage.h"
#include "core/PreferenceGroup.h"
#include "core/PreferenceStore.h"
#include "peer/KeyWindows.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <deque>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>

namespace KeyWindowTest {

constexpr std::int32_t kUserId = 7;

struct CShownBox
{
    wxString Caption;
    wxString Text;
};

// Binary mode keeps CR LF visible to the tests. A file that cannot be opened gives an empty
// string, just like an empty file, so absence has to be checked with FileExists.
inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline bool FileExists(const std::string& path)
{
    return wxFileName::FileExists(wxString::FromUTF8(path));
}

class CKeyWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/talvera-keywin-XXXXXX";
        // mkdtemp writes the final name into its argument, which is why the pattern is a writable
        // array.
        const char* made = ::mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        m_Root = made;
        m_Store = m_Root + "/store";
        ASSERT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(m_Store)));
        // No "Keys" folder beside the program: the group starts without a key store.
        m_Context.m_ProgramFolder = wxString::FromUTF8(m_Root);
        m_Config = std::make_unique<wxFileConfig>(wxString(), wxString(), wxString::FromUTF8(m_Root + "/settings.ini"),
                                                  wxString(), wxCONFIG_USE_LOCAL_FILE);
        m_Preferences = std::make_unique<CPreferenceStore>(m_Context);
        auto group = std::make_unique<CEncryptionPreferences>(m_Context, m_Keys, [] { return 1024; });
        // Taken before the move, after which m_Preferences owns the group. The pointer is good
        // until TearDown resets m_Preferences.
        m_Encryption = group.get();
        m_Preferences->SetEncryptionGroup(std::move(group));

        m_SavedServices = GetAccountServices();
        GetAccountServices().m_FindAccount = [this](std::int32_t userId) -> std::optional<CAccountView> {
            if (userId != kUserId || m_LoggedOff)
                return std::nullopt;
            CAccountView view;
            view.m_UserId = kUserId;
            view.m_Username = "me";
            view.m_Preferences = m_Preferences.get();
            view.m_Config = m_Config.get();
            view.m_NodePath = "/me";
            return view;
        };
        m_SavedBoxes = SetErrorMessageHandler([this](wxWindow*, const wxString& caption, const wxString& text) {
            m_Boxes.push_back({caption, text});
        });
        CKeyWindowDialogs& dialogs = GetKeyWindowDialogs();
        m_SavedDialogs = dialogs;
        // A question without a queued answer fails the test and is answered no, so a prompt loop
        // cannot go on for ever.
        dialogs.m_AskYesNo = [this](wxWindow*, const wxString& caption, const wxString& text) {
            m_Questions.push_back({caption, text});
            if (m_Answers.empty()) {
                ADD_FAILURE() << "unexpected question " << caption;
                return false;
            }
            const bool answer = m_Answers.front();
            m_Answers.pop_front();
            return answer;
        };
        // Unlike an unanswered question, an empty queue is no failure here: the empty string
        // stands for a cancelled chooser.
        dialogs.m_ChooseFolder = [this](wxWindow*, const wxString& title) {
            m_ChooserTitles.push_back(title);
            if (m_Folders.empty())
                return wxString();
            const wxString folder = m_Folders.front();
            m_Folders.pop_front();
            return folder;
        };
    }

    void TearDown() override
    {
        // Windows that have already gone left a null reference and are skipped. The idle pass then
        // deletes the others while the hooks and preferences are still there. The folder is
        // removed last, because wxFileConfig may write its file when it is destroyed.
        for (wxWeakRef<wxWindow>& window : m_Windows)
            if (window)
                window->Destroy();
        wxTheApp->ProcessIdle();
        GetAccountServices() = m_SavedServices;
        SetErrorMessageHandler(m_SavedBoxes);
        GetKeyWindowDialogs() = m_SavedDialogs;
        m_Preferences.reset();
        m_Config.reset();
        wxFileName::Rmdir(wxString::FromUTF8(m_Root), wxPATH_RMDIR_RECURSIVE);
    }

    // Registers the window before the test goes on, so that an ASSERT that leaves early still gets
    // it cleaned up. The reference is weak and owns nothing.
    template <class T> T* Track(T* window)
    {
        m_Windows.emplace_back(window);
        return window;
    }

    // Lets pending events and delayed deletions run.
    static void Settle()
    {
        // A handler that runs in one round may queue more work for the next, hence several rounds;
        // the fixed number keeps the wait bounded.
        for (int i = 0; i < 3; ++i) {
            wxTheApp->ProcessPendingEvents();
            wxTheApp->ProcessIdle();
        }
    }

    // Covers both stages of closing: already deleted, or marked for deletion and waiting for an
    // idle pass.
    static bool IsGone(const wxWeakRef<wxWindow>& window) { return !window || window->IsBeingDeleted(); }

    CKeyContact Contact(const std::string& username = "bob") const
    {
        CKeyContact contact;
        contact.m_ContactId = 42;
        contact.m_Alias = "Bobby Tables";
        contact.m_Username = username;
        contact.m_Network = 3;
        contact.m_ReceivedKey = "RECEIVED-KEY\nLINE2";
        return contact;
    }

    // The 3 is the m_Network of Contact(), so "bob" gives bob-3-Key.txt. The path lies in m_Store
    // whether or not the encryption group has a store set.
    std::string KeyPath(const std::string& username = "bob") const { return m_Store + "/" + username + "-3-Key.txt"; }

    void UseStore() { m_Encryption->SetPublicKeyStore(wxString::FromUTF8(m_Store)); }

    std::string m_Root;
    std::string m_Store;
    CPreferenceContext m_Context;
    CCryptoKeys m_Keys;
    std::unique_ptr<wxFileConfig> m_Config;
    std::unique_ptr<CPreferenceStore> m_Preferences;
    CEncryptionPreferences* m_Encryption = nullptr;
    bool m_LoggedOff = false;

    std::vector<CShownBox> m_Boxes;
    std::vector<CShownBox> m_Questions;
    std::deque<bool> m_Answers;
    std::deque<wxString> m_Folders;
    std::vector<wxString> m_ChooserTitles;
    std::vector<wxWeakRef<wxWindow>> m_Windows;

private:
    CAccountServices m_SavedServices;
    CErrorMessageHandler m_SavedBoxes;
    CKeyWindowDialogs m_SavedDialogs;
};

// Clicks a button as the user would: the command event goes to the button's handler chain.
inline void Click(wxWindow* top, int id)
{
    // A failed ASSERT leaves only this function, and the calling test goes on. The handler runs
    // before ProcessEvent returns, but windows it destroys may wait for Settle.
    wxWindow* button = top->FindWindow(id);
    ASSERT_NE(button, nullptr) << "no control " << id;
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

inline wxString LabelOf(wxWindow* top, int id)
{
    wxWindow* window = top->FindWindow(id);
    return window ? window->GetLabel() : wxString("<missing>");
}

} // namespace KeyWindowTest
