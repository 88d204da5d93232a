/*
 * Shows and stores ten independent log format switches through one table that ties each check box
 * to a flag of CLoggingPreferences. Loading and storing walk the same table, so they cannot
 * disagree about which box belongs to which flag. The constructor loads after the layout has made
 * the boxes, and the destructor stores.
 */
#include "preferences/LoggingFormatsPage.h"

#include "layouts/PreferencesClientPagesLayouts.h"
#include "preferences/PageControls.h"
#include "preferences/PreferencesPageTable.h"
#include "session/ClientCore.h"

namespace {

// A new format needs its row here and a check box in the layout; the transfer methods need no
// change. The conference boxes map to the m_ChatRooms flags.
const CFlagBox<CLoggingPreferences> kFormatBoxes[] = {
    {ID_FORMAT_USER_TEXT, &CLoggingPreferences::m_UserText},
    {ID_FORMAT_USER_XML, &CLoggingPreferences::m_UserXML},
    {ID_FORMAT_DAILY_TEXT, &CLoggingPreferences::m_DailyText},
    {ID_FORMAT_DAILY_XML, &CLoggingPreferences::m_DailyXML},
    {ID_FORMAT_USER_DAILY_TEXT, &CLoggingPreferences::m_UserDailyText},
    {ID_FORMAT_USER_DAILY_XML, &CLoggingPreferences::m_UserDailyXML},
    {ID_FORMAT_MONOLITHIC_TEXT, &CLoggingPreferences::m_MonolithicText},
    {ID_FORMAT_MONOLITHIC_XML, &CLoggingPreferences::m_MonolithicXML},
    {ID_FORMAT_CONFERENCES_TEXT, &CLoggingPreferences::m_ChatRoomsText},
    {ID_FORMAT_CONFERENCES_XML, &CLoggingPreferences::m_ChatRoomsXML},
};

} // namespace

CLoggingFormatsPage::CLoggingFormatsPage(CClientCore& account, wxWindow* pageWindow)
    : CPreferencesPage(&account, pageWindow)
{
    LoggingFormatsPageLayout(pageWindow, true, true);
    CLoggingFormatsPage::TransferToControls();
}

CLoggingFormatsPage::~CLoggingFormatsPage()
{
    CLoggingFormatsPage::TransferFromControls();
}

void CLoggingFormatsPage::ResetDefaults()
{
    // Only the group is reset, so TransferToControls has to run before the boxes are stored again.
    GetAccount()->GetPreferences().m_Logging.ResetFormatDefaults();
}

void CLoggingFormatsPage::TransferToControls()
{
    const CLoggingPreferences& logging = GetAccount()->GetPreferences().m_Logging;
    ShowFlags(*this, logging, kFormatBoxes);
}

void CLoggingFormatsPage::TransferFromControls()
{
    CLoggingPreferences& logging = GetAccount()->GetPreferences().m_Logging;
    StoreFlags(*this, logging, kFormatBoxes);
}

TALVERA_PREFERENCES_PAGE(LoggingFormats, "Formats")
{
    return std::make_unique<CLoggingFormatsPage>(account, page);
}
