#pragma once
// Numbers as whiteboard elements write and read them.
#include <string>

// A decimal number; missing or malformed reads as 0, one beyond 32 bits as the nearest that fits.
int ReadWhiteboardInt(const std::string& text);
// A line width from outside: as ReadWhiteboardInt, at most the widest a user can choose.
int ReadWhiteboardLineWidth(const std::string& text);
// "Ratio": a decimal fraction from 0.01 to 10.0; anything else is 1.0.
double ReadWhiteboardRatio(const std::string& text);
// A ratio with ten decimals ("1.5000000000"), with a point whatever the program's locale.
std::string WriteWhiteboardRatio(double ratio);
// -value, the one value without a negative giving the largest int.
int NegateSaturated(int value);
