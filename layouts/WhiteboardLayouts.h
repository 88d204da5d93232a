#pragma once
// Layouts of the whiteboard's windows: the whiteboard window's menu bar, tool bar and page bar,
// the context menu of a shape on a page, and the paragraph dialog. Sizer functions fill the given
// window with the controls and their fixed ids and return the top sizer; with setSizer the sizer
// is set on the window, with callFit the window is fitted to it. Menu functions return new menus
// that the caller owns until they are attached.
#include "layouts/CoreLayouts.h"

#include <wx/bitmap.h>

#include <functional>

class wxMenu;
class wxMenuBar;
class wxSizer;
class wxToolBar;
class wxWindow;

enum WhiteboardLayoutId : int {
    ID_WB_PALETTE = 10401,
    ID_WB_PAGE = 10631,
    // Page bar.
    ID_WB_STATUS = 10273,
    ID_WB_PAGE_SPIN = 10274,
    ID_WB_PAGE_COUNT = 10275,
    ID_WB_LOCK = 10256,
    // Paragraph dialog.
    ID_WB_PARAGRAPH_TEXT = 10469,
    ID_WB_PARAGRAPH_FONT = 10470,
    ID_WB_PARAGRAPH_OK = 5100,
    ID_WB_PARAGRAPH_CANCEL = 5101,
};

// Menu items of the whiteboard window.
enum WhiteboardMenuId : int {
    ID_WB_SAVE_PAGE_IMAGE = 10659,
    ID_WB_SAVE_PAGE_OBJECTS = 10660,
    ID_WB_SAVE_ALL_IMAGES = 10661,
    ID_WB_SAVE_ALL_OBJECTS = 10662,
    ID_WB_LOAD_OBJECTS = 10663,
    ID_WB_CLOSE = 10557,
    ID_WB_CLOSE_BUTTON = 5101,
    ID_WB_PASTE = 5032,
    ID_WB_UNDO = 10664,
    ID_WB_CLEAR_PAGE = 10665,
    ID_WB_CLEAR_ALL = 10666,
    ID_WB_FONT = 10668,
    ID_WB_BACKGROUND = 10669,
    ID_WB_RESET_PALETTE = 10670,
    // Commands the palette sends to its window.
    ID_WB_BACKGROUND_CHOSEN = 10642,
    ID_WB_FOREGROUND_CHOSEN = 10643,
    ID_WB_PALETTE_CHANGED = 10645,
};

// The context menu of a shape.
enum WhiteboardObjectMenuId : int {
    ID_WB_DELETE = 10625,
    ID_WB_COPY = 10626,
    ID_WB_SAVE_IMAGE = 10636,
    ID_WB_RESIZE_IMAGE = 10638,
    ID_WB_BORDER_COLOUR = 10672,
    ID_WB_FILL_COLOUR = 10673,
    ID_WB_LINE_WIDTH = 10674,
    ID_WB_DUPLICATE = 10675,
    ID_WB_RAISE = 10676,
    ID_WB_LOWER = 10677,
};

// The tool bar.
enum WhiteboardToolId : int {
    ID_WB_TOOL_SELECT = 10702,
    ID_WB_TOOL_FREEHAND = 10703,
    ID_WB_TOOL_RECT = 10704,
    ID_WB_TOOL_FILL_RECT = 10705,
    ID_WB_TOOL_CIRCLE = 10706,
    ID_WB_TOOL_FILL_CIRCLE = 10707,
    ID_WB_TOOL_LINE = 10708,
    ID_WB_TOOL_LINE_WIDTH = 10709,
    ID_WB_TOOL_PASTE = 10710,
    ID_WB_TOOL_IMAGE = 10711,
    ID_WB_TOOL_TEXT = 10712,
    ID_WB_TOOL_PARAGRAPH = 10713,
    ID_WB_TOOL_RAISE = 10714,
    ID_WB_TOOL_LOWER = 10715,
    ID_WB_TOOL_DUPLICATE = 10716,
    ID_WB_TOOL_REMOVE = 10717,
    ID_WB_TOOL_EXTRACT = 10718,
    ID_WB_TOOL_REFRESH = 10719,
};

// "&File" (the two "Save" submenus, "&Load Whiteboard Objects", "&Close"), "&Edit" ("&Paste",
// "&Undo", the two clear items), "&Options" ("Change &Font", "Change &Background Color", "&Reset
// Palette") and "&Help" without the donation link.
wxMenuBar* WhiteboardMenuBar();
// A menu bar whose only menu (its title never shows) is the shape menu: border colour, fill colour, line width,
// duplicate, raise, lower, delete.
wxMenuBar* WhiteboardObjectMenu();
// Fills a flat horizontal tool bar: the tools in their order with 24 × 24 pictures, the line-width
// spin control "wxSpinCtrl" (1 to 20, wrapping, "4"), separators after the spin control,
// after "Add a Paragraph" and after "Remove". Every tool but "Paste" and "Refresh" is a check
// tool, "Select" pressed. The pictures come from `pictureFor` (by tool id; the built-in images live
// in core/). The caller realizes the bar.
void WhiteboardToolBarLayout(wxToolBar* toolBar, const std::function<wxBitmap(int toolId)>& pictureFor);
// One row under the page: the status text on the left, then "Page #", the page spin control (1 to
// 100), "of", the page count ("1") and the lock picture on the right.
wxSizer* WhiteboardPageBarLayout(wxWindow* parent, const wxBitmap& lock);
// The paragraph dialog: the multi-line rich text box (350 × 250, expanding), then "&Font...",
// "&OK" and "&Cancel" centred in one row.
wxSizer* WhiteboardParagraphLayout(wxWindow* parent, bool callFit = true, bool setSizer = true);
