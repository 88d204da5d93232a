#pragma once
// What a session asks of the person in front of the screen: message boxes, the replacement
// question and two modal notices. The session controller is no window, so it goes through this
// interface; the program uses the message-box implementation, tests install their own.
//
// Every call is modal and runs on the main thread. `owner` is the session's status window (the
// login window or the main window) or null; it becomes the parent when it is a window. The texts
// arrive translated. A caller must assume that anything may have happened while a prompt was
// open (the session itself may have been deleted) and check before it goes on.
#include <wx/string.h>

#include <memory>

class CClientCore;
class wxEvtHandler;

class CSessionPrompts
{
public:
    enum class EIcon
    {
        Error,
        Information
    };

    virtual ~CSessionPrompts() = default;
    virtual void ShowMessage(wxEvtHandler* owner, const wxString& title, const wxString& text, EIcon icon) = 0;
    // True for Yes.
    virtual bool AskYesNo(wxEvtHandler* owner, const wxString& title, const wxString& text) = 0;
    // The New Version notice of the account's login: `updateType` is "Unknown" or "Major Update".
    virtual void ShowNewVersion(wxEvtHandler* owner, const CClientCore& account, const wxString& updateType,
                                const wxString& text) = 0;
    // A notice that closes itself after `seconds`.
    virtual void ShowTimedMessage(wxEvtHandler* owner, const wxString& text, const wxString& title, int seconds) = 0;
};

// The program-wide prompts; message boxes unless replaced.
CSessionPrompts& GetSessionPrompts();
// Replaces the prompts; null restores the message boxes.
void SetSessionPrompts(std::unique_ptr<CSessionPrompts> prompts);

// A translated text of the session (texts of the program are catalogue keys).
wxString SessionText(const char* text);
