/*
 * Builds a page of fixed text from its layout; the base gets no account, so none is involved.
 */
#include "preferences/ClientPage.h"

#include "layouts/PreferencesLayouts.h"
#include "preferences/PreferencesPageTable.h"

CClientPage::CClientPage(wxWindow* pageWindow) : CServerPreferencesPage(nullptr, pageWindow)
{
    ClientPageLayout(pageWindow, true, true);
    TransferToControls();
}

TALVERA_PREFERENCES_PAGE(Client, "Client")
{
    return std::make_unique<CClientPage>(page);
}
