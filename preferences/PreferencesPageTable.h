#pragma once
// The page table of the Preferences window: which page controller serves a tree text. The tree
// itself is fixed (CPreferencesDlg); a text that no controller serves leaves the page empty.
//
// A page registers itself in its own source file in this folder, at the start of a line:
//
//     TALVERA_PREFERENCES_PAGE(Fonts, "Fonts")
//     {
//         return std::make_unique<CFontsPage>(&account, page);
//     }
//
// The first argument is a name of the entry (an identifier, unique in the folder), the second
// the tree text it serves; the body makes the page for the account in the host panel `page`.
// The build collects these lines into the table (cmake/PreferencesPageTable.cmake), so adding a
// page edits no list. One controller may serve two texts through two entries ("Contact Icons"
// and "Icons").
//
// Tests put their own makers in with SetPreferencesPageMaker. Main thread only.

#include <wx/string.h>

#include <functional>
#include <memory>
#include <vector>

class CClientCore;
class CPreferencesPage;
class wxWindow;

using CPreferencesPageMaker = std::function<std::unique_ptr<CPreferencesPage>(CClientCore& account, wxWindow* page)>;

// The maker of the text, or an empty one.
CPreferencesPageMaker FindPreferencesPageMaker(const wxString& text);
// Every text that has a maker.
std::vector<wxString> ListPreferencesPageTexts();
// Puts a maker in for the text (an empty one takes the text out) and returns what was there.
CPreferencesPageMaker SetPreferencesPageMaker(const wxString& text, CPreferencesPageMaker maker);

// What the build collects: one entry per registration, ended by an entry of nulls.
struct CBuiltInPreferencesPage
{
    const char* (*m_Text)();
    std::unique_ptr<CPreferencesPage> (*m_Make)(CClientCore& account, wxWindow* page);
};
extern const CBuiltInPreferencesPage g_BuiltInPreferencesPages[];

#define TALVERA_PREFERENCES_PAGE(name, text)                                                                          \
    const char* PreferencesPageText_##name() { return text; }                                                          \
    std::unique_ptr<CPreferencesPage> MakePreferencesPage_##name([[maybe_unused]] CClientCore& account,                \
                                                                 [[maybe_unused]] wxWindow* page)
