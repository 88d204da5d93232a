#pragma once
// "Conversation Status Bar Symbols": a modal dialog that explains the symbols of the
// conversation status bar, one row of symbol and meaning each. "&Close" and the close box end it
// (result wxID_CANCEL).
#include <wx/dialog.h>

class CClientCore;

class CChatStatusBarHelpDlg : public wxDialog
{
public:
    CChatStatusBarHelpDlg(wxWindow* parent, CClientCore& client);
};
