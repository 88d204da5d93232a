#pragma once
// Where a remembered window may be put back, and which geometry is worth remembering.
// Plain values, no windows: CPersistentFrame reads the settings and the screens, asks these
// functions, and applies the answer.
//
// Screen bounds span all displays as if they were laid out like the primary one: with n
// displays of the primary's width W and height H, x runs from -W*(n-1) to W*n (to W for one
// display), y likewise. No display (n <= 0) gives lows of 0 and highs of W and H.

#include <optional>

struct CScreenInfo
{
    int m_Width = 0;   // primary display
    int m_Height = 0;
    int m_DisplayCount = 1;
};

struct CScreenBounds
{
    int m_LowestX = 0;
    int m_LowestY = 0;
    int m_HighestX = 0;
    int m_HighestY = 0;
};

CScreenBounds ComputeScreenBounds(const CScreenInfo& screen);

// A stored top-left corner is applied only when it leaves at least 30 pixels of the window
// (20 vertically) on the screens. A highest value of 0 means "unknown" and skips that test.
bool IsRestorablePosition(int x, int y, const CScreenBounds& bounds);

// A geometry is saved only when it lies within the screens and is no larger than 10000 pixels
// each way (anything bigger is a glitch that must not be brought back at the next start).
bool IsPlausibleGeometry(int x, int y, int width, int height, const CScreenBounds& bounds);

// The settings of one remembered window, each present or not.
struct CStoredPlacement
{
    std::optional<int> m_X, m_Y, m_Width, m_Height;
    std::optional<bool> m_Maximised;
    std::optional<bool> m_OnTop;
    std::optional<int> m_Split;
};

// What restoring does with the stored values.
struct CRestorePlan
{
    std::optional<int> m_MoveX, m_MoveY; // both or neither
    std::optional<int> m_Width, m_Height; // both or neither
    bool m_Maximise = false;
    std::optional<int> m_Sash;
    bool m_OnTop = false;
};

// restoreSize: size and maximised state are applied. splitHorizontal: the window's splitter
// puts one pane above the other (the stored value counts from the window's bottom); none when
// the window has no splitter or the splitter is not to be restored.
CRestorePlan PlanRestore(const CStoredPlacement& stored, const CScreenBounds& bounds, bool restoreSize,
                         std::optional<bool> splitHorizontal);

// The sash value stored for a splitter: the sash position, or height - position for a splitter
// that divides horizontally.
int StoredSplitValue(int sashPosition, int windowHeight, bool splitHorizontal);
