#pragma once
// CBuddyListStatusBar: the status bar of the main window and of the "Add Contact / Group"
// window. The first field shows the session's and the contact list's texts; while the account is
// detached, invisible or chatty (the first that applies) a second, 48-pixel field shows a picture
// of that state with a tooltip. After a contact's presence notice a click on the bar opens the
// conversation with that contact; any other text set later forgets the contact. Main thread only.
#include "session/Contact.h"

#include <wx/statusbr.h>
#include <wx/timer.h>

#include <chrono>
#include <optional>

class CClientCore;
class wxStaticBitmap;

class CBuddyListStatusBar : public wxStatusBar
{
public:
    static constexpr int StateFieldWidth = 48;
    // Texts may change many times a second (a download counts its records down). A change is
    // drawn with the window's next frame, not forced out at once as the class library's status
    // bar does, and changes are drawn at most this often; the last text is always drawn.
    static constexpr std::chrono::milliseconds DefaultTextDrawInterval{250};

    // With showIcon the state picture is set up at once (the main window); without it it never
    // shows (the add window). owner: the parent of a conversation opened from the bar.
    CBuddyListStatusBar(wxWindow* parent, long style, bool showIcon, CClientCore* client, wxWindow* owner);

    // Shows, replaces or removes the state picture for the account's state now.
    void UpdateIcons();
    void SetNoticeContact(const ContactPtr& contact) { m_NoticeContact = contact; }
    const ContactPtr& GetNoticeContact() const { return m_NoticeContact; }

    wxStaticBitmap* GetIconCtrl() const { return m_IconCtrl; }
    // The state picture's tooltip ("Detached", "Invisible", "Chatty"), empty without picture.
    wxString GetIconTip() const;
    void SetTextDrawInterval(std::chrono::milliseconds interval) { m_TextDrawInterval = interval; }

protected:
    // Every change of a text forgets the notice contact.
    void DoUpdateStatusText(int field) override;

private:
    void PositionIcon();
    void OnSize(wxSizeEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnTextDrawTimer(wxTimerEvent& event);

    wxWindow* m_Owner;
    wxStaticBitmap* m_IconCtrl = nullptr;
    CClientCore* m_Client;
    ContactPtr m_NoticeContact;
    std::chrono::milliseconds m_TextDrawInterval = DefaultTextDrawInterval;
    // Empty until the first draw: the steady clock's zero is the machine's start, not "long ago".
    std::optional<std::chrono::steady_clock::time_point> m_TextDrawn;
    wxTimer m_TextDrawTimer;
};
