/*
 * Asks the user about a contact's icon and turns the answer into the modal result. The constructor
 * lays out the window, puts the picture into its pane and binds the answers; after that every
 * path, the close box included, ends in EndModal, so the dialog must be run with ShowModal.
 */
#include "contacts/ContactIconDlg.h"

#include "layouts/ContactAlertLayouts.h"
#include "session/ClientCore.h"

#include <wx/sizer.h>
#include <wx/statbmp.h>

CContactIconDlg::CContactIconDlg(CClientCore* account, wxWindow* parent, wxWindowID id, const wxString& title,
                                 const wxImage& image)
    : wxDialog(parent, id, title, wxDefaultPosition, wxDefaultSize, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX,
               "Talvera")
{
    ContactIconDlgLayout(this);
    CentreOnScreen();
    if (account)
        SetIcons(account->GetPreferences().m_Theme.GetQuestionIcons());
    // Without a pane or a valid image the question still appears, only without a picture.
    if (wxWindow* pane = FindWindow(ID_ICON_PANE); pane && image.IsOk()) {
        auto* picture = new wxStaticBitmap(pane, wxID_ANY, wxBitmap(image));
        pane->GetSizer()->Add(picture, 0, wxALIGN_CENTER | wxALL, 2);
        // The pane is measured first, because the dialog's own size hints depend on it.
        pane->GetSizer()->SetSizeHints(pane);
        GetSizer()->SetSizeHints(this);
        pane->Layout();
    }
    for (int answer : {ID_ICON_YES, ID_ICON_NO, ID_ICON_ALWAYS, ID_ICON_NEVER})
        Bind(wxEVT_BUTTON, &CContactIconDlg::OnAnswer, this, answer);
    Bind(wxEVT_CLOSE_WINDOW, &CContactIconDlg::OnCloseBox, this);
}

void CContactIconDlg::OnAnswer(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_ICON_YES:
        EndModal(wxYES);
        break;
    case ID_ICON_ALWAYS:
        EndModal(wxOK);
        break;
    case ID_ICON_NEVER:
        EndModal(wxCANCEL);
        break;
    default:
        EndModal(wxNO);
        break;
    }
}

void CContactIconDlg::OnCloseBox(wxCloseEvent& /*event*/)
{
    // Handled here because the wx default would act as Cancel and not return wxNO.
    EndModal(wxNO);
}
