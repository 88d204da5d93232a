#pragma once
// CIncomingFileDlg: the window "Incoming file from %s" ("_FileReceive_") of one offer that waits
// for the user, opened by the File Transfer Manager (its parent). Accept asks where to save the
// file (with the questions about a file already there), sets the record's path, resume offset and
// decision and posts EVT_FT_ACCEPTED to the manager; Decline, the close box and Escape set the
// decision to declined and post EVT_FT_REFUSED. The transfer's connection waits for the decision
// on its own thread.
//
// The offered name comes from the peer: it is shown and proposed only in its safe form
// (SafeReceivedFileName), and never as a file another download holds (the manager's rows say which;
// a file the user chooses that another download may still write, or that holds another download's
// part, is refused in plain words and chosen again). Nothing is created, cut or written here: the
// receive loop opens the file once the decision is made. When the connection drops, the manager closes the window by its
// owner; an accept that is choosing a file at that moment then ends without a decision. Main
// thread only.
#include "core/FlashingFrame.h"
#include "peer/FileTransfer.h"
#include "transfer/FileTransferModel.h"
#include "session/Contact.h"

#include <wx/weakref.h>

#include <cstdint>
#include <memory>
#include <string>

class CClientCore;

class CIncomingFileDlg : public CFlashingFrame
{
public:
    // Makes the window for the offer, tells the account's main window, shows it as the chat
    // preferences say ("Tray", "StealFocus"), flashes it and plays the incoming-file sound.
    static CIncomingFileDlg* Open(wxWindow& manager, CClientCore& account, int id,
                                  std::shared_ptr<CFileTransfer> transfer, const ContactPtr& contact);

    CIncomingFileDlg(wxWindow& manager, CClientCore& account, int id, std::shared_ptr<CFileTransfer> transfer,
                     const ContactPtr& contact);
    ~CIncomingFileDlg() override;

    wxIconBundle GetFlashIcons() const override;
    wxIconBundle GetNormalIcons() const override;

    int GetTransferId() const { return m_Id; }
    bool IsAcceptRunning() const { return m_AcceptRunning; }
    // The connection dropped or the record went: the window goes without a decision (after the
    // accept in progress, when there is one).
    void CloseByOwner();
    // The account goes before the window: nothing of it is used from now on.
    void DetachAccount();
    void Accept();
    void Decline();

private:
    void PostDecision(wxEventType type);
    // The manager's rows (null once the manager is gone), and what they say of a file another
    // download holds, in words for the user.
    CFileTransferModel* Model() const;
    wxString HolderText(const CFileTransferModel::CSaveCheck& check) const;

    std::int32_t m_AccountId;
    CClientCore* m_Account;
    int m_Id;
    std::shared_ptr<CFileTransfer> m_Transfer;
    ContactPtr m_Contact;
    wxWeakRef<wxWindow> m_Manager;
    bool m_ClosedByOwner = false;
    bool m_AcceptRunning = false;
};
