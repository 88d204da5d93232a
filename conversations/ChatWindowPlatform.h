#pragma once
// What the conversation windows take from the desktop, the clock and the send path, behind small
// replaceable functions: the time, the timers (typing notices, "looking elsewhere"), message
// boxes and questions, the save-file chooser, modal dialogs, pop-up notices, and the hand-over of
// elements to a contact's direct connection. The program uses the real
// ones; window tests install their own so that nothing waits on a person or on real seconds.
// An empty member means the real thing. Main thread only.
#include "session/Contact.h"

#include <wx/image.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CClientCore;
class CFlashingFrame;
class CXmlMessage;
class wxDialog;
class wxWindow;

// A timer whose ticks call the function it was made with, on the main thread.
class CConversationTimer
{
public:
    virtual ~CConversationTimer() = default;
    virtual void Start(int milliseconds, bool oneShot) = 0;
    virtual void Stop() = 0;
    virtual bool IsRunning() const = 0;
};

struct CChatWindowPlatform
{
    // Seconds since 1970.
    std::function<std::int64_t()> m_Now;
    std::function<std::unique_ptr<CConversationTimer>(std::function<void()> fire)> m_MakeTimer;
    // A message box with wx's style flags; the answer as wx gives it (wxYES, wxNO, wxOK).
    std::function<int(wxWindow* parent, const wxString& caption, const wxString& text, long style)> m_MessageBox;
    // Empty when the user gave up. `askBeforeReplacing`: the chooser asks before it names a file
    // that exists (a save that replaces it); a save that appends does not ask.
    std::function<wxString(wxWindow* parent, const wxString& title, const wxString& defaultName,
                           const wxString& wildcard, bool askBeforeReplacing)>
        m_ChooseSaveFile;
    // Runs the dialog modally; the modal result.
    std::function<int(wxDialog& dialog)> m_ShowModal;
    // A pop-up notice for an incoming message or "BUZZ!" (CNotifyPopup); it never takes the focus.
    std::function<void(CClientCore& account, const ContactPtr& contact, wxWindow* owner, int alert,
                       const wxString& title, const wxString& text)>
        m_ShowPopup;
    // Hands an element (null: none, only the connection is prepared) to the contact's direct
    // connection: SendToContact (session/ServerSession.h).
    std::function<void(CClientCore& account, const ContactPtr& contact, std::unique_ptr<CXmlMessage> message,
                       bool queue)>
        m_Send;
};

CChatWindowPlatform& GetChatWindowPlatform();

std::int64_t ChatNow();
std::unique_ptr<CConversationTimer> MakeChatTimer(std::function<void()> fire);
int ShowChatMessageBox(wxWindow* parent, const wxString& caption, const wxString& text, long style);
wxString ChooseChatSaveFile(wxWindow* parent, const wxString& title, const wxString& defaultName,
                            const wxString& wildcard, bool askBeforeReplacing);
int ShowChatModal(wxDialog& dialog);
void SendChatMessage(CClientCore& account, const ContactPtr& contact, std::unique_ptr<CXmlMessage> message,
                     bool queue);
void ShowChatPopup(CClientCore& account, const ContactPtr& contact, wxWindow* owner, int alert,
                   const wxString& title, const wxString& text);

// A window that a contact's request opened (an invitation): tells the account's main window that
// it opened and, unless the chat preferences keep new windows hidden ("Tray"), brings it forward
// ("StealFocus") or shows it minimised, and flashes it; then plays the alert event's sound (unless
// the window played it already).
void PresentRequestWindow(CFlashingFrame& frame, CClientCore& account, int alertEvent, bool playSound = true);

// The contact's own picture; an invalid image when it has none or it does not decode.
wxImage DecodeContactPicture(const CContact& contact);
// Encoded picture bytes (PNG, JPEG, ...); an invalid image when they do not decode.
wxImage DecodePicture(const std::vector<std::uint8_t>& bytes);
