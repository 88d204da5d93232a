#pragma once
// CSendFileDlg: the window "Send file to %s", in which the user picks a file for a contact and
// writes its description; Send offers it through the account's File Transfer Manager and the
// window goes. Silent (several dropped files sent at once) or with "PromptForDescription" off,
// the window never shows: it sends at once and goes, quietly when the file cannot be sent.
//
// SendDroppedFiles turns files dropped on a contact (the contact tree, a conversation window,
// the grouped conversation list) into such windows. Main thread only.
#include "session/Contact.h"

#include <wx/frame.h>

#include <string>
#include <vector>

class CClientCore;
class wxButton;
class wxStaticText;
class wxTextCtrl;

class CSendFileDlg : public wxFrame
{
public:
    // Opens the window for the file (empty: the user chooses one first). Null when the window
    // is already gone again (sent at once, or the user chose nothing).
    static CSendFileDlg* Open(wxWindow* parent, CClientCore& account, const ContactPtr& contact,
                              const std::string& path, bool silent);

    CSendFileDlg(wxWindow* parent, CClientCore& account, const ContactPtr& contact, bool silent);

    // The "Select File to Send" chooser; false when the user gave up.
    bool Browse();
    // Sends the chosen file with the description; false (the window stays) when the user must
    // change something first.
    bool Send();
    void SetPath(const std::string& path);
    const std::string& GetPath() const { return m_Path; }
    wxTextCtrl* GetDescriptionBox() const { return m_Description; }
    bool IsSilent() const { return m_Silent; }

private:
    void OnDescriptionChanged(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void ShowError(const wxString& caption, const wxString& text);
    // Silent: the window goes without a word; else the message.
    void Refuse(const wxString& caption, const wxString& text);
    std::string ExpandDescription(const std::string& text) const;

    CClientCore& m_Account;
    ContactPtr m_Contact;
    std::string m_Path;
    bool m_Silent;
    wxWindow* m_PathLabel = nullptr;
    wxStaticText* m_Size = nullptr;
    wxTextCtrl* m_Description = nullptr;
    wxButton* m_Send = nullptr;
};

// Files dropped on a contact: one file gets a window; a folder is refused with a message. Several
// are sent at once or each in its window, as the user answers (or silently with
// "PromptForDescription" off); folders among them are passed over.
void SendDroppedFiles(wxWindow* parent, CClientCore& account, const ContactPtr& contact,
                      const std::vector<std::string>& files);
