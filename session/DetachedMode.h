#pragma once
// The network going down and coming back, for every logged-in account: down detaches each
// attached session and marks it detached-by-network; up asks the main window of each session
// so marked to go online again ("Available" command). Main thread only.

// Applies a network state change to every registered session.
void HandleNetworkState(bool networkUp);
// Installs HandleNetworkState as the application's network-state handler (AppServices.h).
void InstallNetworkStateHandler();
