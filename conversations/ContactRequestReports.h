#pragma once
// What a conversation window tells the user when adding someone to the contact list (request
// 1090) or fetching a stranger's information (request 1120) has ended. The exchanges themselves
// are contacts/AddContactExchange.h and contacts/ContactInfoExchange.h; this only turns their
// outcome into the status-bar text and the few other things the window does. Texts are
// translated; no window is touched here.
#include "contacts/AddContactExchange.h"
#include "contacts/ContactInfoExchange.h"

#include <wx/string.h>

#include <string>

struct CContactRequestReport
{
    wxString m_StatusText;
    // The name leaves the window's "Add %s" items.
    bool m_ForgetUnknownSender = false;
    // The "Error: Could Not Retrieve Contact Information" box (request 1120).
    bool m_ShowRetrieveError = false;
    // Open the conversation with the result's contact (request 1120).
    bool m_OpenConversation = false;
};

// `addName` is the name the user asked to add.
CContactRequestReport ReportAddContact(const CAddContactExchange::CResult& result, const std::string& addName);
CContactRequestReport ReportContactInfo(const CContactInfoExchange::CResult& result, const std::string& name);

// The box of a failed request 1120: its caption and text.
wxString RetrieveErrorCaption();
wxString RetrieveErrorText(const std::string& name);
