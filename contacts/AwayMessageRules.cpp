/*
 * Decides without any window what the away editor allows. EvaluateAwayEditor sets the enabled
 * states after a change, and DecideAwaySet judges a press, repeating the detached and length
 * checks since a box ticked earlier may no longer qualify.
 */
#include "contacts/AwayMessageRules.h"

std::size_t CountUtf8Characters(const std::string& text)
{
    std::size_t count = 0;
    // UTF-8 continuation bytes have 10 as their top bits and are passed over: the three bytes E2
    // 82 AC count as 1.
    for (unsigned char byte : text)
        count += (byte & 0xC0) != 0x80;
    return count;
}

std::string TrimAwayText(const std::string& text)
{
    const char* const blanks = " \t\r\n\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

CAwayEditorControls EvaluateAwayEditor(const CAwayEditorFacts& facts)
{
    CAwayEditorControls controls;
    const bool hasMessage = !facts.m_Message.empty();
    controls.m_StoreEnabled = hasMessage && !facts.m_SaveMode && !facts.m_Detached &&
                              CountUtf8Characters(facts.m_Message) <= MaxExtendedAwayCharacters;
    // A title can only be taken while it is editable; a fixed one belongs to the saved message
    // being updated.
    const bool titleTaken = facts.m_TitleEnabled && !facts.m_Title.empty() && facts.m_TitleSaved;
    controls.m_SetEnabled = hasMessage && !titleTaken && (!facts.m_SaveMode || !facts.m_Title.empty());
    return controls;
}

EAwaySetOutcome DecideAwaySet(const CAwayEditorFacts& facts, bool storeChecked, bool buttonEnabled)
{
    if (!buttonEnabled)
        return EAwaySetOutcome::Ignored;
    if (storeChecked && facts.m_Detached)
        return EAwaySetOutcome::DetachedError;
    if (storeChecked && CountUtf8Characters(facts.m_Message) > MaxExtendedAwayCharacters)
        return EAwaySetOutcome::TooLongError;
    return EAwaySetOutcome::Proceed;
}
