#pragma once
// The desktop's usual spacing, in pixels at 96 dots per inch (windows scale them with FromDIP):
// a window's contents keep kWindowMargin from its edges, related controls kControlGap from each
// other, groups of controls kGroupGap.
inline constexpr int kWindowMargin = 12;
inline constexpr int kControlGap = 6;
inline constexpr int kGroupGap = 12;
class wxSizer;
class wxWindow;

// Wraps a layout's contents in the window margin; sets it as the parent's sizer when setSizer
// and then, with callFit, sizes the parent to it. Returns the outer sizer.
wxSizer* FinishWithMargin(wxWindow* parent, wxSizer* content, bool callFit, bool setSizer);

// Wrapping width of explanatory texts in small dialogs.
inline constexpr int kTextWrapWidth = 380;
