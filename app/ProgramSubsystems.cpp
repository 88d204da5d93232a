/*
 * Fills, in one pass, the hooks through which one folder's code reaches code in another.
 * CClientApp::OnInit runs it once the settings store, the locale and the dial-up manager are
 * settled, and only afterwards starts the network watch and shows the login window, so both start
 * with the hooks in place. The order of the calls is part of the behaviour, so a new installer
 * needs a deliberate place in it.
 */
#include "app/ProgramSubsystems.h"

#include "contacts/BuddyListDlg.h"
#include "contacts/ContactAlertDlg.h"
#include "contacts/ContactListController.h"
#include "contacts/PresenceWindows.h"
#include "contacts/UserSearchEnvironment.h"
#include "conversations/ChatConsolidatedDlg.h"
#include "conversations/ConferenceSeams.h"
#include "conversations/ConferenceWindows.h"
#include "conversations/ConversationLogOpening.h"
#include "conversations/ConversationSeams.h"
#include "game/ConquestWindows.h"
#include "peer/DirectConnectionInfoSource.h"
#include "peer/DirectConnectionServices.h"
#include "peer/IdentityKeyExchange.h"
#include "peer/KeyWindows.h"
#include "peer/PortMapping.h"
#include "preferences/PreferencesDlg.h"
#include "session/AccountServicesBinding.h"
#include "session/AppServices.h"
#include "session/DetachedMode.h"
#include "session/DialUpDlg.h"
#include "session/IdleCheck.h"
#include "session/LoginFrame.h"
#include "session/MessageDispatcher.h"
#include "session/ScreenSaverProbe.h"
#include "transfer/FileTransferSeams.h"
#include "voice/VoiceSeams.h"
#include "whiteboard/WhiteboardInstall.h"

void InstallProgramSubsystems()
{
    InstallAccountServices();
    InstallMessageDispatcher();
    InstallKeyWindowHandlers();
    InstallEncryptionPrompts();
    InstallPeerServices();
    InstallDirectConnectionInfoSource();
    InstallIdentityKeyExchange();
    InstallDialUpWindow();
    // OnInit starts the network watch right after this function returns, so the handler is there
    // before the first change is reported.
    InstallNetworkStateHandler();
    SetUserActivityHandler(ReturnFromIdleOnActivity);
    InstallScreenSaverProbe();
    InstallLogOffAllSessionsHandler();
    InstallContactListServices();
    InstallContactListWindows();
    InstallUserSearchWindows();
    InstallContactAlerts();
    // After the peer services: its handlers run after theirs.
    InstallConversations();
    InstallGroupedConversations();
    InstallConferences();
    InstallConferenceWindows();
    InstallConversationLogServices();
    InstallPresenceWindows();
    InstallPreferencesWindow();
    InstallConquest();
    InstallFileTransfer();
    InstallVoice();
    InstallWhiteboard();
    // The session folder is built before the peer folder: the login window starts port mapping
    // through this.
    GetLoginFrameServices().m_StartUPnP = [](CClientCore& account, const std::string& knownWorldAddress) {
        // The lambda captures nothing and so can be kept for the life of the program;
        // CClientApp::OnExit ends the mapping with StopPortMapping().
        StartPortMapping(account, knownWorldAddress);
    };
}
