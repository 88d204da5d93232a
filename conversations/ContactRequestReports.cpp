/*
 * Maps the outcome of a finished contact exchange to a report that the window then carries out.
 * Each function starts from a default report, with empty text and flags off, and its switch sets
 * only what differs, so an outcome without a case would change nothing in the window.
 */
#include "conversations/ContactRequestReports.h"

#include "session/ClientCore.h"

#include <wx/intl.h>

namespace {

// The text is the catalogue key, translated at run time, so callers pass the plain English
// literal. It must hold exactly one %s, in translations too, because one argument is supplied. The
// name is UTF-8: "%s has been successfully added" with "ann" gives "ann has been successfully
// added".
wxString Filled(const char* text, const std::string& name)
{
    return wxString::Format(wxGetTranslation(text), wxString::FromUTF8(name));
}

} // namespace

CContactRequestReport ReportAddContact(const CAddContactExchange::CResult& result, const std::string& addName)
{
    using EOutcome = CAddContactExchange::EOutcome;
    CContactRequestReport report;
    switch (result.m_Outcome) {
    case EOutcome::Added:
        // The contact's own username is preferred; the typed name stands in when the result
        // carries no contact.
        report.m_StatusText = Filled("%s has been successfully added",
                                     result.m_Contact ? result.m_Contact->GetUsername() : addName);
        report.m_ForgetUnknownSender = true;
        break;
    case EOutcome::AddedRecordLost:
        // The user is on the list; only the presence record did not come.
        report.m_StatusText = Filled("%s has been successfully added", addName);
        report.m_ForgetUnknownSender = true;
        break;
    case EOutcome::FeatureDisabled:
        report.m_StatusText = FormatDisabled(_("Adding contacts"));
        break;
    case EOutcome::ServerFailed:
    case EOutcome::ConnectionLost:
        report.m_StatusText = GetServerUnreachableText();
        break;
    case EOutcome::NoSuchUser:
    case EOutcome::SystemContact:
        report.m_StatusText = Filled("No Talvera user exists named %s.", addName);
        // The name leaves the add items although nothing was added. The disabled, connection, full
        // and refused outcomes leave the flag off, so the name can be tried again.
        report.m_ForgetUnknownSender = true;
        break;
    case EOutcome::ListFull:
    case EOutcome::Refused:
        report.m_StatusText = Filled("Either %s is on your list or your list is full", addName);
        break;
    }
    return report;
}

CContactRequestReport ReportContactInfo(const CContactInfoExchange::CResult& result, const std::string& name)
{
    using EOutcome = CContactInfoExchange::EOutcome;
    CContactRequestReport report;
    switch (result.m_Outcome) {
    case EOutcome::Retrieved:
        report.m_StatusText = _("Contact information successfully retrieved");
        // Without a contact the status text still reports success, but no conversation opens.
        report.m_OpenConversation = result.m_Contact != nullptr;
        break;
    case EOutcome::NoSuchUser:
        // Without the final full stop this is a different catalogue key from the one for adding a
        // contact.
        report.m_StatusText = Filled("No Talvera user exists named %s", name);
        break;
    case EOutcome::Refused:
    case EOutcome::ConnectionLost:
        report.m_StatusText = _("Could not retrieve contact information");
        report.m_ShowRetrieveError = true;
        break;
    case EOutcome::RecordLost:
        // The user exists but nothing was entered; the window only gets its menu back.
        break;
    }
    return report;
}

wxString RetrieveErrorCaption()
{
    return _("Error: Could Not Retrieve Contact Information");
}

wxString RetrieveErrorText(const std::string& name)
{
    // The text is a lookup key, so a change to it, even to its double space, loses the existing
    // translation.
    return Filled("We're sorry, we could not retrieve information about %s.  Please try again in a minute.", name);
}
