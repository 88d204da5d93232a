// The "Detached" alert: losing the server plays the account's "Detached" sound once, unless the
// user is away and wants no sounds then; the retries that follow play nothing more.
#include "core/AlertsPreferences.h"
#include "core/PreferenceStore.h"
#include "core/SoundPlayer.h"
#include "SessionFixture.h"
#include "support/FakeSoundPlayer.h"

using TestSupport::PumpFor;
using TestSupport::PumpUntil;

namespace {

constexpr char kDetachedSound[] = "/sounds/Detached.wav";

class DetachedAlertTest : public SessionFixture
{
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        auto player = std::make_unique<CFakeSoundPlayer>();
        m_Player = player.get();
        m_PreviousPlayer = SetSoundPlayer(std::move(player));
    }

    void TearDown() override
    {
        SessionFixture::TearDown();
        SetSoundPlayer(std::move(m_PreviousPlayer));
    }

    static void WantDetachedSound(CClientCore& account, bool soundOn, bool suppressWhenAway)
    {
        CAlertsPreferences& alerts = account.GetPreferences().m_Alerts;
        alerts.m_EnableSounds = true;
        alerts.m_PlaySound[ALERT_DETACHED] = soundOn;
        alerts.m_Sound[ALERT_DETACHED] = kDetachedSound;
        alerts.SetSuppressWhenAway(suppressWhenAway);
    }

    int DetachedSounds() const
    {
        return static_cast<int>(std::count(m_Player->m_Played.begin(), m_Player->m_Played.end(), kDetachedSound));
    }

    CFakeSoundPlayer* m_Player = nullptr;
    std::unique_ptr<CSoundPlayer> m_PreviousPlayer;
};

} // namespace

TEST_F(DetachedAlertTest, TheServerGoesAwayAndTheAlertPlaysOnce)
{
    CStatusRecorder status;
    CServerSession* session = MakeSession("Alice", "wonderland", status);
    session->SetTimeScale(0.002);
    ASSERT_TRUE(Login(session, status));
    ASSERT_EQ(status.Count(EVT_LOGGED_IN), 1);
    // Short only for the requests that meet the stopped server: a login on a loaded machine may
    // take longer.
    CServerRequest::SetDefaultTimeout(std::chrono::milliseconds(500));
    CClientCore& account = *session->GetClientCore();
    WantDetachedSound(account, true, true);

    m_Server.Stop();
    ASSERT_TRUE(PumpUntil([&] { return account.IsDetached(); }));
    EXPECT_EQ(DetachedSounds(), 1);
    // The retries meet the closed port; none of them is a new loss.
    ASSERT_TRUE(PumpUntil([&] { return session->GetReconnectAttempts() >= 2; }));
    PumpFor(std::chrono::milliseconds(50));
    EXPECT_EQ(DetachedSounds(), 1);
}

TEST_F(DetachedAlertTest, TheAlertFollowsItsSoundAndTheUsersAwayRule)
{
    struct Case
    {
        const char* name;
        bool soundOn;
        bool away;
        bool suppressWhenAway;
        int plays;
    };
    const Case kCases[] = {
        {"available", true, false, true, 1},
        {"away, sounds kept away", true, true, true, 0},
        {"away, sounds wanted while away", true, true, false, 1},
        {"sound switched off", false, false, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CStatusRecorder status;
        CServerSession* session = MakeSession("Alice", "wonderland", status);
        CClientCore& account = *session->GetClientCore();
        WantDetachedSound(account, c.soundOn, c.suppressWhenAway);
        if (c.away)
            account.SetPresenceState(CClientCore::PRESENCE_AWAY);
        m_Player->m_Played.clear();
        session->OnConnectionLost(false);
        EXPECT_TRUE(account.IsDetached());
        EXPECT_EQ(DetachedSounds(), c.plays);
    }
}
