#include "session/TimedMessageDlg.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>

CTimedMessageDialog::CTimedMessageDialog(wxWindow* parent, const wxString& message, const wxString& title,
                                         int seconds, long style)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, style, "Talvera"), m_CloseTimer(this)
{
    Bind(wxEVT_TIMER, &CTimedMessageDialog::OnTimer, this, m_CloseTimer.GetId());
    // wxTimer reads a negative interval as "the previous one": never hand it one.
    const int bounded = std::clamp(seconds, 0, MaxSeconds);
    m_CloseTimer.StartOnce(bounded * 1000);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(new wxStaticText(this, MessageId, message, wxDefaultPosition, wxDefaultSize, 0, "staticText"), 0,
               wxALL, 5);
    sizer->Add(20, 10, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizerAndFit(sizer);
    CentreOnScreen();
}

CTimedMessageDialog::~CTimedMessageDialog()
{
    m_CloseTimer.Stop();
}

int CTimedMessageDialog::ShowModal()
{
    if (m_TimeUp)
        return wxID_CANCEL;
    return wxDialog::ShowModal();
}

void CTimedMessageDialog::OnTimer(wxTimerEvent& /*event*/)
{
    // Events dispatched before the modal loop began may bring the timer early.
    m_TimeUp = true;
    if (IsModal())
        EndModal(wxID_CANCEL);
    else
        Hide();
}
