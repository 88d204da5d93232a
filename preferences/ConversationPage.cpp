/*
 * Copies the account's chat preferences into the controls when the page opens and back when it is
 * destroyed. The constructor builds the layout, removes the tray box if the icon does not work and
 * calls TransferToControls; the destructor calls TransferFromControls. In between, a click changes
 * only which boxes are enabled, and the preferences stay as they are until a transfer or a reset.
 * Both of those call CloseWindowsOfOldMode before m_Grouped changes, because it compares with the
 * stored value.
 */
#include "preferences/ConversationPage.h"

#include "contacts/BuddyListDlg.h"
#include "conversations/ConversationFacade.h"
#include "layouts/ConversationPreferencesLayouts.h"
#include "preferences/PreferencesPageTable.h"
#include "session/AppServices.h"
#include "session/ClientCore.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace {

// The global switch is tested first, so the main window is looked up only when tray icons are on.
// An account without a main window counts as having no working tray.
bool IsTrayWorking(CClientCore& account)
{
    if (!GetApplicationState().m_TrayIconEnabled)
        return false;
    const CBuddyListDlg* mainWindow = CBuddyListDlg::Find(&account);
    return mainWindow && mainWindow->IsTrayWorking();
}

} // namespace

std::function<bool(CClientCore& account)>& CConversationPage::TrayTest()
{
    // One function object serves all pages: a replacement stays in force until it is set again,
    // and affects the pages built after it.
    static std::function<bool(CClientCore & account)> test = &IsTrayWorking;
    return test;
}

CConversationPage::CConversationPage(CClientCore& account, wxWindow* pageWindow)
    : CPreferencesPage(&account, pageWindow)
{
    ConversationPageLayout(pageWindow, true, true);
    const auto& trayWorks = TrayTest();
    // Calling an empty std::function throws, so an emptied test falls back to the default one.
    if (!(trayWorks ? trayWorks(account) : IsTrayWorking(account))) {
        if (wxWindow* tray = FindCtrl(ID_CONVERSATION_PAGE_TRAY))
            tray->Destroy();
    }
    // These are the four boxes whose ticks UpdateEnabling reads.
    for (int id : {ID_CONVERSATION_PAGE_LOAD_RECENT, ID_CONVERSATION_PAGE_TIMESTAMP_ENABLED, ID_CONVERSATION_PAGE_TRAY,
                   ID_CONVERSATION_PAGE_STEAL_FOCUS})
        Bind(wxEVT_CHECKBOX, &CConversationPage::OnOptionClicked, this, id);
    CConversationPage::TransferToControls();
}

// Stores the choices on the way out, so the controls must still exist when the page object is
// destroyed. The call names its class because virtual calls in a destructor do not reach a derived
// class.
CConversationPage::~CConversationPage()
{
    CConversationPage::TransferFromControls();
}

void CConversationPage::TransferToControls()
{
    const CPreferenceStore& preferences = GetAccount()->GetPreferences();
    const CChatPreferences& chat = preferences.m_Chat;
    SetChecked(ID_CONVERSATION_PAGE_SEND_STATUS, chat.m_SendStatus);
    SetChecked(ID_CONVERSATION_PAGE_SEND_TYPE, chat.m_SendType);
    SetChecked(ID_CONVERSATION_PAGE_STEAL_FOCUS, chat.m_StealFocus);
    SetChecked(ID_CONVERSATION_PAGE_TIMESTAMP_ENABLED, chat.m_TimestampEnabled);
    // ChangeValue sets the text without the text event that SetValue would send.
    if (auto* timestamp = FindCtrlAs<wxTextCtrl>(ID_CONVERSATION_PAGE_TIMESTAMP))
        timestamp->ChangeValue(chat.m_Timestamp);
    SetChecked(ID_CONVERSATION_PAGE_GROUPED, chat.m_Grouped);
    SetChecked(ID_CONVERSATION_PAGE_SHOW_SEND, chat.m_ShowSend);
    SetChecked(ID_CONVERSATION_PAGE_AUTO_COPY, chat.m_AutoCopy);
    SetChecked(ID_CONVERSATION_PAGE_TRAY, chat.m_Tray);
    SetChecked(ID_CONVERSATION_PAGE_LOAD_RECENT, chat.m_LoadRecent);
    SetChecked(ID_CONVERSATION_PAGE_LOAD_RECENT_GRAY, chat.m_LoadRecentGray);
    // The recent history is read from the conversation logs (which need a folder).
    const bool logging = preferences.m_Logging.IsChatLogging();
    // Clearing the first box also matters to UpdateEnabling below, which would enable the gray box
    // again if the first were ticked.
    if (!logging) {
        SetChecked(ID_CONVERSATION_PAGE_LOAD_RECENT, false);
        SetChecked(ID_CONVERSATION_PAGE_LOAD_RECENT_GRAY, false);
    }
    EnableControls({ID_CONVERSATION_PAGE_LOAD_RECENT, ID_CONVERSATION_PAGE_LOAD_RECENT_GRAY}, logging);
    // A stored value other than Never or Always shows as Prompt.
    const int password = chat.m_PWProtect == CChatPreferences::PWProtectNever    ? ID_CONVERSATION_PAGE_PASSWORD_NEVER
                         : chat.m_PWProtect == CChatPreferences::PWProtectAlways ? ID_CONVERSATION_PAGE_PASSWORD_ALWAYS
                                                                                 : ID_CONVERSATION_PAGE_PASSWORD_PROMPT;
    if (auto* radio = FindCtrlAs<wxRadioButton>(password))
        radio->SetValue(true);
    if (auto* radio = FindCtrlAs<wxRadioButton>(chat.m_LeftAlign ? ID_CONVERSATION_PAGE_ALIGN_LEFT
                                                                 : ID_CONVERSATION_PAGE_ALIGN_RIGHT))
        radio->SetValue(true);
    SetChecked(ID_CONVERSATION_PAGE_WHITEBOARD_OPEN, chat.m_WhiteboardOpenAuto);
    // Comes last because it reads the boxes set above.
    UpdateEnabling();
}

// With grouped windows stored and false passed in, the windows are destroyed; with equal values
// nothing happens. Once the new value is stored the two are equal, so a call made too late closes
// nothing.
void CConversationPage::CloseWindowsOfOldMode(bool grouped)
{
    CClientCore& account = *GetAccount();
    if (grouped != account.GetPreferences().m_Chat.m_Grouped)
        DestroyConversationWindows(account);
}

void CConversationPage::TransferFromControls()
{
    CChatPreferences& chat = GetAccount()->GetPreferences().m_Chat;
    const auto radio = [this](int id) {
        const auto* button = FindCtrlAs<wxRadioButton>(id);
        return button && button->GetValue();
    };
    CloseWindowsOfOldMode(IsChecked(ID_CONVERSATION_PAGE_GROUPED));
    chat.m_TimestampEnabled = IsChecked(ID_CONVERSATION_PAGE_TIMESTAMP_ENABLED);
    if (const auto* timestamp = FindCtrlAs<wxTextCtrl>(ID_CONVERSATION_PAGE_TIMESTAMP))
        chat.m_Timestamp = timestamp->GetValue();
    chat.m_Grouped = IsChecked(ID_CONVERSATION_PAGE_GROUPED);
    chat.m_SendType = IsChecked(ID_CONVERSATION_PAGE_SEND_TYPE);
    chat.m_SendStatus = IsChecked(ID_CONVERSATION_PAGE_SEND_STATUS);
    chat.m_LoadRecent = IsChecked(ID_CONVERSATION_PAGE_LOAD_RECENT);
    chat.m_LoadRecentGray = IsChecked(ID_CONVERSATION_PAGE_LOAD_RECENT_GRAY);
    chat.m_StealFocus = IsChecked(ID_CONVERSATION_PAGE_STEAL_FOCUS);
    // Without the box there is no choice to read, so the stored value is kept for a time when the
    // tray works.
    if (FindCtrl(ID_CONVERSATION_PAGE_TRAY))
        chat.m_Tray = IsChecked(ID_CONVERSATION_PAGE_TRAY);
    chat.m_AutoCopy = IsChecked(ID_CONVERSATION_PAGE_AUTO_COPY);
    chat.m_ShowSend = IsChecked(ID_CONVERSATION_PAGE_SHOW_SEND);
    chat.m_WhiteboardOpenAuto = IsChecked(ID_CONVERSATION_PAGE_WHITEBOARD_OPEN);
    chat.m_LeftAlign = radio(ID_CONVERSATION_PAGE_ALIGN_LEFT);
    // If none of the three buttons is selected, the stored protection stays as it is.
    if (radio(ID_CONVERSATION_PAGE_PASSWORD_PROMPT))
        chat.m_PWProtect = CChatPreferences::PWProtectAsk;
    else if (radio(ID_CONVERSATION_PAGE_PASSWORD_NEVER))
        chat.m_PWProtect = CChatPreferences::PWProtectNever;
    else if (radio(ID_CONVERSATION_PAGE_PASSWORD_ALWAYS))
        chat.m_PWProtect = CChatPreferences::PWProtectAlways;
}

void CConversationPage::ResetDefaults()
{
    // Resetting a copy shows which mode the defaults bring while the stored one is still there to
    // compare with. The controls are not touched: unless TransferToControls follows, the
    // destructor stores their old choices over the defaults.
    CChatPreferences defaults = GetAccount()->GetPreferences().m_Chat;
    defaults.ResetDefaults();
    CloseWindowsOfOldMode(defaults.m_Grouped);
    GetAccount()->GetPreferences().m_Chat.ResetDefaults();
}

void CConversationPage::UpdateEnabling()
{
    EnableControls({ID_CONVERSATION_PAGE_LOAD_RECENT_GRAY}, IsChecked(ID_CONVERSATION_PAGE_LOAD_RECENT));
    EnableControls({ID_CONVERSATION_PAGE_TIMESTAMP}, IsChecked(ID_CONVERSATION_PAGE_TIMESTAMP_ENABLED));
    // Without the tray box there is nothing to exclude, and the steal focus box is left as it is.
    if (FindCtrl(ID_CONVERSATION_PAGE_TRAY)) {
        EnableControls({ID_CONVERSATION_PAGE_TRAY}, !IsChecked(ID_CONVERSATION_PAGE_STEAL_FOCUS));
        EnableControls({ID_CONVERSATION_PAGE_STEAL_FOCUS}, !IsChecked(ID_CONVERSATION_PAGE_TRAY));
    }
}

void CConversationPage::OnOptionClicked(wxCommandEvent& event)
{
    UpdateEnabling();
    // Skip lets the click go on to other handlers.
    event.Skip();
}

TALVERA_PREFERENCES_PAGE(Conversation, "Conversation")
{
    return std::make_unique<CConversationPage>(account, page);
}
