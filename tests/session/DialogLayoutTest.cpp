// Every small window of the login path, as the screen shows it: no text or control is cut (each
// gets at least the size it asks for) and everything keeps the window margin from the edges.
#include "core/AboutBox.h"
#include "core/NewVersionDialog.h"
#include "layouts/LayoutSpacing.h"
#include "session/AppServices.h"
#include "session/DialUpDlg.h"
#include "session/ServerSetupDlg.h"
#include "session/ServerUnreachableDlg.h"
#include "support/EventPump.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/memconf.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/generic/stattextg.h>

#include <functional>

namespace {

// Controls that show a text of their own.
bool ShowsText(const wxWindow* window)
{
    for (const wxClassInfo* kind : {wxCLASSINFO(wxStaticText), wxCLASSINFO(wxGenericStaticText), wxCLASSINFO(wxButton),
                                    wxCLASSINFO(wxCheckBox), wxCLASSINFO(wxRadioButton)})
        if (window->IsKindOf(kind))
            return true;
    return false;
}

// Returns how many controls with a text it looked at.
int ExpectNothingCut(wxTopLevelWindow* top, const wxWindow* window)
{
    int checked = 0;
    for (const wxWindow* child : window->GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel())
            continue;
        if (ShowsText(child)) {
            ++checked;
            const wxString label = child->GetLabel();
            const wxSize size = child->GetSize();
            const wxSize best = child->GetBestSize();
            EXPECT_GE(size.x, best.x) << label;
            EXPECT_GE(size.y, best.y) << label;
            const wxRect rect(top->ScreenToClient(child->GetScreenPosition()), size);
            const wxSize client = top->GetClientSize();
            const int margin = top->FromDIP(kWindowMargin);
            EXPECT_GE(rect.GetLeft(), margin) << label;
            EXPECT_GE(rect.GetTop(), margin) << label;
            EXPECT_LE(rect.GetRight(), client.x - margin) << label;
            EXPECT_LE(rect.GetBottom(), client.y - margin) << label;
        }
        checked += ExpectNothingCut(top, child);
    }
    return checked;
}

class DialogLayoutTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Previous = wxConfigBase::Set(new wxMemoryConfig()); }
    void TearDown() override { delete wxConfigBase::Set(m_Previous); }

    wxConfigBase* m_Previous = nullptr;
};

TEST_F(DialogLayoutTest, SmallWindowsShowAllTheirTextWithinTheMargin)
{
    struct Case {
        const char* name;
        std::function<wxTopLevelWindow*()> open;
    };
    const Case kCases[] = {
        {"Server Unreachable", [] { return new CServerUnreachableDlg(nullptr); }},
        {"Server Setup", [] { return new CServerSetupDlg(nullptr); }},
        {"dial-up", [] { return new CDialUpDlg(nullptr); }},
        {"About", [] { return ShowAboutDlg(nullptr); }},
        {"New Version",
         [] { return new CNewVersionDlg(nullptr, 0, 'L', "Minor Update", "Version 1.8 is out."); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        wxTopLevelWindow* window = c.open();
        ASSERT_NE(window, nullptr);
        window->Show();
        TestSupport::PumpFor(std::chrono::milliseconds(100));
        EXPECT_GE(ExpectNothingCut(window, window), 3);
        window->Destroy();
        TestSupport::PumpFor(std::chrono::milliseconds(20));
    }
}

} // namespace
