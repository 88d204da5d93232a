#pragma once
// The keys that move the own piece. Each direction has eight: a digit, two letters in both cases
// (so Caps Lock does not matter), and the navigation key, the keypad digit and the keypad
// navigation key at the digit's place (so Num Lock does not matter either):
//   NW  7  Q q  U u  Home       keypad 7  keypad Home
//   NE  9  E e  O o  Page Up    keypad 9  keypad Page Up
//   SE  3  C c  . >  Page Down  keypad 3  keypad Page Down
//   SW  1  Z z  M m  End        keypad 1  keypad End
// A click on a square next to the own piece becomes the keypad digit of its direction.
#include "game/ConquestRules.h"

#include <optional>

// Key codes are the class library's (WXK_...); none for a key that is no move.
std::optional<EConquestDirection> DirectionOfKey(int keyCode);
int GetKeypadKey(EConquestDirection direction);
