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
#include "support/WindowFocus.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/memconf.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/generic/stattextg.h>

#include <functional>
#include <string>
#include <vector>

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

// What is cut or too close to an edge, for each control with a text (counted in `checked`).
void FindCuts(wxTopLevelWindow* top, const wxWindow* window, int& checked, std::vector<std::string>& cuts)
{
    for (const wxWindow* child : window->GetChildren()) {
        if (!child->IsShown() || child->IsTopLevel())
            continue;
        if (ShowsText(child)) {
            ++checked;
            const std::string label = child->GetLabel().utf8_string();
            const wxSize size = child->GetSize();
            const wxSize best = child->GetBestSize();
            const wxRect rect(top->ScreenToClient(child->GetScreenPosition()), size);
            const wxSize client = top->GetClientSize();
            const int margin = top->FromDIP(kWindowMargin);
            if (size.x < best.x || size.y < best.y)
                cuts.push_back(label + ": smaller than it asks for");
            if (rect.GetLeft() < margin || rect.GetTop() < margin || rect.GetRight() > client.x - margin ||
                rect.GetBottom() > client.y - margin)
                cuts.push_back(label + ": nearer an edge than the margin");
        }
        FindCuts(top, child, checked, cuts);
    }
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
        // Where the controls lie on the screen is known once the display shows the window.
        int checked = 0;
        std::vector<std::string> cuts;
        EXPECT_TRUE(TestSupport::PumpUntil([&] {
            checked = 0;
            cuts.clear();
            if (!TestSupport::IsShownAtServer(*window))
                return false;
            FindCuts(window, window, checked, cuts);
            return cuts.empty();
        }));
        EXPECT_EQ(cuts, std::vector<std::string>());
        EXPECT_GE(checked, 3);
        window->Destroy();
        TestSupport::PumpFor(std::chrono::milliseconds(20));
    }
}

} // namespace
