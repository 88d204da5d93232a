#pragma once
// CSharedFileRequestDlg: the window "Shared File Request" ("FileApprove") in which the user
// approves a contact's request for shared files. The dispatcher opens it (Open) for the found
// files that need approval, with the names the contact asked for and the full local paths, in the
// same order. Allow offers the selected files (all when none is selected) as shared files and
// remembers them as offered to that contact, so that the contact's next request of them (a
// resume) needs no approval; Deny, the close box and Escape answer the contact with the refusal
// ("FileReqResp"). Always Allow and Always Deny first set the contact's sharing letter ('A',
// 'N'), which is kept with the contact list.
//
// One window per contact: a further request while it is open adds its files to it. At most
// MaxOpen windows per account; beyond that a request is not shown (the event log says so) and
// nothing is answered. The window keeps the account; CloseAll closes the account's windows
// without answering before the account goes. Main thread only.
#include "core/FlashingFrame.h"
#include "session/Contact.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CClientCore;
class wxListBox;

class CSharedFileRequestDlg : public CFlashingFrame
{
public:
    static constexpr std::size_t MaxOpen = 10;
    static constexpr std::size_t MaxFiles = 1000;

    // Opens the window (or adds the files to the contact's open one), tells the main window, shows
    // it as the chat preferences say and plays the incoming-file alert. Null when not shown.
    static CSharedFileRequestDlg* Open(CClientCore& account, const ContactPtr& contact,
                                       const std::vector<std::string>& names, const std::vector<std::string>& fullPaths,
                                       wxWindow* parent);
    // The contact's open window, or null.
    static CSharedFileRequestDlg* Find(const CClientCore& account, std::int32_t contactId);
    // Destroys the account's windows without answering.
    static void CloseAll(const CClientCore& account);

    CSharedFileRequestDlg(CClientCore& account, const ContactPtr& contact, const std::vector<std::string>& fullPaths,
                          const std::vector<std::string>& names, wxWindow* parent);
    ~CSharedFileRequestDlg() override;

    wxIconBundle GetFlashIcons() const override;
    wxIconBundle GetNormalIcons() const override;

    const std::vector<std::string>& GetNames() const { return m_Names; }
    const std::vector<std::string>& GetFullPaths() const { return m_FullPaths; }
    wxListBox* GetFileList() const { return m_Files; }
    // Files of a further request; those already in the window are not added again.
    void AddFiles(const std::vector<std::string>& names, const std::vector<std::string>& fullPaths);

    void Allow();
    void AlwaysAllow();
    void Deny();
    void AlwaysDeny();
    bool Destroy() override;

private:
    void SetSharingLetter(char letter);

    CClientCore& m_Account;
    ContactPtr m_Contact;
    std::int32_t m_ContactId;
    std::vector<std::string> m_FullPaths;
    std::vector<std::string> m_Names;
    wxListBox* m_Files = nullptr;
    bool m_Answered = false;
};
