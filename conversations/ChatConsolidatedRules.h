#pragma once
// Rules of the grouped conversation window without the window: what a key does there by the
// "Keys Preferences", and which image a conversation's line in the list shows. Plain C++.
#include "conversations/ChatInputRules.h"

#include <cstdint>

class CContact;

enum class EGroupedKeyAction
{
    Skip,        // the key goes on to the control
    Send,        // the window's send (an empty input rolls on)
    CloseTab,    // the current conversation closes
    CloseWindow, // the whole window closes
    Previous,    // the conversation above, wrapping from the first to the last
    Next         // the conversation below, wrapping from the last to the first
};

// The key codes the rules know; the window maps the keypad's plus to Enter and the keypad's
// Delete to Delete before asking.
namespace GroupedKey
{
constexpr int Tab = 9;
constexpr int LineFeed = 10;
constexpr int Enter = 13;
constexpr int ControlW = 23;
constexpr int Escape = 27;
constexpr int Grave = 96;
constexpr int Delete = 127;
} // namespace GroupedKey

struct CGroupedKeyPress
{
    int m_Code = 0;
    bool m_Control = false;
    bool m_Shift = false;
    bool m_Alt = false;
    bool m_Meta = false;
    bool m_FromInput = false; // the input box has the key (it has the focus)
    bool m_FromList = false;  // the conversation list has the key
};

struct CGroupedKeySettings
{
    CSendKeys m_SendKeys;
    int m_TabDoes = 0;      // "TabDoes": 0 up, 1 down, other: nothing
    int m_CtrlTabDoes = 1;  // "CtrlTabDoes", for the grave accent
    int m_EscapeDoes = 0;   // "EscapeDoes": 0 close the conversation, 1 close all, other: nothing
    int m_DeleteDoes = 2;   // "DeleteDoes", the same choices
    bool m_InputEmpty = true; // the input holds nothing but blanks
};

// A character typed in the window (the input box forwards its keys to it).
EGroupedKeyAction DecideGroupedKey(const CGroupedKeyPress& press, const CGroupedKeySettings& settings);
// Escape and Delete alone, as the list's key-down and the window's other keys use them.
EGroupedKeyAction DecideGroupedCommandKey(const CGroupedKeyPress& press, const CGroupedKeySettings& settings);

// Images of the conversation list, in image-list order.
enum EConversationListImage : int
{
    LIST_IMAGE_ONLINE = 0,
    LIST_IMAGE_AWAY = 1,
    LIST_IMAGE_OFFLINE = 2,
    LIST_IMAGE_DETACHED = 3,
    LIST_IMAGE_SYSTEM_CONTACT = 4,
    LIST_IMAGE_MESSAGED = 5,
    LIST_IMAGE_CHATTY = 6
};
// A blocked contact always shows offline; then the system contact, away, chatty, online,
// detached, offline.
int GetConversationListImage(const CContact& contact);
