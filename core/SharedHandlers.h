#pragma once
// Event handlers that many windows share. Each works out its window from the event (the
// window of the menu, control or key that raised it), so one function serves every frame and
// dialog; bind them with Bind(type, &OnCloseHide, id) or call them from a member handler.
//
// Handlers that need the account (Help links, About) take it from a CPersistentFrame; other
// windows count as "no account".

class wxCloseEvent;
class wxCommandEvent;
class wxEvent;
class wxKeyEvent;
class wxWindow;

// The top-level window an event belongs to, or null.
wxWindow* GetEventTopLevelWindow(wxEvent& event);

// Escape asks the window to close (it may veto); other keys go on.
void OnCharHook(wxKeyEvent& event);
// Asks the window to close (it may veto).
void OnCloseCommand(wxCommandEvent& event);
// Hides the window (any event: a command or a close request).
void OnCloseHide(wxEvent& event);
// Destroys the window.
void OnCloseDestroy(wxEvent& event);
// Help web links 10512 to 10516, with the frame's account.
void OnMenuHelp(wxCommandEvent& event);
// The About box (5013), for the frame's account.
void OnMenuAbout(wxCommandEvent& event);
// The account's Preferences window (5019).
void OnMenuPreferences(wxCommandEvent& event);
// Window-menu commands 12500 to 12999.
void OnMenuWindow(wxCommandEvent& event);
// Lets the event go on to the control's own handling.
void SkipEvent(wxEvent& event);
