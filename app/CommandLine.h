#pragma once
// The program's command line: four switches, no options and no parameters. main() reads it
// before the windowing system starts, so that "--help" works without a display and a command
// line that is not understood ends the program before anything else happens.
#include <string>

struct CCommandLine
{
    enum class EOutcome
    {
        Run,     // start the program with the switches below
        Help,    // "-h" or "--help": the usage text on standard output, exit 0
        Mistake  // anything else the table does not know: the usage text on standard error, exit 2
    };

    EOutcome m_Outcome = EOutcome::Run;
    bool m_DisableDialUp = false;   // "-d"
    bool m_DisableTrayIcon = false; // "-s"
    bool m_SmallTrayIcons = false;  // "-l"
    // What was wrong with a mistaken command line ("Unknown option '--x'"), without a line end.
    std::string m_Mistake;
    std::string m_Usage;
};

CCommandLine ParseCommandLine(int argc, char** argv);
