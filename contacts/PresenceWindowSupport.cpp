/*
 * Supplies the presence windows with account lookup, a clock, window sizing, text display and link
 * handling. The lookup and the clock live in replaceable function objects, which
 * FindPresenceAccount and PresenceNow consult on each call. HoldPanel builds the one-item sizer
 * that GrowToFit later expects, so a window needs the first before the second has any effect. Text
 * takes the path through ToDisplayText before it reaches a control.
 */
#include "contacts/PresenceWindowSupport.h"

#include "core/ChatTextCtrl.h"
#include "core/FontPreferences.h"
#include "core/TextConversions.h"
#include "core/UrlOpener.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"

#include <algorithm>

#include <wx/datetime.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

std::function<CClientCore*(std::int32_t accountId)>& PresenceAccountLookup()
{
    // Callers get a reference to this one static object, so assigning to it redirects every later
    // FindPresenceAccount.
    static std::function<CClientCore*(std::int32_t)> lookup = [](std::int32_t accountId) {
        return FindClientCore(accountId);
    };
    return lookup;
}

CClientCore* FindPresenceAccount(std::int32_t accountId)
{
    const auto& lookup = PresenceAccountLookup();
    // An emptied lookup finds nobody, whereas an emptied clock falls back to the system time.
    return lookup ? lookup(accountId) : nullptr;
}

std::function<std::time_t()>& PresenceClock()
{
    static std::function<std::time_t()> clock = [] { return std::time(nullptr); };
    return clock;
}

std::time_t PresenceNow()
{
    const auto& clock = PresenceClock();
    return clock ? clock() : std::time(nullptr);
}

void BringForward(wxTopLevelWindow& window)
{
    window.Show();
    if (window.IsIconized())
        window.Iconize(false);
    window.Raise();
}

void HoldPanel(wxTopLevelWindow& window, wxWindow& panel)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(&panel, 1, wxEXPAND);
    window.SetSizer(sizer);
}

void GrowToFit(wxTopLevelWindow& window)
{
    wxSizer* held = window.GetSizer();
    // Only the arrangement made by HoldPanel qualifies; a sizer with several items, or whose item
    // is no window, leaves the size alone.
    wxWindow* panel = held && held->GetItemCount() == 1 ? held->GetItem(std::size_t{0})->GetWindow() : nullptr;
    if (!panel || !panel->GetSizer())
        return;
    // The panel's own minimum was set when it was first laid out, with the texts of that moment.
    const wxSize needed = panel->GetSizer()->GetMinSize();
    const wxSize minimum = panel->GetMinSize();
    // Taking the larger value per axis means shorter texts never lower a minimum set earlier.
    panel->SetMinSize(wxSize(std::max(needed.x, minimum.x), std::max(needed.y, minimum.y)));
    const wxSize client = window.GetClientSize();
    // With a client area of 300x200 and a need of 340x150 the window becomes 340x200: only the
    // short axis grows.
    if (needed.x > client.x || needed.y > client.y)
        window.SetClientSize(wxSize(std::max(needed.x, client.x), std::max(needed.y, client.y)));
    window.Layout();
}

wxString ToDisplayText(const std::string& utf8)
{
    // The bytes are repaired first because wxString::FromUTF8 returns an empty string for invalid
    // UTF-8.
    return wxString::FromUTF8(StrFromBytes(utf8.data(), static_cast<std::ptrdiff_t>(utf8.size()), true));
}

void ShowFromStart(wxWindow* window, const std::string& utf8)
{
    auto* text = wxDynamicCast(window, wxTextCtrl);
    if (!text)
        return;
    text->Clear();
    text->AppendText(ToDisplayText(utf8));
    // Appending leaves the insertion point at the end, so a long text would otherwise open at its
    // last lines.
    text->SetInsertionPoint(0);
    text->ShowPosition(0);
}

std::string FormatLongTime(std::int64_t time, bool utc)
{
    const wxDateTime moment(static_cast<time_t>(time));
    if (!moment.IsValid())
        return std::string();
    const wxString date = wxLocale::GetInfo(wxLOCALE_LONG_DATE_FMT, wxLOCALE_CAT_DATE);
    // A locale that reports no long date format falls back to %x, the C library's short date.
    const wxString format = (date.empty() ? wxString("%x") : date) + " " + wxLocale::GetInfo(wxLOCALE_TIME_FMT);
    return moment.Format(format, utc ? wxDateTime::UTC : wxDateTime::Local).utf8_string();
}

void StyleReceivedText(CChatTextCtrl& text, const CFontPreferences& fonts)
{
    const wxColour background = fonts.GetBackgroundColour();
    if (background.IsOk())
        text.SetBackgroundColour(background);
    const wxFontData& style = fonts.GetStyle(CFontPreferences::FromOthersMessage);
    // The default style applies only to text added afterwards, so this has to run before the
    // control is filled.
    text.SetDefaultStyle(wxTextAttr(style.GetColour(), background, style.GetInitialFont()));
}

void FollowTextUrl(wxTextUrlEvent& event, CChatTextCtrl& text, std::int32_t accountId, const std::string& owner)
{
    event.Skip();
    const wxMouseEvent& mouse = event.GetMouseEvent();
    // Link events also arrive for mouse movement and button releases; only a press acts, so one
    // click opens the link once.
    if (!mouse.LeftDown() && !mouse.RightDown())
        return;
    const wxString url = text.GetRange(event.GetURLStart(), event.GetURLEnd());
    if (mouse.RightDown()) {
        text.ShowURLMenu(url, mouse.GetPosition());
        return;
    }
    OpenUrl(url, accountId, &text);
    // Looked up by id at this moment: if the account has logged off, the link is still opened but
    // nothing is recorded.
    CClientCore* account = FindPresenceAccount(accountId);
    // A link that may not be opened stays out of the history too.
    if (account && account->GetPreferences().m_Logging.IsURLHistory() && !NormaliseOpenableUrl(url).empty())
        account->AddUrlsToHistory(url.utf8_string(), owner);
}
