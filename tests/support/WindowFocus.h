#pragma once
// Whether a window of the test's own holds the keyboard for good, for tests that type into it,
// and whether it is up on the display, for tests that look at its size or drawing.
class wxTopLevelWindow;

namespace TestSupport {

// The window is active and stays so: the X server has given it the keyboard, and every focus event
// the server sent before has been handled (a window active by an old focus event that another,
// not yet read, takes back is about to lose it). Call it in a PumpUntil, which handles the events
// between two calls.
bool HoldsKeyboard(wxTopLevelWindow& window);

// The window is mapped at the X server and every event the server sent before (its exposures,
// its size) has been handled: what it shows and how big it is are settled. Call it in a
// PumpUntil, which handles the events between two calls.
bool IsShownAtServer(wxTopLevelWindow& window);

} // namespace TestSupport
