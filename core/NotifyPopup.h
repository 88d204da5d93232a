#pragma once
// CNotifyPopup, the pop-up notice: a small always-on-top window that slides out of a corner of
// the screen's work area, shows a picture, a title and a line of text for the alert's number of
// seconds ("PopupSeconds" of the account's alerts preferences), slides back and closes itself.
// A left click opens the conversation with the contact and closes the notice; a right click
// only closes it.
//
// Callers create it with new and keep no pointer; it deletes itself when it closes. It keeps
// the account's and the contact's user ids, never the account data: the account is looked up
// (core/AccountServices.h) each time it is needed, and a notice whose account has logged off
// closes at its next tick and opens nothing when clicked.
//
// Notices at one corner stack 96 pixels apart in the order they were created; when one closes
// the later ones move up into its place at their next tick, and a fifth live notice takes the
// place of the first. Main thread only.

#include <wx/bitmap.h>
#include <wx/font.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/timer.h>

#include <cstdint>
#include <functional>

class CNotifyPopup : public wxFrame
{
public:
    static constexpr int FullHeight = 72;
    static constexpr int StackSpacing = FullHeight + 24;
    static constexpr int StackPlaces = 4;
    static constexpr int MinimumWidth = 170;

    // What a notice needs from outside; tests replace it.
    struct CEnvironment
    {
        // Opens (or brings forward) the conversation with the contact, telling the window;
        // filled by the conversations subsystem. Absent: a click only closes the notice.
        std::function<void(std::int32_t accountId, std::int32_t contactId, wxWindow* notifyWindow)> m_OpenConversation;
        // The screen's work area; absent: the primary display's.
        std::function<wxRect()> m_WorkArea;
        // Tick intervals while sliding and while shown.
        int m_SlideMilliseconds = 30;
        int m_SecondMilliseconds = 1000;
    };
    static CEnvironment& Environment();

    // picture: the contact's own picture, or an invalid image for the built-in 48-pixel one.
    CNotifyPopup(std::int32_t accountId, std::int32_t contactId, wxWindow* parent, int alertIndex, const wxString& title,
                 const wxString& text, bool smallText, const wxImage& picture = wxImage());
    ~CNotifyPopup() override;

    // One timer tick: slide, wait or close. The timer calls it; tests may call it directly.
    void Tick();

    int GetCorner() const { return m_Location; }
    int GetPhase() const { return m_Phase; }
    bool IsSliding() const { return m_Sliding; }
    // Where the notice stands in the stack of its corner (0 nearest the corner).
    int GetStackPlace() const;
    wxPoint GetBasePosition() const { return wxPoint(m_X, m_Y); }
    const wxString& GetText() const { return m_Text; }
    const wxBitmap& GetPicture() const { return m_Picture; }
    std::int32_t GetAccountId() const { return m_AccountId; }
    std::int32_t GetContactId() const { return m_ContactId; }

    // The base position of a notice of that width at a corner (0 top left, 1 top right,
    // 2 bottom left, 3 bottom right) of the work area.
    static wxPoint ComputeBasePosition(int corner, const wxRect& workArea, int width);
    // Live notices at a corner, oldest first.
    static int CountLiveNotices(int corner);

private:
    void OnTimer(wxTimerEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnRightUp(wxMouseEvent& event);
    void StartTimer(int milliseconds);
    void CloseNotice();
    bool IsAccountGone() const;
    int ReadPopupSeconds() const;

    wxString m_Title;
    wxString m_Text;
    wxTimer m_Timer;
    int m_Phase = 0;
    int m_Step = 2;
    int m_Location = 3;
    int m_AlertIndex;
    std::int32_t m_AccountId;
    std::int32_t m_ContactId;
    wxBitmap m_Picture;
    int m_PictureWidth = 0;
    int m_PictureHeight = 0;
    wxFont m_TitleFont;
    wxFont m_TextFont;
    int m_X = 0;
    int m_Y = 0;
    wxColour m_BackColour;
    wxColour m_TextColour;
    bool m_Sliding = true;
    int m_SlideTicks = 0;
    bool m_Closing = false;

    wxDECLARE_EVENT_TABLE();
};
