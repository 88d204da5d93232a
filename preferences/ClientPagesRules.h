#pragma once
// The rules of the Preferences pages on files, themes and the own key pair, without windows:
// what a typed count stores, which themes a folder offers and in which order, what a change of
// the private-key storage needs first, and what a refused key pair is told.

#include <wx/string.h>

#include <optional>
#include <vector>

// A count as typed: a whole decimal number (blanks around it allowed), else 0; then into
// [low, high].
int ReadCountField(const wxString& text, int low, int high);

// The list entry that stands for the built-in images (with its leading blank, translated).
wxString GetDefaultThemeEntry();
// The theme names a folder offers: the base names of its "*.zip" files, files directly in it only
// (no folders, no recursion, no names a theme cannot have), sorted without regard to case. Empty
// when the folder does not exist.
std::vector<wxString> ListThemeArchiveNames(const wxString& folder);
// The theme list as the page shows it: the default entry first, then the folder's themes.
std::vector<wxString> MakeThemeList(const wxString& folder);

// What a new selection of "Private Key Stored In:" needs before it is taken.
enum class EKeyStorageStep
{
    Take,            // "Preferences", or "File" while no private key is held
    SavePrivateKey,  // "File" with a private key: it must be written to a file first
    ConfirmPrompt    // "Prompt": the user confirms loading the key at every login
};
EKeyStorageStep DecideKeyStorageStep(int newStorage, bool holdsPrivateKey);

// Why a key pair from files was not taken (the caption and text of the box), by the pair check's
// code; none for a pair that fits.
struct CKeyPairRefusal
{
    wxString m_Caption;
    wxString m_Text;
};
std::optional<CKeyPairRefusal> DescribeKeyPairRefusal(int check);
