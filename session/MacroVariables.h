#pragma once
// The values that the variables of outgoing text stand for (CMacroTable::ExpandVariables), read
// from the account and, when the text is meant for one, from a contact. Main thread only.
#include "core/MacroTable.h"

#include <string>

class CClientCore;
class CContact;

// Without a contact "%na" and "%al" stay in the text.
CMacroVariables MakeMacroVariables(const CClientCore& account, const CContact* contact);

// What a text becomes before it leaves the client: the account's macros, then the variables.
std::string ExpandOutgoingText(const CClientCore& account, const CContact* contact, const std::string& text,
                               bool replaceMe, bool countdown);
