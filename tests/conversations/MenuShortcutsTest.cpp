// The program's menus show a shortcut beside an item only where the item's own label names one:
// the toolkit must not add shortcuts of its own (a stock "Clear" item showed Paste's Ctrl+V).
#include "layouts/ChatConsolidatedLayouts.h"
#include "layouts/ConferenceLayouts.h"
#include "layouts/ContactLayouts.h"
#include "layouts/ConversationLayouts.h"
#include "layouts/CoreLayouts.h"
#include "layouts/LogLayouts.h"
#include "layouts/SessionLayouts.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <functional>
#include <string>

namespace {

// Every item of the menu and its sub-menus that has a shortcut shown (or none) where the label
// says otherwise, as "label: shown" lines.
void CollectMismatches(wxMenu& menu, std::string& mismatches)
{
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator())
            continue;
        if (wxMenu* sub = item->GetSubMenu()) {
            CollectMismatches(*sub, mismatches);
            continue;
        }
        const bool named = item->GetItemLabel().Find('\t') != wxNOT_FOUND;
        GList* closures = gtk_widget_list_accel_closures(item->GetMenuItem());
        const bool shown = closures != nullptr;
        g_list_free(closures);
        if (named != shown)
            mismatches += item->GetItemLabel().utf8_string() + (shown ? ": a shortcut of the toolkit's\n" : ": none\n");
    }
}

TEST(MenuShortcuts, OnlyTheShortcutsTheLabelsName)
{
    const struct Case
    {
        const char* m_Name;
        std::function<wxMenuBar*()> m_Make;
    } kCases[] = {
        {"single conversation", [] {
             wxMenuBar* bar = ChatSingleMenuBar();
             bar->Insert(1, ChatEditMenu(), "&Edit");
             return bar;
         }},
        {"grouped conversation", [] {
             wxMenuBar* bar = ChatConsolidatedMenuBar();
             bar->Insert(1, ChatEditMenu(), "&Edit");
             return bar;
         }},
        {"conference", [] {
             wxMenuBar* bar = ChatRoomMenuBar();
             bar->Insert(1, ChatEditMenu(), "&Edit");
             return bar;
         }},
        {"main window", [] { return MainMenuBar(); }},
        {"event log", [] { return EventLogMenuBar(); }},
        {"log viewer", [] { return LogDisplayMenuBar(); }},
        {"login window", [] { return LoginMenuBar(); }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_Name);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "menus");
        frame->SetMenuBar(c.m_Make());
        std::string mismatches;
        for (size_t index = 0; index < frame->GetMenuBar()->GetMenuCount(); ++index)
            CollectMismatches(*frame->GetMenuBar()->GetMenu(index), mismatches);
        EXPECT_EQ(mismatches, "");
        frame->Destroy();
    }
}

} // namespace
