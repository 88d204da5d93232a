#include "conversations/ChatBaseDlg.h"

#include "contacts/ContactWindowServices.h"
#include "conversations/ChatInputRules.h"
#include "conversations/ChatPasswordDlg.h"
#include "conversations/ChatStatusBar.h"
#include "conversations/LogReader.h"
#include "core/BuiltinImages.h"
#include "core/ChatTextCtrl.h"
#include "core/TextConversions.h"
#include "layouts/ConversationLayouts.h"
#include "session/ClientCore.h"

#include <wx/colour.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>

#include <algorithm>

wxIMPLEMENT_ABSTRACT_CLASS(CChatBaseDlg, CFlashingFrame);

namespace {

constexpr char kRoomsWindowName[] = "_ChatRooms";
constexpr int kIconSide = 64;

} // namespace

CChatBaseDlg::CChatBaseDlg() = default;

CChatBaseDlg::CChatBaseDlg(CClientCore& client, const wxString& windowName, wxWindow* owner)
{
    Create(client, windowName, owner);
}

CChatBaseDlg::~CChatBaseDlg()
{
    // The exchanges close their requests as they go.
    m_AddExchange.reset();
    m_InfoExchange.reset();
    if (m_TypingTimer)
        m_TypingTimer->Stop();
    if (m_LeaveTimer)
        m_LeaveTimer->Stop();
}

bool CChatBaseDlg::Create(CClientCore& client, const wxString& windowName, wxWindow* owner)
{
    m_Client = &client;
    m_Owner = owner;
    if (!CFlashingFrame::Create(client.GetUserId(), windowName, nullptr, wxID_ANY, "Talvera", wxDefaultPosition,
                                wxDefaultSize, wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL, windowName))
        return false;
    m_Panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxCLIP_CHILDREN, "panel");
    m_StatusBar = new CChatStatusBar(this, client, windowName != kRoomsWindowName);
    SetStatusBar(m_StatusBar);
    m_StatusBar->Show(client.GetPreferences().m_Chat.IsShowStatusBar());
    m_TypingTimer = MakeChatTimer([this] { OnTypingTimer(); });
    m_LeaveTimer = MakeChatTimer([this] { OnLeaveTimer(); });
    Bind(wxEVT_ACTIVATE, &CChatBaseDlg::OnActivate, this);
    BindCommands();
    return true;
}

wxIconBundle CChatBaseDlg::GetFlashIcons() const
{
    return m_Client->GetPreferences().m_Theme.GetMessagedIcons();
}

wxIconBundle CChatBaseDlg::GetNormalIcons() const
{
    const CThemePreferences& theme = m_Client->GetPreferences().m_Theme;
    const ContactPtr contact = GetCurrentContact();
    if (!contact)
        return theme.GetOfflineIcons();
    if (contact->GetUserId() == CConversationModel::SystemContactId)
        return theme.GetContactTalveraIcons();
    if (contact->GetVisibility() == 'B')
        return theme.GetOfflineIcons();
    if (contact->IsAway())
        return theme.GetAwayIcons();
    if (contact->IsChatty())
        return theme.GetChattyIcons();
    if (contact->IsOnline())
        return theme.GetOnlineIcons();
    if (contact->IsDetached())
        return theme.GetDetachedIcons();
    return theme.GetOfflineIcons();
}

bool CChatBaseDlg::Show(bool show)
{
    const bool changed = CFlashingFrame::Show(show);
    if (show)
        m_HasBeenShown = true;
    return changed;
}

// ---- what the subclasses may keep ----

bool CChatBaseDlg::SendDroppedFiles(const std::vector<std::string>& files)
{
    const ContactPtr contact = GetCurrentContact();
    if (!contact)
        return false;
    if (const auto& send = GetContactWindowServices().m_SendDroppedFiles)
        send(this, *m_Client, contact, files);
    return true;
}

bool CChatBaseDlg::IsUrlHistoryEnabled(bool /*incoming*/) const
{
    return m_Client->GetPreferences().m_Logging.IsURLHistory();
}

void CChatBaseDlg::OnUrl(wxTextUrlEvent& event)
{
    if (CChatTextCtrl* display = GetCurrentDisplay())
        HandleUrlMouse(*display, event);
    else
        event.Skip();
}

void CChatBaseDlg::PlaySentSound()
{
    PlayAlertSound(ALERT_MESSAGE_SENT);
}

void CChatBaseDlg::PlayReceivedSound()
{
    PlayAlertSound(ALERT_MESSAGE_RECEIVED);
}

// ---- focus, typing and "looking elsewhere" ----

void CChatBaseDlg::FocusInput()
{
    if (m_Input)
        m_Input->SetFocus();
}

void CChatBaseDlg::OnActivate(wxActivateEvent& event)
{
    event.Skip();
    if (IsBeingDeleted())
        return;
    if (event.GetActive()) {
        ResetInputStyle();
        FocusInput();
        // Back within the leave time: the peer never heard that the user looked elsewhere.
        if (m_LeaveTimer->IsRunning())
            m_LeaveTimer->Stop();
        else
            SendConvStat(ConvStat::Return);
        return;
    }
    m_LeaveTimer->Start(LeaveTimerMs, true);
    // The typing notice stays marked as sent: typing on after coming back sends no new "typ".
    if (m_TypingTimer->IsRunning()) {
        SendConvStat(ConvStat::StoppedTyping);
        m_TypingTimer->Stop();
    }
}

void CChatBaseDlg::OnLeaveTimer()
{
    if (!IsBeingDeleted())
        SendConvStat(ConvStat::Leave);
}

void CChatBaseDlg::StopTypingNotice()
{
    if (m_Typing.Stop())
        SendConvStat(ConvStat::StoppedTyping);
    m_TypingTimer->Stop();
}

void CChatBaseDlg::ResetInputStyle()
{
    if (!m_Input)
        return;
    CFontPreferences& fonts = m_Client->GetPreferences().m_Fonts;
    const wxFontData& style = fonts.GetToOthersMessageStyle();
    const wxTextAttr attributes(style.GetColour(), fonts.GetBackgroundColour(), style.GetInitialFont());
    m_Input->SetDefaultStyle(attributes);
    if (m_Input->GetLastPosition() <= 1)
        m_Input->SetStyle(0, m_Input->GetLastPosition(), attributes);
}

CChatTextCtrl* CChatBaseDlg::CreateTextControls(wxWindow* displayPane, wxWindow* inputPane)
{
    CPreferenceStore& preferences = m_Client->GetPreferences();
    const wxColour background = preferences.m_Fonts.GetBackgroundColour();
    const long alignment = preferences.m_Chat.GetTextAlignment();
    auto* display = new CChatTextCtrl(displayPane, ID_CHAT_DISPLAY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                      wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxTE_AUTO_URL | alignment);
    display->SetBackgroundColour(background);
    display->SetDefaultStyle(wxTextAttr(wxNullColour, background));
    auto* displaySizer = new wxBoxSizer(wxVERTICAL);
    displaySizer->Add(display, 1, wxEXPAND);
    displayPane->SetSizer(displaySizer);
    auto* input = new CChatTextCtrl(inputPane, ID_CHAT_INPUT, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxTE_MULTILINE | wxTE_RICH2 | alignment);
    input->SetBackgroundColour(background);
    auto* inputSizer = new wxBoxSizer(wxVERTICAL);
    inputSizer->Add(input, 1, wxEXPAND);
    inputPane->SetSizer(inputSizer);
    SetInputCtrl(input);
    return display;
}

bool IsSendKeyEvent(const CClientCore& account, const wxKeyEvent& event)
{
    const CKeysPreferences& preferences = account.GetPreferences().m_Keys;
    CSendKeys keys;
    keys.m_EnterSends = preferences.IsEnterSends();
    keys.m_ShiftEnterSends = preferences.IsShiftEnterSends();
    keys.m_CtrlEnterSends = preferences.IsCtrlEnterSends();
    keys.m_AltSSends = preferences.IsAltSSends();
    const int code =
        event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER ? 13 : event.GetKeyCode();
    return IsSendKey(keys, {code, event.ControlDown(), event.ShiftDown(), event.AltDown()});
}

bool CChatBaseDlg::ConfirmPasswordSend(const std::string& text)
{
    return ::ConfirmPasswordSend(this, *m_Client, text);
}

// ---- lines ----

wxString CChatBaseDlg::AppendMessageLine(CChatTextCtrl& display, const CConversationLine& line,
                                         const wxColour& nameColour)
{
    CPreferenceStore& preferences = m_Client->GetPreferences();
    CFontPreferences& fonts = preferences.m_Fonts;
    CFontPreferences::EStyle nameStyle = CFontPreferences::FromOthersName;
    CFontPreferences::EStyle messageStyle = CFontPreferences::FromOthersMessage;
    if (line.m_Style == ELineStyle::ToOthers) {
        nameStyle = CFontPreferences::ToOthersName;
        messageStyle = CFontPreferences::ToOthersMessage;
    } else if (line.m_Style == ELineStyle::System) {
        nameStyle = CFontPreferences::SystemName;
        messageStyle = CFontPreferences::SystemMessage;
    }
    const wxString timestamp =
        preferences.m_Chat.FormatTimestamp(wxDateTime(static_cast<time_t>(line.m_Time)), line.m_Count);
    return ::AppendMessageLine(display, wxString::FromUTF8(line.m_Text), timestamp,
                               wxString::FromUTF8(line.m_UserName), wxString::FromUTF8(line.m_Name),
                               wxString::FromUTF8(m_Client->GetUsername()), fonts.GetStyle(nameStyle),
                               fonts.GetStyle(messageStyle), nameColour);
}

void CChatBaseDlg::AddNotice(CChatTextCtrl& display, const wxString& text, bool flash)
{
    CConversationLine line;
    line.m_Text = text.utf8_string();
    line.m_UserName = "Talvera";
    line.m_Name = "Talvera";
    line.m_Time = ChatNow();
    line.m_Style = ELineStyle::System;
    AppendMessageLine(display, line);
    if (flash)
        StartFlashing(ALERT_MESSAGE_RECEIVED);
}

void CChatBaseDlg::LoadRecentConversation(CChatTextCtrl& display, const std::string& path)
{
    std::string text;
    if (path.empty() || !ReadRecentTextLog(path, text) || text.empty())
        return;
    // Text logs end their lines with CR LF; the display wants LF alone.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    CPreferenceStore& preferences = m_Client->GetPreferences();
    if (preferences.m_Chat.IsLoadRecentGray()) {
        display.SetDefaultStyle(wxTextAttr(wxTheColourDatabase->Find("GRAY")));
    } else {
        const wxFontData& style = preferences.m_Fonts.GetSystemMessageStyle();
        display.SetDefaultStyle(wxTextAttr(style.GetColour(), wxNullColour, style.GetInitialFont()));
    }
    display.AppendWithoutScrolling(wxString::FromUTF8(text));
    display.ScrollToBottom();
    m_RecentLength = static_cast<int>(display.GetLastPosition());
}

wxColour CChatBaseDlg::NextNameColour()
{
    const wxColour background =
        m_Input ? m_Input->GetBackgroundColour() : m_Client->GetPreferences().m_Fonts.GetBackgroundColour();
    CNameColour base;
    if (background.IsOk())
        base = {background.Red(), background.Green(), background.Blue()};
    const CNameColour colour = m_NameColours.Next(base);
    wxLogDebug("%d %d %d", colour.m_Red, colour.m_Green, colour.m_Blue);
    return wxColour(static_cast<unsigned char>(colour.m_Red), static_cast<unsigned char>(colour.m_Green),
                    static_cast<unsigned char>(colour.m_Blue));
}

// ---- alerts ----

void CChatBaseDlg::ShowPopupKeepingForeground(const ContactPtr& contact, int alert, const wxString& title,
                                              const wxString& text)
{
    // Only this program's windows are ever given back the foreground.
    wxWindow* foreground = wxGetActiveWindow();
    wxWindow* focus = wxWindow::FindFocus();
    ShowChatPopup(*m_Client, contact, m_Owner, alert, title, text);
    if (foreground && focus == foreground)
        focus->SetFocus();
    if (foreground && wxGetActiveWindow() != foreground)
        foreground->Raise();
}

void CChatBaseDlg::AlertBuzz(const ContactPtr& contact)
{
    if (!PlayAlertSound(ALERT_BUZZ))
        PlayReceivedSound();
    const CAlertsPreferences& alerts = m_Client->GetPreferences().m_Alerts;
    if (!alerts.IsPopupEnabled(ALERT_BUZZ))
        return;
    if (m_Client->GetPresenceState() == CClientCore::PRESENCE_AWAY && alerts.GetSuppressWhenAway())
        return;
    if (contact)
        ShowPopupKeepingForeground(contact, ALERT_BUZZ, wxString::FromUTF8(contact->GetAlias()), "BUZZ!");
}

void CChatBaseDlg::ShowMessagePopup(const wxString& text, const ContactPtr& contact, bool newConversation,
                                    bool force)
{
    const CAlertsPreferences& alerts = m_Client->GetPreferences().m_Alerts;
    if (!contact)
        return;
    if (m_Client->GetPresenceState() == CClientCore::PRESENCE_AWAY && alerts.GetSuppressWhenAway())
        return;
    if (!(newConversation && force) && IsForeground())
        return;
    int alert = -1;
    if (alerts.IsPopupEnabled(ALERT_MESSAGE_RECEIVED))
        alert = ALERT_MESSAGE_RECEIVED;
    if (newConversation && alerts.IsPopupEnabled(ALERT_NEW_CONVERSATION))
        alert = ALERT_NEW_CONVERSATION;
    if (alert < 0 || contact->GetDisablePopups())
        return;
    ShowPopupKeepingForeground(contact, alert, wxString::FromUTF8(contact->GetAlias()) + ":", text);
}

// ---- contact icon ----

wxWindow* CChatBaseDlg::GetIconPane() const
{
    return FindWindow(ID_CHAT_ICON_PANE);
}

void CChatBaseDlg::RemoveIconPane()
{
    if (wxWindow* pane = GetIconPane()) {
        m_IconControl = nullptr;
        pane->Destroy();
    }
}

void CChatBaseDlg::SetContactIcon(const wxImage& image)
{
    wxWindow* pane = GetIconPane();
    if (!pane)
        return;
    const bool placeholder = !image.IsOk() || IsNoContactIconImage(image);
    const wxImage shown = image.IsOk() ? image : GetNoContactIconImage();
    pane->DestroyChildren();
    m_IconControl = nullptr;
    if (const auto& make = GetConversationWindowServices().m_MakeContactIconCtrl)
        m_IconControl = make(pane, shown, !placeholder);
    // Without the contact list's icon control the picture is shown plainly, without its menu.
    if (!m_IconControl)
        m_IconControl = new wxStaticBitmap(pane, wxID_ANY, wxBitmap(ScaleImageToIconSize(shown, kIconSide)));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->SetMinSize(kIconSide, kIconSide);
    sizer->AddStretchSpacer();
    sizer->Add(m_IconControl, 0, wxALIGN_CENTER_HORIZONTAL);
    sizer->AddStretchSpacer();
    pane->SetSizer(sizer);
    pane->Layout();
}

void CChatBaseDlg::OnClearContactIcon(wxCommandEvent&)
{
    const ContactPtr contact = GetCurrentContact();
    if (!contact)
        return;
    if (ShowChatMessageBox(this, _("Are You Sure?"),
                           _("Are you sure that you want to clear this contact icon and never see it again?"),
                           wxYES_NO | wxICON_QUESTION) != wxYES)
        return;
    const std::string file = CConversationModel(contact, CConversationVariant::Single(), {}).ClearContactIcon();
    SetContactIcon(GetNoContactIconImage());
    // Only a sanitised name inside the icon store is ever deleted.
    const wxString store = m_Client->GetPreferences().m_BuddyIcons.GetIconStoreFolder();
    if (file.empty() || store.empty())
        return;
    const wxString path = store + wxString::FromUTF8(file);
    if (wxFileName::FileExists(path))
        wxRemoveFile(path);
}
