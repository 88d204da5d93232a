#include "transfer/SendFileDlg.h"

#include "contacts/AwayMessageRules.h"
#include "conversations/ChatBaseDlg.h"
#include "conversations/ChatInputRules.h"
#include "core/TextConversions.h"
#include "layouts/TransferLayouts.h"
#include "session/ClientCore.h"
#include "session/MacroVariables.h"
#include "transfer/FileTransferManager.h"
#include "transfer/FileWindowMakers.h"
#include "transfer/TransferPlatform.h"
#include "transfer/TransferRules.h"

#include <wx/button.h>
#include <wx/filename.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

CSendFileDlg* CSendFileDlg::Open(wxWindow* parent, CClientCore& account, const ContactPtr& contact,
                                 const std::string& path, bool silent)
{
    if (!contact)
        return nullptr;
    auto* window = new CSendFileDlg(parent, account, contact, silent);
    wxWeakRef<CSendFileDlg> open(window);
    const bool sendNow = silent || !account.GetPreferences().m_FileTransfer.IsPromptForDescription();
    if (!sendNow) {
        window->Show();
        window->Raise();
    }
    if (path.empty()) {
        if (!window->Browse()) {
            window->Destroy();
            return nullptr;
        }
    } else {
        window->SetPath(path);
    }
    window->m_Description->SetFocus();
    if (sendNow) {
        window->Send();
        // A window that could not send stays only where the user can see it.
        if (open && !window->IsShown())
            window->Destroy();
        return nullptr;
    }
    return open.get();
}

CSendFileDlg::CSendFileDlg(wxWindow* parent, CClientCore& account, const ContactPtr& contact, bool silent)
    : wxFrame(parent, wxID_ANY,
              wxString::Format(_("Send file to %s"), wxString::FromUTF8(contact->GetAlias())) +
                  wxString::FromUTF8(account.FormatAccountSuffix()))
    , m_Account(account)
    , m_Contact(contact)
    , m_Silent(silent)
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    SendFileLayout(panel, MakeFilePathLabel(), MakeDescriptionBox(), false, true);
    m_PathLabel = panel->FindWindow(ID_FILE_PATH);
    m_Size = wxDynamicCast(panel->FindWindow(ID_FILE_SIZE), wxStaticText);
    m_Description = wxDynamicCast(panel->FindWindow(ID_FILE_DESCRIPTION), wxTextCtrl);
    m_Send = wxDynamicCast(panel->FindWindow(ID_SEND_FILE_SEND), wxButton);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(sizer);
    SetIcons(account.GetPreferences().m_Theme.GetFileOutIcons());

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Send(); }, ID_SEND_FILE_SEND);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Browse(); }, ID_SEND_FILE_BROWSE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); }, ID_SEND_FILE_CANCEL);
    m_Description->Bind(wxEVT_TEXT, &CSendFileDlg::OnDescriptionChanged, this);
    Bind(wxEVT_CHAR_HOOK, &CSendFileDlg::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });
}

void CSendFileDlg::SetPath(const std::string& path)
{
    wxFileName name(wxString::FromUTF8(path));
    name.MakeAbsolute();
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    m_Path = name.GetFullPath().utf8_string();
    m_PathLabel->SetLabel(wxString::FromUTF8(m_Path));
    std::uint64_t length = 0;
    ReadFileLength(m_Path, length);
    m_Size->SetLabelText(wxString::FromUTF8(FormatByteSize(static_cast<std::uint32_t>(
        std::min<std::uint64_t>(length, MaxOfferedFileSize)))));
    m_Send->Enable();
    Layout();
}

bool CSendFileDlg::Browse()
{
    CFileTransferPreferences& preferences = m_Account.GetPreferences().m_FileTransfer;
    wxString folder = preferences.GetRecentSendPath();
    wxString defaultName;
    if (!m_Path.empty()) {
        const wxFileName current(wxString::FromUTF8(m_Path));
        folder = current.GetPath();
        defaultName = current.GetFullName();
    }
    const wxString chosen = ChooseFileToSend(this, _("Select File to Send"), folder, defaultName, "All files|*");
    if (chosen.empty())
        return false;
    SetPath(chosen.utf8_string());
    preferences.SetRecentSendPath(wxFileName(wxString::FromUTF8(m_Path)).GetPath());
    return true;
}

std::string CSendFileDlg::ExpandDescription(const std::string& text) const
{
    return ExpandOutgoingText(m_Account, m_Contact.get(), text, true, false);
}

void CSendFileDlg::OnDescriptionChanged(wxCommandEvent&)
{
    const std::string text = m_Description->GetValue().utf8_string();
    const std::string expanded = ExpandDescription(text);
    if (expanded == text)
        return;
    m_Description->ChangeValue(wxString::FromUTF8(expanded));
    m_Description->SetInsertionPointEnd();
}

void CSendFileDlg::OnCharHook(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    if (key == WXK_ESCAPE) {
        Close();
        return;
    }
    if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
        CSendKeys keys = SendKeysOf(m_Account.GetPreferences().m_Keys);
        keys.m_AltSSends = false;
        if (IsSendKey(keys, {13, event.ControlDown(), event.ShiftDown(), event.AltDown()})) {
            Send();
            return;
        }
    }
    event.Skip();
}

void CSendFileDlg::ShowError(const wxString& caption, const wxString& text)
{
    ShowTransferMessageBox(this, caption, text, wxOK | wxICON_ERROR);
}

void CSendFileDlg::Refuse(const wxString& caption, const wxString& text)
{
    if (m_Silent)
        Destroy();
    else
        ShowError(caption, text);
}

bool CSendFileDlg::Send()
{
    if (m_Path.empty())
        return false;
    const std::string description = ExpandDescription(m_Description->GetValue().utf8_string());
    if (CountUtf8Characters(description) > MaxDescriptionCharacters) {
        ShowError(_("Error: File Description Too Long"),
                  _("File descriptions are limited to 500 characters.  Please shorten your description and try to "
                    "send again."));
        return false;
    }
    // Sent as a shared file only when it answers a request: never from here.
    switch (OfferFile(m_Account, m_Contact, m_Path, description, false)) {
    case CFileTransferModel::EOfferResult::Offered:
        Destroy();
        return true;
    case CFileTransferModel::EOfferResult::Unreadable:
        Refuse(_("Error: File Is Locked"),
               _("The file that you have selected cannot be opened to be read, and thus cannot be sent. Please make "
                 "sure that the file is not in use, and then try sending it again."));
        return false;
    case CFileTransferModel::EOfferResult::Empty:
        Refuse(_("Error: File Is Empty"),
               _("The file that you have selected has no content, and thus cannot be sent. Please select a different "
                 "file to transfer and try again."));
        return false;
    case CFileTransferModel::EOfferResult::TooLarge:
        Refuse(_("Error: File Is Too Large"),
               _("The file that you have selected is 4 GB or larger, and thus cannot be sent. Please split or "
                 "compress it, or select a different file, and try again."));
        return false;
    case CFileTransferModel::EOfferResult::Failed:
        // The user was told; the window has nothing left to do.
        Destroy();
        return false;
    }
    return false;
}

void SendDroppedFiles(wxWindow* parent, CClientCore& account, const ContactPtr& contact,
                      const std::vector<std::string>& files)
{
    if (!contact || files.empty())
        return;
    if (files.size() == 1) {
        if (wxFileName::DirExists(wxString::FromUTF8(files.front()))) {
            ShowTransferMessageBox(parent, _("Error: Cannot Send File Folder"),
                                   _("Sorry, but Talvera does not yet support sending a folder. Zip or tar the folder "
                                     "and send the archive file."),
                                   wxOK | wxICON_ERROR);
            return;
        }
        CSendFileDlg::Open(parent, account, contact, files.front(), false);
        return;
    }
    bool silent = true;
    if (account.GetPreferences().m_FileTransfer.IsPromptForDescription()) {
        const wxString alias = wxString::FromUTF8(contact->GetAlias());
        const int answer = ShowTransferMessageBox(
            parent, wxString::Format(_("Send files to %s"), alias),
            wxString::Format(_("You dragged multiple files to send to %s. Do you want to send them immediately "
                               "without prompting for a description?"),
                             alias),
            wxYES_NO | wxCANCEL | wxICON_QUESTION);
        if (answer == wxCANCEL)
            return;
        silent = answer == wxYES;
    }
    for (const std::string& file : files)
        if (!wxFileName::DirExists(wxString::FromUTF8(file)))
            CSendFileDlg::Open(parent, account, contact, file, silent);
}
