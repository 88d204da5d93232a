#pragma once
// CFileTransferManager: the account's File Transfer Manager window ("_FileTransferManager"), one
// per logged-in account from the opening of its main window to its closing. It owns the
// account's CFileTransferRegistry (the transfers and their connections) and the row model over
// it (CFileTransferModel), shows the rows in its list, and turns the registry's EVT_FT_* (the
// transfer id as the int), the incoming-file dialog's EVT_FT_ACCEPTED and EVT_FT_REFUSED and its
// own buttons into calls on the model. The user hides it (close box, Escape); only the account's
// end destroys it (CloseFileTransferManager), and that first lets the registry go, which stops
// every transfer connection, while the account still exists.
//
// The free functions below find the account's manager; all run on the main thread except
// ShowFileTransferManager, which may be called from any thread (off the main thread it has the
// main thread show it: EVT_FT_NEXT).
#include "core/PersistentFrame.h"
#include "session/Contact.h"
#include "transfer/FileTransferModel.h"

#include <wx/event.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CClientCore;
class CFileTransferRegistry;
class CIncomingFileDlg;
class wxButton;
class wxListCtrl;
class wxListEvent;
class wxSlider;

// Int: the transfer id. Posted to the manager by the incoming-file dialog.
wxDECLARE_EVENT(EVT_FT_ACCEPTED, wxCommandEvent);
wxDECLARE_EVENT(EVT_FT_REFUSED, wxCommandEvent);
// Shows, restores and raises the manager.
wxDECLARE_EVENT(EVT_FT_NEXT, wxCommandEvent);

class CFileTransferManager : public CPersistentFrame
{
public:
    // Hidden at first. Without an engine the manager makes the account's registry and works on
    // it; a test or benchmark may hand in an engine of its own (no registry then).
    explicit CFileTransferManager(CClientCore& account, std::unique_ptr<CTransferEngine> engine = nullptr);
    ~CFileTransferManager() override;

    CClientCore* GetAccount() const { return m_Account; }
    // Null once the account has gone.
    CFileTransferModel* GetModel() const { return m_Model.get(); }
    CFileTransferRegistry* GetRegistry() const { return m_Registry.get(); }
    wxListCtrl* GetList() const { return m_List; }

    void ShowAndRaise();
    // Window icons and the list's images from the current theme.
    void ApplyTheme();
    // The account goes: every transfer stops, the rows and the registry go, and the window is
    // destroyed; nothing here touches the account afterwards.
    void Shutdown();
    CIncomingFileDlg* FindIncomingDialog(int id) const;
    // The contacts of the last Forward To menu, in menu order.
    const std::vector<ContactPtr>& GetForwardContacts() const { return m_ForwardContacts; }

private:
    CTransferModelEnvironment MakeEnvironment();
    // The transfers stop, then the rows go; `keepRecord`: the account's record of parts keeps them
    // as they stopped.
    void EndTransfers(bool keepRecord);
    CTransferSettings ReadSettings() const;
    bool IsSuppressedWhileAway() const;
    void InsertColumns();
    void ShowRow(std::size_t index, bool inserted);
    void ApplyButtons();
    // True when the label changed.
    bool Relabel(wxButton* button, const char* label);
    void OpenIncomingDialog(int id);
    void OpenFile(const std::string& path, bool& opened);

    void OnTransferEvent(wxCommandEvent& event);
    void OnShowEvent(wxCommandEvent& event);
    void OnItemSelected(wxListEvent& event);
    void OnItemDeselected(wxListEvent& event);
    void OnItemActivated(wxListEvent& event);
    void OnListKey(wxListEvent& event);
    void OnButton(wxCommandEvent& event);
    void OnForwardChoice(wxCommandEvent& event);
    void OnSpeed(wxScrollEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);

    CClientCore* m_Account;
    std::int32_t m_AccountId;
    std::unique_ptr<CFileTransferRegistry> m_Registry;
    std::unique_ptr<CTransferEngine> m_Engine;
    std::unique_ptr<CFileTransferModel> m_Model;
    wxListCtrl* m_List = nullptr;
    wxSlider* m_Speed = nullptr;
    std::vector<ContactPtr> m_ForwardContacts;
};

// The account's manager; with `create` a hidden one is made when there is none. Null without
// one (and always for a null account).
CFileTransferManager* GetFileTransferManager(CClientCore* account, bool create);
// Gets or makes the manager and shows, restores and raises it. Any thread.
void ShowFileTransferManager(CClientCore& account);
// Icons and images again from the theme (after the preferences window closed).
void RefreshFileTransferManager(CClientCore& account);
// The preferences window closed: transfers waiting in the local queue go while the limits, raised
// perhaps, leave places free.
void FileTransferSettingsChanged(CClientCore& account);
// The account's main window closes.
void CloseFileTransferManager(CClientCore& account);

// An upload of the file through the account's manager. Unreadable, empty or too large files are
// refused (the caller tells the user); without a manager the user is told here.
CFileTransferModel::EOfferResult OfferFile(CClientCore& account, const ContactPtr& contact, const std::string& path,
                                           const std::string& description, bool shared);
// A shared file the contact asked for, under the name it asked for (OfferFile otherwise).
CFileTransferModel::EOfferResult OfferSharedFile(CClientCore& account, const ContactPtr& contact,
                                                 const std::string& path, const std::string& offeredName);
// The contact logged in: its failed uploads start again (each once per log-in).
void RetryFailedTransfers(CClientCore& account, std::int32_t contactId);

// Shared files: a file the user requested from a contact's list (its name with its suffix and
// the path on the owner's side), so that an interrupted download can be asked for again; and a
// file the user approved for a contact, so that the contact's next request of it needs no
// approval.
void RememberRequestedFile(CClientCore& account, std::int32_t contactId, const std::string& name,
                           const std::string& ownerPath);
void RememberOfferedFile(CClientCore& account, std::int32_t contactId, const std::string& path);
// The contact refused the account's request for a file (its path on the contact's side).
void FileRequestRefused(CClientCore& account, std::int32_t contactId, const std::string& ownerPath);
bool IsFileOfferedToPeer(CClientCore& account, std::int32_t contactId, const std::string& path);
