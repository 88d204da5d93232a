#pragma once
// What the log viewer and the URL History window ask of the user: message boxes, the date
// picker, a save dialog, a line of text, a search's progress and pop-up menus. The program uses
// the real dialogs; window tests install their own answers, since a modal dialog would stop a
// test run. Main thread only; `parent` is the window that asks.

#include <wx/datetime.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <memory>
#include <optional>

class wxMenu;
class wxWindow;

// A progress dialog with an abort button; it goes away when deleted.
class CLogProgress
{
public:
    virtual ~CLogProgress() = default;
    // False once the user aborted.
    virtual bool Update(int value) = 0;
};

class CLogWindowPrompts
{
public:
    virtual ~CLogWindowPrompts() = default;

    // An information box, or an error box for `error` (through core/ErrorMessage.h).
    virtual void ShowMessage(wxWindow* parent, const wxString& caption, const wxString& text, bool error);
    // The date picker; none when cancelled.
    virtual std::optional<wxDateTime> AskDate(wxWindow* parent, const wxString& title, const wxDateTime& date);
    // A save dialog that asks before overwriting; empty when cancelled.
    virtual wxString AskSaveFile(wxWindow* parent, const wxString& title, const wxString& wildcard,
                                 const wxString& defaultName);
    // A line of text; none when cancelled.
    virtual std::optional<wxString> AskText(wxWindow* parent, const wxString& message, const wxString& caption,
                                            const wxString& defaultValue);
    // Shows a progress dialog from 0 to `maximum` with elapsed, estimated and remaining time.
    virtual std::unique_ptr<CLogProgress> BeginProgress(wxWindow* parent, const wxString& title,
                                                        const wxString& message, int maximum);
    // Pops up the menu at the position (window coordinates) and handles its command.
    virtual void PopupMenu(wxWindow& window, wxMenu& menu, const wxPoint& position);
};

CLogWindowPrompts& GetLogWindowPrompts();
// Replaces the prompts (null: the real dialogs again) and returns the previous ones.
std::unique_ptr<CLogWindowPrompts> SetLogWindowPrompts(std::unique_ptr<CLogWindowPrompts> prompts);
