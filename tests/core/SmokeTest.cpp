#include <gtest/gtest.h>
#include <wx/string.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

TEST(Build, WxStringRoundTripsUtf8)
{
    const std::string text = "Gr\xC3\xBC\xC3\x9F" "e";
    EXPECT_EQ(wxString::FromUTF8(text).utf8_string(), text);
}

namespace {
std::mutex g_LibraryLock;
} // namespace

// A test process runs threads of libraries (GLib, the sound libraries, the sanitizers' own), and
// one of them may hold its lock at the moment a death test starts its child. A child forked then
// would find that lock taken for ever; a child started afresh has no such thread.
TEST(Build, ADeathTestsChildHasNoneOfTheLocksOtherThreadsHeld)
{
    // The holder stands for a library's thread of earlier tests: the child, which runs only this
    // test, starts none.
    const bool inChild = !GTEST_FLAG_GET(internal_run_death_test).empty();
    std::mutex lock;
    std::condition_variable changed;
    bool held = false;
    bool release = false;
    std::thread holder;
    if (!inChild) {
        holder = std::thread([&] {
            std::lock_guard<std::mutex> library(g_LibraryLock);
            std::unique_lock<std::mutex> guard(lock);
            held = true;
            changed.notify_all();
            changed.wait(guard, [&] { return release; });
        });
        std::unique_lock<std::mutex> guard(lock);
        changed.wait(guard, [&] { return held; });
    }
    EXPECT_EXIT(std::_Exit(g_LibraryLock.try_lock() ? 0 : 1), ::testing::ExitedWithCode(0), "");
    if (holder.joinable()) {
        {
            std::lock_guard<std::mutex> guard(lock);
            release = true;
        }
        changed.notify_all();
        holder.join();
    }
}
