/*
 * Maps page names to the functions that build the pages, starting from the built-in list and open
 * to replacement at run time.
 */
#include "preferences/PreferencesPageTable.h"

#include "preferences/PreferencesPage.h"

#include <map>

namespace {

std::map<wxString, CPreferencesPageMaker>& Table()
{
    // Built once, on first use; the list ends at a null m_Text, and a repeated text keeps its last
    // maker.
    static std::map<wxString, CPreferencesPageMaker> table = [] {
        std::map<wxString, CPreferencesPageMaker> built;
        for (const CBuiltInPreferencesPage* entry = g_BuiltInPreferencesPages; entry->m_Text; ++entry)
            built[wxString::FromUTF8(entry->m_Text())] = entry->m_Make;
        return built;
    }();
    return table;
}

} // namespace

CPreferencesPageMaker FindPreferencesPageMaker(const wxString& text)
{
    const auto found = Table().find(text);
    return found == Table().end() ? CPreferencesPageMaker() : found->second;
}

// In the map's sorted order, not the tree's.
std::vector<wxString> ListPreferencesPageTexts()
{
    std::vector<wxString> texts;
    for (const auto& entry : Table())
        texts.push_back(entry.first);
    return texts;
}

// An empty maker removes the entry. Passing the returned maker back restores the former state,
// even when there was none.
CPreferencesPageMaker SetPreferencesPageMaker(const wxString& text, CPreferencesPageMaker maker)
{
    CPreferencesPageMaker previous = FindPreferencesPageMaker(text);
    if (maker)
        Table()[text] = std::move(maker);
    else
        Table().erase(text);
    return previous;
}
