// The program's entry point. It lives apart from the application object so that test programs
// can link the application without a second main().
#include "app/ClientApp.h"
#include "app/CommandLine.h"

#include <cstdio>

wxIMPLEMENT_APP_NO_MAIN(CClientApp);

int main(int argc, char** argv)
{
    // Before the windowing system starts: "--help" needs no display.
    const CCommandLine commandLine = ParseCommandLine(argc, argv);
    switch (commandLine.m_Outcome) {
    case CCommandLine::EOutcome::Help:
        std::fputs(commandLine.m_Usage.c_str(), stdout);
        return START_UP_EXIT_HELP;
    case CCommandLine::EOutcome::Mistake:
        if (!commandLine.m_Mistake.empty())
            std::fprintf(stderr, "%s\n", commandLine.m_Mistake.c_str());
        std::fputs(commandLine.m_Usage.c_str(), stderr);
        return START_UP_EXIT_USAGE;
    case CCommandLine::EOutcome::Run:
        break;
    }
    CClientApp::SetCommandLine(commandLine);
    const int result = wxEntry(argc, argv);
    // wx reports -1 for a start that ended before the event loop; the application knows why.
    return result == -1 ? CClientApp::GetStartUpExitCode() : result;
}
