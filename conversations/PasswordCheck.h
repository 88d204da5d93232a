#pragma once
// Whether a text that is about to leave the client may go, given that it might hold the
// account's own password. The text is examined as it will be sent (after macros and variables).
//
// "PWProtect": 0 never send the password, 1 ask each time, 2 always send (the text is not looked
// at). The password counts wherever it appears, ignoring letter case, also inside a longer word.
// An empty password matches nothing, and a value outside 0..2 (hand-edited settings) asks.
// Nothing here shows, logs or keeps the password.
#include <string>

enum class EPasswordSend
{
    Send,
    Refuse,
    Ask
};

EPasswordSend DecidePasswordSend(int pwProtect, const std::string& password, const std::string& text);

// The text with every occurrence of the password taken out, compared as DecidePasswordSend
// compares (letter case ignored). Taking one out can join two halves into a new occurrence, so
// the result holds none at all. An empty password leaves the text as it is.
std::string RemovePassword(const std::string& text, const std::string& password);
