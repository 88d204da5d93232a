#pragma once
// The GUI run-time for fuzz targets that draw or build account data (which reads the desktop's
// fonts): started once, under Xvfb. A wx assertion is a finding like any other.
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstdlib>

inline void StartFuzzGui()
{
    static const bool started = [] {
        wxApp::SetInstance(new wxApp());
        int argc = 1;
        char name[] = "fuzz";
        char* argv[] = {name, nullptr};
        if (!wxEntryStart(argc, argv)) {
            std::fprintf(stderr, "wx could not start: run the fuzz target under xvfb-run -a\n");
            std::abort();
        }
        wxSetAssertHandler([](const wxString&, int, const wxString&, const wxString&, const wxString&) {
            __builtin_trap();
        });
        wxLog::EnableLogging(false);
        return true;
    }();
    (void)started;
}
