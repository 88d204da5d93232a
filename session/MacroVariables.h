#pragma once
// The values that the variables of outgoing text stand for (CMacroTable::ExpandVariables), read
// from the account and, when the text is meant for one, from a contact. Main thread only.
#include "core/MacroTable.h"

#include <cstddef>
#include <string>

class CClientCore;
class CContact;

// Without a contact "%na" and "%al" stay in the text.
CMacroVariables MakeMacroVariables(const CClientCore& account, const CContact* contact);

// What a text becomes before it leaves the client: the account's macros, then the variables.
std::string ExpandOutgoingText(const CClientCore& account, const CContact* contact, const std::string& text,
                               bool replaceMe, bool countdown);

// What another user's text becomes here: its variables for the own account (named by the own
// entry in the contact list when it holds one), at most `limit` bytes (the largest message a peer
// may send), cut there with a marker.
std::string ExpandPeerText(const CClientCore& account, const std::string& text, bool replaceMe, bool countdown,
                           std::size_t limit);
