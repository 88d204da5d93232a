// Opens the main contact-list window with 200 contacts in eight groups showing every presence
// (online, away, chatty, detached, offline, blocked, always invisible; one group collapsed), or
// the Remove Group Confirmation dialog, and saves a picture of it. Run under Xvfb by
// scripts/screenshot-main-window.sh: main-window-screenshot main|start|removegroup <out.png>
#include "contacts/BuddyListDlg.h"
#include "contacts/RemoveGroupDlg.h"
#include "session/ClientCore.h"
#include "support/ContactListSeed.h"
#include "tests/tools/ScreenshotAccount.h"

#include <ctime>
#include <memory>

namespace {

// Names the stored contact list and the account alike: SeedStoredContactList and
// MakeScreenshotAccount both get this id, and the two must agree for the seeded contacts to belong
// to "alice".
constexpr std::int32_t kAccountId = 7;
const char* const kGroups[] = {"Family", "Friends", "Work", "Project Atlas", "Football", "Neighbours", "School",
                               "Old Colleagues"};
const char* const kNames[] = {"anna", "bruno", "clara", "david", "elena", "felix", "greta", "hugo", "ines", "jonas",
                              "karin", "luca", "maria", "nils", "olga", "paul", "rita", "sven", "tina", "uwe",
                              "vera", "walter", "xenia", "yusuf", "zoe"};

// Builds eight groups of 25 contacts. The id runs on across the groups, so the contacts have ids
// 1000 to 1199, the range that OpenWindow passes to SetEveryPresence; changing either count means
// changing that range too.
std::vector<TestSupport::SeedGroup> Groups()
{
    std::vector<TestSupport::SeedGroup> groups;
    std::int32_t id = 1000;
    for (const char* name : kGroups) {
        TestSupport::SeedGroup group;
        group.Name = name;
        for (int k = 0; k < 25; ++k, ++id) {
            // 7 and 25 share no factor, so 25 ids in a row use each name once: id 1000 gives index
            // 0, "anna", and id 1001 gives index 7, "hugo".
            const std::string base = kNames[(id * 7) % 25];
            TestSupport::SeedContact contact;
            contact.UserId = id;
            contact.Username = base + std::to_string(id);
            // Mixes two kinds of alias. Id 1001 leaves a remainder of 2 when divided by 3 and
            // becomes "Hugo 1"; id 1002 divides evenly and keeps its username "olga1002".
            // Subtracting 32 makes an ASCII lower-case letter upper case, so the names must start
            // with one.
            contact.Alias = base.substr(0, 1) == "a" || id % 3 != 0 ? std::string(1, base[0] - 32) + base.substr(1) +
                                                                          " " + std::to_string(id % 100)
                                                                    : contact.Username;
            // The test for 11 comes first, so id 1001, which divides by both 11 and 13, gets 'B'.
            // Id 1014 gets 'I' and id 1000 gets 'D'.
            contact.Visibility = id % 11 == 0 ? 'B' : id % 13 == 0 ? 'I' : 'D';
            group.Contacts.push_back(contact);
        }
        groups.push_back(group);
    }
    return groups;
}

class CScreenshotApp : public CAccountPictureApp
{
protected:
    const char* GetUsage() const override { return "main-window-screenshot main|start|removegroup"; }

    wxTopLevelWindow* OpenWindow(const wxString& kind) override
    {
        CClientCoreEnvironment environment;
        environment.m_Resolve = [](const std::string&, wxIPV4address&) { return false; };
        if (!TestSupport::SeedStoredContactList(environment, "alice", kAccountId, Groups()))
            return nullptr;
        m_Account = MakeScreenshotAccount("alice", "secret", kAccountId, environment);
        MainWindowEnvironment().m_PostToSession = [](CClientCore&, wxEventType) {};
        if (kind == "main" || kind == "start") {
            auto* window = new CBuddyListDlg(m_Account.get());
            // The presences change in the account after the window was built, so the tree is
            // refreshed afterwards, and the first group is collapsed last.
            TestSupport::SetEveryPresence(*m_Account, 1000, 1199, static_cast<std::int32_t>(std::time(nullptr)));
            CBuddyListCtrl* tree = window->GetBuddyListCtrl();
            tree->RefreshTree(-1);
            tree->SetExpanded(0, false);
            // "start": the size a first login opens it at.
            if (kind == "main")
                window->SetSize(240, 720);
            m_Window = window;
            return window;
        }
        if (kind == "removegroup") {
            std::vector<std::string> names(std::begin(kGroups), std::end(kGroups));
            // The dialog keeps working after OpenWindow returns, so the answer it is given a
            // pointer to is a member and not a local variable.
            auto* dialog = new CRemoveGroupDlg(m_Account.get(), "Friends", names, &m_Answer, nullptr);
            dialog->Show();
            m_Window = dialog;
            return dialog;
        }
        return nullptr;
    }

    void Release() override
    {
        // The main window reads the account until it is gone.
        delete m_Window.get();
        CAccountPictureApp::Release();
    }

private:
    // Becomes null by itself if the window is destroyed earlier, which makes the delete in Release
    // harmless in that case.
    wxWeakRef<wxTopLevelWindow> m_Window;
    std::string m_Answer;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CScreenshotApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
