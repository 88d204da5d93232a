// The peer side of the Direct Connection Information frame: a failed connection opens the frame
// for its contact while "DCInfo" allows it, and never for an account that has gone.
#include "peer/DirectConnection.h"
#include "peer/DirectConnectionInfoSource.h"
#include "peer/DirectConnectionServices.h"
#include "session/ClientCore.h"
#include "session/DirectConnectionInfoFrame.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>
#include <wx/memconf.h>
#include <wx/stattext.h>

#include <memory>

namespace {

// Gives each test one account (41) with one online contact (42), an in-memory configuration and a
// resolver that always fails, so no host name is looked up. The services and the account lookup
// are process-wide and are put back after each test.
class DirectConnectionInfoSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The environment keeps a pointer to m_Config. The configuration is declared before the
        // account, so it is destroyed after it.
        m_Environment.m_Config = &m_Config;
        m_Environment.m_Resolve = [](const std::string&, wxIPV4address&) { return false; };
        m_Account = std::make_unique<CClientCore>("alice", "secret", false, false, "login.invalid", 0, true, 10, 120,
                                                  m_Environment);
        m_Account->SetUserId(41);
        m_Contact = std::make_shared<CContact>(42, "bob", "Bobby", 'D', 0, false, 'D', 'D', 0, 0);
        m_Contact->SetOnline(true, 1);
        m_PreviousServices = GetDirectConnectionServices();
        GetDirectConnectionServices() = CDirectConnectionServices();
        m_PreviousLookup = CDirectConnectionInfoFrame::AccountLookup();
        // Asks for m_Account at call time, so a test can reset the account and have the lookup
        // answer null from then on.
        CDirectConnectionInfoFrame::AccountLookup() = [this](std::int32_t userId) -> CClientCore* {
            return m_Account && userId == m_Account->GetUserId() ? m_Account.get() : nullptr;
        };
        // Has to follow the emptying of the services, which would wipe out a hook installed
        // earlier.
        InstallDirectConnectionInfoSource();
    }

    void TearDown() override
    {
        // Destroy only schedules a frame for deletion. The pump below lets it really go while the
        // test's lookup is still in place, and OpenFrames returns its own vector, so the loop does
        // not walk a changing list.
        for (CDirectConnectionInfoFrame* frame : OpenFrames())
            frame->Destroy();
        TestSupport::PumpFor(std::chrono::milliseconds(20));
        CDirectConnectionInfoFrame::AccountLookup() = m_PreviousLookup;
        GetDirectConnectionServices() = m_PreviousServices;
    }

    // wxWidgets keeps a destroyed top-level window in its list until idle time, so frames already
    // pending deletion are left out of the count.
    static std::vector<CDirectConnectionInfoFrame*> OpenFrames()
    {
        std::vector<CDirectConnectionInfoFrame*> frames;
        for (wxWindow* window : wxTopLevelWindows)
            if (auto* frame = dynamic_cast<CDirectConnectionInfoFrame*>(window))
                if (!wxPendingDelete.Member(frame))
                    frames.push_back(frame);
        return frames;
    }

    static wxString MessageOf(CDirectConnectionInfoFrame* frame)
    {
        auto* message = wxDynamicCast(frame->FindWindow(ID_DC_INFO_MESSAGE), wxStaticText);
        return message ? message->GetLabel() : wxString();
    }

    wxMemoryConfig m_Config;
    CClientCoreEnvironment m_Environment;
    std::unique_ptr<CClientCore> m_Account;
    ContactPtr m_Contact;
    CDirectConnectionServices m_PreviousServices;
    std::function<CClientCore*(std::int32_t)> m_PreviousLookup;
};

} // namespace

TEST_F(DirectConnectionInfoSourceTest, DescribesTheConnectionsContact)
{
    CDirectConnection connection(m_Account.get(), m_Contact, nullptr, 1);
    const CDirectConnectionInfo info = DescribeDirectConnection(connection);
    EXPECT_EQ(info.m_AccountId, 41);
    EXPECT_EQ(info.m_ContactId, 42);
    EXPECT_EQ(info.m_ContactName, "Bobby");
    // The alias is preferred and the user name is the fallback: "Bobby" first, then "bob" once the
    // alias is empty.
    m_Contact->SetAlias("");
    EXPECT_EQ(DescribeDirectConnection(connection).m_ContactName, "bob");

    // Without an account and contact the description must come back as zeros and an empty name
    // instead of following the null pointers.
    CDirectConnection orphan(nullptr, nullptr, nullptr, 1);
    const CDirectConnectionInfo none = DescribeDirectConnection(orphan);
    EXPECT_EQ(none.m_AccountId, 0);
    EXPECT_EQ(none.m_ContactId, 0);
    EXPECT_TRUE(none.m_ContactName.empty());
}

TEST_F(DirectConnectionInfoSourceTest, AFailedConnectionOpensTheFrameWhileDCInfoAllows)
{
    struct Case
    {
        const char* Name;
        const char* Stored; // "DCInfo" before the failure; null: absent
        int Mode;
        bool ShowInfo;
        bool ContactOnline;
        std::size_t Frames;
    };
    // Every row that expects no frame differs from the first row in exactly one condition, so a
    // failure points at that condition.
    const Case kCases[] = {
        {"absent", nullptr, 1, true, true, 1},
        {"stored true", "1", 1, true, true, 1},
        {"file connection", nullptr, 3, true, true, 1},
        {"stored false", "0", 1, true, true, 0},
        {"reverse mode", nullptr, 2, true, true, 0},
        {"no show-info flag", nullptr, 1, false, true, 0},
        {"contact offline", nullptr, 1, true, false, 0},
    };
    for (const Case& c : kCases) {
        // Without this the "0" of "stored false" would stay for "reverse mode", which would then
        // pass without its mode being tested.
        m_Config.DeleteAll();
        if (c.Stored)
            m_Config.Write("/alice/DCInfo", wxString(c.Stored));
        m_Contact->SetOnline(c.ContactOnline, 1);
        {
            // The connection ends with this block, before any event is pumped, so the frame that
            // opens later cannot depend on it.
            CDirectConnection connection(m_Account.get(), m_Contact, nullptr, c.Mode);
            connection.OnConnectFailed(c.ShowInfo);
            EXPECT_TRUE(OpenFrames().empty()) << c.Name; // not inside the failure path
        }
        // Opens the queued frame, and in the rows that expect none gives a wrong one time to
        // appear.
        TestSupport::PumpFor(std::chrono::milliseconds(20));
        const std::vector<CDirectConnectionInfoFrame*> frames = OpenFrames();
        ASSERT_EQ(frames.size(), c.Frames) << c.Name;
        for (CDirectConnectionInfoFrame* frame : frames) {
            EXPECT_TRUE(frame->IsShown()) << c.Name;
            EXPECT_EQ(MessageOf(frame), "An attempt to directly connect to Bobby failed.") << c.Name;
            // Destroyed and pumped away here so that it is not counted in the next row.
            frame->Destroy();
        }
        TestSupport::PumpFor(std::chrono::milliseconds(20));
    }
}

TEST_F(DirectConnectionInfoSourceTest, NoFrameForAnAccountThatLoggedOffMeanwhile)
{
    // This call only queues the frame. The account is gone by the time the event runs, so the
    // lookup by id returns null and nothing opens.
    ShowDirectConnectionInfo(*m_Account, m_Contact);
    m_Account.reset();
    TestSupport::PumpFor(std::chrono::milliseconds(20));
    EXPECT_TRUE(OpenFrames().empty());
}

TEST_F(DirectConnectionInfoSourceTest, EachFailureOpensItsOwnFrame)
{
    ShowDirectConnectionInfo(*m_Account, m_Contact);
    ShowDirectConnectionInfo(*m_Account, m_Contact);
    // Three calls give two frames: repeated failures for one contact do not share a frame, and a
    // null contact opens none.
    ShowDirectConnectionInfo(*m_Account, nullptr); // nothing to name
    TestSupport::PumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(OpenFrames().size(), 2u);
}
