/*
 * Swaps the process-wide hooks of the Preferences window for lambdas that answer from the
 * fixture's fields and record into them, and puts the old hooks back when the test ends. A test
 * sets its answers first, makes an account, opens the window, drives it with helpers that send the
 * events of a click or a menu choice, and then reads the records. A page with counters can take
 * the place of a real one where a test has to see or steer how the window leaves a page. All
 * accounts of a test share one settings file, so tear-down has to go from windows to accounts to
 * hooks to settings.
 */
#pragma once
// The Preferences window under Xvfb with real accounts that are not logged in: their settings live
// in a temporary file, their program folder is a temporary folder. The questions, choosers and
// error boxes of the window are answered and recorded here; the conversation windows and the File
// Transfer Manager are fakes that count what the window asks of them. Every window still open is
// destroyed after a test.
#include "contacts/ContactWindowServices.h"
#include "conversations/ConversationFacade.h"
#include "core/CryptoKeys.h"
#include "core/EncryptionPreferences.h"
#include "core/ErrorMessage.h"
#include "layouts/PreferencesLayouts.h"
#include "peer/KeyWindows.h"
#include "preferences/PreferencesDlg.h"
#include "preferences/PreferencesPage.h"
#include "preferences/PreferencesPageTable.h"
#include "preferences/PreferencesPrompts.h"
#include "session/ClientCore.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/treectrl.h>

#include <deque>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

// A page of the tests' own: a panel of a given size, which refuses to be left while told so.
class CTestPage : public CPreferencesPage
{
public:
    // Kept apart from the page, because the window owns the page and may destroy it while the test
    // still wants the counts.
    struct CCounts
    {
        int m_AskedToLeave = 0;  // Validate(false)
        int m_Left = 0;          // Validate(true)
        int m_Committed = 0;     // TransferFromControls
        // The one field that a test sets. Validate reads it at each call, so it can be switched
        // while the page is open.
        bool m_Refuse = false;
    };

    CTestPage(CClientCore& account, wxWindow* page, wxSize size, CCounts& counts)
        : CPreferencesPage(&account, page), m_Counts(counts)
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* inner = new wxPanel(page, wxID_ANY);
        // The minimum size of the inner panel travels through the sizer to the page, so the window
        // sees a page that needs at least this much room.
        inner->SetMinSize(size);
        sizer->Add(inner, 1, wxEXPAND);
        page->SetSizer(sizer);
        sizer->SetSizeHints(page);
    }
    // Destroying the page counts as one commit, on top of any that the window asks for itself.
    ~CTestPage() override { CTestPage::TransferFromControls(); }

    // With false the window asks whether it may leave, and m_Refuse can say no; with true it
    // announces that it leaves, and the answer is yes whatever m_Refuse says.
    bool Validate(bool leaving) override
    {
        if (leaving) {
            ++m_Counts.m_Left;
            return true;
        }
        ++m_Counts.m_AskedToLeave;
        return !m_Counts.m_Refuse;
    }
    void ResetDefaults() override {}
    void TransferToControls() override {}
    void TransferFromControls() override { ++m_Counts.m_Committed; }

private:
    CCounts& m_Counts;
};

class PreferencesFixture : public ::testing::Test
{
protected:
    // One question or one error box. Errors are stored with icon 0, since their handler is given
    // none.
    struct CAsked
    {
        std::string Caption;
        std::string Text;
        long Icon = 0;
    };

    static constexpr int kBits = 1024;

    static void SetUpTestSuite()
    {
        // The key pairs are static and shared by the suites built on this fixture, so a later
        // suite in the same program finds them filled and skips the slow generation.
        if (s_AlicePublic.empty()) {
            ASSERT_TRUE(CCryptoKeys::GenerateIdentityKeyPair(kBits, s_AlicePrivate, s_AlicePublic));
            ASSERT_TRUE(CCryptoKeys::GenerateIdentityKeyPair(kBits, s_BobPrivate, s_BobPublic));
        }
    }

    void SetUp() override
    {
        // mkdtemp writes the final name over the six X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/talvera-preferences-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        m_Folder = made;
        m_Context.m_ProgramFolder = wxString::FromUTF8(m_Folder);
        m_SettingsPath = m_Folder + "/settings.ini";
        // Only the local file is used, so no system-wide settings file can mix its values into a
        // test.
        m_Config = std::make_unique<wxFileConfig>(wxString(), wxString(), wxString::FromUTF8(m_SettingsPath), wxString(),
                                                  wxCONFIG_USE_LOCAL_FILE);
        // Without this, a stored value that contains $HOME would be read back with the variable
        // replaced.
        m_Config->SetExpandEnvVars(false);
        m_Environment.m_Config = m_Config.get();
        m_Environment.m_PreferenceContext = &m_Context;
        m_Environment.m_SettingsFile = m_SettingsPath;
        // Each lookup fails at once, without asking the network.
        m_Environment.m_Resolve = [](const std::string&, wxIPV4address&) { return false; };

        // The copy has to be taken before the lambdas go in, or TearDown would restore the fakes.
        m_SavedPrompts = GetPreferencesPrompts();
        CPreferencesPrompts& prompts = GetPreferencesPrompts();
        prompts.m_AskYesNo = [this](wxWindow*, const wxString& caption, const wxString& text, long icon) {
            m_Asked.push_back({caption.utf8_string(), text.utf8_string(), icon});
            // Queued answers are used up first, then the default applies: with m_Answers = {false}
            // the first question gets no and the second gets yes.
            if (m_Answers.empty())
                return m_DefaultAnswer;
            const bool answer = m_Answers.front();
            m_Answers.pop_front();
            return answer;
        };
        prompts.m_ChooseFolder = [this](wxWindow*, const wxString& message, const wxString& start) {
            m_FolderRequests.push_back({message.utf8_string(), start.utf8_string()});
            return wxString::FromUTF8(m_ChosenFolder);
        };
        // The tick is handed back even when the private key was not offered, so a test can check
        // that the window ignores it then.
        prompts.m_ChooseExportFile = [this](wxWindow*, const wxString& defaultName, bool offer, bool& include) {
            ++m_ExportChoosers;
            m_DefaultName = defaultName.utf8_string();
            m_OfferedPrivateKey = offer;
            include = m_TickPrivateKey;
            return wxString::FromUTF8(m_ChosenFile);
        };
        prompts.m_ChooseImportFile = [this](wxWindow*, const wxString& title, const wxString& defaultName) {
            m_ImportTitles.push_back(title.utf8_string());
            m_DefaultName = defaultName.utf8_string();
            return wxString::FromUTF8(m_ChosenFile);
        };
        // The items are recorded and the menu is not shown, since a real popup would wait for a
        // user. Tests send the chosen command with Menu instead.
        prompts.m_PopupMenu = [this](wxWindow*, wxMenu& menu) {
            for (wxMenuItem* item : menu.GetMenuItems())
                m_PoppedUp.push_back({item->GetId(), item->GetItemLabel().utf8_string()});
        };
        m_SavedKeyDialogs = GetKeyWindowDialogs();
        // Questions about keys always get no, and only their captions are kept.
        GetKeyWindowDialogs().m_AskYesNo = [this](wxWindow*, const wxString& caption, const wxString&) {
            m_KeyQuestions.push_back(caption.utf8_string());
            return false;
        };
        m_SavedErrorHandler = SetErrorMessageHandler([this](wxWindow*, const wxString& caption, const wxString& text) {
            m_Errors.push_back({caption.utf8_string(), text.utf8_string(), 0});
        });

        m_SavedConversations = GetConversationImplementations();
        for (CConversationWindows* windows :
             {&GetConversationImplementations().m_Single, &GetConversationImplementations().m_Grouped}) {
            // Tells the two kinds of conversation windows apart by address. It is captured by
            // value, so closing the single ones counts under false and the grouped ones under
            // true, while toolbar refreshes of both kinds add up in one counter.
            const bool grouped = windows == &GetConversationImplementations().m_Grouped;
            windows->m_Destroy = [this, grouped](CClientCore&) { ++m_ConversationsClosed[grouped]; };
            windows->m_RefreshToolbars = [this](CClientCore&) { ++m_ToolbarRefreshes; };
            windows->m_Show = [this](CClientCore&, bool show) { m_ShownConversations.push_back(show); };
        }
        m_SavedWindowServices = GetContactWindowServices();
        GetContactWindowServices().m_RefreshFileTransferManager = [this](CClientCore&) { ++m_ManagerRefreshes; };
    }

    void TearDown() override
    {
        // Top-level windows are only marked here and are deleted in the idle pass below. They go
        // first because their pages still refer to the accounts.
        for (wxWindow* window : wxTopLevelWindows)
            window->Destroy();
        if (wxTheApp)
            wxTheApp->ProcessIdle();
        TestSupport::PumpFor(std::chrono::milliseconds(20));
        for (const auto& entry : m_SavedMakers)
            SetPreferencesPageMaker(entry.first, entry.second);
        // The accounts go while the fakes are still installed, so anything they ask for on the way
        // out reaches the fakes, and before m_Config, which they know only by a raw pointer.
        m_Accounts.clear();
        GetContactWindowServices() = m_SavedWindowServices;
        GetConversationImplementations() = m_SavedConversations;
        SetErrorMessageHandler(m_SavedErrorHandler);
        GetKeyWindowDialogs() = m_SavedKeyDialogs;
        GetPreferencesPrompts() = m_SavedPrompts;
        // Closing the configuration writes out its unsaved changes, so it has to happen before the
        // folder is removed.
        m_Config.reset();
        wxFileName::Rmdir(wxString::FromUTF8(m_Folder), wxPATH_RMDIR_RECURSIVE);
    }

    // A loaded account (every feature on unless `features` names the bits that are).
    CClientCore& MakeAccount(const std::string& name, std::int32_t id, std::int32_t network = 0, bool detached = false,
                             const std::vector<int>* features = nullptr)
    {
        auto account = std::make_unique<CClientCore>(name, "secret", detached, false, "login.test", network, true, 10,
                                                     120, m_Environment);
        account->SetUserId(id);
        // 16 bytes hold the bits 0 to 127. Bit 24, for example, lands in byte 24 / 8 = 3 at
        // position 24 % 8 = 0, which sets that byte to 0x01. A number outside the range would
        // write past the array.
        std::array<std::uint8_t, 16> mask{};
        if (!features) {
            mask.fill(0xFF);
        } else {
            for (int bit : *features)
                mask[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(1u << (bit % 8));
        }
        account->SetFeatureMask(mask);
        EXPECT_TRUE(account->LoadPreferences());
        // The vector holds pointers, so the returned reference stays good when later accounts make
        // it grow.
        m_Accounts.push_back(std::move(account));
        return *m_Accounts.back();
    }

    // Refers to the account's live settings, so a test can change them in place.
    static CEncryptionPreferences& Keys(CClientCore& account)
    {
        return *GetEncryptionPreferences(account.GetPreferences());
    }

    // Puts a maker in for a tree text until the test ends.
    void UsePage(const wxString& text, CPreferencesPageMaker maker)
    {
        const CPreferencesPageMaker previous = SetPreferencesPageMaker(text, std::move(maker));
        // Only the first maker replaced for a text is kept. When a test sets the same page twice,
        // the second call gets back the test's own first maker, which must not be what TearDown
        // restores.
        if (m_SavedMakers.find(text) == m_SavedMakers.end())
            m_SavedMakers[text] = previous;
    }
    void UseTestPage(const wxString& text, wxSize size, CTestPage::CCounts& counts)
    {
        UsePage(text, [size, &counts](CClientCore& account, wxWindow* page) {
            return std::make_unique<CTestPage>(account, page, size, counts);
        });
    }

    // Goes through the tree so that the window's own handlers run; a page that refuses to be left
    // can therefore keep the selection from taking effect.
    static void Select(CPreferencesDlg& dialog, const wxString& text)
    {
        const wxTreeItemId item = dialog.FindItem(text);
        ASSERT_TRUE(item.IsOk()) << text;
        dialog.GetTree()->SelectItem(item);
    }

    // The handlers have finished when this returns. A failed ASSERT leaves only this helper, and
    // the test itself goes on.
    static void Click(wxWindow* window, int id)
    {
        wxWindow* control = window->FindWindow(id);
        ASSERT_TRUE(control) << id;
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(click);
    }

    // Clicks a check box as a user does: it changes and tells its handlers.
    static void Toggle(wxWindow* window, int id)
    {
        auto* box = wxDynamicCast(window->FindWindow(id), wxCheckBox);
        ASSERT_TRUE(box) << id;
        // SetValue sends no event, so one is made by hand and carries the new state, as a real
        // click would.
        box->SetValue(!box->GetValue());
        wxCommandEvent click(wxEVT_CHECKBOX, id);
        click.SetEventObject(box);
        click.SetInt(box->GetValue());
        box->GetEventHandler()->ProcessEvent(click);
    }

    // Sends the command straight to the window, so no menu has to be open.
    static void Menu(wxWindow* window, int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        command.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(command);
    }

    // Null when the id is missing or the control is of another type.
    template <class T>
    static T* Control(wxWindow* window, int id)
    {
        return dynamic_cast<T*>(window->FindWindow(id));
    }

    // Closes as the close box does; true when the window went.
    static bool CloseByUser(CPreferencesDlg* dialog)
    {
        // The id is read first, because the dialog may be gone after Close. Passing false lets the
        // window veto, so a refusing page makes this return false.
        const std::int32_t account = dialog->GetAccountId();
        dialog->Close(false);
        return CPreferencesDlg::Find(account) == nullptr;
    }

    std::string MakeFolder(const std::string& name)
    {
        const std::string path = m_Folder + "/" + name;
        EXPECT_TRUE(wxFileName::Mkdir(wxString::FromUTF8(path), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
        return path;
    }

    std::string Path(const std::string& name) const { return m_Folder + "/" + name; }

    // A file that is missing or cannot be opened reads as an empty string, the same as an empty
    // file.
    static std::string ReadText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static void WriteText(const std::string& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << text;
    }

    std::string m_Folder;
    std::string m_SettingsPath;
    CPreferenceContext m_Context;
    std::unique_ptr<wxFileConfig> m_Config;
    CClientCoreEnvironment m_Environment;
    // Owns the accounts until TearDown clears them, after the windows.
    std::vector<std::unique_ptr<CClientCore>> m_Accounts;

    // Answers and records.
    std::vector<CAsked> m_Asked;
    std::deque<bool> m_Answers;
    bool m_DefaultAnswer = true;
    std::vector<std::pair<std::string, std::string>> m_FolderRequests;
    std::string m_ChosenFolder;
    std::string m_ChosenFile;
    bool m_TickPrivateKey = false;
    bool m_OfferedPrivateKey = false;
    int m_ExportChoosers = 0;
    std::string m_DefaultName;
    std::vector<std::string> m_ImportTitles;
    std::vector<std::pair<int, std::string>> m_PoppedUp;
    std::vector<std::string> m_KeyQuestions;
    std::vector<CAsked> m_Errors;
    std::map<bool, int> m_ConversationsClosed; // by grouped
    int m_ToolbarRefreshes = 0;
    // One entry for each call, in order: true for show, false for hide.
    std::vector<bool> m_ShownConversations;
    int m_ManagerRefreshes = 0;

    static std::string s_AlicePublic;
    static std::string s_AlicePrivate;
    static std::string s_BobPublic;
    static std::string s_BobPrivate;

private:
    CPreferencesPrompts m_SavedPrompts;
    CKeyWindowDialogs m_SavedKeyDialogs;
    CErrorMessageHandler m_SavedErrorHandler;
    CConversationImplementations m_SavedConversations;
    CContactWindowServices m_SavedWindowServices;
    // The makers that tests replaced, by tree text, each as it was before the first replacement.
    std::map<wxString, CPreferencesPageMaker> m_SavedMakers;
};

// inline lets several test files include this header and still share one copy of each key.
inline std::string PreferencesFixture::s_AlicePublic;
inline std::string PreferencesFixture::s_AlicePrivate;
inline std::string PreferencesFixture::s_BobPublic;
inline std::string PreferencesFixture::s_BobPrivate;
