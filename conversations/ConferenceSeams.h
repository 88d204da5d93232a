#pragma once
// Conferences as the rest of the program reaches them through an account: the dispatcher's
// conference entries (DispatchHandlers.h), the conversations' fan-out of connection and contact
// events to conference windows, the contact list's conference entries (ContactWindowServices.h),
// and the steps that open, join or ask for a conference.
//
// The windows themselves (conference, invitation, create and list windows) plug in through
// CConferenceWindowHooks at start-up. A conference window makes its model with
// MakeConferenceModel, opens it as CConferenceOpening says, registers itself in the conference
// registry (ConferenceRegistry.h), and from then on only forwards: its queued events go through
// HandleConferenceEvent, what the user does goes to the model, and every effect that comes back is
// carried out in order. Until a hook is filled, what it would open does not open (a join that
// needs a new window joins nothing; an invitation waits for no one). Main thread only.
#include "conversations/ConferenceModel.h"
#include "conversations/ConferenceRegistry.h"
#include "session/Contact.h"
#include "session/DispatchHandlers.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CClientCore;
class wxEvtHandler;
class wxWindow;

// How a new conference window opens its model.
struct CConferenceOpening
{
    std::string m_RoomId;
    std::string m_RoomName;
    bool m_AsHost = false; // OpenAsHost; else OpenAsGuest(m_HostId, m_HostName)
    std::int32_t m_HostId = 0;
    std::string m_HostName;
};

struct CConferenceWindowHooks
{
    // Makes a conference window, registers, shows and raises it; the room, or null.
    std::function<CConferenceRoom*(CClientCore& account, const CConferenceOpening& opening, wxWindow* owner)>
        m_OpenConference;
    // The "Conference Invitation" window; its buttons answer through JoinConferenceInvitation and
    // DeclineConferenceInvitation.
    std::function<void(CClientCore& account, const CConferenceInvitation& invitation, wxWindow* parent)>
        m_OpenInvitation;
    // The "Create Conference" window, with the contacts it will invite.
    std::function<void(CClientCore& account, const std::vector<ContactPtr>& invitees, wxWindow* parent)> m_OpenCreate;
    // The contact's conference list window (raised when it is open already).
    std::function<void(CClientCore& account, const ContactPtr& contact, wxWindow* parent)> m_OpenList;
};

CConferenceWindowHooks& GetConferenceWindowHooks();

// Fills the dispatcher's conference entries, the conversations' conference slot and the contact
// list's conference entries. Run once at start-up, after InstallConversations.
void InstallConferences();

// What a conference window lends its model.
struct CConferenceWindowAccess
{
    std::function<bool()> m_MacrosDisabled;
    std::function<CWhiteboardOutcome(const CXmlNode& command)> m_ApplyWhiteboard;
    std::function<bool()> m_IsWhiteboardShown;
};

CConferenceSettings ReadConferenceSettings(const CClientCore& account);
// The model of a window of the account; the window (and so the model) must not outlive it.
std::unique_ptr<CConferenceModel> MakeConferenceModel(CClientCore& account, const std::string& roomId,
                                                      const std::string& roomName, CConferenceWindowAccess access);

// A new room hosted by the account (room ID from the local clock), inviting the contacts; the
// room, or null when no window could be made.
CConferenceRoom* CreateConference(CClientCore& account, const std::string& roomName, wxWindow* owner,
                                  const std::vector<ContactPtr>& contacts);
// Joins the room as a guest of the host: the open room rejoins, else a window is made.
CConferenceRoom* OpenConferenceAsGuest(CClientCore& account, std::int32_t hostId, const std::string& hostName,
                                       const std::string& roomId, const std::string& roomName, wxWindow* parent);
// "C&reate" is allowed for the name.
bool CanCreateConference(const CClientCore& account, const std::string& roomName);
// "&Join" on an invitation: "T" to the inviter, then the room as its guest. An inviter who is no
// contact at all is looked up first (and so becomes a temporary contact); only once it is found
// is the invitation answered and the room joined. False when nothing could be started.
bool JoinConferenceInvitation(CClientCore& account, const CConferenceInvitation& invitation, wxWindow* parent);
// "&Decline": "F" to the inviter.
void DeclineConferenceInvitation(CClientCore& account, const CConferenceInvitation& invitation);
// Asks the contact for its conference list.
void RequestConferenceList(CClientCore& account, const ContactPtr& contact);
// Asks the lister for an invitation to its room ("InviteMe"); the automatic invitation that
// answers it is then taken without asking.
void RequestConferenceInvitation(CClientCore& account, const ContactPtr& lister, const std::string& roomId);
