#pragma once
// Benchmarks with windows start the toolkit alike: a plain application object and no command line
// of its own. False without a display (run under xvfb-run -a).
#include <wx/app.h>
#include <wx/init.h>

inline bool StartWindowToolkit(char* program)
{
    wxApp::SetInstance(new wxApp());
    int argc = 1;
    char* argv[] = {program, nullptr};
    return wxEntryStart(argc, argv);
}
