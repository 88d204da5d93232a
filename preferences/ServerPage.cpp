/*
 * Lays out the overview page and, when the network id is above 0, replaces the contacts line. The
 * account is only read during construction: the base gets a null one, so no server request can
 * start here.
 */
#include "preferences/ServerPage.h"

#include "layouts/PreferencesLayouts.h"
#include "preferences/PreferencesPageTable.h"
#include "session/ClientCore.h"

#include <wx/intl.h>
#include <wx/stattext.h>

CServerPage::CServerPage(const CClientCore& account, wxWindow* pageWindow)
    : CServerPreferencesPage(nullptr, pageWindow)
{
    ServerPageLayout(pageWindow, true, true);
    if (account.GetNetwork() > 0) {
        if (auto* text = FindCtrlAs<wxStaticText>(ID_SERVER_PAGE_CONTACTS_TEXT))
            text->SetLabel(_("Modify add notifications setting."));
    }
    TransferToControls();
}

TALVERA_PREFERENCES_PAGE(Server, "Server")
{
    return std::make_unique<CServerPage>(account, page);
}
