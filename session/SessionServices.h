#pragma once
// Seams between the session controller and the subsystems built after it. The session folder
// comes before peer/, transfer/, voice/ and the windows, so it cannot name their classes; they
// plug themselves in here at start-up. Until they do, each service is absent and the session
// behaves as if the subsystem had nothing to say (no connection can be made, no transfer runs).
// Main thread only: the hooks are called on it and installed before any login.
#include "session/Contact.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CClientCore;
class CEncryptionPrompts;
class CServerSession;
class CSessionEvent;
class CXmlMessage;
class wxWindow;

// What the session needs of a direct connection to one contact (the peer folder's class). The
// session owns its connections and deletes them; the destructor stops the worker thread first.
class CDirectConnectionBase
{
public:
    virtual ~CDirectConnectionBase() = default;
    virtual std::int32_t GetContactId() const = 0;
    // Takes the message (queued, connecting on demand); false when it cannot go out, and the
    // message is then freed. A null message only starts the connection.
    virtual bool Send(std::unique_ptr<CXmlMessage> message, bool queue) = 0;
    virtual bool IsConnected() const = 0;
    // The identity-key exchange succeeded.
    virtual bool IsSecure() const = 0;
    // Identity-key status 1 to 5.
    virtual int GetKeyStatus() const = 0;
    // The last attempt failed.
    virtual bool HasFailed() const = 0;
    virtual void Drop() = 0;
    virtual void Abort() = 0;
    // Log-off: stop, flush and close; true once finished (the session may then delete it).
    virtual bool Shutdown() = 0;
    // This (new) connection takes over the queued messages of the previous one; true when done.
    virtual bool TakeOverQueue(CDirectConnectionBase& previous) = 0;
};

// What the session needs of its push channel.
class CPushChannelBase
{
public:
    virtual ~CPushChannelBase() = default;
    // Closes the channel and stops its timers (the session detached).
    virtual void Close() = 0;
    // Starts the channel again after a loss (listener restart).
    virtual void Reconnect() = 0;
    // While registrations that Reconnect started are under way: keeps the function and runs it
    // once each of them has been accepted or has failed, and answers true. Otherwise false, and
    // the function is not kept.
    virtual bool WhenSettled(std::function<void()> settled)
    {
        (void)settled;
        return false;
    }
};

struct CSessionServices
{
    // Mode 1: an outgoing conversation connection. Null result: no connection can be made.
    std::function<std::unique_ptr<CDirectConnectionBase>(CClientCore& account, const ContactPtr& contact,
                                                         CServerSession& session, int mode)>
        m_CreateDirectConnection;
    // The peer listener: started when the first session registers, stopped after the last.
    std::function<void(CClientCore& account)> m_StartPeerListener;
    std::function<void()> m_StopPeerListener;
    // The port the peer listener's punch socket listens on, which the push channel announces to
    // the server; empty or 0: no punch port.
    std::function<std::uint16_t()> m_LocalPunchPort;
    // Windows told that a direct connection to the contact now exists (conversations,
    // conferences, voice).
    std::function<void(CClientCore& account, std::int32_t contactId)> m_PeerConnected;
    // Incoming peer messages and server notices; an event whose payload is not taken frees it.
    std::function<void(CServerSession& session, CSessionEvent& event)> m_DispatchXmlMessage;
    // Null: the session's own handling (HandleServerNotice, ServerNotices.h).
    std::function<void(CServerSession& session, CSessionEvent& event)> m_HandleServerNotice;
    // Null: the session's own fetch (OfflineMessageFetch.h).
    std::function<void(CServerSession& session)> m_FetchOfflineMessages;
    // File transfer: transfers still running (log-off waits for them) and closing them.
    std::function<int(CClientCore& account)> m_CountActiveTransfers;
    std::function<void(CClientCore& account)> m_CloseTransferConnections;
    // Voice: a call is running (log-off waits for it).
    std::function<bool(CClientCore& account)> m_IsVoiceActive;
    // The machine's LAN address, network byte order; 0 when none. Null: FindLanAddress
    // (session/LanAddress.h).
    std::function<std::uint32_t()> m_FindLanAddress;
    // The main window's contact-list upload before the session leaves the server. It answers
    // EVT_CONTACT_LIST_UPLOADED or EVT_CONTACT_LIST_UPLOAD_FAILED to the session; false when it
    // did not start, and the session then goes on as if the upload had failed. Null: nothing to
    // upload.
    std::function<bool(CClientCore& account, CServerSession& session)> m_UploadContactList;
    // The away message with its variables expanded for no particular contact (extended away
    // record). Null: the text as it is.
    std::function<std::string(CClientCore& account, const std::string& text)> m_ExpandAwayMessage;
    // The desktop session ends: the main window closes the account's windows, marks it detached
    // and uploads the contact list (before the session closes), then runs its logged-off
    // handling and saves its state (after).
    std::function<void(CServerSession& session)> m_PrepareSystemShutdown;
    std::function<void(CServerSession& session)> m_FinishSystemShutdown;
    // The encryption group's questions as boxes over `parent` (the account's main window): the
    // private key asked for after a login. Null: nothing is asked and the account stays without
    // its own key pair.
    std::function<std::unique_ptr<CEncryptionPrompts>(CClientCore& account, wxWindow* parent)>
        m_MakeEncryptionPrompts;
};

CSessionServices& GetSessionServices();
