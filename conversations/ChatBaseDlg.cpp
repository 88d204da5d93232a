/*
 * Gives conversation windows their shared behaviour: the frame and its text controls, printing and
 * trimming lines, typing and leave notices, pop-ups, contact icons, whiteboards and the check
 * before sending. Create has to succeed before the rest is used, because it sets the client and
 * the two timers that other methods dereference. A CConversationModel decides what a message leads
 * to and returns effects, which ApplyCommonEffects carries out on the display, the log, the sounds
 * and the preferences. m_RecentLength is shared state: loading old log lines sets it, trimming
 * lowers it and saving skips that much text.
 */
#include "conversations/ChatBaseDlg.h"

#include "contacts/ContactWindowServices.h"
#include "conversations/ChatInputRules.h"
#include "conversations/ChatPasswordDlg.h"
#include "conversations/ChatStatusBar.h"
#include "conversations/ConversationBinding.h"
#include "conversations/LogReader.h"
#include "core/BuiltinImages.h"
#include "core/ChatTextCtrl.h"
#include "core/TextConversions.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "layouts/ConversationLayouts.h"
#include "session/ClientCore.h"
#include "session/MacroVariables.h"
#include "session/ServerSession.h"

#include <wx/colour.h>
#include <wx/dnd.h>
#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/toolbar.h>

#include <algorithm>

wxIMPLEMENT_ABSTRACT_CLASS(CChatBaseDlg, CFlashingFrame);

namespace {

constexpr char kRoomsWindowName[] = "_ChatRooms";
constexpr int kIconSide = 64;

// Files dropped on a conversation window go to its current contact.
class CChatDropTarget : public wxFileDropTarget
{
public:
    explicit CChatDropTarget(CChatBaseDlg& window) : m_Window(window) {}
    // The result tells wxWidgets whether the drop was accepted; it is false when the window has no
    // current contact.
    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& names) override
    {
        std::vector<std::string> files;
        for (const wxString& name : names)
            files.push_back(name.utf8_string());
        return m_Window.SendDroppedFiles(files);
    }

private:
    // A plain reference is enough, because the window owns its drop target and so outlives it.
    CChatBaseDlg& m_Window;
};

} // namespace

CChatBaseDlg::CChatBaseDlg() = default;

CChatBaseDlg::CChatBaseDlg(CClientCore& client, const wxString& windowName, wxWindow* owner)
{
    Create(client, windowName, owner);
}

// The exchanges and both timers call back into this window, so they are ended here while its
// members still exist. The timers are null if Create never ran or failed early.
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
    // The frame gets no wxWidgets parent, so destroying the owner does not destroy the
    // conversation with it. m_Owner is merely handed on to pop-ups and newly opened conversations.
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

// The first match wins, so the order matters. The system contact is recognised before any presence
// is looked at, and visibility 'B' comes before the presence tests, so such a contact shows the
// offline icons even while away or online.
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

// Switching away starts a delay instead of telling the peer at once. Coming back while the timer
// runs cancels it and sends nothing; coming back after it has fired sends Return to match the
// Leave. A first activation finds no timer running and so takes the Return path as well.
void CChatBaseDlg::OnActivate(wxActivateEvent& event)
{
    event.Skip();
    // Activation events can still arrive while the window is being torn down.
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
    // The second argument makes it a one-shot timer, so one absence leads to one OnLeaveTimer
    // call.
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

// Sends StoppedTyping when m_Typing.Stop() returns true, and stops the timer in either case.
// StopTypingAfterPause, by contrast, leaves the timer running until the pause has lasted long
// enough.
void CChatBaseDlg::StopTypingNotice()
{
    if (m_Typing.Stop())
        SendConvStat(ConvStat::StoppedTyping);
    m_TypingTimer->Stop();
}

void ResetChatInputStyle(wxTextCtrl& input, CFontPreferences& fonts)
{
    const wxFontData& style = fonts.GetToOthersMessageStyle();
    const wxTextAttr attributes(style.GetColour(), fonts.GetBackgroundColour(), style.GetInitialFont());
    // The default style affects text entered from now on. Text already there is restyled if it is
    // at most one character long; from two characters on, what has been typed keeps its look.
    input.SetDefaultStyle(attributes);
    if (input.GetLastPosition() <= 1)
        input.SetStyle(0, input.GetLastPosition(), attributes);
}

void CChatBaseDlg::ResetInputStyle()
{
    if (m_Input)
        ResetChatInputStyle(*m_Input, m_Client->GetPreferences().m_Fonts);
}

// Builds both controls with the same background and alignment. The panes own them as their
// parents. The input is registered through SetInputCtrl, while the display is handed back for the
// caller to keep.
CChatTextCtrl* CChatBaseDlg::CreateTextControls(wxWindow* displayPane, wxWindow* inputPane)
{
    CPreferenceStore& preferences = m_Client->GetPreferences();
    const wxColour background = preferences.m_Fonts.GetBackgroundColour();
    const long alignment = preferences.m_Chat.GetTextAlignment();
    // wxTE_AUTO_URL makes the control detect addresses and raise the wxTextUrlEvent that OnUrl and
    // HandleUrlMouse work on.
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
    // Both Enter keys become 13, so the rules need to know one code. Ctrl with the keypad Enter,
    // for example, is tested as {13, true, false, false}.
    const int code =
        event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER ? 13 : event.GetKeyCode();
    return IsSendKey(SendKeysOf(account.GetPreferences().m_Keys),
                     {code, event.ControlDown(), event.ShiftDown(), event.AltDown()});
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
    // Styles for a received line are the starting point; the two tests below replace them for sent
    // and system lines.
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
    // The text is cut for display alone; the line itself stays whole, and ApplyCommonEffects logs
    // from a separate text.
    const wxString shown = ::AppendMessageLine(
        display, wxString::FromUTF8(CutWithMarker(line.m_Text, MaxShownMessageBytes)), timestamp,
        wxString::FromUTF8(line.m_UserName), wxString::FromUTF8(line.m_Name),
        wxString::FromUTF8(m_Client->GetUsername()), fonts.GetStyle(nameStyle), fonts.GetStyle(messageStyle),
        nameColour);
    // This may remove text from the top, so character positions a caller noted before the append
    // can be out of date afterwards.
    KeepShownHistory(display);
    return shown;
}

void CChatBaseDlg::KeepShownHistory(CChatTextCtrl& display)
{
    const long characters = display.GetLastPosition();
    const int lines = display.GetNumberOfLines();
    if (characters <= MaxShownCharacters && lines <= MaxShownLines)
        return;
    // Whole lines from the top, down to nine tenths of both bounds, so that trimming is rare.
    long cut = 0;
    // If MaxShownLines were 1000 and the control held 1001 lines, the cut would fall at the start
    // of row 101. That drops rows 0 to 100 and leaves 900 lines.
    if (lines > MaxShownLines)
        cut = display.XYToPosition(0, lines - MaxShownLines * 9 / 10);
    // The character bound is tested on what the line cut would leave. With a bound of 10000 and
    // 12000 characters, the search starts at position 3000; if that lies inside a row, the cut
    // moves to the start of the next one, so at most 9000 remain. The larger of the two cuts is
    // used.
    if (characters - cut > MaxShownCharacters) {
        long column = 0;
        long row = 0;
        if (display.PositionToXY(characters - MaxShownCharacters * 9 / 10, &column, &row))
            cut = std::max(cut, column == 0 ? display.XYToPosition(0, row) : display.XYToPosition(0, row + 1));
    }
    // Nothing can be cut when one long row holds all the text: there is no next row, XYToPosition
    // returns -1, and the maximum stays 0.
    if (cut <= 0)
        return;
    display.Remove(0, cut);
    OnDisplayTrimmed(display, cut);
}

void CChatBaseDlg::OnDisplayTrimmed(CChatTextCtrl& display, long removed)
{
    // Keeps m_RecentLength equal to the old log text still shown. With 500 recent characters,
    // removing 200 leaves 300 and removing 800 leaves 0. Other displays are ignored because the
    // member describes the current one.
    if (&display == GetCurrentDisplay())
        m_RecentLength = static_cast<int>(std::max<long>(0, m_RecentLength - removed));
}

// Prints a system line in the display. It goes through AppendMessageLine alone, so a notice is not
// written to the conversation log from here.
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

// Must run before the first line of the conversation is printed: m_RecentLength is taken from the
// length of the whole display, and SaveConversation would leave out whatever was already there.
// With no path, an unreadable log or an empty one, the display and m_RecentLength stay as they
// are.
void CChatBaseDlg::LoadRecentConversation(CChatTextCtrl& display, const std::string& path)
{
    std::string text;
    if (path.empty() || !ReadRecentTextLog(path, text) || text.empty())
        return;
    // Text logs end their lines with CR LF; the display wants LF alone.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    CPreferenceStore& preferences = m_Client->GetPreferences();
    // The default style has to be set before the append, since it applies to text added after it.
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
    // The input's background is preferred because it is the colour in use; before the input exists
    // the preference stands in. An invalid colour leaves the base at its default.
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
    // Focus is given back here if the top-level window itself held it. Raise follows only if the
    // pop-up really changed the active window, which avoids needless activation events. When
    // another program was in front, foreground is null and neither step runs.
    if (foreground && focus == foreground)
        focus->SetFocus();
    if (foreground && wxGetActiveWindow() != foreground)
        foreground->Raise();
}

void CChatBaseDlg::AlertBuzz(const ContactPtr& contact)
{
    // The sound comes before the tests below, so switching off buzz pop-ups or being away
    // suppresses the pop-up and not the sound. The ordinary message sound stands in when
    // PlayAlertSound returns false.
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
    // A window in the foreground normally needs no pop-up. The exception takes both flags: a new
    // conversation that is not forced, or a forced message in an existing one, still stops here.
    if (!(newConversation && force) && IsForeground())
        return;
    // -1 means that no enabled alert fits. The new conversation alert is tested last so that it
    // replaces the message alert: with both enabled, a first message uses ALERT_NEW_CONVERSATION
    // and a later one ALERT_MESSAGE_RECEIVED.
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
        // The control is a child of the pane and is deleted with it, so the pointer is cleared
        // first.
        m_IconControl = nullptr;
        pane->Destroy();
    }
}

void CChatBaseDlg::SetContactIcon(const wxImage& image)
{
    wxWindow* pane = GetIconPane();
    if (!pane)
        return;
    // An invalid image and the stock "no icon" picture are treated alike: both count as
    // placeholders, and the icon control is told so through its last argument.
    const bool placeholder = !image.IsOk() || IsNoContactIconImage(image);
    const wxImage shown = image.IsOk() ? image : GetNoContactIconImage();
    // This deletes the previous icon control, which m_IconControl still points to until the next
    // line.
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
    // SetSizer also deletes the sizer left by an earlier call, so repeated icon changes do not
    // pile up sizers.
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
    // With an empty store the path would be the bare file name, looked up in the working
    // directory.
    if (file.empty() || store.empty())
        return;
    // The two parts are joined as they are, so the folder name has to bring its own trailing
    // separator. ResolveIconOffer builds its path the same way.
    const wxString path = store + wxString::FromUTF8(file);
    if (wxFileName::FileExists(path))
        wxRemoveFile(path);
}

// ---- carrying out a model's effects ----

void CChatBaseDlg::ApplyCommonEffects(const CConversationEffects& effects, const ContactPtr& contact,
                                      CChatTextCtrl& display, ELogDirection direction)
{
    if (effects.m_Line)
        AppendMessageLine(display, *effects.m_Line);
    if (effects.m_Log)
        ShowLogFailure(LogConversationMessage(*m_Client, *contact, effects.m_Log->m_Text,
                                              wxDateTime(static_cast<time_t>(effects.m_Log->m_Time)),
                                              effects.m_Log->m_Count, effects.m_Log->m_Name, direction));
    if (!effects.m_UrlText.empty())
        m_Client->AddUrlsToHistory(effects.m_UrlText, effects.m_UrlComment);
    switch (effects.m_Sound) {
    case EConversationSound::Received:
        PlayReceivedSound();
        break;
    case EConversationSound::Buzz:
        AlertBuzz(contact);
        break;
    case EConversationSound::Sent:
        PlaySentSound();
        break;
    case EConversationSound::None:
        break;
    }
    if (effects.m_Popup)
        ShowMessagePopup(wxString::FromUTF8(effects.m_Popup->m_Text), contact, effects.m_Popup->m_NewConversation,
                         effects.m_Popup->m_Force);
    if (!effects.m_UnknownSender.empty())
        RememberUnknownSender(effects.m_UnknownSender);
    if (effects.m_RequestGoOnline)
        RequestGoOnline(m_Client);
    if (effects.m_RemoveIconPane && GetIconPane()) {
        // Fit lays the window out again without the pane but also shrinks it to its contents, so
        // the earlier client size is saved and put back. If the pane is already gone, the window
        // is not resized at all.
        const wxSize client = GetClientSize();
        RemoveIconPane();
        Fit();
        SetClientSize(client);
    }
    if (effects.m_IconOnList)
        m_Client->GetPreferences().m_BuddyIcons.SetOnList(*effects.m_IconOnList);
}

void CChatBaseDlg::ShowLogFailure(const std::string& failure)
{
    if (!failure.empty())
        SetStatusText(wxString::FromUTF8(failure));
}

// Settles an offered icon and returns the effects, which the caller still has to apply. Data that
// does not decode as a picture yields empty effects without the model being asked.
CConversationEffects CChatBaseDlg::ResolveIconOffer(CConversationModel& model, const CIconOffer& offer)
{
    const std::vector<std::uint8_t>& png = offer.m_Png;
    const wxImage image = DecodePicture(png);
    if (!image.IsOk())
        return CConversationEffects();
    EIconAnswer answer = offer.m_Decision == EIconDecision::Decline ? EIconAnswer::Decline : EIconAnswer::Accept;
    // The user is asked only when the decision is left open. Without an installed question the
    // answer is Decline, so no icon is taken unasked.
    if (offer.m_Decision == EIconDecision::Ask) {
        const auto& ask = GetConversationWindowServices().m_AskContactIcon;
        answer = ask ? ask(*m_Client, this, model.GetContact()->GetAlias(), image) : EIconAnswer::Decline;
    }
    CConversationEffects effects = model.ResolveIcon(offer, answer);
    // The model names a file when the icon is to be stored. The original PNG bytes are written,
    // not the decoded image, and "wb" replaces an older file of that name.
    if (!effects.m_IconFile.empty()) {
        const wxString path =
            m_Client->GetPreferences().m_BuddyIcons.GetIconStoreFolder() + wxString::FromUTF8(effects.m_IconFile);
        wxFFile file(path, "wb");
        if (file.IsOpened())
            file.Write(png.data(), png.size());
    }
    return effects;
}

ELogDirection CChatBaseDlg::IncomingLogDirection(const CXmlNode& root)
{
    const CXmlNode* form = FirstChildElement(root);
    // A ConvMsg whose first child element is AwayResp is this user's own automatic answer, so it
    // is logged as sent although it passes through the incoming path.
    const bool ownAnswer = root.GetName() == "ConvMsg" && form && form->GetName() == "AwayResp";
    return ownAnswer ? ELogDirection::Sent : ELogDirection::Received;
}

// ---- what one-to-one windows share ----

wxString CChatBaseDlg::FormatLocalTimeStatus(const CContact& contact)
{
    const wxString alias = wxString::FromUTF8(contact.GetAlias());
    // An offset of -1 stands for "unknown" here, so it is never used as one minute behind UTC.
    if (contact.GetUtcOffsetMinutes() != -1) {
        // The offset is added to the current time and the sum is printed as UTC, which gives the
        // contact's wall clock. At 12:00 UTC an offset of 330 adds 19800 seconds and shows 17:30.
        // Printing in local time would add this computer's own offset on top, and a "GMT" label
        // would be wrong for the shifted time.
        const wxDateTime there(static_cast<time_t>(ChatNow() + contact.GetUtcOffsetMinutes() * 60LL));
        wxString time = there.Format("%c", wxDateTime::UTC);
        time.Replace("GMT", "");
        return wxString::Format(_("%s's local time is: %s"), alias, time.Trim());
    }
    if (contact.GetUserId() == CConversationModel::SystemContactId)
        return _("You cannot message *Talvera*");
    return wxString::Format(_("%s's local time is not available"), alias);
}

CConversationEnvironment CChatBaseDlg::MakeChatEnvironment(const ContactPtr& contact)
{
    // The macro test captures this window, so the environment must not be used after the window is
    // gone. The send function captures the account pointer and its own copy of the contact
    // instead.
    CConversationEnvironment environment =
        MakeConversationEnvironment(*m_Client, contact, [this] { return AreMacrosDisabled(); });
    environment.m_Now = [] { return ChatNow(); };
    CClientCore* account = m_Client;
    environment.m_Send = [account, contact](std::unique_ptr<CXmlMessage> message, bool queue) {
        SendChatMessage(*account, contact, std::move(message), queue);
    };
    return environment;
}

void CChatBaseDlg::InstallFileDropTarget()
{
    // SetDropTarget takes ownership, so the object is not deleted here.
    SetDropTarget(new CChatDropTarget(*this));
}

void CChatBaseDlg::ExpandInputMacros(const CContact* contact)
{
    if (!m_Input || AreMacrosDisabled())
        return;
    const std::string text = m_Input->GetValue().utf8_string();
    const std::string expanded = ExpandOutgoingText(*m_Client, contact, text, true, false);
    // Leaving early when nothing changed keeps the insertion point where the user had it.
    if (expanded == text)
        return;
    // ChangeValue, unlike SetValue, raises no text event, so the expansion is not taken for
    // typing.
    m_Input->ChangeValue(wxString::FromUTF8(expanded));
    ResetInputStyle();
    m_Input->SetInsertionPointEnd();
}

void CChatBaseDlg::UpdateConversationMenus(const CChatTextCtrl& display, const CContact& contact,
                                           IConversationWhiteboard* whiteboard)
{
    wxMenuBar* bar = GetMenuBar();
    if (!bar)
        return;
    const bool hasText = !display.IsEmpty();
    bar->Enable(ID_CONV_SAVE, hasText);
    bar->Enable(ID_CONV_CLEAR, hasText);
    // A whiteboard with something drawn on it stays reachable after the peer has disconnected; an
    // empty one needs a connection.
    const bool drawn = whiteboard && !whiteboard->IsFirstPageEmpty();
    const bool enabled = IsPeerConnected(m_Client, &contact) || drawn;
    bar->Enable(ID_CONV_WHITEBOARD, enabled);
    // The menu entries are taken for granted, but the toolbar and its whiteboard button are
    // optional, so they are looked up first.
    if (wxToolBar* tools = GetToolBar(); tools && tools->FindById(ID_CONV_TOOL_WHITEBOARD))
        tools->EnableTool(ID_CONV_TOOL_WHITEBOARD, enabled);
    UpdateMenus(bar);
}

CSendKeys SendKeysOf(const CKeysPreferences& keys)
{
    CSendKeys sending;
    sending.m_EnterSends = keys.IsEnterSends();
    sending.m_ShiftEnterSends = keys.IsShiftEnterSends();
    sending.m_CtrlEnterSends = keys.IsCtrlEnterSends();
    sending.m_AltSSends = keys.IsAltSSends();
    return sending;
}

IConversationWhiteboard* CWhiteboardSlot::Get()
{
    // An empty m_Window means that the whiteboard's window is gone, which leaves m_Whiteboard
    // dangling. Reading the slot through Get clears it before anyone can use it.
    if (m_Whiteboard && !m_Window)
        m_Whiteboard = nullptr;
    return m_Whiteboard;
}

void CWhiteboardSlot::Destroy()
{
    if (wxTopLevelWindow* window = m_Window.get())
        window->Destroy();
    // A top-level window may be deleted some time after Destroy returns, so the pointer is dropped
    // now and Get cannot hand out a closing whiteboard.
    m_Whiteboard = nullptr;
}

IConversationWhiteboard* CChatBaseDlg::GetWhiteboard(CWhiteboardSlot& slot, const ContactPtr& contact,
                                                     const std::string& title)
{
    // An open whiteboard is reused, and contact and title matter only when a new one is made. The
    // result is null if no factory is installed or it returns nothing; the next call then tries
    // again.
    if (!slot.Get())
        if (const auto& create = GetConversationWindowServices().m_CreateWhiteboard) {
            slot.m_Whiteboard = create(*m_Client, *this, this, contact, title);
            slot.m_Window = slot.m_Whiteboard ? slot.m_Whiteboard->GetWindow() : nullptr;
        }
    return slot.m_Whiteboard;
}

// On true, outgoing holds the text to send, which is the model's version and not necessarily the
// one passed in. On false, refusal holds the status text. The other output is left untouched.
bool CChatBaseDlg::CheckBeforeSending(CConversationModel& model, const std::string& text, std::string& outgoing,
                                      wxString& refusal)
{
    const CSendCheck check = model.CheckSend(text);
    bool allowed = check.m_Result == CSendCheck::Send;
    if (check.m_Result == CSendCheck::AskPassword)
        allowed = ConfirmPasswordSend(check.m_Text);
    if (allowed) {
        outgoing = check.m_Text;
        return true;
    }
    refusal = check.m_Result == CSendCheck::AskPassword ? _("Outgoing message has been blocked")
                                                        : wxString::FromUTF8(check.m_StatusText);
    return false;
}

void CChatBaseDlg::StopTypingAfterPause()
{
    if (m_Typing.OnTimer(ChatNow())) {
        SendConvStat(ConvStat::StoppedTyping);
        m_TypingTimer->Stop();
    }
}

// A null result has two meanings, told apart by refusal. It is filled when a full name was given
// that matches no permanent contact; it stays as it was when the text names nobody or when a
// prefix search finds nothing. Temporary contacts count as not found.
ContactPtr CChatBaseDlg::FindAtSignContact(const std::string& text, bool byPrefix, wxString& refusal) const
{
    const std::optional<std::string> name = AtSignName(text);
    if (!name)
        return nullptr;
    const CContactList& list = m_Client->GetContactList();
    const ContactPtr contact = byPrefix ? list.FindContactByAliasPrefix(*name) : list.FindContactByAlias(*name, true);
    if (contact && !contact->IsTemporary())
        return contact;
    if (!byPrefix)
        refusal = wxString::Format(_("%s is not a contact on your contact list"), wxString::FromUTF8(*name));
    return nullptr;
}
