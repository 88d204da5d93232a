#include "whiteboard/WhiteboardScreen.h"

#include <wx/dc.h>
#include <wx/gdicmn.h>

namespace {
int g_DisplayDepth = 0;
int g_TextPpi = 0;
} // namespace

int GetWhiteboardDisplayDepth()
{
    if (g_DisplayDepth > 0)
        return g_DisplayDepth;
    // The depth does not change while the program runs; every hit test asks.
    static const int depth = wxDisplayDepth();
    return depth;
}

void SetWhiteboardDisplayDepth(int depth)
{
    g_DisplayDepth = depth;
}

int GetWhiteboardTextPpi(const wxDC& dc)
{
    return g_TextPpi > 0 ? g_TextPpi : dc.GetPPI().x;
}

void SetWhiteboardTextPpi(int ppi)
{
    g_TextPpi = ppi;
}
