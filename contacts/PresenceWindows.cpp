/*
 * Fills the slots of the shared contact window services with functions that open, show or destroy
 * the presence windows, so that the contact list can call them without including their dialogs.
 * Most slots turn the asking window into its top-level parent and forward the call. The last step
 * hands status/profile replies to the dispatcher's handler in the same way.
 */
#include "contacts/PresenceWindows.h"

#include "contacts/AwayDlg.h"
#include "contacts/AwayMessageDlg.h"
#include "contacts/ContactWindowServices.h"
#include "contacts/DirInfoDlg.h"
#include "contacts/EditDirInfoDlg.h"
#include "contacts/StatusProfileDlg.h"
#include "core/XmlDocument.h"
#include "session/DispatchHandlers.h"
#include "session/ServerSession.h"

#include <wx/toplevel.h>

namespace {

// A dialog is parented to the whole window instead of the control that asked, since wxWidgets
// destroys children together with their parent. A null asker stays null.
wxWindow* TopLevelOf(wxWindow* window)
{
    return window ? wxGetTopLevelParent(window) : nullptr;
}

} // namespace

void InstallPresenceWindows()
{
    // Has to be a reference: the assignments below must land in the shared object.
    CContactWindowServices& services = GetContactWindowServices();
    services.m_ShowStatusProfile = [](CClientCore& account, const ContactPtr& contact, wxWindow* parent) {
        ShowStatusProfileDlg(&account, contact, TopLevelOf(parent));
    };
    services.m_ShowDirectoryInfo = [](CClientCore& account, const ContactPtr& contact, wxWindow* parent) {
        ShowDirInfoDlg(&account, contact, TopLevelOf(parent));
    };
    services.m_ShowDirectoryInfoForUser = [](CClientCore& account, std::int32_t userId, const std::string& name,
                                             wxWindow* parent) {
        ShowDirInfoForUser(&account, userId, name, TopLevelOf(parent));
    };
    services.m_ShowEditDirectoryInfo = [](CClientCore& account, wxWindow* parent) {
        ShowEditDirInfoDlg(&account, TopLevelOf(parent));
    };
    services.m_ShowAwayWindow = [](CClientCore& account, bool create, bool show) {
        // The slot takes create before show, but ShowAwayDlg takes show before create. Both are
        // bool, so the compiler would not notice a swap.
        ShowAwayDlg(&account, show, create);
    };
    services.m_DestroyAwayWindow = [](CClientCore& account) { DestroyAwayDlg(&account); };
    // The main window's own "New Away Message" is the account's one registered window; the
    // contact tree's custom-away editors stand alone, each answering the window that asked.
    services.m_ShowAwayMessageEditor = [](CClientCore& account, wxWindow* parent, const std::string& title) {
        // A title takes precedence over who asked, so even the main window gets a separate editor
        // when it passes one. The asker goes in as the last argument, apart from the top-level
        // parent, because the two can differ.
        if (!title.empty()) {
            (new CAwayMessageDlg(account, title, std::string(), TopLevelOf(parent), parent))->Show();
        } else if (parent && parent == GetSessionMainFrame(&account)) {
            ShowAwayMessageDlg(&account, parent);
        } else {
            (new CAwayMessageDlg(account, false, TopLevelOf(parent), parent))->Show();
        }
    };
    services.m_EditAwayMessage = [](CClientCore& account, wxWindow* parent, const std::string& title,
                                    const std::string& text) {
        (new CAwayMessageDlg(account, title, text, TopLevelOf(parent), parent))->Show();
    };
    GetDispatchHandlers().m_RouteStatusProfileReply = RouteStatusProfileReply;
}
