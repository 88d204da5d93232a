#pragma once
// CServerPreferencesPage: the base of the pages whose data the server keeps, and of the two
// overview pages. Such a page has no undo and no defaults and commits nothing when it goes.
//
// Talking to the server: SendServerRequest starts one request with the page as its receiver
// (CClientCore::SendRequest). Its socket events come back to OnServerRequest, after the base has
// closed any request whose code is not the page's own. The page closes the request when its
// reply is complete (CloseServerRequest); deleting the page closes a request still pending, and
// the request channel never delivers to a receiver that is gone, so a late reply finds nothing.
//
// Leaving with changes that were not sent: Validate(false) compares the controls with what the
// server (or the account) holds through HasUnsentChanges and, when they differ, asks whether to
// stay on the page. While a request is pending the page may always be left.

#include "preferences/PreferencesPage.h"

#include <wx/socket.h>

#include <cstdint>

class CServerRequest;

class CServerPreferencesPage : public CPreferencesPage
{
public:
    CServerPreferencesPage(CClientCore* account, wxWindow* pageWindow);
    ~CServerPreferencesPage() override;

    bool CanUndo() const override { return false; }
    bool CanRestoreDefaults() const override { return false; }
    bool Validate(bool leaving) override;
    void ResetDefaults() override {}
    void TransferToControls() override {}
    void TransferFromControls() override {}

    bool IsRequestPending() const;

protected:
    // False when the request could not start (the server's address is unknown, or the account is
    // detached): the page then keeps its "please wait" text.
    bool SendServerRequest(std::int32_t code);
    // Ends the pending request, if any.
    void CloseServerRequest();
    // The codes of the page's own requests.
    virtual bool IsOwnRequestCode(std::int32_t /*code*/) const { return false; }
    // Connection (the header is out: write the body), input (read the reply) or lost.
    virtual void OnServerRequest(CServerRequest& /*request*/, wxSocketNotify /*kind*/) {}
    // The controls differ from the values last known from the server.
    virtual bool HasUnsentChanges() const { return false; }
    // Shows the text in the page's status line, the label with that id, broken into lines at its
    // width.
    void SetStatusLine(int id, const wxString& text);
    // Gives the control the keyboard when no window has it, as after the focused "Send to Server"
    // was disabled for a request.
    void FocusWhenLost(int id);

private:
    void OnSocket(wxSocketEvent& event);
};
