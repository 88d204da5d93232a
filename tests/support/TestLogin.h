#pragma once
// Logging in from the login window, as a user does, against the in-process test server: the login
// window aimed at the server (its key, 127.0.0.1), session prompts that answer at once, the
// contact list's services and windows installed, and main windows that show no information boxes.
// UndoTestLogin puts those program-wide services back. Main thread only.
#include "session/SessionPrompts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

class CQuietSessionPrompts : public CSessionPrompts
{
public:
    void ShowMessage(wxEvtHandler*, const wxString&, const wxString&, EIcon) override {}
    bool AskYesNo(wxEvtHandler*, const wxString&, const wxString&) override { return true; }
    void ShowNewVersion(wxEvtHandler*, const CClientCore&, const wxString&, const wxString&) override {}
    void ShowTimedMessage(wxEvtHandler*, const wxString&, const wxString&, int) override {}
};

void PrepareTestLogin(const std::string& serverKeyHex);
void UndoTestLogin();

// Destroys the main windows of the accounts, closes the login window and ends their sessions.
void CloseTestSessions(const std::vector<std::int32_t>& userIds);

} // namespace TestSupport
