#pragma once
// The dialog that explains a failed connection to the login server, shown modally by the login
// window when the server could not be reached.
#include <wx/dialog.h>

class CServerUnreachableDlg : public wxDialog
{
public:
    explicit CServerUnreachableDlg(wxWindow* parent);
    // The explanation, naming the installation's login server.
    static wxString MakeText(const wxString& loginServer);
};
