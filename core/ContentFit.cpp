#include "core/ContentFit.h"

#include <wx/frame.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <memory>

void KeepContentFitted(wxTopLevelWindow& window, wxWindow& content, bool fixedHeight)
{
    auto scheduled = std::make_shared<bool>(false);
    window.Bind(wxEVT_SIZE, [&window, &content, fixedHeight, scheduled](wxSizeEvent& event) {
        const wxSize need = content.GetBestSize();
        const wxSize have = window.GetClientSize();
        if (!window.IsShown() || (have.x >= need.x && have.y >= need.y)) {
            event.Skip();
            return;
        }
        // The contents keep their size until the window has grown again: squeezed into the
        // smaller room, their controls would be drawn below their least size.
        if (*scheduled)
            return;
        // Not while the toolkit is still sizing the window; dropped with the window.
        *scheduled = true;
        window.CallAfter([&window, need, fixedHeight, scheduled] {
            *scheduled = false;
            const wxSize have = window.GetClientSize();
            window.SetSizeHints(wxDefaultSize, wxDefaultSize);
            window.SetClientSize(std::max(have.x, need.x), std::max(have.y, need.y));
            window.SetSizeHints(window.GetSize(), wxSize(-1, fixedHeight ? window.GetSize().GetHeight() : -1));
        });
    });
}

wxSize WidenForBars(const wxFrame& frame, wxSize size, const wxString& statusText, int reserved)
{
    // What the frame adds around its client area (its borders, where a window manager draws them).
    const int frameExtra = std::max(0, frame.GetSize().GetWidth() - frame.GetClientSize().GetWidth());
    if (const wxToolBar* tools = frame.GetToolBar())
        size.x = std::max(size.x, tools->GetBestSize().GetWidth() + frameExtra);
    if (const wxStatusBar* bar = frame.GetStatusBar(); bar && !statusText.empty()) {
        int others = reserved;
        for (int field = 1; field < bar->GetFieldsCount(); ++field)
            others += std::max(0, bar->GetStatusWidth(field));
        // The fields' own margins and the size grip.
        const int margins = frame.FromDIP(12) * bar->GetFieldsCount() + frame.FromDIP(24);
        size.x = std::max(size.x, bar->GetTextExtent(statusText).GetWidth() + others + margins + frameExtra);
    }
    return size;
}
