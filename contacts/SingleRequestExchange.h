#pragma once
// What every window-free exchange of one server request at a time shares (adding a contact,
// fetching a stranger's presence): the request starts with the exchange as the receiver of its
// socket events, its events reach the subclass, and it closes when the exchange ends or goes.
// A socket of any other request is closed. Main thread only.
#include <wx/event.h>
#include <wx/socket.h>

#include <cstdint>

class CClientCore;
class CServerRequest;

class CSingleRequestExchange : public wxEvtHandler
{
public:
    ~CSingleRequestExchange() override;
    CSingleRequestExchange(const CSingleRequestExchange&) = delete;
    CSingleRequestExchange& operator=(const CSingleRequestExchange&) = delete;

    bool IsRunning() const { return m_Request != nullptr; }

protected:
    explicit CSingleRequestExchange(CClientCore& account);

    // False, and nothing starts, while one runs, while detached or when no request can be made.
    bool StartRequest(std::int32_t code, std::int32_t argument = 0);
    void CloseRequest();

    virtual void OnConnected(CServerRequest& /*request*/) {}
    virtual void OnInput(CServerRequest& request) = 0;
    // The connection went, or the request timed out.
    virtual void OnLost() = 0;

    CClientCore& m_Account;

private:
    void OnSocket(wxSocketEvent& event);

    CServerRequest* m_Request = nullptr;
};
