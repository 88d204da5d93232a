#pragma once
// The pictures that the Themes page and the Window Icons dialog show for a theme: which image
// control shows which of the theme's icons, and the built-in picture the layout shows first.

#include <wx/bitmap.h>

#include <vector>

class CThemeImages;

// The built-in picture of an image control of either window (32 pixels; the group picture 16),
// or the null bitmap for an id that is none of them.
wxBitmap GetBuiltInThemePicture(int imageId);
// The theme's picture for that control: the 32-pixel icon of its bundle, the group picture as
// it is; the null bitmap for an id that is none of them.
wxBitmap GetThemePicture(const CThemeImages& theme, int imageId);

// The image ids of the Themes page's previews and of the Window Icons dialog.
std::vector<int> GetThemesPagePictureIds();
std::vector<int> GetWindowIconsPictureIds();
