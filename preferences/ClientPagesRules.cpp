/*
 * Answers the pages' questions as plain functions of their arguments: none keeps state between
 * calls, and only the theme listing touches the disk.
 */
#include "preferences/ClientPagesRules.h"

#include "core/CryptoKeys.h"
#include "core/EncryptionPreferences.h"
#include "core/ThemePreferences.h"

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/intl.h>

#include <algorithm>

int ReadCountField(const wxString& text, int low, int high)
{
    // Examples for a range of 1 to 999: " 12 " gives 12, "5000" gives 999, and "12x" or an empty
    // field counts as 0 and so gives 1.
    wxString trimmed = text;
    trimmed.Trim(true).Trim(false);
    long value = 0;
    if (trimmed.empty() || !trimmed.ToLong(&value, 10))
        value = 0;
    // Clamped as a long, so the cast to int cannot lose digits. low must not be above high.
    return static_cast<int>(std::clamp<long>(value, low, high));
}

wxString GetDefaultThemeEntry()
{
    return _(" <Default>");
}

std::vector<wxString> ListThemeArchiveNames(const wxString& folder)
{
    std::vector<wxString> names;
    if (folder.empty() || !wxDirExists(folder))
        return names;
    wxDir dir(folder);
    if (!dir.IsOpened())
        return names;
    wxString file;
    for (bool found = dir.GetFirst(&file, "*.zip", wxDIR_FILES); found; found = dir.GetNext(&file)) {
        // Only the last extension goes: "a.b.zip" is offered as "a.b", if that is a valid theme
        // name.
        const wxString name = wxFileName(file).GetName();
        if (CThemePreferences::IsValidThemeName(name))
            names.push_back(name);
    }
    // wxDir promises no particular order. The second comparison orders names that differ only in
    // case, so the same files give the same list each time.
    std::sort(names.begin(), names.end(), [](const wxString& a, const wxString& b) {
        const int order = a.CmpNoCase(b);
        return order != 0 ? order < 0 : a.Cmp(b) < 0;
    });
    return names;
}

std::vector<wxString> MakeThemeList(const wxString& folder)
{
    std::vector<wxString> list{GetDefaultThemeEntry()};
    for (const wxString& name : ListThemeArchiveNames(folder))
        list.push_back(name);
    return list;
}

EKeyStorageStep DecideKeyStorageStep(int newStorage, bool holdsPrivateKey)
{
    if (newStorage == CEncryptionPreferences::StoredInFile && holdsPrivateKey)
        return EKeyStorageStep::SavePrivateKey;
    if (newStorage == CEncryptionPreferences::StoredByPrompt)
        return EKeyStorageStep::ConfirmPrompt;
    return EKeyStorageStep::Take;
}

std::optional<CKeyPairRefusal> DescribeKeyPairRefusal(int check)
{
    switch (check) {
    case KEY_CHECK_OK:
        return std::nullopt;
    case KEY_CHECK_MISMATCH:
        return CKeyPairRefusal{_("Error: RSA Keypair Mismatch"),
                               _("Sorry, but the private and public keys you provided are not a valid keypair and "
                                 "have not been loaded.")};
    case KEY_CHECK_WRONG_SIZE:
        return CKeyPairRefusal{_("Error: RSA Keypair Invalid Strength"),
                               _("Sorry, but the private and public keys you provided are not of the required "
                                 "strength, and have not been loaded.")};
    // Codes not named above end here, so an unknown result still refuses the pair.
    default:
        return CKeyPairRefusal{_("Error: RSA Keypair Error"),
                               _("Sorry, but the private and public keys you provided are not valid, and have not been "
                                 "loaded.")};
    }
}
