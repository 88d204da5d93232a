#include "app/CommandLine.h"

#include "session/DialUpManagerService.h"

#include <wx/cmdline.h>
#include <wx/msgout.h>

#include <string>

namespace {

// Where no dial-up manager is used none is made, so "-d" changes nothing, and the help says why.
const std::string kDialUpSwitchText =
    CDialUpManagerService::IsManagerUsable()
        ? std::string("disable the dial-up manager")
        : std::string("disable the dial-up manager (has no effect here: ") + kDialUpUnavailableText + ")";

const wxCmdLineEntryDesc kSwitches[] = {
    {wxCMD_LINE_SWITCH, "d", "disable-dialup", kDialUpSwitchText.c_str(), wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "s", "disable-systray", "disable the system tray icon", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "l", "disable-large-systray",
     "use 16x16 icons instead of 24x24 in the system tray (Linux only)", wxCMD_LINE_VAL_NONE, 0},
    {wxCMD_LINE_SWITCH, "h", "help", "displays help on the command line parameters", wxCMD_LINE_VAL_NONE,
     wxCMD_LINE_OPTION_HELP},
    wxCMD_LINE_DESC_END};

// The parser's own message of what it did not understand. It reports through the application's
// message output, which does not exist before start-up, so the text is caught here instead.
class CMistakeCatcher : public wxMessageOutput
{
public:
    CMistakeCatcher() : m_Previous(wxMessageOutput::Set(this)) {}
    ~CMistakeCatcher() override { wxMessageOutput::Set(m_Previous); }
    void Output(const wxString& text) override { m_Text += text; }
    wxString m_Text;

private:
    wxMessageOutput* m_Previous;
};

} // namespace

CCommandLine ParseCommandLine(int argc, char** argv)
{
    CCommandLine result;
    wxCmdLineParser parser(kSwitches, argc, argv);
    int parsed = 0;
    wxString mistake;
    {
        CMistakeCatcher catcher;
        parsed = parser.Parse(false);
        mistake = catcher.m_Text;
    }
    mistake.Trim();
    result.m_Usage = parser.GetUsageString().utf8_string();
    if (parsed == -1 || (parsed == 0 && parser.Found("h"))) {
        result.m_Outcome = CCommandLine::EOutcome::Help;
    } else if (parsed != 0) {
        result.m_Outcome = CCommandLine::EOutcome::Mistake;
        result.m_Mistake = mistake.utf8_string();
    } else {
        result.m_DisableDialUp = parser.Found("d");
        result.m_DisableTrayIcon = parser.Found("s");
        result.m_SmallTrayIcons = parser.Found("l");
    }
    return result;
}
