// CClientCore's door to the request channel: kept with the channel so that the account data
// needs nothing of sockets beyond its server address.
#include "session/ClientCore.h"
#include "session/ServerRequest.h"

CServerRequest* CClientCore::SendRequest(wxEvtHandler* sink, std::int32_t code, std::int32_t argument,
                                         std::uint8_t flag, std::int32_t userValue1, std::int32_t userValue2)
{
    if (!sink || !CanSendRequest(code))
        return nullptr;
    std::unique_ptr<CServerRequest> request = CreateRequest(code, argument, flag, userValue1, userValue2);
    if (!request)
        return nullptr;
    wxIPV4address address = GetServerAddress();
    if (const unsigned short port = GetLoginServerPortOverride())
        address.Service(port);
    if (!request->Connect(address, sink))
        return nullptr;
    // From here the channel owns it: it ends through CloseRequestSocket.
    return request.release();
}
