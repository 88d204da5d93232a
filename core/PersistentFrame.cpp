/*
 * Carries a window's placement between the screen and the account's config. RestorePosition reads
 * the stored values, lets PlanRestore fit them to the present screens and applies the plan;
 * DoSavePosition goes the other way and writes only what IsPlausibleGeometry accepts. Both need
 * Create first, which sets the account and key and binds the geometry events. Those events raise
 * m_Unsaved, a completed save clears it and the destructor consults it, while m_Placed tells
 * RestorePosition whether the window still needs centring.
 */
#include "core/PersistentFrame.h"

#include "core/AccountServices.h"

#include <wx/config.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/splitter.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Kept inside a function so that it exists by the first call, even during static initialisation.
// An empty function means the real displays.
std::function<CScreenInfo()>& ScreenInfoSource()
{
    static std::function<CScreenInfo()> source;
    return source;
}

// Moves the config into the window's group and back to the root on exit.
class CPlacementGroup
{
public:
    CPlacementGroup(wxConfigBase& config, const wxString& nodePath, const wxString& key) : m_Config(config)
    {
        m_Config.SetPath(nodePath);
        m_Config.SetPath("WindowPositions");
        m_Config.SetPath(key);
    }
    // Goes to the root, not to the path found on entry, so callers cannot count on an earlier
    // config path surviving a save or restore.
    ~CPlacementGroup() { m_Config.SetPath("/"); }
    CPlacementGroup(const CPlacementGroup&) = delete;
    CPlacementGroup& operator=(const CPlacementGroup&) = delete;

private:
    wxConfigBase& m_Config;
};

// An empty result keeps a missing key apart from a stored 0, which is a usable coordinate.
std::optional<int> ReadOptionalInt(wxConfigBase& config, const wxString& key)
{
    long value = 0;
    if (!config.Read(key, &value))
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<bool> ReadOptionalBool(wxConfigBase& config, const wxString& key)
{
    bool value = false;
    if (!config.Read(key, &value))
        return std::nullopt;
    return value;
}

// How far a window steps aside from another of its kind, and how close counts as the same place.
constexpr int kStepAside = 40;
constexpr int kSamePlace = 8;
constexpr int kMostSteps = 12;

// A key becomes one path component: separators would lead into other groups.
wxString KeyAsGroupName(const wxString& key)
{
    wxString group = key;
    group.Replace("/", "_");
    group.Replace("\\", "_");
    return group;
}

} // namespace

CScreenInfo GetScreenInfo()
{
    if (ScreenInfoSource())
        return ScreenInfoSource()();
    CScreenInfo info;
    info.m_DisplayCount = static_cast<int>(wxDisplay::GetCount());
    if (info.m_DisplayCount > 0) {
        const wxRect primary = wxDisplay(0u).GetGeometry();
        info.m_Width = primary.width;
        info.m_Height = primary.height;
    }
    return info;
}

void SetScreenInfoSource(std::function<CScreenInfo()> source)
{
    ScreenInfoSource() = std::move(source);
}

CPersistentFrame::CPersistentFrame() = default;

CPersistentFrame::CPersistentFrame(std::int32_t accountId, const wxString& positionKey, wxWindow* parent,
                                   wxWindowID id, const wxString& title, const wxPoint& pos, const wxSize& size,
                                   long style, const wxString& name)
{
    Create(accountId, positionKey, parent, id, title, pos, size, style, name);
}

CPersistentFrame::~CPersistentFrame()
{
    // Never un-minimise a window that is going away; a minimised one was saved when it closed.
    if (m_Unsaved)
        DoSavePosition(false);
}

void CPersistentFrame::OnGeometryChange(wxEvent& event)
{
    m_Unsaved = true;
    // Skipped so that wxFrame's own handling, such as the layout on a size event, still runs.
    event.Skip();
}

bool CPersistentFrame::Create(std::int32_t accountId, const wxString& positionKey, wxWindow* parent, wxWindowID id,
                              const wxString& title, const wxPoint& pos, const wxSize& size, long style,
                              const wxString& name)
{
    m_AccountId = accountId;
    m_PositionKey = KeyAsGroupName(positionKey);
    m_AlwaysOnTop = false;
    m_Unsaved = true;
    // Set before wxFrame::Create: a DoSetSize during creation can only turn the flag on, and a
    // later assignment could undo that.
    m_Placed = pos != wxDefaultPosition;
    if (!wxFrame::Create(parent, id, title, pos, size, style, name))
        return false;
    Bind(wxEVT_MOVE, &CPersistentFrame::OnGeometryChange, this);
    Bind(wxEVT_SIZE, &CPersistentFrame::OnGeometryChange, this);
    Bind(wxEVT_MAXIMIZE, &CPersistentFrame::OnGeometryChange, this);
    Bind(wxEVT_SPLITTER_SASH_POS_CHANGED, &CPersistentFrame::OnGeometryChange, this);
    return true;
}

void CPersistentFrame::DoSetSize(int x, int y, int width, int height, int sizeFlags)
{
    // SetSize(w, h) arrives with both coordinates at wxDefaultCoord (-1) and leaves the flag
    // alone, so restoring only a size still lets the window be centred. With
    // wxSIZE_ALLOW_MINUS_ONE a -1 is a real coordinate.
    if (x != wxDefaultCoord || y != wxDefaultCoord || (sizeFlags & wxSIZE_ALLOW_MINUS_ONE))
        m_Placed = true;
    wxFrame::DoSetSize(x, y, width, height, sizeFlags);
}

void CPersistentFrame::StepAside()
{
    const int screenWidth = GetScreenInfo().m_Width;
    for (int step = 0; step < kMostSteps; ++step) {
        // Read afresh on each pass, because the last move may have landed on yet another window of
        // this kind. After kMostSteps moves the window stays where it is.
        const wxPoint here = GetPosition();
        const auto found = std::find_if(wxTopLevelWindows.begin(), wxTopLevelWindows.end(), [&](wxWindow* window) {
            const auto* other = dynamic_cast<const CPersistentFrame*>(window);
            if (!other || other == this || !other->IsShown() || other->IsBeingDeleted() ||
                other->m_PositionKey != m_PositionKey)
                return false;
            const wxPoint there = other->GetPosition();
            return std::abs(there.x - here.x) < kSamePlace && std::abs(there.y - here.y) < kSamePlace;
        });
        if (found == wxTopLevelWindows.end())
            return;
        // Beside the other one where the screen has room, else a step down and to the right.
        const int beside = (*found)->GetRect().GetRight() + kStepAside / 4;
        // On a 1920 wide screen, another window at x 100 and 800 wide has its right edge at 899,
        // so beside is 909. A window 800 wide would end at 1709 and fits; one 1100 wide would need
        // 2009 and steps 40 down and right instead. An unknown screen width (0) counts as room.
        if (screenWidth <= 0 || beside + GetSize().GetWidth() <= screenWidth)
            Move(beside, here.y);
        else
            Move(here + wxPoint(kStepAside, kStepAside));
    }
}

wxSplitterWindow* CPersistentFrame::GetSplitter() const
{
    return wxDynamicCast(FindWindow(ID_FRAME_SPLITTER), wxSplitterWindow);
}

bool CPersistentFrame::RestorePosition(bool restoreSize, bool restoreSplitter)
{
    if (m_PositionKey.empty())
        return false;
    const std::optional<CAccountView> account = FindAccount(m_AccountId);
    if (!account)
        return false;

    CStoredPlacement stored;
    {
        // The block ends the group before the window is touched, so handlers that run during the
        // moves below find the config back at its root.
        CPlacementGroup group(*account->m_Config, account->m_NodePath, m_PositionKey);
        wxConfigBase& config = *account->m_Config;
        stored.m_X = ReadOptionalInt(config, "x");
        stored.m_Y = ReadOptionalInt(config, "y");
        stored.m_Width = ReadOptionalInt(config, "w");
        stored.m_Height = ReadOptionalInt(config, "h");
        stored.m_Maximised = ReadOptionalBool(config, "m");
        stored.m_OnTop = ReadOptionalBool(config, "Top");
        stored.m_Split = ReadOptionalInt(config, "Split");
    }

    wxSplitterWindow* splitter = restoreSplitter ? GetSplitter() : nullptr;
    std::optional<bool> splitHorizontal;
    if (splitter)
        splitHorizontal = splitter->GetSplitMode() == wxSPLIT_HORIZONTAL;
    const CRestorePlan plan = PlanRestore(stored, ComputeScreenBounds(GetScreenInfo()), restoreSize, splitHorizontal);

    // Size comes before position because centring depends on it. Width stands for width and
    // height, and x for both coordinates: PlanRestore has to fill each pair together, as the
    // second value is read unchecked.
    if (plan.m_Width)
        SetSize(*plan.m_Width, *plan.m_Height);
    if (plan.m_MoveX)
        Move(*plan.m_MoveX, *plan.m_MoveY);
    else if (!m_Placed && GetParent())
        CentreOnParent();
    else if (!m_Placed)
        CentreOnScreen();
    // Maximising after the size and move leaves that rectangle as the one to return to. A
    // maximised window does not step aside.
    if (plan.m_Maximise)
        Maximize(true);
    else
        StepAside();
    // The sash waits until the window has its size, since the splitter limits the sash to its own
    // extent.
    if (splitter && plan.m_Sash) {
        splitter->SetSashPosition(*plan.m_Sash, true);
        splitter->Refresh();
    }
    if (plan.m_OnTop) {
        SetAlwaysOnTop(true);
        // The check mark follows only if the menu bar is already attached when RestorePosition
        // runs.
        if (wxMenuBar* menuBar = GetMenuBar(); menuBar && menuBar->GetMenuCount() > 0) {
            wxMenuItem* item = menuBar->GetMenu(0)->FindItem(ID_MENU_ALWAYS_ON_TOP);
            if (item && item->IsCheckable())
                item->Check(true);
        }
    }
    return true;
}

bool CPersistentFrame::SavePosition()
{
    return DoSavePosition(true);
}

bool CPersistentFrame::DoSavePosition(bool restoreMinimised)
{
    // The destructor also gets here for a frame that was never created, because m_Unsaved starts
    // out true; the missing key or handle stops it.
    if (m_PositionKey.empty() || !GetHandle())
        return false;
    const std::optional<CAccountView> account = FindAccount(m_AccountId);
    if (!account)
        return false;
    // Comes after the account lookup, so a window whose account is gone stays minimised, and
    // before the geometry is read, which must be that of the normal window.
    if (IsIconized()) {
        if (!restoreMinimised)
            return false;
        Iconize(false);
    }

    const wxPoint position = GetPosition();
    const wxSize size = GetSize();
    if (!IsPlausibleGeometry(position.x, position.y, size.x, size.y, ComputeScreenBounds(GetScreenInfo())))
        return false;

    wxConfigBase& config = *account->m_Config;
    CPlacementGroup group(config, account->m_NodePath, m_PositionKey);
    config.Write("Top", m_AlwaysOnTop);
    if (IsMaximized()) {
        config.Write("m", true);
    } else {
        config.Write("x", static_cast<long>(position.x));
        config.Write("y", static_cast<long>(position.y));
        config.Write("w", static_cast<long>(size.x));
        config.Write("h", static_cast<long>(size.y));
        config.Write("m", false);
    }
    if (wxSplitterWindow* splitter = GetSplitter()) {
        const bool horizontal = splitter->GetSplitMode() == wxSPLIT_HORIZONTAL;
        config.Write("Split", static_cast<long>(StoredSplitValue(splitter->GetSashPosition(), size.y, horizontal)));
    }
    // Reached only after all the writes; the early returns leave the flag as it was, so the
    // destructor may still try.
    m_Unsaved = false;
    return true;
}

void CPersistentFrame::SetAlwaysOnTop(bool onTop)
{
    // Or-ed, so that setting the same state again neither marks a change nor drops one that is
    // still waiting to be saved.
    m_Unsaved = m_Unsaved || onTop != m_AlwaysOnTop;
    m_AlwaysOnTop = onTop;
    long style = GetWindowStyleFlag();
    style = onTop ? (style | wxSTAY_ON_TOP) : (style & ~wxSTAY_ON_TOP);
    if (style != GetWindowStyleFlag())
        SetWindowStyleFlag(style);
}
