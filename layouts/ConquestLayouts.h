#pragma once
// Layouts of the Conquest windows: the game window's panel and menu bar, the rules dialog and
// the invitation window. Each sizer function fills the given window with the controls and their
// fixed ids and returns the top sizer; with setSizer the sizer is set on the window, with
// callFit the window is also fitted to it. The menu function returns a new menu bar that the
// caller owns until it is attached.
#include <wx/bitmap.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <functional>

class wxMenuBar;
class wxSizer;
class wxWindow;

enum ConquestLayoutId : int {
    ID_CONQUEST_BOARD = 10350,
    // The rules dialog.
    ID_CONQUEST_RULES_TEXT = 10002,
    ID_CONQUEST_RULES_CLOSE = 5001,
    // The invitation window.
    ID_CONQUEST_INVITATION_TEXT = 10351,
    ID_CONQUEST_ACCEPT = 5100,
    ID_CONQUEST_DECLINE = 5101
};

enum ConquestMenuId : int {
    ID_CONQUEST_CLOSE = 10557,
    ID_CONQUEST_OFFER_STALEMATE = 10688,
    ID_CONQUEST_HOW_TO_PLAY = 10689
};

// The board's size in the layout; the window's minimum client size makes it larger.
inline constexpr int kConquestBoardWidth = 200;
inline constexpr int kConquestBoardHeight = 160;
inline constexpr int kConquestMinimumWidth = 580;
inline constexpr int kConquestMinimumHeight = 420;

// Makes the board panel (the game window passes one that makes its own board class).
using CLayoutBoardMaker =
    std::function<wxWindow*(wxWindow* parent, wxWindowID id, const wxSize& size, long style, const wxString& name)>;
// A built-in square picture by its image index (2 red, 3 neutral, 4 half blue, 5 solid blue,
// 6 solid gray, 7 half gray).
using CLayoutSquareImage = std::function<wxBitmap(int index)>;

// "&File" ("&Close", 10557), "&Game" ("&Offer Stalemate", 10688) and "&Help" ("&How to
// Play...", 10689, a separator, then the shared Help menu).
wxMenuBar* ConquestMenuBar();
// The game window's panel: only the board ("Conquest", 10350, 200 x 160, repainted whole on
// resize), taking all the room.
wxSizer* ConquestDlgLayout(wxWindow* parent, const CLayoutBoardMaker& makeBoard, bool callFit = true,
                           bool setSizer = true);
// The rules: the texts, the table of square changes with the pictures, the three key sets and
// "&Close" (5001).
wxSizer* ConquestRulesLayout(wxWindow* parent, const CLayoutSquareImage& squareImage, bool callFit = true,
                             bool setSizer = true);
// The invitation: "%s has invited you to play Conquest." (10351) with the inviter's name, then
// "&Accept" (5100, the default) and "&Decline" (5101).
wxSizer* ConquestInviteLayout(wxWindow* parent, const wxString& inviter, bool callFit = true, bool setSizer = true);
