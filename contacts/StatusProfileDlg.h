#pragma once
// CStatusProfileDlg ("_StatusProfile"): what is known about one contact - online or last online
// time, away and idle times, local time, address, the status profile and the away message (or,
// for an offline contact, the extended away message the server keeps). At most one per account
// and contact, found through a program-wide registry by both user ids.
//
// On opening it asks the contact's client ("AwayReq" when the contact is away, then "StatusReq")
// and the server (REQ_LAST_ONLINE, REQ_EXT_AWAY_GET) as CStatusProfileModel decides; the peer's
// answers reach the session's dispatcher, which hands them to RouteStatusProfileReply, which
// posts them to the contact's viewer (EVT_XML_MESSAGE with a CXmlDocument payload that the
// viewer takes) or drops them when none is open. Without an answer the viewer says so after 45
// seconds. Main thread only.
#include "contacts/RecordReplyExchange.h"
#include "contacts/StatusProfileModel.h"
#include "core/PersistentFrame.h"
#include "session/Contact.h"

#include <wx/timer.h>

#include <cstdint>
#include <functional>
#include <memory>

class CChatTextCtrl;
class CClientCore;
class CSessionEvent;
class CXmlDocument;
class CXmlMessage;
class wxTextUrlEvent;

// How the viewer reaches the contact's client; tests give recorders.
struct CStatusProfilePeer
{
    std::function<bool(const CClientCore& account, const CContact& contact)> m_IsConnected;
    std::function<bool(const CClientCore& account, const CContact& contact)> m_IsUnreachable;
    std::function<void(CClientCore& account, const ContactPtr& contact, std::unique_ptr<CXmlMessage> message)> m_Send;
};

class CStatusProfileDlg : public CPersistentFrame
{
public:
    // Administrator feature bit: viewing status profiles.
    static constexpr int FeatureStatusProfiles = 11;

    // Use ShowStatusProfileDlg, which refuses a switched-off feature first.
    CStatusProfileDlg(CClientCore& client, const ContactPtr& contact, wxWindow* parent);
    ~CStatusProfileDlg() override;
    // Leaves the registry at once: answers from now on are dropped, and a new open makes a new one.
    bool Destroy() override;

    static CStatusProfileDlg* Find(std::int32_t accountId, std::int32_t contactId);
    // The peer functions of every viewer (default: the session's direct connections).
    static CStatusProfilePeer& Peer();

    const ContactPtr& GetContact() const { return m_Contact; }
    const CStatusProfileModel& GetModel() const { return *m_Model; }
    // Tests fire it with Notify() instead of waiting.
    wxTimer& GetReplyTimer() { return m_ReplyTimer; }

private:
    void OnTimeout(wxTimerEvent& event);
    void OnXmlMessage(CSessionEvent& event);
    void OnDirectoryInfo(wxCommandEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnUrl(wxTextUrlEvent& event);
    void OnLastOnline(CRecordReplyExchange::EEvent event, const std::vector<std::uint8_t>& record);
    void OnExtendedAway(CRecordReplyExchange::EEvent event, const std::vector<std::uint8_t>& record);
    void SendRequests(CClientCore& client, unsigned requests);
    // Shows the model's texts; the text box only when asked, from its start.
    void ShowView(bool text);
    void SetValueText(int id, const std::string& text);
    void RemoveRow(int labelId, int valueId);
    void Unregister();

    std::int32_t m_AccountId;
    ContactPtr m_Contact;
    wxTimer m_ReplyTimer;
    std::unique_ptr<CStatusProfileModel> m_Model;
    std::unique_ptr<CRecordReplyExchange> m_LastOnlineRequest;
    std::unique_ptr<CRecordReplyExchange> m_ExtAwayRequest;
    CChatTextCtrl* m_Text = nullptr;
};

// Raises the account's viewer for the contact (restoring it when minimised), or makes and shows a
// new one. With the administrator's bit 11 off it shows "Feature Disabled" and no window.
// Returns the viewer, or null.
CStatusProfileDlg* ShowStatusProfileDlg(CClientCore* client, const ContactPtr& contact, wxWindow* parent);

// "AwayMsg" / "StatusMsg" from the dispatcher: to the viewer of the contact named by "BuddyID"
// (missing or not a number: 0), or freed.
void RouteStatusProfileReply(CClientCore& account, std::unique_ptr<CXmlDocument> message);
