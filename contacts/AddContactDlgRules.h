#pragma once
// What the "Add Contact / Group" window decides without a window: whether the typed username can
// be added and which hint the status bar shows for it, and the answer to "Add New Group". No wx.
#include "session/Contact.h"

#include <cstddef>
#include <string>

class CContactList;

namespace AddContactRules {

// The server keeps usernames in 16 bytes with a closing zero.
inline constexpr std::size_t UsernameLimit = 15;

enum class EUsernameHint
{
    None,
    EnterUsername, // "Please enter the username you want to add"
    NoSpaces,      // "Usernames cannot contain spaces"
    TooLong,       // "Usernames are a maximum of 15 characters" (15 can still be added)
    OnList         // "%s is on your contact list"
};

struct CUsernameCheck
{
    bool m_CanAdd = false;
    EUsernameHint m_Hint = EUsernameHint::EnterUsername;
    // OnList: the listed contact (letter case of the name ignored).
    ContactPtr m_Listed;
};

// The checks run in a fixed order and the last hint that applies wins; the length is counted in
// characters.
CUsernameCheck CheckUsername(const std::string& name, const CContactList& list);

// The username as it goes to the server: every blank taken out.
std::string WithoutBlanks(const std::string& name);

enum class ENewGroupAnswer
{
    Cancelled, // empty after trailing white space is removed
    Exists,    // a group of that name in any letter case
    Add
};

// Takes trailing white space off `name` and judges what is left.
ENewGroupAnswer JudgeNewGroupName(std::string& name, const CContactList& list);

} // namespace AddContactRules
