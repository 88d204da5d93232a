#pragma once
// Layouts of the file-sharing windows: the shared-files browser and the "Shared File Request"
// window that asks the owner to approve a contact's request. Each sizer function fills the given
// window with the controls and their fixed ids and returns the top sizer; with setSizer the sizer
// is set on the window, with callFit the window is fitted to it.
#include "layouts/ChatConsolidatedLayouts.h"

class wxSizer;
class wxWindow;

enum SharingLayoutId : int {
    // The shared-files browser.
    ID_SHARED_TEXT = 10002,
    ID_SHARED_SEARCH_TEXT = 10360,
    ID_SHARED_SEARCH = 10361,
    ID_SHARED_FOLDER_NAMES = 10362,
    ID_SHARED_REFRESH = 10363,
    ID_SHARED_SPLITTER = 10267,
    ID_SHARED_FOLDERS = 10402,
    ID_SHARED_FILES = 10403,
    ID_SHARED_REQUEST = 5100,
    ID_SHARED_CLOSE = 5001,
    // "Shared File Request".
    ID_APPROVE_TEXT = 10002,
    ID_APPROVE_HEADLINE = 10364,
    ID_APPROVE_FILES = 10365,
    ID_APPROVE_ALWAYS_ALLOW = 10366,
    ID_APPROVE_ALWAYS_DENY = 10367,
    ID_APPROVE_ALLOW = 5100,
    ID_APPROVE_DENY = 5101
};

// Where the browser's splitter puts its sash at first.
inline constexpr int kSharedFilesSash = 160;

// The browser, on the frame's panel: "Search for:" (10002), the search field 10360, "&Search"
// (10361, disabled) and "Include Folder Names" (10362) in a row; the splitter 10267 with the
// folder tree 10402 on the left (sash at 160) and the report list 10403 on the right (several
// rows may be selected; no columns yet; made by `makeList` when given), taking the spare room;
// "&Request File" (5100, default), "Refresh &List" (10363) and "&Close" (5001) in a row.
wxSizer* SharedFilesLayout(wxWindow* panel, const CLayoutListMaker& makeList, bool callFit = true,
                           bool setSizer = true);

// "Shared File Request": the headline 10364, the list box 10365 (400 x 150, extended
// selection), "Would you like to allow or deny this file request?", "&Allow" (5100, default),
// "Always Allo&w" (10366), "&Deny" (5101) and "Always Den&y" (10367) in a row, and the note "The
// Always buttons apply to the user, not the specific file(s)".
wxSizer* SharedFileRequestLayout(wxWindow* panel, bool callFit = true, bool setSizer = true);
