// Opens one of the windows that add and find users and saves a picture of it: "Add Contact /
// Group", the "Add Contact" group question, "User Search", or a search results window with rows
// sorted by city (its request is replayed: nothing touches the network). Run under Xvfb by
// scripts/screenshot-user-search.sh:
// user-search-screenshot addcontact|addtogroup|usersearch|results <out.png>
#include "contacts/AddContactDlg.h"
#include "contacts/AddToGroupDlg.h"
#include "contacts/ContactListController.h"
#include "contacts/UserDisplayDlg.h"
#include "contacts/UserDisplayExchange.h"
#include "contacts/UserSearchDlg.h"
#include "session/ClientCore.h"
#include "session/ServerRequest.h"
#include "tests/tools/WindowPicture.h"

#include <wx/textctrl.h>

#include <array>
#include <ctime>
#include <memory>

namespace {

// One canned row for the results window. The strings are copied unchanged into the matching record
// fields, while the age is turned into a login time.
struct CUser
{
    const char* m_Name;
    const char* m_FullName;
    const char* m_Interests;
    const char* m_City;
    const char* m_State;
    const char* m_Country;
    // Whole days since the last login. 0 gives a login an hour ago, and a negative value leaves
    // the record's login time at 0.
    std::int32_t m_DaysAgo;
};

// The rows are listed by name, so their order differs from that of the cities. They also cover
// empty interests, city and state, and interests split by a space, a comma or a line break.
const CUser kUsers[] = {
    {"anna", "Anna Berg", "chess sailing", "Oslo", "", "Norway", 2},
    {"bruno", "Bruno Costa", "football\ncooking", "Porto", "", "Portugal", 40},
    {"clara", "Clara Jones", "astronomy", "Springfield", "Illinois", "United States", 0},
    {"david", "David Kim", "go, jazz", "Busan", "", "Korea", 7},
    {"elena", "Elena Rossi", "", "", "", "Italy", -1},
    {"felix", "Felix Wagner", "cycling photography", "Aachen", "NRW", "Germany", 365},
};

// The base class calls OpenWindow() at start-up and Release() on exit. The windows get plain
// pointers to the account and the controller, so both live here as members until then.
class CScreenshotApp : public CWindowPictureApp
{
protected:
    const char* GetUsage() const override
    {
        return "user-search-screenshot addcontact|addtogroup|usersearch|results";
    }

    wxTopLevelWindow* OpenWindow(const wxString& kind) override
    {
        CClientCoreEnvironment environment;
        // Whatever host name is asked for, the answer is the local machine, so no name lookup
        // takes place.
        environment.m_Resolve = [](const std::string&, wxIPV4address& address) {
            return address.Hostname("127.0.0.1");
        };
        m_Account = std::make_unique<CClientCore>("alice", "secret", false, false, "login.test", 0, true, 10, 120,
                                                  environment);
        m_Account->SetUserId(7);
        // The braces zero all sixteen bytes, so the mask passed on holds 1 in its first byte and 0
        // in the other fifteen.
        std::array<std::uint8_t, 16> everything{};
        everything[0] = 1;
        m_Account->SetFeatureMask(everything);
        m_Editor = std::make_unique<CContactListController>(*m_Account, nullptr);
        for (const char* group : {"Friends", "Family", "Work"})
            m_Editor->AddGroup(group);
        if (kind == "addcontact") {
            // Held by a plain pointer because the base class ends the window with Destroy() once
            // the picture is taken; a smart pointer here would delete it a second time.
            auto* window = new CAddContactDlg(m_Editor.get(), m_Account.get(), nullptr);
            window->GetUsernameField()->SetValue("bartholomewjone");
            window->Show();
            return window;
        }
        if (kind == "addtogroup") {
            auto* dialog = new CAddToGroupDlg(m_Editor.get(), m_Account.get(), "clara", nullptr);
            dialog->Show();
            return dialog;
        }
        if (kind == "usersearch") {
            auto* window = new CUserSearchDlg(m_Account.get(), nullptr);
            window->GetField(UserSearchCriteria::City)->SetValue("Springfield");
            window->Show();
            return window;
        }
        if (kind == "results")
            return OpenResults();
        // Null makes the base class report an unknown window and stop before its event loop.
        return nullptr;
    }

    void Release() override
    {
        // Replay mode is a static switch, not part of a window, so it is turned off here whichever
        // kind was opened.
        CServerRequest::SetReplayMode(false);
        // The controller was built on a reference to the account, so it has to go first.
        m_Editor.reset();
        m_Account.reset();
    }

private:
    wxTopLevelWindow* OpenResults()
    {
        // Switched on before the search starts, so that the request is a replayed one from the
        // beginning.
        CServerRequest::SetReplayMode(true);
        auto* window = new CUserDisplayDlg(m_Account.get(), nullptr, "Search Results", wxIconBundle(), true);
        auto request = std::make_unique<CUserDisplayExchange>(*m_Account);
        request->StartSearch(UserDirectoryRecord());
        window->SetRequest(std::move(request));
        // The window now owns the exchange, so its request is looked up in the list of open ones.
        // Unless there is exactly one, the rows have no clear target and the window is returned
        // without them.
        const std::vector<CServerRequest*> open = ListOpenRequests();
        if (open.size() != 1)
            return window;
        const std::int32_t now = static_cast<std::int32_t>(std::time(nullptr));
        std::int32_t id = 100;
        for (const CUser& user : kUsers) {
            UserDirectoryRecord record;
            record.m_UserId = id++;
            record.m_Fields[UserDirectoryRecord::Username] = user.m_Name;
            record.m_Fields[UserDirectoryRecord::FullName] = user.m_FullName;
            record.m_Fields[UserDirectoryRecord::Interests] = user.m_Interests;
            record.m_Fields[UserDirectoryRecord::City] = user.m_City;
            record.m_Fields[UserDirectoryRecord::State] = user.m_State;
            record.m_Fields[UserDirectoryRecord::Country] = user.m_Country;
            record.m_Fields[UserDirectoryRecord::Email] = std::string(user.m_Name) + "@example.org";
            // For 2 days this is now - 172800 - 3600, or 49 hours ago. The extra hour keeps each
            // age just past its full day.
            record.m_LastLogin = user.m_DaysAgo < 0 ? 0 : now - user.m_DaysAgo * 86400 - 3600;
            const std::vector<std::uint8_t> bytes = record.Write();
            // Each record is written to bytes and fed in as received data, so the rows pass
            // through the window's normal reading path.
            open[0]->ReplayInput(bytes.data(), bytes.size());
        }
        // The connection ends only after the last record; the request is not touched again after
        // this.
        open[0]->ReplayLost();
        // Sorting comes last, when all six rows have been fed in.
        window->OnColumnClick(4);
        return window;
    }

    // Declared before the controller: members are destroyed in reverse order, so the account also
    // outlives it when start-up fails and Release() is not called.
    std::unique_ptr<CClientCore> m_Account;
    std::unique_ptr<CContactListController> m_Editor;
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CScreenshotApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
