#pragma once
// CEditDirInfoDlg, "Edit Directory Information": the user's own directory record. It fetches the
// record (REQ_DIRECTORY_GET for the own user id), lets the fifteen text fields be edited and sends
// them back (REQ_DIRECTORY_SET), telling the progress in its status bar:
//   loading (read-only, "&Send to Server" disabled) -> editing -> sending (read-only, disabled)
//   -> editing again after success, a lost connection or a failure status; after status 5 (the
//   administrator switched it off) it stays read-only until it is closed.
// Each field takes at most its record width minus one characters, the most the record can hold
// with its terminating zero. At most one per account. Main thread only.
#include "contacts/DirectoryInfoExchange.h"

#include <wx/frame.h>

#include <cstdint>
#include <memory>

class CClientCore;

class CEditDirInfoDlg : public wxFrame
{
public:
    CEditDirInfoDlg(CClientCore& client, wxWindow* parent);
    ~CEditDirInfoDlg() override;
    bool Destroy() override;

    static CEditDirInfoDlg* Find(std::int32_t accountId);

    void SetFieldsEditable(bool editable);
    // The record's fifteen text fields into their controls; the name field gets the focus.
    void FillFields(const DirectoryInfoRecord& record);
    // The record the controls make: every text field, the account type empty.
    DirectoryInfoRecord ReadFields() const;
    bool IsWaiting() const { return m_Exchange && m_Exchange->IsRunning(); }

    // Keeps the editor's progress texts in the status bar: menu and tool help shows nothing.
    void DoGiveHelp(const wxString& text, bool show) override;

private:
    void OnSendToServer(wxCommandEvent& event);
    void OnCloseButton(wxCommandEvent& event);
    void OnResult(const CDirectoryInfoExchange::CResult& result);
    void SetStatus(const wxString& text);
    void SetEditing(bool editing);
    void Unregister();

    std::int32_t m_AccountId;
    std::unique_ptr<CDirectoryInfoExchange> m_Exchange;
    bool m_Loaded = false; // the record came, so the fields hold it
};

// Makes the account's editor when it has none, then shows, restores and raises it. Returns it, or
// null for a null account.
CEditDirInfoDlg* ShowEditDirInfoDlg(CClientCore* client, wxWindow* parent);
