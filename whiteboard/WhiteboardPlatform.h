#pragma once
// What the whiteboard's windows take from outside: the account of a user id, the modal dialogs and
// boxes, the shape menu and the clipboard. Each entry has a real default; tests replace entries
// (a modal dialog would stop a test run) and put the defaults back with
// `GetWhiteboardPlatform() = CWhiteboardPlatform()`. Main thread only.
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/string.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class CClientCore;
class CWhiteboardParagraphDlg;
class wxColourData;
class wxFontData;
class wxMenu;
class wxWindow;

struct CWhiteboardPlatform
{
    CWhiteboardPlatform();

    // The logged-in account with that user id, or null once it has logged off.
    std::function<CClientCore*(std::int32_t accountId)> m_FindAccount;
    // A message box (wx style flags); the button pressed (wxYES, wxNO, wxOK, wxCANCEL).
    std::function<int(wxWindow* parent, const wxString& caption, const wxString& text, long style)> m_MessageBox;
    // The number dialog; -1 when cancelled.
    std::function<long(wxWindow* parent, const wxString& message, const wxString& prompt, const wxString& caption,
                       long value, long min, long max)>
        m_AskNumber;
    // The colour dialog over `data` (starting at its colour); the colour chosen, with `data` taking
    // the dialog's data, or none when cancelled.
    std::function<std::optional<wxColour>(wxWindow* parent, wxColourData& data, const wxString& title)>
        m_ChooseColour;
    // The font dialog over `data`; true when a font was chosen (`data` then holds it).
    std::function<bool(wxWindow* parent, wxFontData& data, const wxString& title)> m_ChooseFont;
    // The file dialog; the chosen path, empty when cancelled.
    std::function<std::string(wxWindow* parent, const wxString& title, const wxString& folder, const wxString& file,
                              const wxString& wildcard, long style)>
        m_ChooseFile;
    // Pops the menu up at the window position; the id chosen, or wxID_NONE.
    std::function<int(wxWindow* window, wxMenu& menu, const wxPoint& position)> m_PopupMenu;
    // Runs the paragraph dialog modally; wxID_OK or wxID_CANCEL.
    std::function<int(CWhiteboardParagraphDlg& dialog)> m_RunParagraphDialog;
    // Whether the clipboard holds a picture or text.
    std::function<bool()> m_ClipboardHasPasteable;
    // The clipboard's picture (invalid when it holds none) and text (none when it holds none).
    std::function<wxImage()> m_ClipboardPicture;
    std::function<std::optional<std::string>()> m_ClipboardText;
    // Calls `changed` whenever the clipboard changes hands, until the returned function is called
    // (the caller calls it before `changed` goes away). Empty when nothing tells of changes.
    std::function<std::function<void()>(std::function<void()> changed)> m_WatchClipboard;
};

CWhiteboardPlatform& GetWhiteboardPlatform();

// Shorthands.
CClientCore* FindWhiteboardAccount(std::int32_t accountId);
int WhiteboardMessageBox(wxWindow* parent, const wxString& caption, const wxString& text, long style);
