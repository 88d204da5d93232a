#pragma once
// The rules of the away message editor: when its "store to server" box and its button are
// enabled, and what pressing the button leads to. Texts are UTF-8 and counted in characters; the
// editor hands the message trimmed at both ends to every check, so that white space alone is no
// message and never counts towards a limit. No window here.
#include <cstddef>
#include <string>

// Extended away messages (the server's copy) are at most this many characters.
constexpr std::size_t MaxExtendedAwayCharacters = 900;

// The number of characters of a UTF-8 text (a byte that starts no character counts as one).
std::size_t CountUtf8Characters(const std::string& text);
// The text without white space (blanks, tabs, line ends) at either end.
std::string TrimAwayText(const std::string& text);

struct CAwayEditorFacts
{
    std::string m_Message; // trimmed
    std::string m_Title;   // trimmed
    bool m_TitleEnabled = true; // false: editing a saved message, whose title stays
    bool m_TitleSaved = false;  // the account has a saved message with exactly this title
    bool m_SaveMode = false;    // opened to save only (the preferences page)
    bool m_Detached = false;
};

struct CAwayEditorControls
{
    bool m_StoreEnabled = false; // the "store to server" check box
    bool m_SetEnabled = false;   // "&Set Away" / "&Save"
};

CAwayEditorControls EvaluateAwayEditor(const CAwayEditorFacts& facts);

// What the button does with the facts and the check box as they are now, and the button as the
// last change of a field left it (the saved titles may have changed since).
enum class EAwaySetOutcome
{
    Ignored,        // the button is not enabled
    DetachedError,  // "Error: Cannot Set Extended Away Message"
    TooLongError,   // "Error: Extended Away Message Too Long"
    Proceed         // store under the title (when there is one), hand the message over, close
};
EAwaySetOutcome DecideAwaySet(const CAwayEditorFacts& facts, bool storeChecked, bool buttonEnabled);
