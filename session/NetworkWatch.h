#pragma once
// Follows the machine's network state for every session. A change that holds for the settle
// interval is handed on; the program's handler is the application's network-state walk
// (AppServices.h OnNetworkStateChange, DetachedMode.h): down detaches the attached sessions, up
// asks the ones it detached to go online again. A reading that turns back within the interval is
// forgotten, so a DHCP renewal that swaps the default route, or a flapping link, detaches nothing.
// The source's first reading only says where things start. Main thread only.
#include "core/NetworkStateSource.h"

#include <wx/event.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class CNetworkWatch : public wxEvtHandler
{
public:
    static constexpr std::chrono::milliseconds DefaultSettleInterval{3000};
    using Handler = std::function<void(bool networkUp)>;

    CNetworkWatch(std::unique_ptr<INetworkStateSource> source, Handler handler,
                  std::chrono::milliseconds settle = DefaultSettleInterval);
    ~CNetworkWatch() override;
    CNetworkWatch(const CNetworkWatch&) = delete;
    CNetworkWatch& operator=(const CNetworkWatch&) = delete;

    // False when the source cannot watch; the watch then does nothing.
    bool Start();
    // Stops the source; a change still settling is dropped.
    void Stop();

private:
    void OnReading(bool networkUp);
    void OnSettled(wxTimerEvent& event);

    std::unique_ptr<INetworkStateSource> m_Source;
    Handler m_Handler;
    std::chrono::milliseconds m_Settle;
    wxTimer m_SettleTimer;
    std::optional<bool> m_Known; // the state the handler last heard of, or the first reading
    bool m_Latest = true;
};

// Hands a settled change to the application's network-state handler, as a dial-up event would.
void ReportNetworkState(bool networkUp);

// The program's watch, handing its changes to ReportNetworkState. Start-up starts it with the
// system's source; shutdown stops it before the sessions go. Starting again replaces it.
bool StartNetworkWatch(std::unique_ptr<INetworkStateSource> source,
                       std::chrono::milliseconds settle = CNetworkWatch::DefaultSettleInterval);
void StopNetworkWatch();
