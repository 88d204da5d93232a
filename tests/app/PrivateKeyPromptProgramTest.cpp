// The private key asked for after a login, in the running program. robin keeps his private key
// by "Prompt": once his main window is up, the "Load Private Key" dialog asks for it. sam, logged
// in beside him in the same program, keeps contacts' keys in a folder. A key typed into the dialog
// makes robin's pair whole, which sam's client checks when robin's first message connects them:
// robin proves the key, and sam is shown it and finds it in his key store. Cancelled, robin has
// no pair, and sam, who stored robin's key before, is told that none came.
#include "app/TwoUsersProgramTest.h"
#include "core/CryptoKeys.h"

#include <ostream>

namespace {

using namespace AppTest;
using namespace std::chrono_literals;

constexpr char kDialogTitle[] = "Load Private Key";

struct PromptCase
{
    const char* Name;
    bool TypesKey;
};

const PromptCase kCases[] = {{"KeyTyped", true}, {"Cancelled", false}};

void PrintTo(const PromptCase& c, std::ostream* out)
{
    *out << c.Name;
}

// A settings value as the settings file writes it: line ends escaped.
std::string Escaped(const std::string& text)
{
    std::string escaped;
    for (const char c : text)
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    return escaped;
}

class PrivateKeyPromptProgramTest : public TwoUsersProgramTest, public ::testing::WithParamInterface<PromptCase>
{
protected:
    void SetUp() override
    {
        TwoUsersProgramTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(CCryptoKeys::GenerateIdentityKeyPair(1024, m_Private, m_Public));
        ASSERT_NO_FATAL_FAILURE(StartServer(52));
        m_SamKeys = HomeFile("sam-keys");
        ASSERT_EQ(::mkdir(m_SamKeys.c_str(), 0700), 0);
        // Before, sam stored the key robin had then; a key that comes now is shown to him.
        if (!GetParam().TypesKey) {
            ASSERT_TRUE(WriteFile(RobinKeyFile(), m_Public));
        }
        WriteUserStore("[robin]\nUIPrompt=0\n[robin/Preferences/Encryption Preferences]\nPublicKey=" +
                       Escaped(m_Public) + "\nPrivateKeyStored=2\n[sam]\nUIPrompt=0\n"
                       "[sam/Preferences/Encryption Preferences]\nPublicKeyStore=" + m_SamKeys +
                       "\nKeyReceivedAlert=1\n");
    }

    std::string RobinKeyFile() const { return m_SamKeys + "/robin-0-Key.txt"; }

    std::string m_Public;
    std::string m_Private;
    std::string m_SamKeys;
};

TEST_P(PrivateKeyPromptProgramTest, TheDialogAfterLoginDecidesWhetherRobinProvesHisKey)
{
    if (const std::string why = WhyNoDirectConnection(); !why.empty())
        GTEST_SKIP() << why;
    const pid_t pid = StartProgram({"-d"});
    ASSERT_NO_FATAL_FAILURE(LogInSam(pid));
    // sam has no key to be asked for.
    EXPECT_FALSE(IsWindowViewable(kDialogTitle));
    // The question comes over robin's main window as it shows, and keeps its keys until answered.
    ASSERT_NO_FATAL_FAILURE(LogInRobinBesideSamUntilHisWindowShows(pid));

    ASSERT_TRUE(WaitForWindow(kDialogTitle, kWindowTimeout, pid));
    ASSERT_TRUE(FocusWindow(kDialogTitle));
    if (GetParam().TypesKey) {
        // From the Browse button to the key box; then the key as it was given to him, and OK.
        ASSERT_TRUE(Key("Tab"));
        ASSERT_TRUE(Xdotool({"type", "--delay", "8", m_Private}));
        ASSERT_TRUE(Key("alt+o"));
    } else {
        ASSERT_TRUE(Key("Escape"));
    }
    ASSERT_TRUE(WaitForWindowToGo(kDialogTitle));
    EXPECT_FALSE(IsWindowViewable("Error: Public / Private Keypair Mismatch"));
    ASSERT_NO_FATAL_FAILURE(SayHelloToSam(pid));

    if (GetParam().TypesKey) {
        EXPECT_TRUE(WaitForWindow("robin's Public Key", 30s, pid));
        EXPECT_EQ(ReadFile(RobinKeyFile()).value_or("<none>"), m_Public);
    } else {
        EXPECT_TRUE(WaitForWindow("robin's Public Key Not Received", 30s, pid));
        EXPECT_FALSE(IsWindowViewable("robin's Public Key"));
        EXPECT_EQ(ReadFile(RobinKeyFile()).value_or("<none>"), m_Public) << "sam's stored key stays";
    }
    ExpectCleanEnd(pid);
}

INSTANTIATE_TEST_SUITE_P(Answers, PrivateKeyPromptProgramTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PromptCase>& info) { return info.param.Name; });

} // namespace
