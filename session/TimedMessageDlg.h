#pragma once
// A message without buttons that closes itself: shown modally while the server logs the user off
// at the other location, it ends its modal loop with wxID_CANCEL when its time is up. The caller
// keeps it on its stack for the length of ShowModal.

#include <wx/dialog.h>
#include <wx/timer.h>

class CTimedMessageDialog : public wxDialog
{
public:
    static constexpr int MessageId = 10002;
    // Longest wait the timer can hold; a longer one is cut to it.
    static constexpr int MaxSeconds = 24 * 60 * 60;

    // The login exchange passes an empty title and style 0: no caption and no buttons. A negative
    // number of seconds closes the dialog as soon as its loop runs.
    CTimedMessageDialog(wxWindow* parent, const wxString& message, const wxString& title, int seconds, long style);
    ~CTimedMessageDialog() override;

    // Returns wxID_CANCEL at once when the time ran out before the loop started.
    int ShowModal() override;

    // Tests fire it with Notify() instead of waiting.
    wxTimer& GetCloseTimer() { return m_CloseTimer; }

private:
    void OnTimer(wxTimerEvent& event);

    wxTimer m_CloseTimer;
    bool m_TimeUp = false;
};
