#pragma once
// Fills the account hooks of core's windows (core/AccountServices.h) from the logged-in
// sessions. Called once at start-up, on the main thread, before any login.
void InstallAccountServices();
