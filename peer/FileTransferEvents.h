#pragma once
// The File Transfer Manager's event types and the program's CFileTransferObserver.
//
// Each EVT_FT_* is a wxCommandEvent queued to the account's manager window with the transfer id as
// its int and no client data; the manager finds the transfer's row by that id (the connection may
// be deleted before the event is handled, so it never travels in an event). Notices go
// to the account's session as EVT_XML_MESSAGE events that carry a "FileMsg" document (the
// conversation facade shows it, opening the conversation on the main thread). Connection log
// lines go to the given poster. All three are safe from the worker thread.
#include "peer/FileTransferObserver.h"

#include <wx/event.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CXmlDocument;

wxDECLARE_EVENT(EVT_FT_CONNECTED, wxCommandEvent);
wxDECLARE_EVENT(EVT_FT_STATE, wxCommandEvent);
wxDECLARE_EVENT(EVT_FT_STARTING, wxCommandEvent);
wxDECLARE_EVENT(EVT_FT_QUEUED, wxCommandEvent);
wxDECLARE_EVENT(EVT_FT_PROGRESS, wxCommandEvent);
wxDECLARE_EVENT(EVT_FT_COMPLETE, wxCommandEvent);
wxDECLARE_EVENT(EVT_FT_DISCONNECTED, wxCommandEvent);
wxDECLARE_EVENT(EVT_FT_CLIENT_VERSION, wxCommandEvent);
wxDECLARE_EVENT(EVT_FT_DECLINED, wxCommandEvent);
wxDECLARE_EVENT(EVT_FT_CANT_CONNECT, wxCommandEvent);

wxEventType FileTransferEventType(EFileTransferEvent event);

// <FileMsg BuddyID="id"><kind>text</kind></FileMsg> as a document of its own.
std::unique_ptr<CXmlDocument> BuildFileNotice(std::int32_t contactId, const std::string& kind, const std::string& text);

class CFileTransferEventPoster : public CFileTransferObserver
{
public:
    using LogPoster = std::function<void(const std::string& event)>;

    // `manager` and `session` may be null (nobody listens); `transferId` is the int of every
    // manager event.
    CFileTransferEventPoster(wxEvtHandler* manager, int transferId, wxEvtHandler* session, std::int32_t contactId,
                             LogPoster log = LogPoster());

    void OnTransferEvent(EFileTransferEvent event, CFileTransfer& transfer) override;
    void OnFileNotice(const std::string& kind, const std::string& text) override;
    void OnConnectionLog(const std::string& event) override;

private:
    wxEvtHandler* m_Manager;
    int m_TransferId;
    wxEvtHandler* m_Session;
    std::int32_t m_ContactId;
    LogPoster m_Log;
};
