/*
 * Shows one contact's status in a window and updates it as answers arrive. The constructor reads
 * the facts once, builds the model from them, draws its texts and sends the requests the model
 * asks for. Answers then pass through a handler that updates the model and redraws from its view
 * with ShowView. Peer answers come in through RouteStatusProfileReply and the registry, server
 * answers through the two record exchanges. A viewer must be in the registry to get peer answers,
 * and it leaves as soon as Destroy is called.
 */
#include "contacts/StatusProfileDlg.h"

#include "contacts/DirInfoDlg.h"
#include "contacts/PresenceWindowSupport.h"
#include "core/ChatTextCtrl.h"
#include "core/ErrorMessage.h"
#include "core/MacroTable.h"
#include "core/SharedHandlers.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "layouts/PresenceLayouts.h"
#include "peer/BlockCodec.h"
#include "session/ClientCore.h"
#include "session/MacroVariables.h"
#include "session/RequestCodes.h"
#include "session/ServerNotice.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <charconv>

namespace {

CWindowRegistry<CStatusProfileDlg>& Registry()
{
    static CWindowRegistry<CStatusProfileDlg> registry;
    return registry;
}

// The whole text must be a number: "42" gives 42, while "", "42x" and "3000000000", which
// overflows 32 bits, all give 0.
std::int32_t ParseUserId(const std::string& text)
{
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    return text.empty() || error != std::errc() || stop != end ? 0 : value;
}

// A snapshot taken once, when the viewer opens; later changes to the contact do not reach the
// model through it. A peer function left empty counts as false.
CStatusProfileFacts ReadFacts(const CClientCore& client, CContact& contact)
{
    const CStatusProfilePeer& peer = CStatusProfileDlg::Peer();
    CStatusProfileFacts facts;
    facts.m_Alias = contact.GetAlias();
    facts.m_Online = contact.IsOnline();
    facts.m_OnlineTime = contact.GetOnlineTime();
    facts.m_AwayTime = contact.GetAwayTime();
    facts.m_PeerAddress = contact.GetPeerAddress().m_Host;
    facts.m_UtcOffsetMinutes = contact.GetUtcOffsetMinutes();
    facts.m_Detached = client.IsDetached();
    facts.m_Network = client.GetNetwork();
    facts.m_OwnUserId = client.GetUserId();
    facts.m_PeerConnected = peer.m_IsConnected && peer.m_IsConnected(client, contact);
    facts.m_PeerUnreachable = peer.m_IsUnreachable && peer.m_IsUnreachable(client, contact);
    return facts;
}

} // namespace

// The reference is writable. ReadFacts and SendRequests look it up while a viewer is being
// constructed, so functions replaced here apply to viewers opened afterwards.
CStatusProfilePeer& CStatusProfileDlg::Peer()
{
    static CStatusProfilePeer peer{
        [](const CClientCore& account, const CContact& contact) { return IsPeerConnected(&account, &contact); },
        [](const CClientCore& account, const CContact& contact) { return IsPeerUnreachable(&account, &contact); },
        [](CClientCore& account, const ContactPtr& contact, std::unique_ptr<CXmlMessage> message) {
            SendToContact(&account, contact, std::move(message));
        }};
    return peer;
}

CStatusProfileDlg::CStatusProfileDlg(CClientCore& client, const ContactPtr& contact, wxWindow* parent)
    : CPersistentFrame(client.GetUserId(), "_StatusProfile", parent, wxID_ANY, wxString(), wxDefaultPosition,
                       wxDefaultSize, wxDEFAULT_FRAME_STYLE, "Talvera"),
      m_AccountId(client.GetUserId()),
      m_Contact(contact),
      m_ReplyTimer(this)
{
    SetTitle(wxString::Format(_("%s's Status/Profile"), ToDisplayText(contact->GetAlias())));
    // Besides the destructor, only a peer message or an extended away event stops this timer. A
    // last-online answer leaves it running, since it fills one label and says nothing about the
    // status text.
    m_ReplyTimer.StartOnce(CStatusProfileModel::ReplyTimeoutMs);

    auto* panel = new wxPanel(this);
    // The layout calls back to make the text control, so m_Text is set only once this has run; the
    // styling below dereferences it.
    StatusProfileLayout(panel, [this](wxWindow* parent, wxWindowID id, const wxSize& size, long style) {
        m_Text = new CChatTextCtrl(parent, id, wxString(), wxDefaultPosition, size, style);
        m_Text->SetAutoScroll(false);
        return m_Text;
    });
    HoldPanel(*this, *panel);
    StyleReceivedText(*m_Text, client.GetPreferences().m_Fonts);
    const wxIconBundle icons = client.GetPreferences().m_Theme.GetStatusProfileIcons();
    if (!icons.IsEmpty())
        SetIcons(icons);
    Registry().Enter(m_AccountId, contact->GetUserId(), this);

    // The expander keeps the account's id, not a pointer, and looks the account up each time; when
    // none is found the text is shown unexpanded.
    const std::int32_t accountId = m_AccountId;
    m_Model = std::make_unique<CStatusProfileModel>(
        ReadFacts(client, *contact), PresenceNow(), FormatLongTime, [accountId](const std::string& text) {
            const CClientCore* account = FindPresenceAccount(accountId);
            return account ? ExpandPeerText(*account, text, false, true, PeerFraming::MaxMessageLength) : text;
        });
    // Rows that do not apply are destroyed before the first ShowView and before Fit, so the window
    // is sized without them.
    if (!m_Model->GetView().m_ShowsAway)
        RemoveRow(ID_STATUS_PROFILE_AWAY_LABEL, ID_STATUS_PROFILE_AWAY);
    if (!m_Model->GetView().m_ShowsAddress)
        RemoveRow(ID_STATUS_PROFILE_ADDRESS_LABEL, ID_STATUS_PROFILE_ADDRESS);
    ShowView(true);
    SendRequests(client, m_Model->GetRequests());

    Bind(wxEVT_TIMER, &CStatusProfileDlg::OnTimeout, this, m_ReplyTimer.GetId());
    Bind(EVT_XML_MESSAGE, &CStatusProfileDlg::OnXmlMessage, this);
    Bind(wxEVT_BUTTON, &CStatusProfileDlg::OnDirectoryInfo, this, ID_STATUS_PROFILE_DIRECTORY);
    Bind(wxEVT_BUTTON, &CStatusProfileDlg::OnCloseButton, this, ID_PRESENCE_CLOSE);
    Bind(wxEVT_TEXT_URL, &CStatusProfileDlg::OnUrl, this, ID_STATUS_PROFILE_TEXT);
    Bind(wxEVT_CHAR_HOOK, &OnCharHook);

    Fit();
    SetMinSize(GetSize());
    Centre();
    RestorePosition(true, false);
    if (wxWindow* close = FindWindow(ID_PRESENCE_CLOSE))
        close->SetFocus();
}

// The timer and both exchanges hold a plain pointer to this window, so they are stopped and
// dropped before the members their handlers use are gone.
CStatusProfileDlg::~CStatusProfileDlg()
{
    SavePosition();
    m_ReplyTimer.Stop();
    m_LastOnlineRequest.reset();
    m_ExtAwayRequest.reset();
    Unregister();
}

// wxWidgets deletes a top-level window later, not inside this call, so waiting for the destructor
// would leave a closing viewer findable in the meantime.
bool CStatusProfileDlg::Destroy()
{
    Unregister();
    return CPersistentFrame::Destroy();
}

void CStatusProfileDlg::Unregister()
{
    Registry().Leave(m_AccountId, m_Contact->GetUserId(), this);
}

CStatusProfileDlg* CStatusProfileDlg::Find(std::int32_t accountId, std::int32_t contactId)
{
    return Registry().Find(accountId, contactId);
}

// Sends what the bits name: 3 asks the contact for the away message and the status, 12 asks the
// server for the last online time and the extended away message.
void CStatusProfileDlg::SendRequests(CClientCore& client, unsigned requests)
{
    const CStatusProfilePeer& peer = Peer();
    const auto ask = [&](const char* name, const char* text) {
        auto message = std::make_unique<CXmlMessage>(name);
        message->SetText(text);
        if (peer.m_Send)
            peer.m_Send(client, m_Contact, std::move(message));
    };
    // The away request goes first because the model appends a profile to an away message already
    // shown, whereas an away message replaces the whole text.
    if (requests & CStatusProfileModel::REQUEST_AWAY)
        ask("AwayReq", "sendaway");
    if (requests & CStatusProfileModel::REQUEST_STATUS)
        ask("StatusReq", "sendstatusprofile");
    const auto start = [&](std::unique_ptr<CRecordReplyExchange>& exchange, std::int32_t code, std::size_t size,
                           void (CStatusProfileDlg::*handler)(CRecordReplyExchange::EEvent,
                                                              const std::vector<std::uint8_t>&)) {
        // The callback captures this, so the exchange must not outlive the viewer; it is held in a
        // member that the destructor resets.
        exchange = std::make_unique<CRecordReplyExchange>(
            client, size, [this, handler](CRecordReplyExchange::EEvent event, const std::vector<std::uint8_t>& record) {
                (this->*handler)(event, record);
            });
        exchange->Start(code, m_Contact->GetUserId());
    };
    if (requests & CStatusProfileModel::REQUEST_LAST_ONLINE)
        start(m_LastOnlineRequest, REQ_LAST_ONLINE, ServerNotice::Size, &CStatusProfileDlg::OnLastOnline);
    if (requests & CStatusProfileModel::REQUEST_EXT_AWAY)
        start(m_ExtAwayRequest, REQ_EXT_AWAY_GET, CServerSession::ExtendedAwaySize, &CStatusProfileDlg::OnExtendedAway);
}

void CStatusProfileDlg::RemoveRow(int labelId, int valueId)
{
    for (int id : {labelId, valueId})
        if (wxWindow* window = FindWindow(id))
            window->Destroy();
}

void CStatusProfileDlg::SetValueText(int id, const std::string& text)
{
    // A row taken out by RemoveRow is no longer found and is skipped, so ShowView can set every
    // value without asking which rows exist.
    if (auto* label = wxDynamicCast(FindWindow(id), wxStaticText)) {
        label->SetLabel(ToDisplayText(text));
        label->InvalidateBestSize();
    }
}

void CStatusProfileDlg::ShowView(bool text)
{
    const CStatusProfileView& view = m_Model->GetView();
    SetValueText(ID_STATUS_PROFILE_ONLINE_LABEL, view.m_OnlineLabel);
    SetValueText(ID_STATUS_PROFILE_ONLINE, view.m_OnlineText);
    SetValueText(ID_STATUS_PROFILE_AWAY, view.m_AwayText);
    SetValueText(ID_STATUS_PROFILE_IDLE, view.m_IdleText);
    SetValueText(ID_STATUS_PROFILE_LOCAL_TIME, view.m_LocalTime);
    SetValueText(ID_STATUS_PROFILE_ADDRESS, view.m_AddressText);
    // Refilling the box returns it to its start, so an update that concerns only the labels leaves
    // the reader's place alone.
    if (text)
        ShowFromStart(m_Text, view.m_Text);
    GrowToFit(*this);
}

void CStatusProfileDlg::OnTimeout(wxTimerEvent&)
{
    m_Model->OnTimeout();
    ShowView(true);
}

void CStatusProfileDlg::OnXmlMessage(CSessionEvent& event)
{
    m_ReplyTimer.Stop();
    // The payload is owned here from now on and freed on return; the model keeps its own copies of
    // the texts.
    const std::unique_ptr<CXmlDocument> message = event.TakePayload<CXmlDocument>();
    if (!message || !message->GetRoot())
        return;
    if (m_Model->OnPeerReply(*message->GetRoot(), PresenceNow()) == CStatusProfileModel::EReply::None)
        return;
    // GetLastShownPart holds only what this answer added, so links in an away message are not
    // recorded again when the profile is appended below it.
    if (CClientCore* account = FindPresenceAccount(m_AccountId))
        if (account->GetPreferences().m_Logging.IsURLHistory())
            account->AddUrlsToHistory(m_Model->GetLastShownPart(), m_Contact->GetAlias());
    ShowView(true);
}

void CStatusProfileDlg::OnLastOnline(CRecordReplyExchange::EEvent event, const std::vector<std::uint8_t>& record)
{
    if (event == CRecordReplyExchange::EEvent::Connected)
        return;
    std::optional<ServerNotice> notice = ServerNotice::Parse(record);
    if (event == CRecordReplyExchange::EEvent::Lost || !notice) {
        m_Model->OnLastOnlineLost();
    } else {
        if (const CClientCore* account = FindPresenceAccount(m_AccountId))
            notice->ApplyClockOffset(account->GetServerTimeOffset());
        // Stored in the contact as well: a viewer opened later that finds a time above 1 there
        // does not ask the server again.
        m_Contact->SetOnlineTime(notice->m_OnlineSince);
        m_Model->OnLastOnline(notice->m_OnlineSince);
    }
    ShowView(false);
}

void CStatusProfileDlg::OnExtendedAway(CRecordReplyExchange::EEvent event, const std::vector<std::uint8_t>& record)
{
    m_ReplyTimer.Stop();
    if (event == CRecordReplyExchange::EEvent::Connected)
        return;
    const std::optional<CExtendedAwayRecord> away =
        CServerSession::ParseExtendedAwayRecord(record.data(), record.size());
    if (event == CRecordReplyExchange::EEvent::Lost || !away)
        m_Model->OnExtendedAwayLost();
    else
        m_Model->OnExtendedAway(away->m_UserId, away->m_Text);
    ShowView(true);
}

void CStatusProfileDlg::OnDirectoryInfo(wxCommandEvent&)
{
    if (CClientCore* account = FindPresenceAccount(m_AccountId))
        ShowDirInfoDlg(account, m_Contact, GetParent());
}

void CStatusProfileDlg::OnCloseButton(wxCommandEvent&)
{
    Destroy();
}

void CStatusProfileDlg::OnUrl(wxTextUrlEvent& event)
{
    if (m_Text)
        FollowTextUrl(event, *m_Text, m_AccountId, m_Contact->GetAlias());
}

CStatusProfileDlg* ShowStatusProfileDlg(CClientCore* client, const ContactPtr& contact, wxWindow* parent)
{
    if (!client || !contact)
        return nullptr;
    // The lookup comes before the feature check, so a viewer already open is raised whatever the
    // feature bit says.
    if (CStatusProfileDlg* open = CStatusProfileDlg::Find(client->GetUserId(), contact->GetUserId())) {
        BringForward(*open);
        return open;
    }
    if (!client->IsFeatureEnabled(CStatusProfileDlg::FeatureStatusProfiles)) {
        ShowErrorMessage(nullptr, _("Feature Disabled"),
                         _("Viewing status/profiles has been disabled by your Talvera administrator."));
        return nullptr;
    }
    auto* viewer = new CStatusProfileDlg(*client, contact, parent);
    viewer->Show();
    return viewer;
}

void RouteStatusProfileReply(CClientCore& account, std::unique_ptr<CXmlDocument> message)
{
    if (!message || !message->GetRoot())
        return;
    // The id has to be read before the document is moved into the event; when no viewer is found,
    // the document is freed on return.
    const std::int32_t senderId = ParseUserId(message->GetRoot()->GetPropVal("BuddyID", std::string()));
    if (CStatusProfileDlg* viewer = CStatusProfileDlg::Find(account.GetUserId(), senderId))
        PostPayloadEvent(viewer, EVT_XML_MESSAGE, std::move(message));
}
