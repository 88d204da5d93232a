#pragma once
// Showing a long path in a narrow label: one piece at a time is replaced by "..." (middle
// folders first), then the markers are merged ("....." then "*"), then the name loses
// characters next to the "*". FitPathText repeats the step until the text fits.
//
//   C:\a\b\c\d\file.txt -> C:\a\b\...\d\file.txt -> C:\a\b\...\...\file.txt
//   -> C:\a\...\...\...\file.txt -> C:\a\.....\file.txt -> C:\a\*\file.txt -> C:\a\*\ile.txt
//   ... -> C:\a\*\t (no further change)
//
// Only absolute paths are shortened; other texts are returned unchanged.

#include <wx/filename.h>
#include <wx/string.h>

#include <functional>

// The most shortening steps FitPathText takes, even when the text never fits.
inline constexpr int kMaxPathShorteningSteps = 101;

// One step; the text unchanged (same length) when it cannot be shortened further.
wxString ShortenPath(const wxString& path, wxPathFormat format = wxPATH_NATIVE);

// The text to show for a full text in the available width: "None specified" for an empty
// text, else the text shortened until measure(text) <= availableWidth, no step changes it, or
// the step bound is reached.
wxString FitPathText(const wxString& fullText, int availableWidth, const std::function<int(const wxString&)>& measure,
                     wxPathFormat format = wxPATH_NATIVE);
