/*
 * Puts the clock, timers, message boxes, file and modal dialogs, sending and pop-ups of the
 * conversation windows behind replaceable hooks. Each such function looks up its hook in the one
 * shared CChatWindowPlatform at the time of the call and uses it when set; otherwise it falls back
 * to wxWidgets, the C library or the program's own sender and pop-up. Picture decoding and
 * PresentRequestWindow have no hook.
 */
#include "conversations/ChatWindowPlatform.h"

#include "core/ChatPreferences.h"
#include "core/FlashingFrame.h"
#include "core/NotifyPopup.h"
#include "core/XmlMessage.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/msgdlg.h>
#include <wx/timer.h>

#include <ctime>

namespace {

class CWxConversationTimer : public CConversationTimer
{
public:
    explicit CWxConversationTimer(std::function<void()> fire) : m_Fire(std::move(fire))
    {
        // The handler captures this, so the object must stay at one address while the timer lives.
        m_Timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (m_Fire)
                m_Fire();
        });
    }
    void Start(int milliseconds, bool oneShot) override { m_Timer.Start(milliseconds, oneShot); }
    void Stop() override { m_Timer.Stop(); }
    bool IsRunning() const override { return m_Timer.IsRunning(); }

private:
    // Declared before m_Timer and so destroyed after it: the timer is gone before the callback it
    // would call.
    std::function<void()> m_Fire;
    wxTimer m_Timer;
};

} // namespace

wxImage DecodeContactPicture(const CContact& contact)
{
    return DecodePicture(contact.GetIcon());
}

wxImage DecodePicture(const std::vector<std::uint8_t>& bytes)
{
    if (bytes.empty())
        return wxImage();
    // The bytes came from a peer: a broken picture must not raise an error box.
    wxLogNull quiet;
    wxMemoryInputStream stream(bytes.data(), bytes.size());
    wxImage image;
    // A failed load returns a fresh, invalid image, the same result as for empty input, so callers
    // need only test IsOk.
    return image.LoadFile(stream, wxBITMAP_TYPE_ANY) ? image : wxImage();
}

CChatWindowPlatform& GetChatWindowPlatform()
{
    // Made on first use and shared by all callers, so a hook set through this reference affects
    // every later call.
    static CChatWindowPlatform platform;
    return platform;
}

std::int64_t ChatNow()
{
    const CChatWindowPlatform& platform = GetChatWindowPlatform();
    // Seconds, as std::time gives on the usual platforms; a replacement clock has to use the same
    // unit.
    return platform.m_Now ? platform.m_Now() : static_cast<std::int64_t>(std::time(nullptr));
}

std::unique_ptr<CConversationTimer> MakeChatTimer(std::function<void()> fire)
{
    const CChatWindowPlatform& platform = GetChatWindowPlatform();
    // Only later timers are affected by a change of this hook; those already made keep their kind.
    if (platform.m_MakeTimer)
        return platform.m_MakeTimer(std::move(fire));
    return std::make_unique<CWxConversationTimer>(std::move(fire));
}

int ShowChatMessageBox(wxWindow* parent, const wxString& caption, const wxString& text, long style)
{
    const CChatWindowPlatform& platform = GetChatWindowPlatform();
    if (platform.m_MessageBox)
        return platform.m_MessageBox(parent, caption, text, style);
    return wxMessageBox(text, caption, style, parent);
}

wxString ChooseChatSaveFile(wxWindow* parent, const wxString& title, const wxString& defaultName,
                            const wxString& wildcard, bool askBeforeReplacing)
{
    const CChatWindowPlatform& platform = GetChatWindowPlatform();
    if (platform.m_ChooseSaveFile)
        return platform.m_ChooseSaveFile(parent, title, defaultName, wildcard, askBeforeReplacing);
    // wxFD_CHANGE_DIR moves the whole process to the chosen folder, so relative paths used
    // afterwards resolve there. The result is empty when the user cancels.
    const long style = wxFD_SAVE | wxFD_CHANGE_DIR | (askBeforeReplacing ? wxFD_OVERWRITE_PROMPT : 0);
    return wxFileSelector(title, wxEmptyString, defaultName, "*.txt", wildcard, style, parent);
}

int ShowChatModal(wxDialog& dialog)
{
    const CChatWindowPlatform& platform = GetChatWindowPlatform();
    return platform.m_ShowModal ? platform.m_ShowModal(dialog) : dialog.ShowModal();
}

void SendChatMessage(CClientCore& account, const ContactPtr& contact, std::unique_ptr<CXmlMessage> message,
                     bool queue)
{
    const CChatWindowPlatform& platform = GetChatWindowPlatform();
    // Ownership of the message passes on in either branch; the caller's pointer is empty
    // afterwards.
    if (platform.m_Send)
        platform.m_Send(account, contact, std::move(message), queue);
    else
        SendToContact(&account, contact, std::move(message), queue);
}

void PresentRequestWindow(CFlashingFrame& frame, CClientCore& account, int alertEvent, bool playSound)
{
    PostSessionEvent(GetSessionMainFrame(&account), EVT_WINDOW_OPENED, 0, wxString(), &frame);
    // Read at each call, so a changed tray or focus setting applies to the next window shown.
    const CChatPreferences& chat = account.GetPreferences().m_Chat;
    frame.ShowForAttention(chat.IsTray(), chat.IsStealFocus(), alertEvent, playSound);
}

void ShowChatPopup(CClientCore& account, const ContactPtr& contact, wxWindow* owner, int alert,
                   const wxString& title, const wxString& text)
{
    const CChatWindowPlatform& platform = GetChatWindowPlatform();
    // The hook replaces the notice entirely, and the return keeps a second one from appearing. It
    // receives the contact as given, which may be null; the built-in notice then uses user id 0
    // and an empty picture.
    if (platform.m_ShowPopup) {
        platform.m_ShowPopup(account, contact, owner, alert, title, text);
        return;
    }
    // The notice deletes itself when it closes.
    new CNotifyPopup(account.GetUserId(), contact ? contact->GetUserId() : 0, owner, alert, title, text, false,
                     contact ? DecodeContactPicture(*contact) : wxImage());
}
