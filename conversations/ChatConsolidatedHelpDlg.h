#pragma once
// "Conversation Commands": a modal dialog of fixed text that explains the grouped conversation
// window. "&Close" and the close box end it (result wxID_CANCEL).
#include <wx/dialog.h>

class CClientCore;

class CChatConsolidatedHelpDlg : public wxDialog
{
public:
    CChatConsolidatedHelpDlg(wxWindow* parent, CClientCore& client);
};
