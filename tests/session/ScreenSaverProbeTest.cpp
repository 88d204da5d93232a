// The screen-saver probe of the idle check, against the test display: a screen saver forced on
// is seen running, and reset it is not.
#include "session/IdleCheck.h"
#include "session/ScreenSaverProbe.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

TEST(ScreenSaverProbe, FollowsTheDisplaysScreenSaver)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        GTEST_SKIP() << "no X display";
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
        XCloseDisplay(display);
        GTEST_SKIP() << "no screen-saver extension";
    }
    EXPECT_FALSE(IsScreenSaverRunning());
    XForceScreenSaver(display, ScreenSaverActive);
    XSync(display, False);
    EXPECT_TRUE(IsScreenSaverRunning());
    XForceScreenSaver(display, ScreenSaverReset);
    XSync(display, False);
    EXPECT_FALSE(IsScreenSaverRunning());
    XCloseDisplay(display);
    CloseScreenSaverProbe();
}
