/*
 * Carries what a file loop reports on its own thread over to its listeners. A transfer event is
 * mapped to a wxWidgets event type and queued to the manager with nothing but the transfer id. A
 * notice is first wrapped in an XML document of its own and then posted to the session, while a
 * log line goes straight to the given function on the calling thread.
 */
#include "peer/FileTransferEvents.h"

#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "session/SessionEvents.h"

wxDEFINE_EVENT(EVT_FT_CONNECTED, wxCommandEvent);
wxDEFINE_EVENT(EVT_FT_STATE, wxCommandEvent);
wxDEFINE_EVENT(EVT_FT_STARTING, wxCommandEvent);
wxDEFINE_EVENT(EVT_FT_QUEUED, wxCommandEvent);
wxDEFINE_EVENT(EVT_FT_PROGRESS, wxCommandEvent);
wxDEFINE_EVENT(EVT_FT_COMPLETE, wxCommandEvent);
wxDEFINE_EVENT(EVT_FT_DISCONNECTED, wxCommandEvent);
wxDEFINE_EVENT(EVT_FT_CLIENT_VERSION, wxCommandEvent);
wxDEFINE_EVENT(EVT_FT_DECLINED, wxCommandEvent);
// No loop event maps to this type: FileTransferEventType never returns it.
wxDEFINE_EVENT(EVT_FT_CANT_CONNECT, wxCommandEvent);

wxEventType FileTransferEventType(EFileTransferEvent event)
{
    switch (event) {
    case EFileTransferEvent::Connected:
        return EVT_FT_CONNECTED;
    case EFileTransferEvent::State:
        return EVT_FT_STATE;
    case EFileTransferEvent::Starting:
        return EVT_FT_STARTING;
    case EFileTransferEvent::Queued:
        return EVT_FT_QUEUED;
    case EFileTransferEvent::Progress:
        return EVT_FT_PROGRESS;
    case EFileTransferEvent::Complete:
        return EVT_FT_COMPLETE;
    case EFileTransferEvent::Disconnected:
        return EVT_FT_DISCONNECTED;
    case EFileTransferEvent::ClientVersion:
        return EVT_FT_CLIENT_VERSION;
    case EFileTransferEvent::Declined:
        return EVT_FT_DECLINED;
    }
    // Reached only by a value outside the enumeration. Without a default case, the compiler can
    // warn when a new enumerator is not handled above.
    return wxEVT_NULL;
}

std::unique_ptr<CXmlDocument> BuildFileNotice(std::int32_t contactId, const std::string& kind, const std::string& text)
{
    CXmlMessage notice("FileMsg", "BuddyID", std::to_string(contactId));
    notice.AddTextChild(kind, text);
    auto document = std::make_unique<CXmlDocument>();
    document->SetRoot(notice.ReleaseElement());
    return document;
}

CFileTransferEventPoster::CFileTransferEventPoster(wxEvtHandler* manager, int transferId, wxEvtHandler* session,
                                                   std::int32_t contactId, LogPoster log)
    : m_Manager(manager), m_TransferId(transferId), m_Session(session), m_ContactId(contactId), m_Log(std::move(log))
{
}

void CFileTransferEventPoster::OnTransferEvent(EFileTransferEvent event, CFileTransfer&)
{
    if (!m_Manager)
        return;
    // The event must be on the heap, because wxQueueEvent takes ownership of it and wxWidgets
    // deletes it after handling; do not use or delete it after queueing.
    auto* command = new wxCommandEvent(FileTransferEventType(event));
    command->SetInt(m_TransferId);
    wxQueueEvent(m_Manager, command);
}

void CFileTransferEventPoster::OnFileNotice(const std::string& kind, const std::string& text)
{
    PostPayloadEvent(m_Session, EVT_XML_MESSAGE, BuildFileNotice(m_ContactId, kind, text));
}

void CFileTransferEventPoster::OnConnectionLog(const std::string& event)
{
    // The default log argument is an empty function, and calling an empty std::function throws.
    if (m_Log)
        m_Log(event);
}
