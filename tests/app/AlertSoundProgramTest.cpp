// An alert sound on a machine without a sound card: the program tries it and stays silent, and
// its output holds no line of the sound libraries. sam logs in, then robin beside him in the same
// program; the push service tells sam that robin came online, his first alert, before any voice
// code has run. The default sounds lie beside the program's copy, the home's ALSA configuration
// names a card that is not there, and libcanberra plays through ALSA whatever else is installed.
#include "app/TwoUsersProgramTest.h"
#include "support/TestServerPush.h"

#include <gmock/gmock.h>

#include <arpa/inet.h>

#include <filesystem>

namespace {

using namespace AppTest;

constexpr int kAddressLast = 57;

class AlertSoundProgramTest : public TwoUsersProgramTest
{
protected:
    void SetUp() override
    {
        TwoUsersProgramTest::SetUp();
        const std::string address = OwnLoopbackAddress(kAddressLast);
        ASSERT_TRUE(m_Push.Start(0, address.c_str())) << "the push service cannot listen on " << address;
        m_Contacts.SetPushService(&m_Push);
        TestSupport::LoginReplyFields reply;
        reply.PushPort = m_Push.GetPort();
        reply.PushAddress = ntohl(::inet_addr(address.c_str()));
        m_Server.SetLoginReply(reply);
        for (const std::int32_t id : {kRobin, kSam})
            m_Push.AllowSession(id, reply.SessionValue);
        ASSERT_NO_FATAL_FAILURE(StartServer(kAddressLast));
        WriteUserStore("[robin]\nUIPrompt=0\n[sam]\nUIPrompt=0\n");
        std::error_code error;
        std::filesystem::copy(std::filesystem::path(TALVERA_PROGRAM).parent_path() / "Sounds", ProgramFile("Sounds"),
                              std::filesystem::copy_options::recursive, error);
        ASSERT_FALSE(error) << error.message();
        ASSERT_TRUE(WriteFile(HomeFile(".asoundrc"), "pcm.!default \"hw:TalveraNoCard\"\n"));
        m_ExtraEnvironment.push_back("CANBERRA_DRIVER=alsa");
    }

    void TearDown() override
    {
        ProgramTest::TearDown();
        m_Contacts.SetPushService(nullptr);
        m_Push.Stop();
    }

    TestSupport::CTestPushServer m_Push;
};

TEST_F(AlertSoundProgramTest, AnAlertWithoutASoundCardWritesNoSoundLibraryLines)
{
    const pid_t pid = StartProgram({"-d"});
    ASSERT_NO_FATAL_FAILURE(LogInSam(pid));
    ASSERT_TRUE(WaitFor([&] { return m_Push.CountOpen(kSam) > 0; }))
        << "waited in vain for sam's push channel to open\n" << Output(pid);
    ASSERT_NO_FATAL_FAILURE(LogInRobinBesideSam(pid));
    // libcanberra loads its ALSA output only to play a sound: the alert was tried.
    ASSERT_TRUE(WaitForText("/proc/" + std::to_string(pid) + "/maps", "/libcanberra-alsa.so", kWindowTimeout, pid));
    // Ended first, so that the output is complete.
    ExpectCleanEnd(pid);
    using ::testing::ContainsRegex;
    using ::testing::HasSubstr;
    using ::testing::Not;
    EXPECT_THAT(Output(pid), Not(HasSubstr("ALSA lib")));
    EXPECT_THAT(Output(pid), Not(ContainsRegex("[Jj]ack")));
}

} // namespace
