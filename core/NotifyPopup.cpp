/*
 * Each notice is a small state machine driven by its own timer: phase 0 slides in, phases above 2
 * count the seconds down, and the last two steps slide out until CloseNotice ends it. The notices
 * share one list per corner, which the constructor joins and CloseNotice or the destructor leaves;
 * Tick works out the stack place from that list every time, so no notice has to tell another that
 * it closed. Painting reads only the notice's own members, and the account is asked for by id.
 */
#include "core/NotifyPopup.h"

#include "core/AccountServices.h"
#include "core/BuiltinImages.h"
#include "core/PreferenceStore.h"

#include <wx/dcbuffer.h>
#include <wx/display.h>
#include <wx/settings.h>

#include <algorithm>
#include <array>
#include <vector>

namespace
{

constexpr int kCornerCount = 4;
constexpr int kDefaultCorner = 3;
constexpr int kDefaultSeconds = 5;
constexpr int kLongestSeconds = 24 * 60 * 60;
constexpr int kHiddenHeight = 14;
// A window manager may refuse a height: sliding ends after this many ticks whatever the height.
constexpr int kMostSlideTicks = CNotifyPopup::FullHeight / 2 + 60;

// The lists hold plain pointers and own nothing, so a notice must be out of its list before its
// memory goes.
std::array<std::vector<CNotifyPopup*>, kCornerCount>& LiveNotices()
{
    static std::array<std::vector<CNotifyPopup*>, kCornerCount> live;
    return live;
}

// Removing a notice that is no longer listed changes nothing, which lets both CloseNotice and the
// destructor call this.
void Forget(CNotifyPopup* notice, int corner)
{
    std::vector<CNotifyPopup*>& live = LiveNotices()[corner];
    live.erase(std::remove(live.begin(), live.end(), notice), live.end());
}

wxRect DefaultWorkArea(wxWindow* parent)
{
    // Without a parent, or with one that lies on no display, the first display is used.
    const int found = parent ? wxDisplay::GetFromWindow(parent) : wxNOT_FOUND;
    return wxDisplay(found == wxNOT_FOUND ? 0u : static_cast<unsigned>(found)).GetClientArea();
}

} // namespace

wxBEGIN_EVENT_TABLE(CNotifyPopup, wxFrame)
    EVT_LEFT_DOWN(CNotifyPopup::OnLeftDown)
    EVT_RIGHT_UP(CNotifyPopup::OnRightUp)
    EVT_PAINT(CNotifyPopup::OnPaint)
    EVT_TIMER(wxID_ANY, CNotifyPopup::OnTimer)
    EVT_ERASE_BACKGROUND(CNotifyPopup::OnEraseBackground)
wxEND_EVENT_TABLE()

CNotifyPopup::CEnvironment& CNotifyPopup::Environment()
{
    static CEnvironment environment;
    return environment;
}

CNotifyPopup::CNotifyPopup(std::int32_t accountId, std::int32_t contactId, wxWindow* parent, int alertIndex,
                           const wxString& title, const wxString& text, bool smallText, const wxImage& picture)
    : wxFrame(parent, wxID_ANY, "Talvera", wxDefaultPosition, wxSize(1, 1),
              wxCAPTION | wxSIMPLE_BORDER | wxSTAY_ON_TOP | wxCLOSE_BOX | wxSYSTEM_MENU | wxFRAME_TOOL_WINDOW, "Talvera"),
      m_Title(title), m_Text(text), m_AlertIndex(alertIndex), m_AccountId(accountId), m_ContactId(contactId)
{
    m_Timer.SetOwner(this);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (const std::optional<CAccountView> account = FindAccount(accountId))
        m_Location = account->m_Preferences->m_Alerts.GetPopupLocation(alertIndex);
    // The corner indexes the array of lists, so a stored value outside 0 to 3 must be replaced
    // before the next step. Without an account the member's initial 3 stays.
    if (m_Location < 0 || m_Location >= kCornerCount)
        m_Location = kDefaultCorner;
    LiveNotices()[m_Location].push_back(this);

    m_Picture = picture.IsOk() ? wxBitmap(picture) : GetDefaultContactOnlineImage(4);
    m_PictureWidth = m_Picture.IsOk() ? m_Picture.GetWidth() : 0;
    m_PictureHeight = m_Picture.IsOk() ? m_Picture.GetHeight() : 0;

    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    font.SetPointSize(10);
    m_TitleFont = font.Bold();
    m_TextFont = font;
    if (smallText)
        m_TextFont.SetPointSize(8);
    m_TextColour = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    m_BackColour = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);

    int titleWidth = 0;
    int textWidth = 0;
    int height = 0;
    GetTextExtent(m_Title, &titleWidth, &height, nullptr, nullptr, &m_TitleFont);
    GetTextExtent(m_Text, &textWidth, &height, nullptr, nullptr, &m_TextFont);
    // The widest of the minimum, the title row and the text row wins: a 48-pixel picture beside a
    // 200-pixel title needs 48 + 200 + 16 = 264.
    int width = std::max({MinimumWidth, m_PictureWidth + titleWidth + 16, m_PictureWidth + textWidth + 16});
    const CEnvironment& environment = Environment();
    const wxRect workArea = environment.m_WorkArea ? environment.m_WorkArea() : DefaultWorkArea(parent);
    // A very long text is cut when painted rather than making the notice wider than the screen.
    if (workArea.GetWidth() - 20 > MinimumWidth)
        width = std::min(width, workArea.GetWidth() - 20);
    SetSize(width, 1);

    const wxPoint base = ComputeBasePosition(m_Location, workArea, width);
    m_X = base.x;
    m_Y = base.y;
    Move(m_X, m_Y);
    // The height changes by two pixels a tick. At the bottom corners the step is negative because
    // it also moves the top edge up, which keeps the bottom edge in place while the window grows.
    m_Step = m_Location >= 2 ? -2 : 2;
    StartTimer(environment.m_SlideMilliseconds);
    SetCursor(wxCursor(wxCURSOR_HAND));
    // A notice never takes the keyboard from what the user is typing.
    ShowWithoutActivating();
}

CNotifyPopup::~CNotifyPopup()
{
    // A notice can also be deleted along with its parent, without CloseNotice, so the timer and
    // the list entry are dealt with here too.
    m_Timer.Stop();
    Forget(this, m_Location);
}

wxPoint CNotifyPopup::ComputeBasePosition(int corner, const wxRect& workArea, int width)
{
    const bool left = corner == 0 || corner == 2;
    const bool top = corner == 0 || corner == 1;
    // In a work area whose right edge is 1919, a notice 264 wide at a right corner starts at 1919
    // - 264 - 10 = 1645.
    return wxPoint(left ? workArea.GetLeft() + 10 : workArea.GetRight() - width - 10,
                   top ? workArea.GetTop() + 5 : workArea.GetBottom() - 35);
}

int CNotifyPopup::CountLiveNotices(int corner)
{
    return corner >= 0 && corner < kCornerCount ? static_cast<int>(LiveNotices()[corner].size()) : 0;
}

int CNotifyPopup::GetStackPlace() const
{
    const std::vector<CNotifyPopup*>& live = LiveNotices()[m_Location];
    const auto found = std::find(live.begin(), live.end(), this);
    return found == live.end() ? 0 : static_cast<int>(found - live.begin()) % StackPlaces;
}

void CNotifyPopup::StartTimer(int milliseconds)
{
    // wxTimer takes -1 as "use the previous interval", so the value is raised to at least 1.
    // Starting a running timer restarts it with the new interval.
    m_Timer.Start(std::max(milliseconds, 1));
}

bool CNotifyPopup::IsAccountGone() const
{
    // An id of 0 means the notice belongs to no account, and without a lookup service nothing can
    // be told; in both cases the notice stays.
    return m_AccountId != 0 && GetAccountServices().m_FindAccount && !FindAccount(m_AccountId);
}

int CNotifyPopup::ReadPopupSeconds() const
{
    int seconds = kDefaultSeconds;
    if (const std::optional<CAccountView> account = FindAccount(m_AccountId))
        seconds = account->m_Preferences->m_Alerts.GetPopupSeconds(m_AlertIndex);
    // The upper bound also keeps the addition of 2 in Tick from overflowing.
    return std::clamp(seconds, 0, kLongestSeconds);
}

void CNotifyPopup::OnTimer(wxTimerEvent&)
{
    Tick();
}

void CNotifyPopup::Tick()
{
    // Destroy deletes the window later, so a tick may still arrive after closing.
    if (m_Closing)
        return;
    if (IsAccountGone()) {
        CloseNotice();
        return;
    }
    wxSize size = GetSize();
    if (m_Sliding) {
        ++m_SlideTicks;
        if (m_Location < 2) {
            size.y += m_Step;
        } else {
            size.y -= m_Step;
            m_Y += m_Step;
        }
        size.y = std::max(size.y, 1);
    }
    // The offset is added afresh and never stored in m_Y, so a notice moves as soon as its place
    // changes. Place 2 at a bottom corner lies 2 * 96 = 192 pixels above the base.
    int offset = GetStackPlace() * StackSpacing;
    if (m_Location >= 2)
        offset = -offset;
    SetSize(m_X, m_Y + offset, size.x, size.y);
    // The height is read back after SetSize because the phase changes depend on what the window
    // really got.
    const int clientHeight = GetClientSize().y;

    if (m_Phase == 0) {
        if (clientHeight >= FullHeight || m_SlideTicks > kMostSlideTicks) {
            // With 5 seconds the phase starts at 7 and five one-second ticks bring it to 2, where
            // sliding out begins. With 0 it starts at 2, and one such tick still passes before the
            // slide.
            m_Phase = ReadPopupSeconds() + 2;
            m_Step = -m_Step;
            m_Sliding = false;
            // Sliding out gets its own full allowance of ticks.
            m_SlideTicks = 0;
            StartTimer(Environment().m_SecondMilliseconds);
        }
    } else if (m_Phase >= 2) {
        --m_Phase;
        // With no seconds to show, the count starts at 2 and goes straight on to sliding out.
        if (m_Phase <= 2 && !m_Sliding) {
            m_Sliding = true;
            StartTimer(Environment().m_SlideMilliseconds);
        }
    } else if (clientHeight <= kHiddenHeight || m_SlideTicks > kMostSlideTicks) {
        CloseNotice();
        return;
    }
    Refresh(true);
}

void CNotifyPopup::CloseNotice()
{
    if (m_Closing)
        return;
    m_Closing = true;
    m_Timer.Stop();
    // The notices above move into this place at their next tick, before wx deletes this one.
    Forget(this, m_Location);
    Destroy();
}

void CNotifyPopup::OnEraseBackground(wxEraseEvent&)
{
    // The paint handler covers the whole window.
}

void CNotifyPopup::OnPaint(wxPaintEvent&)
{
    wxBufferedPaintDC dc(this);
    const wxSize client = GetClientSize();
    dc.SetBackground(wxBrush(m_BackColour));
    dc.Clear();
    dc.SetBackgroundMode(wxTRANSPARENT);
    // While the window is lower than the picture, the y position is negative and the middle of the
    // picture shows: a height of 20 with a 48-pixel picture gives -14.
    if (m_Picture.IsOk())
        dc.DrawBitmap(m_Picture, 4, (client.y - m_PictureHeight) / 2, true);

    wxCoord titleWidth = 0;
    wxCoord titleHeight = 0;
    dc.GetTextExtent(m_Title, &titleWidth, &titleHeight, nullptr, nullptr, &m_TitleFont);
    wxCoord textWidth = 0;
    wxCoord textHeight = 0;
    dc.GetTextExtent(m_Text, &textWidth, &textHeight, nullptr, nullptr, &m_TextFont);
    // The text is cut at its end until it fits beside the picture; the title never is.
    const int room = client.x - m_PictureWidth - 12;
    // The cut is made in m_Text itself, so it is lasting: later paints find a text that fits, and
    // GetText returns the shortened one.
    while (!m_Text.empty() && textWidth > room) {
        m_Text.RemoveLast();
        dc.GetTextExtent(m_Text, &textWidth, &textHeight, nullptr, nullptr, &m_TextFont);
    }

    // At the top corners the title moves down as the window grows, from 10 at half height to 20 at
    // 72. At the bottom corners it stays 20 below the moving top edge.
    const int titleY = m_Location >= 2 ? 20 : client.y * 20 / FullHeight;
    const int textY = titleY + titleHeight;
    // The title is centred in the space right of the picture: with widths 264, 48 and 200 it
    // starts at 4 + 48 + 4 = 56.
    const int titleX = (client.x - m_PictureWidth - titleWidth - 8) / 2 + m_PictureWidth + 4;
    const int textX = (client.x - m_PictureWidth - textWidth - 8) / 2 + m_PictureWidth + 4;
    dc.SetTextForeground(m_TextColour);
    dc.SetFont(m_TitleFont);
    dc.DrawText(m_Title, titleX, titleY);
    dc.SetFont(m_TextFont);
    dc.DrawText(m_Text, textX, textY);
}

void CNotifyPopup::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    if (m_Closing)
        return;
    const CEnvironment& environment = Environment();
    // The conversation is opened before the notice closes, while its ids and parent are still
    // certain to be valid.
    if (m_AccountId != 0 && !IsAccountGone() && environment.m_OpenConversation)
        environment.m_OpenConversation(m_AccountId, m_ContactId, GetParent());
    CloseNotice();
}

void CNotifyPopup::OnRightUp(wxMouseEvent& event)
{
    event.Skip();
    CloseNotice();
}
