/*
 * ShortenPath makes one change to an absolute path and keeps no state: the markers already in the
 * text tell it which stage comes next. Folders turn into "..." until fewer than three names are
 * left, the dots merge into one marker, and then the text beside the "*" loses characters.
 * FitPathText feeds each result back in and measures it until it fits.
 */
#include "core/PathShortening.h"

#include <wx/intl.h>
#include <wx/tokenzr.h>

#include <vector>

namespace
{

const wxString kDots = "...";
const wxString kLongMarker = ".....";
const wxString kStar = "*";

} // namespace

wxString ShortenPath(const wxString& path, wxPathFormat format)
{
    if (!wxFileName(path, format).IsAbsolute(format))
        return path;
    const wxString separator = wxFileName::GetPathSeparator(format);
    const int first = path.Find(separator);
    if (first == wxNOT_FOUND)
        return path;
    // The root is everything up to and including the first separator: "C:\" for a drive path, "/"
    // for a Unix path. It is set aside so the stages below work on the names alone.
    const wxString root = path.Left(first) + separator;
    wxString rest = path;
    rest.Replace(root, wxString(), false);
    if (rest.empty())
        return path; // the root alone

    std::vector<wxString> tokens;
    // This mode yields no empty tokens, so doubled and trailing separators vanish when the tokens
    // are joined again.
    wxStringTokenizer tokenizer(rest, separator, wxTOKEN_STRTOK);
    while (tokenizer.HasMoreTokens())
        tokens.push_back(tokenizer.GetNextToken());
    int pieces = 0; // folder and file names not yet shortened
    for (const wxString& token : tokens) {
        if (!token.Contains(kDots) && token != kStar)
            ++pieces;
    }

    if (pieces >= 3) {
        // Of five names the third is replaced, of four the third, of three the second; the number
        // never reaches the last name. Tokens that are already "..." are not counted.
        const int middle = pieces / 2 + 1;
        int counted = 0;
        wxString joined;
        bool replaced = false;
        for (const wxString& token : tokens) {
            wxString piece = token;
            if (token != kDots) {
                ++counted;
                if (!replaced && counted == middle) {
                    piece = kDots;
                    replaced = true;
                }
            }
            if (!joined.empty())
                joined += separator;
            joined += piece;
        }
        return root + joined;
    }

    const wxString longMarker = separator + kLongMarker + separator;
    const wxString star = separator + kStar + separator;
    if (rest.Contains(longMarker)) {
        rest.Replace(longMarker, star, true);
        return root + rest;
    }
    if (rest.Contains(star)) {
        const int at = rest.Find(star);
        wxString left = rest.Left(at);
        wxString right = rest.Mid(at + star.length());
        if (left.length() == 1 && right.length() == 1)
            return root + rest;
        // The longer side loses the character next to the star, and on a tie the left one does:
        // "ab\*\cd" becomes "a\*\cd".
        if (left.length() >= right.length() && !left.empty())
            left.RemoveLast();
        else if (!right.empty())
            right.Remove(0, 1);
        else
            return root + rest; // nothing left to take
        return root + left + star + right;
    }
    // Taking the dots out leaves runs of separators, which are then collapsed. "a\...\...\file"
    // becomes "a\file" with two removed, and its separator becomes the long marker; with just one
    // removed it goes straight to the star.
    const size_t removed = rest.Replace(kDots, wxString(), true);
    const wxString doubled = separator + separator;
    while (rest.Contains(doubled))
        rest.Replace(doubled, separator, true);
    if (removed == 1) {
        rest.Replace(separator, star, true);
        return root + rest;
    }
    if (removed > 1) {
        rest.Replace(separator, longMarker, true);
        return root + rest;
    }
    return rest;
}

wxString FitPathText(const wxString& fullText, int availableWidth, const std::function<int(const wxString&)>& measure,
                     wxPathFormat format)
{
    if (fullText.empty())
        return _("None specified");
    wxString text = fullText;
    int width = measure(text);
    // A step can make the text wider, as when a one-letter folder becomes three dots, and the loop
    // still goes on. The step limit ends it for a text that never fits.
    for (int step = 0; width > availableWidth && step < kMaxPathShorteningSteps; ++step) {
        const wxString shorter = ShortenPath(text, format);
        if (shorter.length() == text.length())
            break;
        text = shorter;
        width = measure(text);
    }
    return text;
}
