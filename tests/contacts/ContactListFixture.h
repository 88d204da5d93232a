/*
 * SetUp starts the test server, fills the settings and environment, and calls MakeAccount, which
 * ties an account, a controller, the fake view, the event recorder and the hook record together.
 * What the controller does then shows up in those three recorders, and tests compare their
 * counters and lists with what they expect. On a partial refresh the view calls back into the
 * controller with its present items and carries out the step it gets. Posted events arrive only
 * while the event loop is pumped, so the Wait helpers pump until their condition holds. The
 * controller is built on the account, so it is destroyed before the account wherever either is
 * replaced or torn down.
 */
#pragma once
// Shared pieces of the contact-list controller tests: a tree view that keeps its items as a flat
// list and applies the controller's refresh steps the way the real tree does, a recorder of the
// events the controller posts, a settable clock, and a fixture with an account whose requests go
// to the test server and whose settings live in a temporary file.
#include "contacts/ContactListController.h"
#include "contacts/ContactTreeView.h"
#include "session/ClientCore.h"
#include "session/ServerNotice.h"
#include "session/ServerRequest.h"
#include "session/SessionEvents.h"
#include "support/EventPump.h"
#include "support/TestServer.h"
#include "support/TestServerContacts.h"

#include <gtest/gtest.h>
#include <wx/fileconf.h>
#include <wx/filename.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

// Items stand in display order, each group followed by its contacts, so a contact belongs to the
// nearest group before it. A view without a controller is usable but a refresh leaves it empty.
class CFakeTreeView : public CContactTreeView
{
public:
    struct Item
    {
        ContactPtr Record;
        int Image = 0;
        bool Expanded = false;
    };

    void Attach(CContactListController* controller) { m_Controller = controller; }

    // A call counts as one change under the mode it was given, however many steps it takes:
    // REFRESH_TWO_CONTACTS adds one to its own counter and none to REFRESH_ONE_CONTACT.
    void RefreshTree(int mode) override
    {
        ++m_Refreshes[mode];
        NoteChange();
        if (mode == REFRESH_FULL || !m_Controller) {
            Rebuild();
            return;
        }
        const int runs = mode == REFRESH_TWO_CONTACTS ? 2 : 1;
        // States() is read again in each run, so the second plan already sees the first repair.
        // Reading it once before the loop would make the controller plan the same repair twice.
        for (int run = 0; run < runs; ++run)
            Apply(m_Controller->PlanRefreshStep(mode == REFRESH_TWO_CONTACTS ? REFRESH_ONE_CONTACT : mode, States()));
    }
    void ClearItems() override
    {
        ++m_Clears;
        NoteChange();
        m_Items.clear();
    }
    // The hold is a plain flag and not a nesting count: one release ends any number of holds.
    // Hold, ClearItems, a full RefreshTree and release leave m_HeldChanges at 2 and m_DrawnChanges
    // at 0.
    void HoldDrawing(bool hold) override
    {
        m_HoldCalls.push_back(hold);
        m_Held = hold;
    }
    // A change of the items, drawn at once unless held.
    void NoteChange() { ++(m_Held ? m_HeldChanges : m_DrawnChanges); }
    bool HasItem(const ContactPtr& record) const override { return Find(record) != m_Items.size(); }
    // Only records the request; the stored image stays as it was.
    void UpdateItem(const ContactPtr& record) override
    {
        m_Updated.push_back(record);
        NoteChange();
    }
    void EnableTree(bool enable, bool focus) override
    {
        m_Enabled = enable;
        m_EnableCalls.push_back(enable);
        // Focus sticks once given: a later call that disables the tree or does not ask for focus
        // leaves it true.
        m_Focused = m_Focused || (enable && focus);
    }
    ContactPtr GetSelectedRecord() const override { return m_Selected; }
    // A record that is not among the items leaves the earlier selection in place. Clearing or
    // rebuilding the items does not reset the selection either.
    void SelectRecord(const ContactPtr& record) override
    {
        if (HasItem(record))
            m_Selected = record;
    }
    // One entry for each group in display order, contacts left out, so the position in the result
    // is the groupIndex that SetExpanded takes.
    std::vector<bool> GetExpandedStates() const override
    {
        std::vector<bool> states;
        for (const Item& item : m_Items)
            if (CContactOrderList::IsGroupRecord(*item.Record))
                states.push_back(item.Expanded);
        return states;
    }
    void SetExpanded(std::size_t groupIndex, bool expanded) override
    {
        std::size_t index = 0;
        for (Item& item : m_Items) {
            // The index advances only on group items, because the right side of && is skipped for
            // contacts. With items G1, a, G2, groupIndex 1 reaches G2; an index past the last
            // group changes nothing.
            if (CContactOrderList::IsGroupRecord(*item.Record) && index++ == groupIndex)
                item.Expanded = expanded;
        }
    }
    void ShowError(const wxString& caption, const wxString& text) override
    {
        m_Errors.push_back({caption.utf8_string(), text.utf8_string()});
    }

    // The items agree with what the controller shows, images included.
    bool InLine() const
    {
        // Needs an attached controller. Order counts, and records are compared as ContactPtr
        // values, so an equal alias is not enough. Expansion is not compared.
        const std::vector<ContactPtr> shown = m_Controller->GetShownRecords();
        if (shown.size() != m_Items.size())
            return false;
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (shown[i] != m_Items[i].Record || m_Items[i].Image != GetItemImageIndex(*shown[i]))
                return false;
        return true;
    }
    std::vector<std::string> Labels() const
    {
        std::vector<std::string> labels;
        for (const Item& item : m_Items)
            labels.push_back((CContactOrderList::IsGroupRecord(*item.Record) ? "G:" : "") + item.Record->GetAlias());
        return labels;
    }

    CContactListController* m_Controller = nullptr;
    std::vector<Item> m_Items;
    std::map<int, int> m_Refreshes;
    bool m_Held = false;
    std::vector<bool> m_HoldCalls;
    int m_HeldChanges = 0;
    int m_DrawnChanges = 0;
    int m_StepRebuilds = 0; // steps that found nothing to repair
    int m_Clears = 0;
    bool m_Enabled = true;
    bool m_Focused = false;
    std::vector<bool> m_EnableCalls;
    ContactPtr m_Selected;
    std::vector<ContactPtr> m_Updated;
    std::vector<std::pair<std::string, std::string>> m_Errors;

private:
    // A missing record gives m_Items.size(), which HasItem turns into false. Apply uses the result
    // as a position directly, so the records a step names must be among the items.
    std::size_t Find(const ContactPtr& record) const
    {
        for (std::size_t i = 0; i < m_Items.size(); ++i)
            if (m_Items[i].Record == record)
                return i;
        return m_Items.size();
    }
    std::vector<CTreeItemState> States() const
    {
        std::vector<CTreeItemState> states;
        for (const Item& item : m_Items)
            states.push_back({item.Record, item.Image});
        return states;
    }
    // Earlier expansion is dropped: items start collapsed, and a group is expanded again only when
    // a contact follows it. G1, a, G2 ends with G1 expanded and G2 collapsed.
    void Rebuild()
    {
        m_Items.clear();
        if (!m_Controller)
            return;
        for (const ContactPtr& record : m_Controller->GetShownRecords()) {
            if (!CContactOrderList::IsGroupRecord(*record) && !m_Items.empty()) {
                // Walks backwards to the nearest group, which is the one the contact about to be
                // added falls under.
                for (auto it = m_Items.rbegin(); it != m_Items.rend(); ++it)
                    if (CContactOrderList::IsGroupRecord(*it->Record)) {
                        it->Expanded = true;
                        break;
                    }
            }
            m_Items.push_back({record, GetItemImageIndex(*record), false});
        }
    }
    void Apply(const CTreeRefreshStep& step)
    {
        using EAction = CTreeRefreshStep::EAction;
        switch (step.m_Action) {
        case EAction::FullRebuild:
            ++m_StepRebuilds;
            Rebuild();
            return;
        case EAction::Delete:
            m_Items.erase(m_Items.begin() + static_cast<std::ptrdiff_t>(Find(step.m_Record)));
            return;
        case EAction::SetImage:
            m_Items[Find(step.m_Record)].Image = step.m_Image;
            return;
        case EAction::Insert:
            break;
        }
        // Where the tree would put it: behind the previous sibling, or first under the parent;
        // a group behind the previous group item's whole block.
        std::size_t at = 0;
        // For items G1, a, b, G2: parent G1 with a as previous sibling gives position 2, and
        // parent G1 alone gives 1. A group after G1 starts at 1 and moves past a and b to 3, just
        // before G2. With neither parent nor sibling it goes to 0.
        if (step.m_Parent) {
            const std::size_t parent = Find(step.m_Parent);
            at = step.m_After ? Find(step.m_After) + 1 : parent + 1;
            m_Items[parent].Expanded = true;
        } else if (step.m_After) {
            at = Find(step.m_After) + 1;
            while (at < m_Items.size() && !CContactOrderList::IsGroupRecord(*m_Items[at].Record))
                ++at;
        }
        m_Items.insert(m_Items.begin() + static_cast<std::ptrdiff_t>(at), {step.m_Record, step.m_Image, false});
    }
};

// Records the events the controller posts to its parent or an upload's sink.
class CEventRecorder : public wxEvtHandler
{
public:
    // The event constants are turned into plain wxEventType values so one loop can hold them, then
    // tagged as command events again because Bind takes the handler's argument type from the tag.
    CEventRecorder()
    {
        for (wxEventType type :
             {(wxEventType)EVT_STATUS_TEXT, (wxEventType)EVT_CONTACT_LIST_FETCH_FAILED,
              (wxEventType)EVT_CONTACT_LIST_UPLOADED, (wxEventType)EVT_CONTACT_LIST_UPLOAD_FAILED,
              (wxEventType)EVT_ONLINE_CONTACTS_DONE, (wxEventType)EVT_ONLINE_CONTACTS_APPLIED})
            Bind(wxEventTypeTag<wxCommandEvent>(type), [this](wxCommandEvent& event) {
                m_Types.push_back(event.GetEventType());
                if (event.GetEventType() == EVT_STATUS_TEXT)
                    m_Texts.push_back(event.GetString().utf8_string());
            });
    }
    int Count(wxEventType type) const { return static_cast<int>(std::count(m_Types.begin(), m_Types.end(), type)); }
    bool HasText(const std::string& text) const
    {
        return std::find(m_Texts.begin(), m_Texts.end(), text) != m_Texts.end();
    }
    // Call it before waiting for a repeat of an event, since Count covers everything since the
    // last Clear.
    void Clear()
    {
        m_Types.clear();
        m_Texts.clear();
    }

    std::vector<wxEventType> m_Types;
    std::vector<std::string> m_Texts;
};

// Time stands still until a test changes m_Now, and UTC and local time are equal, so no zone
// offset enters a result.
class CFakeClock : public CPresenceClock
{
public:
    std::int32_t NowUtc() const override { return m_Now; }
    std::int32_t NowLocal() const override { return m_Now; }
    std::int32_t m_Now = 1000000;
};

// What the controller hands to the session and the conversations.
struct CHookRecord
{
    int FeatureDisabled = 0;
    std::vector<bool> ServerFailures; // the show-message flag of each
    std::vector<std::int32_t> Dropped;
    std::vector<std::int32_t> PresenceChanged;
    std::vector<std::int32_t> PresenceAnnounced; // those of PresenceChanged whose presence changed
    std::vector<ServerNotice> AddedNotices;
};

// The hooks keep a reference to the record, so it must outlive the controller that receives them.
inline CContactListHooks RecordingHooks(CHookRecord& record)
{
    CContactListHooks hooks;
    hooks.m_FeatureDisabled = [&record](CClientCore&) { ++record.FeatureDisabled; };
    hooks.m_ServerFailure = [&record](CClientCore&, bool show) { record.ServerFailures.push_back(show); };
    hooks.m_DropConnection = [&record](CClientCore&, const ContactPtr& c) { record.Dropped.push_back(c->GetUserId()); };
    hooks.m_PresenceChanged = [&record](CClientCore&, const ContactPtr& c, bool changed) {
        record.PresenceChanged.push_back(c->GetUserId());
        if (changed)
            record.PresenceAnnounced.push_back(c->GetUserId());
    };
    hooks.m_PostAddedNotice = [&record](CClientCore&, std::unique_ptr<ServerNotice> notice) {
        // Stores a copy, as the notice itself is freed when the hook returns.
        record.AddedNotices.push_back(*notice);
    };
    hooks.m_IsImage = LooksLikeImage;
    return hooks;
}

// A folder of its own under the system's temporary folder, removed with the object.
class CTempFolder
{
public:
    CTempFolder()
    {
        static int counter = 0;
        // The process id keeps test programs running side by side apart, and the counter separates
        // folders within one process: process 4321 gets names ending in 4321-1, then 4321-2.
        m_Path = std::filesystem::temp_directory_path() /
                 ("talvera-contacts-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::create_directories(m_Path);
    }
    ~CTempFolder()
    {
        // The error_code overload reports a failed removal without throwing, which must not happen
        // in a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    std::string File(const std::string& name) const { return (m_Path / name).string(); }
    const std::filesystem::path& Path() const { return m_Path; }

private:
    std::filesystem::path m_Path;
};

// An attached account "alice" (user id 101) whose requests go to the test server, with its
// settings in a temporary file and a controller whose view is a CFakeTreeView.
class ContactListFixture : public ::testing::Test
{
protected:
    static constexpr std::int32_t kAlice = 101;
    static constexpr std::int32_t kBob = 202;
    static constexpr std::int32_t kCarol = 303;

    void SetUp() override
    {
        // The server has to run first, because its port and public key are read below.
        ASSERT_TRUE(m_Server.Start());
        SetLoginServerPortOverride(m_Server.GetPort());
        // Longer than the program's own bound: a slow answer on a busy machine is no lost request.
        CServerRequest::SetDefaultTimeout(std::chrono::seconds(30));
        m_Server.AddUser({"alice", "pw", kAlice, {}});
        m_Server.AddUser({"Bob", "pw", kBob, {}});
        m_Server.AddUser({"carol", "pw", kCarol, {}});
        m_Server.AddUser({"Talvera", "pw", 5, {}});
        m_Config = std::make_unique<wxFileConfig>(wxString(), wxString(), wxString::FromUTF8(m_Folder.File("settings.ini")),
                                                  wxString(), wxCONFIG_USE_LOCAL_FILE);
        // The environment must be complete before MakeAccount passes it to the account. It holds a
        // bare pointer, so m_Config stays the owner.
        m_Environment.m_Config = m_Config.get();
        m_Environment.m_LoginServerKey = m_Server.GetPublicKeyHex();
        // Every host name resolves to the loopback address, so the made-up login host leads to the
        // local test server.
        m_Environment.m_Resolve = [](const std::string&, wxIPV4address& address) {
            return address.Hostname("127.0.0.1");
        };
        MakeAccount(false);
    }

    void TearDown() override
    {
        m_Controller.reset();
        // Gives events still queued and requests that are closing a moment to finish before open
        // requests are counted.
        TestSupport::PumpFor(std::chrono::milliseconds(20));
        // A non-fatal check, so the account and the process-wide port and timeout are still reset
        // when it fails.
        EXPECT_EQ(CountOpenRequests(), 0);
        m_Account.reset();
        CServerRequest::SetDefaultTimeout(CServerRequest::DefaultTimeout);
        SetLoginServerPortOverride(0);
    }

    // Can be called again within a test to start over with another account. The view's counters
    // begin at zero, but m_Parent, m_Hooks and m_Clock keep what they hold.
    void MakeAccount(bool detached)
    {
        m_Controller.reset();
        m_Account = std::make_unique<CClientCore>("alice", "pw", detached, false, "login.test", 0, true, 10, 120,
                                                  m_Environment);
        m_Account->SetUserId(kAlice);
        m_Controller = std::make_unique<CContactListController>(*m_Account, &m_Parent, m_Clock, RecordingHooks(m_Hooks));
        // Replaced before SetView, so calls the controller makes on its new view are counted from
        // zero.
        m_View = CFakeTreeView();
        m_View.Attach(m_Controller.get());
        m_Controller->SetView(&m_View);
    }

    CContactList& List() { return m_Account->GetContactList(); }

    // Server and stored timestamps as the login reported them.
    void SetServerStamps(std::int32_t list, std::int32_t groups)
    {
        List().SetServerTimestamp(list);
        List().SetServerGroupsTimestamp(groups);
    }

    // The count is a total since the last Clear and not a number of further events, so the wait is
    // already met if they have arrived.
    bool WaitFor(wxEventType type, int count = 1)
    {
        return TestSupport::PumpUntil([&] { return m_Parent.Count(type) >= count; });
    }
    // The fetch ran to its end: presence done, or one of the failures.
    bool WaitForFetch()
    {
        // An upload's outcome ends the wait too. Any one of the five events is enough, including
        // one left from an earlier fetch unless the recorder was cleared.
        return TestSupport::PumpUntil([&] {
            return m_Parent.Count(EVT_ONLINE_CONTACTS_DONE) + m_Parent.Count(EVT_ONLINE_CONTACTS_APPLIED) +
                       m_Parent.Count(EVT_CONTACT_LIST_FETCH_FAILED) + m_Parent.Count(EVT_CONTACT_LIST_UPLOADED) +
                       m_Parent.Count(EVT_CONTACT_LIST_UPLOAD_FAILED) >
                   0;
        });
    }
    // The server has seen the end of `count` connections of the code.
    bool WaitForWrites(std::int32_t code, std::size_t count)
    {
        return TestSupport::PumpUntil([&] { return m_Service.GetWrites(code).size() >= count; });
    }
    bool WaitIdle()
    {
        // Holds at once when no exchange is open, so start the work before calling it.
        return TestSupport::PumpUntil([&] { return m_Controller->CountOpenExchanges() == 0; });
    }

    // Contacts on the server for alice: ids from 1000, in group 0 unless said.
    std::vector<TestSupport::ServerContact> ServerContacts(int count, std::int32_t groupIndex = 0)
    {
        // A count of 2 gives id 1000 "user0" and id 1001 "user1"; zero gives an empty list.
        std::vector<TestSupport::ServerContact> contacts;
        for (int i = 0; i < count; ++i)
            contacts.push_back({1000 + i, "user" + std::to_string(i), "User " + std::to_string(i), 'D', groupIndex, i});
        return contacts;
    }

    // Groups and contacts straight into the controller, as a download would leave them.
    void Populate(const std::vector<std::pair<std::string, std::vector<std::string>>>& groups)
    {
        // Ids run on across groups: two contacts in the first and one in the second get 1000, 1001
        // and 1002. Each call starts at 1000 again.
        std::int32_t id = 1000;
        for (const auto& [group, contacts] : groups) {
            // A failed ASSERT leaves only Populate, not the test that called it, and the remaining
            // groups are not added.
            ASSERT_TRUE(m_Controller->AddGroup(group));
            for (const std::string& name : contacts)
                ASSERT_EQ(m_Controller->AddContact(name, id++, group, "", 'D', 0, false, 'D', 'D', -1, 0),
                          EContactAddResult::Added);
        }
    }

    TestSupport::CTestServer m_Server;
    // Built from m_Server, which therefore has to be declared before it.
    TestSupport::CTestContactService m_Service{m_Server};
    CTempFolder m_Folder;
    // Declared after m_Folder so that it is destroyed first: wxFileConfig writes unsaved changes
    // when destroyed and needs the folder to exist.
    std::unique_ptr<wxFileConfig> m_Config;
    CClientCoreEnvironment m_Environment;
    std::unique_ptr<CClientCore> m_Account;
    CEventRecorder m_Parent;
    CFakeClock m_Clock;
    CHookRecord m_Hooks;
    CFakeTreeView m_View;
    std::unique_ptr<CContactListController> m_Controller;
};
