/*
 * Shows the session's texts in one field and adds a second field for a state picture when the
 * account's state calls for one. UpdateIcons reads that state and rebuilds or removes the picture,
 * and PositionIcon puts it back in its field after each resize. Text changes come in through
 * DoUpdateStatusText, which limits repaints and leaves a held-back one to a one-shot timer. A text
 * change also drops the notice contact, so a caller sets the text first and the contact after it.
 */
#include "contacts/BuddyListStatusBar.h"

#include "contacts/ContactWindowServices.h"
#include "contacts/MainWindowRules.h"
#include "core/BuiltinImages.h"
#include "session/ClientCore.h"

#include <wx/intl.h>
#include <wx/statbmp.h>
#include <wx/tooltip.h>

#include <algorithm>

using namespace MainWindowRules;

CBuddyListStatusBar::CBuddyListStatusBar(wxWindow* parent, long style, bool showIcon, CClientCore* client,
                                         wxWindow* owner)
    : wxStatusBar(parent, wxID_ANY, style), m_Owner(owner), m_Client(client), m_TextDrawTimer(this)
{
    SetFieldsCount(1);
    Bind(wxEVT_SIZE, &CBuddyListStatusBar::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CBuddyListStatusBar::OnLeftDown, this);
    Bind(wxEVT_TIMER, &CBuddyListStatusBar::OnTextDrawTimer, this, m_TextDrawTimer.GetId());
    if (showIcon)
        UpdateIcons();
}

void CBuddyListStatusBar::UpdateIcons()
{
    if (!m_Client)
        return;
    const EStatePicture picture = ChooseStatePicture(m_Client->IsDetached(), m_Client->IsInvisible(),
                                                     m_Client->IsChatty());
    if (picture == EStatePicture::None) {
        // The field count records whether a picture field is up: two means it is, and it goes
        // together with the control.
        if (GetFieldsCount() == 2) {
            if (m_IconCtrl)
                m_IconCtrl->Destroy();
            m_IconCtrl = nullptr;
            SetFieldsCount(1);
        }
        return;
    }
    if (GetFieldsCount() == 1) {
        const int widths[] = {-1, StateFieldWidth};
        SetFieldsCount(2, widths);
    } else if (m_IconCtrl) {
        // When one state replaces another, as Invisible by Detached, the second field stays and
        // only the old control goes; a new one is made below.
        m_IconCtrl->Destroy();
        m_IconCtrl = nullptr;
    }
    wxBitmap bitmap;
    wxString tip;
    switch (picture) {
    case EStatePicture::Detached:
        bitmap = GetMiscBitmap(5);
        tip = _("Detached");
        break;
    case EStatePicture::Invisible:
        bitmap = GetMiscBitmap(4);
        tip = _("Invisible");
        break;
    case EStatePicture::Chatty: {
        const wxIcon icon = m_Client->GetPreferences().m_Theme.GetChattyIcon();
        if (icon.IsOk())
            bitmap.CopyFromIcon(icon);
        tip = _("Chatty");
        break;
    }
    case EStatePicture::None:
        break;
    }
    // The theme may have no usable chatty icon; a plain bitmap still gives the tooltip a control
    // to sit on.
    if (!bitmap.IsOk())
        bitmap = wxBitmap(16, 16);
    m_IconCtrl = new wxStaticBitmap(this, wxID_ANY, bitmap, wxDefaultPosition, wxSize(16, 16));
    m_IconCtrl->SetToolTip(tip);
    PositionIcon();
}

wxString CBuddyListStatusBar::GetIconTip() const
{
    return m_IconCtrl && m_IconCtrl->GetToolTip() ? m_IconCtrl->GetToolTip()->GetTip() : wxString();
}

void CBuddyListStatusBar::PositionIcon()
{
    if (GetFieldsCount() != 2 || !m_IconCtrl)
        return;
    wxRect field;
    if (!GetFieldRect(1, field))
        return;
    m_IconCtrl->Move(StatePictureLeft(field.x, field.width), StatePictureTop(field.y, field.height));
}

void CBuddyListStatusBar::OnSize(wxSizeEvent& event)
{
    PositionIcon();
    event.Skip();
}

void CBuddyListStatusBar::DoUpdateStatusText(int field)
{
    m_NoticeContact.reset();
    // A draw already due shows this text too.
    if (m_TextDrawTimer.IsRunning())
        return;
    const auto now = std::chrono::steady_clock::now();
    if (m_TextDrawn) {
        const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - *m_TextDrawn);
        // With the default 250 ms, a change 100 ms after the last draw waits another 150 ms; one
        // at 250 ms or later is drawn now.
        if (since < m_TextDrawInterval) {
            m_TextDrawTimer.StartOnce(static_cast<int>(std::max<long long>(1, (m_TextDrawInterval - since).count())));
            return;
        }
    }
    m_TextDrawn = now;
    wxRect rect;
    if (GetFieldRect(field, rect))
        Refresh(true, &rect);
    else
        Refresh();
}

void CBuddyListStatusBar::OnTextDrawTimer(wxTimerEvent& /*event*/)
{
    // This counts as a draw, so the next change waits a full interval from here. The whole bar is
    // repainted because the timer does not know which field changed.
    m_TextDrawn = std::chrono::steady_clock::now();
    Refresh();
}

void CBuddyListStatusBar::OnLeftDown(wxMouseEvent& event)
{
    // The local copy holds the contact through the call, even if a new status text resets the
    // member meanwhile.
    const ContactPtr contact = m_NoticeContact;
    const auto& open = GetContactWindowServices().m_OpenConversation;
    if (contact && m_Client && open)
        open(*m_Client, contact, true, true, m_Owner);
    event.Skip();
}
