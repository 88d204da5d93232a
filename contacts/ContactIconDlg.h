#pragma once
// CContactIconDlg: asks whether a contact's icon may be shown and whether to change the general
// acceptance preference. It only answers; the caller (a conversation window) runs it modally on
// its stack and acts on the result:
//   "&Yes" → wxYES, "&No" and the close box → wxNO,
//   "Yes && &Always Accept" → wxOK, "No && &Never Accept" → wxCANCEL.
// Main thread only.
#include <wx/dialog.h>
#include <wx/image.h>

class CClientCore;

class CContactIconDlg : public wxDialog
{
public:
    // `account` (may be null) gives the window icons; `title` is the caller's question (as a
    // rule "Accept contact icon from %s?" with the contact's alias).
    CContactIconDlg(CClientCore* account, wxWindow* parent, wxWindowID id, const wxString& title,
                    const wxImage& image);

private:
    void OnAnswer(wxCommandEvent& event);
    void OnCloseBox(wxCloseEvent& event);
};
