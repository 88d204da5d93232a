// The people in a conversation window: adding an unknown sender or a temporary contact to the
// contact list (request 1090), fetching a stranger's information (request 1120), the line of a
// message relayed through the server, URL clicks and saving the conversation.
#include "contacts/ContactListController.h"
#include "conversations/ChatBaseDlg.h"
#include "conversations/ContactRequestReports.h"
#include "conversations/ConversationFacade.h"
#include "core/ChatTextCtrl.h"
#include "core/ErrorMessage.h"
#include "core/UrlOpener.h"
#include "peer/DirectConnectionServices.h"
#include "session/ClientCore.h"

#include <wx/ffile.h>
#include <wx/log.h>
#include <wx/menu.h>

#include <algorithm>

namespace {

constexpr std::size_t kContactMenu = 2;

} // namespace

// Both kinds of request keep the name they concern in m_AddName, and their result handlers read it
// back. A second request started before the first has answered would make the first report speak
// of the wrong person, so AddContactByName and RequestContactInformation both ask here first.
bool CChatBaseDlg::IsContactRequestRunning() const
{
    return (m_AddExchange && m_AddExchange->IsRunning()) || (m_InfoExchange && m_InfoExchange->IsRunning());
}

void CChatBaseDlg::RememberUnknownSender(const std::string& username)
{
    // A name is kept once however many messages it sends, and an empty one is dropped.
    // AddContactByName and OnAddResult take it out again.
    if (!username.empty() && std::find(m_UnknownSenders.begin(), m_UnknownSenders.end(), username) ==
                                 m_UnknownSenders.end())
        m_UnknownSenders.push_back(username);
}

void CChatBaseDlg::EnableContactMenu(bool enable)
{
    wxMenuBar* bar = GetMenuBar();
    if (bar && bar->GetMenuCount() > kContactMenu)
        bar->EnableTop(kContactMenu, enable);
}

// Returns true when the caller must stop; the user has then already been told why.
bool CChatBaseDlg::RefuseWhileDetached()
{
    if (!m_Client->IsDetached())
        return false;
    ShowErrorMessage(this, _("Error: Cannot Add Contact"),
                     _("Contacts cannot be added while in detached mode.  Please re-attach to the server and try "
                       "again."));
    return true;
}

void CChatBaseDlg::AddContactByName(const std::string& username)
{
    CContactList& list = m_Client->GetContactList();
    if (list.IsFull()) {
        ShowErrorMessage(this, _("Error: Contact List Full"),
                         _("Maximum number of contacts already on list.  Remove a contact to make room, then try "
                           "again."));
        return;
    }
    const ContactPtr known = list.FindContactByUsername(username, true);
    // A temporary contact does not count as a duplicate, so it passes this check and can still be
    // added. A permanent one is no longer an unknown sender, hence the erasure before the message.
    if (known && !known->IsTemporary()) {
        m_UnknownSenders.erase(std::remove(m_UnknownSenders.begin(), m_UnknownSenders.end(), username),
                               m_UnknownSenders.end());
        ShowErrorMessage(this, _("Error: Duplicate Contact"),
                         wxString::Format(_("%s is already on your contact list."), wxString::FromUTF8(username)));
        return;
    }
    if (RefuseWhileDetached() || IsContactRequestRunning())
        return;
    CContactListEditor* editor = FindContactListController(m_Client);
    const auto& ask = GetConversationWindowServices().m_AskGroupForContact;
    // The answers go into locals first, so a question that ends in false leaves the members of the
    // previous request untouched.
    std::string group;
    std::int32_t index = 0;
    if (!ask || !ask(*m_Client, editor, username, this, group, index))
        return;
    m_AddGroupName = group;
    m_AddGroupIndex = index;
    m_AddName = username;
    if (!m_AddExchange)
        m_AddExchange = std::make_unique<CAddContactExchange>(
            *m_Client, editor, [this](const CAddContactExchange::CResult& result) { OnAddResult(result); });
    // The members are filled before this call because OnAddResult reads m_AddName. When Start
    // fails the menu has not been disabled yet, so returning here leaves it usable.
    if (!m_AddExchange->Start(m_AddName, m_AddGroupName, m_AddGroupIndex)) {
        SetStatusText(GetServerUnreachableText());
        return;
    }
    EnableContactMenu(false);
}

void CChatBaseDlg::OnAddResult(const CAddContactExchange::CResult& result)
{
    const CContactRequestReport report = ReportAddContact(result, m_AddName);
    if (report.m_ForgetUnknownSender)
        m_UnknownSenders.erase(std::remove(m_UnknownSenders.begin(), m_UnknownSenders.end(), m_AddName),
                               m_UnknownSenders.end());
    SetStatusText(report.m_StatusText);
    EnableContactMenu(true);
}

// Returns true once the request is under way; its answer arrives in OnInfoResult. False means that
// another request is running or that this one could not be started.
bool CChatBaseDlg::RequestContactInformation(const std::string& username)
{
    if (IsContactRequestRunning())
        return false;
    m_AddName = username;
    if (!m_InfoExchange)
        m_InfoExchange = std::make_unique<CContactInfoExchange>(
            *m_Client, [this](const CContactInfoExchange::CResult& result) { OnInfoResult(result); });
    if (!m_InfoExchange->Start(username))
        return false;
    EnableContactMenu(false);
    return true;
}

void CChatBaseDlg::OnInfoResult(const CContactInfoExchange::CResult& result)
{
    const CContactRequestReport report = ReportContactInfo(result, m_AddName);
    EnableContactMenu(true);
    if (!report.m_StatusText.empty())
        SetStatusText(report.m_StatusText);
    if (report.m_ShowRetrieveError)
        ShowErrorMessage(this, RetrieveErrorCaption(), RetrieveErrorText(m_AddName));
    if (report.m_OpenConversation)
        OpenConversation(*m_Client, result.m_Contact, true, true, m_Owner);
}

wxString CChatBaseDlg::FormatOfflineResult(const OfflineSendResult& result) const
{
    // The result carries a contact id alone, and that contact may no longer be on the list. The
    // empty string then tells the caller that there is no line to show.
    const ContactPtr contact = m_Client->GetContactList().FindContact(result.ContactId);
    if (!contact)
        return wxString();
    // The leading :: picks the free function; without it the name would resolve to this member.
    return wxString::FromUTF8(::FormatOfflineResult(result.Result, result.Number, contact->GetAlias()));
}

void CChatBaseDlg::HandleUrlMouse(CChatTextCtrl& display, wxTextUrlEvent& event)
{
    // Skipped at once so that the control keeps its own mouse handling on every path below.
    event.Skip();
    const wxMouseEvent& mouse = event.GetMouseEvent();
    if (mouse.Dragging())
        return;
    const wxString url = display.GetRange(event.GetURLStart(), event.GetURLEnd());
    if (mouse.LeftDown()) {
        OpenUrl(url, m_Client->GetUserId(), this);
        if (IsUrlHistoryEnabled(false)) {
            const ContactPtr contact = GetCurrentContact();
            m_Client->AddUrlsToHistory(url.utf8_string(), contact ? contact->GetAlias() : std::string());
        }
    } else if (mouse.RightDown()) {
        display.ShowURLMenu(url, mouse.GetPosition());
    }
}

bool WriteDisplayText(const wxString& path, wxString text, bool append)
{
    // The status bar says what went wrong; no log box on top of it.
    wxLogNull quiet;
    // Binary mode leaves the line ends to the Replace below. In text mode Windows would turn each
    // CR LF into CR CR LF.
    wxFFile file(path, append ? "ab" : "wb");
    if (!file.IsOpened())
        return false;
    text.Replace("\n", "\r\n");
    const wxScopedCharBuffer bytes = text.utf8_str();
    // Close flushes buffered data, so a disk that fills up at the last moment still counts as a
    // failure. After a short write it is not reached, and the destructor closes the file.
    return file.Write(bytes.data(), bytes.length()) == bytes.length() && file.Close();
}

void CChatBaseDlg::SaveConversation(CChatTextCtrl& display, const ContactPtr& contact)
{
    const wxString alias = contact ? wxString::FromUTF8(contact->GetAlias()) : wxString("Conversation");
    const wxString path =
        ChooseChatSaveFile(this, _("Save/Append conversation"), alias + ".txt", _("Text Files (*.txt)|*.txt"),
                           false);
    if (path.empty())
        return;
    // The recent lines loaded at the top are the log's, not this conversation's.
    const wxString text = RemoveWordBreaks(display.GetValue().Mid(static_cast<std::size_t>(m_RecentLength)));
    SetStatusText(WriteDisplayText(path, text, true) ? _("Conversation saved to file")
                                                     : _("Save failed, could not write to file"));
}
