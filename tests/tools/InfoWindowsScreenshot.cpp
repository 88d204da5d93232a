// Opens one of the small information windows and saves a picture of it. Run under Xvfb by
// scripts/screenshot-info-windows.sh: info-windows-screenshot dialup|detached|dcinfo <out.png>
#include "session/ClientCore.h"
#include "session/DetachedModeInfoDlg.h"
#include "session/DialUpDlg.h"
#include "session/DirectConnectionInfoFrame.h"
#include "tests/tools/ScreenshotAccount.h"

#include <memory>

namespace {

// OpenWindow makes a sample account, points the windows' account lookups at it and opens the one
// window named on the command line. The base class is left to do the rest of the run.
class CScreenshotApp : public CAccountPictureApp
{
protected:
    const char* GetUsage() const override { return "info-windows-screenshot dialup|detached|dcinfo"; }

    wxTopLevelWindow* OpenWindow(const wxString& kind) override
    {
        m_Account = MakeScreenshotAccount("alice", "", 7);
        CClientCore* account = m_Account.get();
        // Both lookups are set before a window is opened and answer with the same account whatever
        // id is asked for. They hold a plain pointer while m_Account owns the object, so they are
        // valid only as long as it is kept.
        CDetachedModeInfoDlg::AccountLookup() = [account](std::int32_t) { return account; };
        CDirectConnectionInfoFrame::AccountLookup() = [account](std::int32_t) { return account; };
        if (kind == "dialup")
            return OpenDialUpWindow(nullptr);
        if (kind == "detached")
            return ShowDetachedModeInfo(nullptr, account);
        if (kind == "dcinfo")
            return OpenDirectConnectionInfoFrame(nullptr, {7, 8, "Bobby"});
        // An unknown kind gives no window.
        return nullptr;
    }
};

} // namespace

wxIMPLEMENT_APP_NO_MAIN(CScreenshotApp);

int main(int argc, char** argv)
{
    return wxEntry(argc, argv);
}
