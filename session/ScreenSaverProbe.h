#pragma once
// Whether the desktop's screen saver runs, for the idle check ("AwayScreenSaver"). Asks the X
// screen-saver extension on a display connection of its own, opened on first use; false when
// there is no X display or no extension. Main thread only.

bool IsScreenSaverRunning();
// Makes IsScreenSaverRunning the idle check's probe (start-up).
void InstallScreenSaverProbe();
// Closes the display connection (shutdown; a later call opens it again).
void CloseScreenSaverProbe();
