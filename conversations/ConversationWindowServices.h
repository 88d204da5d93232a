#pragma once
// The conversation windows' doors into windows that other folders own: the whiteboard, the away
// window, the contact-list dialogs for adding a contact to a group and for contact icons, the
// conference windows, and the main window's voice-settings and event-log commands. Each folder
// installs its entries at start-up (app/ClientApp.cpp); tests install fakes.
//
// Windows that the main window opens as well (send file, shared files, voice calls, Conquest,
// the status/profile and directory viewers, "Add Contact / Group", the conference list, mass
// message, File Transfer Manager, log viewer, contact-icon preferences) are reached through
// CContactWindowServices (contacts/ContactWindowServices.h), the same entries the main window
// uses; this table holds only what conversation windows need beyond them.
//
// Contract, as there: main thread only; an absent entry does nothing (a question is answered
// "no", a maker makes nothing); contacts are ContactPtr; texts are UTF-8; `parent` is the
// conversation window.
#include "conversations/ConversationModel.h"
#include "session/Contact.h"

#include <wx/image.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CClientCore;
class CContactListEditor;
class CXmlNode;
class wxTopLevelWindow;
class wxWindow;

// The window a whiteboard belongs to: each drawing command the user makes goes to its peers
// through it (a one-to-one conversation wraps it in a "ConvMsg" to the contact).
class IWhiteboardOwner
{
public:
    virtual ~IWhiteboardOwner() = default;
    virtual void SendWrapped(std::unique_ptr<CXmlNode> element, const ContactPtr& contact) = 0;
};

// A conversation's whiteboard as the conversation sees it. The whiteboard window implements it;
// it is created hidden and lives until the conversation destroys it (or the program ends).
class IConversationWhiteboard
{
public:
    virtual ~IConversationWhiteboard() = default;
    virtual wxTopLevelWindow* GetWindow() = 0;
    virtual bool IsFirstPageEmpty() const = 0;
    // Applies a command element of a peer (its "Page" chooses the page); true when the drawing
    // changed.
    virtual bool OnWhiteboardMessage(const CXmlNode& element) = 0;
};

struct CConversationWindowServices
{
    // ---- Whiteboard ----
    // A new hidden whiteboard for the conversation (`contact` null for a conference), titled
    // with `titleName`.
    std::function<IConversationWhiteboard*(CClientCore& account, IWhiteboardOwner& owner, wxWindow* ownerWindow,
                                           const ContactPtr& contact, const std::string& titleName)>
        m_CreateWhiteboard;

    // ---- Away window ----
    // A message arrived from the contact while the account is away.
    std::function<void(CClientCore& account, std::int32_t senderId)> m_PostAwayMessageReceived;

    // ---- Contact-list dialogs ----
    // "Add %s to which group?", modal: true with the chosen group and its index in the choice.
    std::function<bool(CClientCore& account, CContactListEditor* editor, const std::string& username,
                       wxWindow* parent, std::string& groupName, std::int32_t& groupIndex)>
        m_AskGroupForContact;
    // The contact-icon control in `pane` showing the image, with its menu (10700, 10701 posted
    // to the top-level window); "Do not display this icon again" is enabled with `canDisable`.
    std::function<wxWindow*(wxWindow* pane, const wxImage& image, bool canDisable)> m_MakeContactIconCtrl;
    // "Accept contact icon from %s?", modal. Closed without an answer: Decline.
    std::function<EIconAnswer(CClientCore& account, wxWindow* parent, const std::string& alias,
                              const wxImage& image)>
        m_AskContactIcon;

    // ---- Conferences ----
    // "Create Conference" with the contact preset as invitee (null: none).
    std::function<void(CClientCore& account, const ContactPtr& invitee, wxWindow* parent)> m_CreateConference;
    // Names of the account's open conferences, in menu order.
    std::function<std::vector<std::string>(CClientCore& account)> m_GetOpenConferences;
    // Invites the contact into the open conference of that name.
    std::function<void(CClientCore& account, const std::string& conference, const ContactPtr& contact)>
        m_InviteToConference;

    // ---- Main-window commands, voice and URL history ----
    std::function<void(CClientCore& account, wxWindow* parent)> m_ShowVoiceSettings;
    std::function<void(CClientCore& account, wxWindow* parent)> m_ShowEventLog;
    // A voice chat exists and has not ended.
    std::function<bool()> m_IsVoiceChatActive;
    // The URL History window narrowed to the URLs of the contact alias (empty: all).
    std::function<void(CClientCore& account, const std::string& alias, wxWindow* parent)> m_ShowUrlHistory;
};

CConversationWindowServices& GetConversationWindowServices();
