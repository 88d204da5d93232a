#pragma once
// What a conversation model needs, read from a logged-in account: its preferences and presence,
// the contact's direct connection, the send path (SendToContact), macros and variables, and the
// password decision. A conversation window makes its model's environment here; the window (and so
// the model) must not outlive the account. Main thread only.
#include "conversations/ConversationModel.h"

#include <functional>

class CClientCore;

// `macrosDisabled` tells whether the window's "&Disable Macros" is checked; empty: never.
CConversationEnvironment MakeConversationEnvironment(CClientCore& account, const ContactPtr& contact,
                                                     std::function<bool()> macrosDisabled = {});
// The settings record as the account and the contact's connection stand now.
CConversationSettings ReadConversationSettings(const CClientCore& account, const CContact& contact);
