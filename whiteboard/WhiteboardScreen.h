#pragma once
// What shapes read from the screen, with stand-ins that tests set: the colour depth of the first
// display (hit tests compare colours loosely below 24 bits) and the horizontal pixels per inch that
// text is drawn for. Main thread only.
class wxDC;

// The display's depth in bits, or the stand-in when one is set.
int GetWhiteboardDisplayDepth();
// 0 goes back to reading the display.
void SetWhiteboardDisplayDepth(int depth);

// The device's horizontal pixels per inch, or the stand-in when one is set.
int GetWhiteboardTextPpi(const wxDC& dc);
// 0 goes back to asking the device.
void SetWhiteboardTextPpi(int ppi);
