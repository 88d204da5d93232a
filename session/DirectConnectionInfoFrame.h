#pragma once
// "Direct Connection Information": a small frame that explains, after a direct connection to an
// online contact failed, which contact could not be reached, that many features need a direct
// connection and that TCP port 4137 must be allowed or forwarded, with a link to the help page.
// Unticking "Show again next time a direct connection fails" and closing stores "DCInfo" = false
// in the account's user settings; the connections then open no more frames. The frame never
// writes true.
//
// The frame keeps the account's user id: the account is looked up again when the frame goes, so
// an account that logged off in between is left alone.
#include "layouts/CoreLayouts.h"
#include "session/DirectConnectionInfo.h"

#include <wx/frame.h>

#include <cstdint>
#include <functional>

class CClientCore;
class CContact;
class wxCheckBox;
class wxKeyEvent;
class wxSizer;

enum DirectConnectionInfoLayoutId : int {
    ID_DC_INFO_MESSAGE = 10379,
    ID_DC_INFO_LABEL = 10002,
    ID_DC_INFO_LINK = 10045,
    ID_DC_INFO_SHOW_AGAIN = 10380,
    ID_DC_INFO_CLOSE = 5001
};

// The message 10379 (empty; the frame sets it), the three explanations, the link 10045
// ("HyperLink"), the check box 10380 (checked) and "&Close" (5001, default) in a vertical box
// sizer. `makeLink` makes the link; empty: a plain label stands in.
wxSizer* DirectConnectionInfoLayout(wxWindow* parent,
                                    const CLayoutLinkMaker& makeLink,
                                    bool callFit = true, bool setSizer = true);

class CDirectConnectionInfoFrame : public wxFrame
{
public:
    // Builds the frame; the caller shows it.
    CDirectConnectionInfoFrame(wxWindow* parent, const CDirectConnectionInfo& info);
    CDirectConnectionInfoFrame(wxWindow* parent, CClientCore& account, const CContact& contact);
    // Stores "DCInfo" = false when the box is unchecked.
    ~CDirectConnectionInfoFrame() override;

    std::int32_t GetAccountId() const { return m_AccountId; }

    // "An attempt to directly connect to <name> failed." (translated).
    static wxString MakeMessage(const wxString& contactName);
    // The help page: the product's web site with kDirectConnectionHelpPath.
    static wxString GetHelpPageUrl();
    // How the frame finds its account again by user id; the default is the session registry.
    static std::function<CClientCore*(std::int32_t userId)>& AccountLookup();

private:
    void OnCloseCommand(wxCommandEvent& event);
    void OnCloseDestroy(wxCloseEvent& event);
    void OnCharHook(wxKeyEvent& event);

    std::int32_t m_AccountId = 0;
    wxCheckBox* m_ShowAgainBox = nullptr;

    wxDECLARE_EVENT_TABLE();
};

// Makes the frame over the parent, shows it and brings it to the front.
CDirectConnectionInfoFrame* OpenDirectConnectionInfoFrame(wxWindow* parent, const CDirectConnectionInfo& info);
