/*
 * Tests the checks that decide where the remote-control service may live and what it obeys, plus
 * the program's folder lookup and idle tracking. The service tests follow the order of use: a
 * folder is judged private or not, a runtime folder is chosen, a socket name is built in it, and a
 * connection then takes commands. Most tests build their own fixtures; the idle tracker is
 * program-wide, so its test has to put the former one back.
 */
#include "core/IdleTracker.h"
#include "core/RemoteControl.h"
#include "core/RunningProgram.h"

#include "app/AppTestSupport.h"
#include "support/FakeIdleTracker.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using AppTest::CTempFolder;

TEST(RemoteControl, OnlyAPrivateFolderOfTheUserHoldsTheService)
{
    CTempFolder folder;
    ::mkdir((folder / "private").c_str(), 0700);
    ::mkdir((folder / "open").c_str(), 0755);
    ::mkdir((folder / "group").c_str(), 0750);
    ASSERT_EQ(::symlink((folder / "private").c_str(), (folder / "link").c_str()), 0);
    // With mode 0600 nobody else has rights to it, so only not being a folder can rule it out.
    AppTest::WriteFile(folder / "file", "");
    ::chmod((folder / "file").c_str(), 0600);

    struct Case {
        std::string path;
        bool isPrivate;
    };
    // "link" points at the private folder and is still refused: the link itself is judged, not its
    // target.
    const Case kCases[] = {
        {folder / "private", true}, {folder / "open", false}, {folder / "group", false},
        {folder / "link", false},   {folder / "file", false}, {folder / "missing", false},
        {"relative", false},        {"", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsPrivateFolder(c.path, ::getuid()), c.isPrivate);
    }
    // Someone else's folder is never ours.
    EXPECT_FALSE(IsPrivateFolder(folder / "private", ::getuid() + 1));
}

TEST(RemoteControl, FallsBackToAPrivateTmpFolderItCreates)
{
    CTempFolder folder;
    ::mkdir((folder / "open").c_str(), 0755);
    const uid_t user = ::getuid();
    // The order matters: the first call accepts the preferred folder, and the second finds no
    // "tmp" yet and has to create it.
    EXPECT_EQ(FindPrivateRuntimeFolder(folder.Path(), folder / "tmp", user), folder.Path());
    EXPECT_EQ(FindPrivateRuntimeFolder(folder / "open", folder / "tmp", user), folder / "tmp");
    struct stat info {};
    ASSERT_EQ(::lstat((folder / "tmp").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A fallback that exists with rights for others is refused, not repaired.
    EXPECT_EQ(FindPrivateRuntimeFolder("", folder / "open", user), "");
}

TEST(RemoteControl, ServiceNameStaysInItsFolderAndFitsASocketAddress)
{
    EXPECT_EQ(BuildIpcServiceName("/run/user/1000", "ann"), "/run/user/1000/.talvera-ann.ipc");
    // The slash and the space each become "_" while dots stay, so "../x y" turns into ".._x_y" and
    // cannot leave the folder. The folder's trailing slash is not doubled.
    EXPECT_EQ(BuildIpcServiceName("/run/user/1000/", "../x y"), "/run/user/1000/.talvera-.._x_y.ipc");
    EXPECT_EQ(BuildIpcServiceName("", "ann"), "");
    // 101 characters of folder plus 17 for "/.talvera-ann.ipc" make 118, more than the 108 bytes
    // of a Linux socket path.
    EXPECT_EQ(BuildIpcServiceName("/" + std::string(100, 'a'), "ann"), "");
}

TEST(RemoteControl, AcceptsOnlyItsTopicAndTheLoginCommand)
{
    int logins = 0;
    CRemoteServer server([&logins] { ++logins; });
    EXPECT_EQ(server.OnAcceptConnection("Other"), nullptr);
    EXPECT_EQ(server.OnAcceptConnection(""), nullptr);
    std::unique_ptr<wxConnectionBase> connection(server.OnAcceptConnection(kRemoteTopic));
    ASSERT_NE(connection, nullptr);

    struct Case {
        const char* command;
        bool accepted;
    };
    const Case kCases[] = {{"Login", true}, {"login", false}, {"Login; rm -rf ~", false}, {"", false}};
    auto* remote = static_cast<CRemoteConnection*>(connection.get());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.command);
        // The counter runs on across the rows, so each row is judged by its own difference:
        // "Login" moves it from 0 to 1, and "login" must leave it at 1.
        const int before = logins;
        EXPECT_EQ(remote->OnExec(kRemoteTopic, c.command), c.accepted);
        EXPECT_EQ(logins - before, c.accepted ? 1 : 0);
    }
    // Never attached to a socket: nothing to say goodbye on.
    connection->SetConnected(false);
}

TEST(RunningProgram, FolderIsNeverTheRoot)
{
    struct Case {
        const char* path;
        const char* folder;
    };
    // "/talvera" lies directly in the root, which gives an empty folder instead of "/".
    const Case kCases[] = {
        {"/opt/talvera/talvera", "/opt/talvera"}, {"/talvera", ""}, {"talvera", ""}, {"", ""},
        {"/opt//talvera", "/opt"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ProgramFolderOf(c.path), c.folder);
    }
    EXPECT_EQ(GetRunningProgramPath().front(), '/');
}

TEST(IdleTracker, ProgramWideFunctionsUseTheInstalledTracker)
{
    auto fake = std::make_unique<CFakeIdleTracker>();
    // The move below gives ownership away; this pointer serves to read the counters while the fake
    // is installed.
    CFakeIdleTracker* tracker = fake.get();
    tracker->m_IdleSeconds = 75;
    std::unique_ptr<IIdleTracker> previous = SetIdleTracker(std::move(fake));
    IdleTrackerTerm();
    EXPECT_TRUE(IdleTrackerInit());
    EXPECT_EQ(IdleTrackerGetIdleSeconds(), 75u);
    EXPECT_EQ(tracker->m_InitCalls, 1);
    EXPECT_EQ(tracker->m_TermCalls, 1);
    // Comes last because the returned fake is dropped here, after which the raw pointer must not
    // be used.
    SetIdleTracker(std::move(previous));
}

TEST(IdleTracker, X11TrackerWithoutADisplayReportsZero)
{
    AppTest::CEnvironmentOverride environment;
    environment.Set("DISPLAY", std::string(":999"));
    CX11IdleTracker tracker;
    EXPECT_FALSE(tracker.Init());
    EXPECT_EQ(tracker.GetIdleSeconds(), 0u);
    // Term has to cope with an Init that failed.
    tracker.Term();
}

} // namespace
