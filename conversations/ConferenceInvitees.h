#pragma once
// The contacts that the text of the "Invite to Conference" dialog names. The text is split at
// every ","; each piece, trimmed of blanks, is resolved against the account's contact list, the
// first match winning: the one contact whose alias begins with the piece; a contact whose alias
// equals it; a group of that name, bringing its online contacts; otherwise nothing. Letter case
// is ignored. An empty piece names nobody (it would begin every alias), and a contact named twice
// is invited once. The conference skips contacts that are offline or the account itself.
#include "session/Contact.h"

#include <string>
#include <vector>

class CContactList;

std::vector<ContactPtr> ResolveConferenceInvitees(const CContactList& contacts, const std::string& text);
