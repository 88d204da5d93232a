#pragma once
// CDirInfoDlg, "%s's Directory Information": another user's directory record, fetched once from
// the server (CDirectoryInfoExchange, REQ_DIRECTORY_GET) and shown read-only - the ten lines of
// contact information, the free text, the interests, the account type and the website as a link.
// At most one per account and user, found through a program-wide registry by both user ids.
//
// The user need not be a contact (a conference participant): ShowDirInfoForUser makes a record
// of its own for the window, which is the only owner of it. Main thread only.
#include "contacts/DirectoryInfoExchange.h"
#include "session/Contact.h"

#include <wx/frame.h>

#include <cstdint>
#include <memory>
#include <string>

class CChatTextCtrl;
class CClientCore;
class wxTextUrlEvent;

class CDirInfoDlg : public wxFrame
{
public:
    CDirInfoDlg(CClientCore& client, const ContactPtr& contact, wxWindow* parent);
    ~CDirInfoDlg() override;
    // Leaves the registry at once.
    bool Destroy() override;

    static CDirInfoDlg* Find(std::int32_t accountId, std::int32_t userId);

    const ContactPtr& GetContact() const { return m_Contact; }
    // The user became a contact: the window shows that contact from now on, with its
    // "&Status/Profile..." to press.
    void TakeContact(const ContactPtr& contact);
    bool IsWaiting() const { return m_Exchange && m_Exchange->IsRunning(); }
    // Fills the window from a record (as a fetch does).
    void ShowRecord(const DirectoryInfoRecord& record);

private:
    void OnResult(const CDirectoryInfoExchange::CResult& result);
    void OnStatusProfile(wxCommandEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnTextUrl(wxTextUrlEvent& event);
    void ShowContactText(const wxString& text);
    void Unregister();

    std::int32_t m_AccountId;
    ContactPtr m_Contact;
    std::unique_ptr<CDirectoryInfoExchange> m_Exchange;
};

// Raises the account's viewer for the contact's user id (restoring it when minimised), or makes,
// shows and raises a new one; a viewer opened for the user as a stranger takes the contact.
// Returns the viewer, or null for a null account or contact.
CDirInfoDlg* ShowDirInfoDlg(CClientCore* client, const ContactPtr& contact, wxWindow* parent);
// The same for a user who need not be a contact: a new window gets a record of its own (the name
// as user name and alias) and no "&Status/Profile..." button to press.
CDirInfoDlg* ShowDirInfoForUser(CClientCore* client, std::int32_t userId, const std::string& name, wxWindow* parent);
