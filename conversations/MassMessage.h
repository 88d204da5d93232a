#pragma once
// The mass message without its window: who receives it, and the text each recipient gets.
//
// Recipients are the members of the selected groups (in selection order, each group's members
// in list order), then the contacts selected by display name; nobody appears twice, however
// often he was selected. The presence boxes then decide: a contact who is not online receives it
// with "Offline", an away contact with "Away", one online and not away with "Online".
//
// The text for a recipient is the typed text with the account's macros and the recipient's
// variables expanded, and every occurrence of the account's password removed from the result,
// ignoring letter case as the conversations' password check compares. Main thread only.
#include "session/Contact.h"

#include <functional>
#include <string>
#include <vector>

class CContactList;

// Administrator feature bit of mass messages.
constexpr int FeatureMassMessage = 31;

struct CMassMessagePresence
{
    bool m_Online = false;
    bool m_Away = false;
    bool m_Offline = false;
};

bool IsMassMessageReceiver(const CContact& contact, const CMassMessagePresence& presence);

// Groups and display names that name nothing are passed over.
std::vector<ContactPtr> CollectMassMessageRecipients(const CContactList& list, const std::vector<std::string>& groups,
                                                     const std::vector<std::string>& aliases);

// The recipients of the selection that the presence boxes let through, in order.
std::vector<ContactPtr> SelectMassMessageReceivers(const CContactList& list, const std::vector<std::string>& groups,
                                                   const std::vector<std::string>& aliases,
                                                   const CMassMessagePresence& presence);

// The text as it goes to one recipient: `expand` (macros and variables for him) first, then the
// password removed.
std::string MassMessageText(const std::string& typed, const std::string& password,
                            const std::function<std::string(const std::string&)>& expand);
