// The program's entry point. It lives apart from the application object so that test programs
// can link the application without a second main().
#include "app/ClientApp.h"

wxIMPLEMENT_APP_NO_MAIN(CClientApp);

int main(int argc, char** argv)
{
    const int result = wxEntry(argc, argv);
    // wx reports -1 for a start that ended before the event loop; the application knows why.
    return result == -1 ? CClientApp::GetStartUpExitCode() : result;
}
