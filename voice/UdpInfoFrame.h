#pragma once
// "UDP Connection Information": opens by itself when a call ended because nothing at all arrived
// from the peer over UDP. It explains that UDP port 4137 must be open, links to the voice support
// page, and can be told not to appear again: unticking "Show again..." and closing stores the
// account's "UDPInfo" = false (never true again). Main thread only.
#include "session/Contact.h"

#include <wx/frame.h>

class CClientCore;
class wxCheckBox;

// The voice support page: the product's web site with "/docs/VoiceConnections.php".
wxString GetVoiceSupportPageUrl();

class CUdpInfoFrame : public wxFrame
{
public:
    // The caller shows and raises it. The frame goes with its parent (the account's main window).
    CUdpInfoFrame(wxWindow* parent, CClientCore& account, const ContactPtr& contact);
    ~CUdpInfoFrame() override;

private:
    CClientCore& m_Account;
    wxCheckBox* m_ShowAgain = nullptr;
};
