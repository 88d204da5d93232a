#pragma once
// Connects the subsystems through their seams (the services tables each folder leaves for the
// folders built after it). The program runs it once at start-up, before the first login can
// start; the hook test runs it to see what the running program leaves empty. Main thread only.
void InstallProgramSubsystems();
