#pragma once
// The network going down and coming back, for every logged-in account: down detaches each
// attached session, which then retries on its reconnect timer as after any lost connection, and
// marks it detached-by-network, as it marks a detached session that is trying to reconnect; up
// starts each session so marked on a fresh run of attempts (StartReconnecting) and asks its main
// window, and that of each session whose attempt waited for a dial-up, to go online again
// ("Available" command). Attempts while the network is away count as any other: an account whose
// network's return is never reported still gets to the hourly retry. Main thread only.

// Applies a network state change to every registered session.
void HandleNetworkState(bool networkUp);
// Installs HandleNetworkState as the application's network-state handler (AppServices.h).
void InstallNetworkStateHandler();

// Ends every registered session. At the end of the desktop session each is closed at once, with
// the main window's preparation before and its logged-off handling after; otherwise each main
// window gets its exit command and logs off in the ordinary way.
void LogOffEverySession(bool atSystemShutdown);
// Installs LogOffEverySession as the application's log-off-all handler (AppServices.h).
void InstallLogOffAllSessionsHandler();
