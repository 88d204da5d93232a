/*
 * Computes the area windows may occupy, then uses it to filter what is saved and what is restored.
 * PlanRestore judges position and size separately, so a window whose corner is refused can still
 * get its old size.
 */
#include "core/WindowGeometry.h"

CScreenBounds ComputeScreenBounds(const CScreenInfo& screen)
{
    CScreenBounds bounds;
    const int n = screen.m_DisplayCount;
    if (n >= 1) {
        // Two displays of 1920 by 1080 give x from -1920 to 3840 and y from -1080 to 2160.
        bounds.m_LowestX = -(screen.m_Width * (n - 1));
        bounds.m_LowestY = -(screen.m_Height * (n - 1));
    }
    bounds.m_HighestX = n >= 2 ? screen.m_Width * n : screen.m_Width;
    bounds.m_HighestY = n >= 2 ? screen.m_Height * n : screen.m_Height;
    return bounds;
}

bool IsRestorablePosition(int x, int y, const CScreenBounds& bounds)
{
    if (x < bounds.m_LowestX || y < bounds.m_LowestY)
        return false;
    // With a highest x of 1920, 1889 is accepted and 1890 refused.
    if (bounds.m_HighestX != 0 && x >= bounds.m_HighestX - 30)
        return false;
    if (bounds.m_HighestY != 0 && y >= bounds.m_HighestY - 20)
        return false;
    return true;
}

bool IsPlausibleGeometry(int x, int y, int width, int height, const CScreenBounds& bounds)
{
    // Looser than IsRestorablePosition: a corner exactly on the highest edge passes here.
    return x >= bounds.m_LowestX && y >= bounds.m_LowestY && width > 0 && height > 0 && x <= bounds.m_HighestX &&
           y <= bounds.m_HighestY && width <= 10000 && height <= 10000;
}

CRestorePlan PlanRestore(const CStoredPlacement& stored, const CScreenBounds& bounds, bool restoreSize,
                         std::optional<bool> splitHorizontal)
{
    CRestorePlan plan;
    if (stored.m_X && stored.m_Y && IsRestorablePosition(*stored.m_X, *stored.m_Y, bounds)) {
        plan.m_MoveX = stored.m_X;
        plan.m_MoveY = stored.m_Y;
    }
    if (restoreSize && stored.m_Width && stored.m_Height && *stored.m_Width > 0 && *stored.m_Height > 0) {
        plan.m_Width = stored.m_Width;
        plan.m_Height = stored.m_Height;
    }
    plan.m_Maximise = restoreSize && stored.m_Maximised.value_or(false);
    // A stored height of 600 and split of 150 give a sash at 450. The stored height is used even
    // when restoreSize is false.
    if (splitHorizontal && stored.m_Split)
        plan.m_Sash = *splitHorizontal ? stored.m_Height.value_or(0) - *stored.m_Split : *stored.m_Split;
    plan.m_OnTop = stored.m_OnTop.value_or(false);
    return plan;
}

// The inverse of the sash step in PlanRestore: height 600 and sash 450 store 150.
int StoredSplitValue(int sashPosition, int windowHeight, bool splitHorizontal)
{
    return splitHorizontal ? windowHeight - sashPosition : sashPosition;
}
