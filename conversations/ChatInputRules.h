#pragma once
// Rules of a conversation window's input box, without the box: which keys send, how a typed
// text is cleaned before it goes, and the "@name" switch to another conversation. Plain C++.
#include <optional>
#include <string>

struct CSendKeys
{
    bool m_EnterSends = true;
    bool m_ShiftEnterSends = false;
    bool m_CtrlEnterSends = false;
    bool m_AltSSends = true;
};

struct CKeyPress
{
    int m_Code = 0; // the character: 13 or 10 for Enter, 'S' or 's'
    bool m_Control = false;
    bool m_Shift = false;
    bool m_Alt = false;
};

// Whether the key sends the message by the "Keys Preferences".
bool IsSendKey(const CSendKeys& keys, const CKeyPress& press);

// The text as it goes: carriage returns and vertical tabs become line feeds, blanks (spaces,
// tabs, line ends) at both ends are cut.
std::string CleanOutgoingText(const std::string& text);

// The name after a leading "@" ("@bob" gives "bob"); none when the text does not start with "@"
// or names nobody.
std::optional<std::string> AtSignName(const std::string& text);
