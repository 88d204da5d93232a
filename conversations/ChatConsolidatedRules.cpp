#include "conversations/ChatConsolidatedRules.h"

#include "contacts/ContactDisplayRules.h"
#include "session/Contact.h"

namespace {

EGroupedKeyAction CloseChoice(int choice, bool inputEmpty)
{
    if (choice == 1)
        return EGroupedKeyAction::CloseWindow;
    // Closing the conversation would throw away what the user typed.
    if (choice == 0 && inputEmpty)
        return EGroupedKeyAction::CloseTab;
    return EGroupedKeyAction::Skip;
}

EGroupedKeyAction MoveChoice(int choice)
{
    if (choice == 0)
        return EGroupedKeyAction::Previous;
    if (choice == 1)
        return EGroupedKeyAction::Next;
    return EGroupedKeyAction::Skip;
}

bool IsEnter(int code)
{
    return code == GroupedKey::Enter || code == GroupedKey::LineFeed;
}

} // namespace

EGroupedKeyAction DecideGroupedCommandKey(const CGroupedKeyPress& press, const CGroupedKeySettings& settings)
{
    if (press.m_Code == GroupedKey::Delete && !press.m_Control) {
        if (press.m_FromList)
            return EGroupedKeyAction::CloseTab;
        return CloseChoice(settings.m_DeleteDoes, settings.m_InputEmpty);
    }
    if (press.m_Code == GroupedKey::Escape)
        return CloseChoice(settings.m_EscapeDoes, settings.m_InputEmpty);
    return EGroupedKeyAction::Skip;
}

EGroupedKeyAction DecideGroupedKey(const CGroupedKeyPress& press, const CGroupedKeySettings& settings)
{
    const int code = press.m_Code;
    if ((code == GroupedKey::ControlW || code == 'W') && press.m_Control && press.m_Shift)
        return EGroupedKeyAction::CloseWindow;
    if ((code == GroupedKey::ControlW || code == 'w') && press.m_Control)
        return EGroupedKeyAction::CloseTab;

    const bool plain = !press.m_Control && !press.m_Shift && !press.m_Alt;
    // Enter on an empty input always rolls on, whatever sends.
    if (IsSendKey(settings.m_SendKeys, {code, press.m_Control, press.m_Shift, press.m_Alt}) ||
        (settings.m_InputEmpty && IsEnter(code) && plain))
        return EGroupedKeyAction::Send;

    if (press.m_FromInput && (code == GroupedKey::Tab || code == GroupedKey::Grave)) {
        if (!plain || press.m_Meta)
            return EGroupedKeyAction::Skip;
        return MoveChoice(code == GroupedKey::Tab ? settings.m_TabDoes : settings.m_CtrlTabDoes);
    }
    return DecideGroupedCommandKey(press, settings);
}

int GetConversationListImage(const CContact& contact)
{
    // The contact tree's rule, but blocking wins over everything.
    if (contact.GetVisibility() == 'B')
        return LIST_IMAGE_OFFLINE;
    switch (GetItemImageIndex(contact)) {
    case IMAGE_ONLINE:
        return LIST_IMAGE_ONLINE;
    case IMAGE_AWAY:
        return LIST_IMAGE_AWAY;
    case IMAGE_DETACHED:
        return LIST_IMAGE_DETACHED;
    case IMAGE_SYSTEM_CONTACT:
        return LIST_IMAGE_SYSTEM_CONTACT;
    case IMAGE_CHATTY:
        return LIST_IMAGE_CHATTY;
    default:
        return LIST_IMAGE_OFFLINE;
    }
}
