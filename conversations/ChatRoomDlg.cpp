/*
 * Shows one conference and carries user actions to its model. Actions and session events go to the
 * model, and the effects it answers with are carried out by Apply, which updates the display,
 * participant list, log, sounds and status text. A link object stands for the window in the
 * conference registry. Construction has a fixed order: model and link, menus, controls, bindings,
 * opening effects, registration. Leave undoes this once, from Destroy or at the latest from the
 * destructor, and the flag it sets stops later typing, sending and session events from reaching
 * the model.
 */
#include "conversations/ChatRoomDlg.h"

#include "contacts/BuddyListDlg.h"
#include "contacts/ContactListEditor.h"
#include "contacts/ContactWindowServices.h"
#include "conversations/ChatConsolidatedListCtrl.h"
#include "conversations/ChatRoomInviteDlg.h"
#include "conversations/ChatStatusBar.h"
#include "conversations/ConversationEvents.h"
#include "conversations/ConversationFacade.h"
#include "conversations/ConversationLog.h"
#include "conversations/ConversationLogOpening.h"
#include "core/ChatTextCtrl.h"
#include "core/ContentFit.h"
#include "core/UrlOpener.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "layouts/ConferenceLayouts.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"

#include <wx/button.h>
#include <wx/dnd.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/splitter.h>

#include <algorithm>

namespace {

constexpr char kWindowName[] = "_ChatRooms";
// Stands in the local-time column when a participant has written something but the local time of
// that message is not known. It is translated on use, and the column is made wide enough for the
// translation.
constexpr char kUnavailableTime[] = "Unavailable--add to contact list";

// The values are the list's column numbers and also index kColumns, so both must keep the same
// order. The run from ColumnName to ColumnCount matters too: BuildControls adds up those widths to
// place the splitter.
enum EColumn : int
{
    ColumnName,
    ColumnStatus,
    ColumnCount,
    ColumnLastMessage,
    ColumnLocalTime,
    ColumnInvitedBy
};

struct CColumn
{
    // Untranslated; BuildControls translates it when the window is built.
    const char* m_Title;
    // The smallest width, in device-independent pixels. A longer translated title makes the column
    // wider.
    int m_Width;
};

const CColumn kColumns[] = {{"Name", 80},         {"Status", 66},
                            {"#", 30},            {"Last Message", 90},
                            {"Last Message Local Time", 200}, {"Invited By", 80}};

// The participant menu's items and the menu-bar commands they stand for.
const std::pair<int, int> kParticipantTwins[] = {
    {ID_PARTICIPANT_STATUS_PROFILE, ID_CONV_STATUS_PROFILE},
    {ID_PARTICIPANT_VIEW_LOG, ID_CONV_VIEW_LOG},
    {ID_PARTICIPANT_DIRECTORY_INFO, ID_CONV_DIRECTORY_INFO},
    {ID_PARTICIPANT_URL_HISTORY, ID_CONV_CONTACT_URLS},
    {ID_PARTICIPANT_SEND_FILE, ID_CONV_SEND_FILE},
    {ID_PARTICIPANT_SHARED_FILES, ID_CONV_SHARED_FILES},
    {ID_PARTICIPANT_VOICE_CHAT, ID_CONV_VOICE_CHAT},
    {ID_PARTICIPANT_CONFERENCES, ID_CONV_CONFERENCE_LIST},
    {ID_PARTICIPANT_NEW_CONFERENCE, ID_CONV_INVITE_NEW},
    {ID_PARTICIPANT_RESET_CONNECTION, ID_CONV_RESET_CONNECTION},
    {ID_PARTICIPANT_DISABLE_DIRECT, ID_CONV_DISABLE_DIRECT}};

// Items of the participant menu that need a current contact.
const int kParticipantContactItems[] = {ID_PARTICIPANT_STATUS_PROFILE, ID_PARTICIPANT_VIEW_LOG,
                                        ID_PARTICIPANT_URL_HISTORY,    ID_PARTICIPANT_SEND_FILE,
                                        ID_PARTICIPANT_SHARED_FILES,   ID_PARTICIPANT_VOICE_CHAT,
                                        ID_PARTICIPANT_CONFERENCES,    ID_PARTICIPANT_INVITE,
                                        ID_PARTICIPANT_RESET_CONNECTION};

// Turns the model's UTF-8 into a wxString. Text that is not valid UTF-8 comes back empty.
wxString FromUtf8(const std::string& text)
{
    return wxString::FromUTF8(text);
}

// Files dropped on a participant's row go to the contact whose alias is the row's name.
class CParticipantDropTarget : public wxFileDropTarget
{
public:
    CParticipantDropTarget(CChatRoomDlg& window, wxListCtrl& list) : m_Window(window), m_List(list) {}

    // The coordinates are relative to the list the target is set on, which lets the row under the
    // pointer be found. The result tells wxWidgets whether the drop was taken.
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override
    {
        std::vector<std::string> files;
        for (const wxString& name : names)
            files.push_back(name.utf8_string());
        return SendFilesDroppedOnLine(m_List, m_Window.GetClient(), &m_Window, x, y, files);
    }

private:
    // Both references are borrowed: the list owns this target, and the list is itself inside the
    // window.
    CChatRoomDlg& m_Window;
    wxListCtrl& m_List;
};

} // namespace

// The window as the conference registry sees it.
class CChatRoomDlg::CRoomLink : public CConferenceRoom
{
public:
    explicit CRoomLink(CChatRoomDlg& window) : m_Window(window) {}
    CConferenceModel& GetModel() override { return m_Window.GetModel(); }
    // QueueEvent takes ownership of the event and delivers it later from the event loop, not
    // inside this call.
    void Post(wxEvent* event) override { m_Window.QueueEvent(event); }
    // Effects that come in through the registry take the same path as those of the window's own
    // commands.
    void Show(const CConferenceEffects& effects) override { m_Window.Apply(effects); }
    // Goes straight to Destroy and not through the close event, so the user is not asked about
    // disconnecting invitees.
    void Close() override { m_Window.Destroy(); }
    void RefreshToolbar() override { m_Window.RebuildToolbar(); }
    CChatRoomDlg& GetWindow() { return m_Window; }

private:
    CChatRoomDlg& m_Window;
};

CChatRoomDlg::CChatRoomDlg(CClientCore& client, const CConferenceOpening& opening, wxWindow* owner)
{
    Create(client, kWindowName, owner);
    // Fixed here for the window's lifetime: lines are logged under this name and the log viewer
    // opens the file built from it.
    m_LogName = ConferenceLogName(opening.m_RoomName, opening.m_RoomId);
    // The callbacks capture this window, so the model must not use them once the window is gone.
    CConferenceWindowAccess access;
    access.m_MacrosDisabled = [this] { return AreMacrosDisabled(); };
    access.m_ApplyWhiteboard = [this](const CXmlNode& command) {
        // Returned with its default values when there is no whiteboard to take the command.
        CWhiteboardOutcome outcome;
        if (IConversationWhiteboard* whiteboard = GetWhiteboard()) {
            outcome.m_Changed = whiteboard->OnWhiteboardMessage(command);
            outcome.m_Shown = whiteboard->GetWindow()->IsShown();
        }
        return outcome;
    };
    // Looks at the holder directly and does not go through GetWhiteboard; no whiteboard window
    // simply counts as not shown.
    access.m_IsWhiteboardShown = [this] { return m_Whiteboard.m_Window && m_Whiteboard.m_Window->IsShown(); };
    m_Model = MakeConferenceModel(client, opening.m_RoomId, opening.m_RoomName, std::move(access));
    m_Link = std::make_unique<CRoomLink>(*this);

    BuildMenus();
    BuildControls();
    BindEvents();
    // Opening already yields effects, and Apply writes them to the display and the participant
    // list, so the controls must exist by now.
    Apply(opening.m_AsHost ? m_Model->OpenAsHost() : m_Model->OpenAsGuest(opening.m_HostId, opening.m_HostName));
    // Comes after the controls and the opening effects, so that the registry cannot reach a
    // half-built window. The result is kept because Leave unregisters only what was registered.
    m_Registered = RegisterConference(client.GetUserId(), *m_Link);
    // The opening effects may have put text on the display, which decides whether Save and Clear
    // are enabled.
    RefreshMenus();
}

// Covers a window deleted without Destroy. After Destroy the call returns at once, because m_Left
// is already set.
CChatRoomDlg::~CChatRoomDlg()
{
    Leave();
}

bool CChatRoomDlg::Destroy()
{
    // The account still exists now; by the time the window is deleted it may not.
    Leave();
    return CChatBaseDlg::Destroy();
}

// Takes the window out of the conference, once. Both Destroy and the destructor call it, and a
// second call, or one without a model, does nothing.
void CChatRoomDlg::Leave()
{
    if (m_Left || !m_Model)
        return;
    // Set before the steps below, so that a call coming back here from one of them returns
    // immediately.
    m_Left = true;
    // With m_Left set, GetWhiteboard no longer asks the base for a whiteboard but returns what the
    // holder has.
    m_Whiteboard.Destroy();
    SavePosition();
    m_Model->Leave();
    if (m_Registered)
        UnregisterConference(m_Client->GetUserId(), *m_Link);
    m_Registered = false;
}

// The registry knows the window by this link, so the same object serves for registering,
// unregistering and looking up.
CConferenceRoom& CChatRoomDlg::GetRoom()
{
    return *m_Link;
}

// Null for a null room and for a room that is not backed by one of these windows.
CChatRoomDlg* CChatRoomDlg::FromRoom(CConferenceRoom* room)
{
    auto* link = dynamic_cast<CRoomLink*>(room);
    return link ? &link->GetWindow() : nullptr;
}

// ---- construction ----

void CChatRoomDlg::BuildMenus()
{
    wxMenuBar* bar = ChatRoomMenuBar();
    InsertEditMenu(bar);
    SetMenuBar(bar);
    InsertMassMessageItem();
    bar->Check(ID_CONV_SHOW_STATUS_BAR, m_Client->GetPreferences().m_Chat.IsShowStatusBar());
}

// Creates the layout, finds its controls by id and fills in columns, size, title and icons. It
// reads the room name from the model, which must therefore exist first.
void CChatRoomDlg::BuildControls()
{
    CPreferenceStore& preferences = m_Client->GetPreferences();
    ChatRoomLayout(m_Panel, false, true);
    m_SendButton = wxDynamicCast(m_Panel->FindWindow(ID_CHAT_SEND), wxButton);
    m_SendButton->Show(preferences.m_Chat.IsShowSend());
    m_Participants = wxDynamicCast(m_Panel->FindWindow(ID_ROOM_PARTICIPANTS), wxListCtrl);

    m_Display = CreateTextControls(m_Panel->FindWindow(ID_CHAT_DISPLAY_PANE), m_Panel->FindWindow(ID_CHAT_INPUT_PANE));
    RebuildToolbar();
    ResetInputStyle();

    // At least the stated widths, and wide enough for the titles and the fixed texts.
    const int padding = FromDIP(16);
    for (std::size_t column = 0; column < std::size(kColumns); ++column) {
        const wxString title = wxGetTranslation(kColumns[column].m_Title);
        // The larger of two widths wins. On an unscaled display a title of 70 pixels needs 70 + 16
        // = 86, which beats a stated 80; one of 40 needs 56, and the 80 stays.
        int width = std::max(FromDIP(kColumns[column].m_Width), m_Participants->GetTextExtent(title).x + padding);
        if (column == ColumnLocalTime)
            width = std::max(width, m_Participants->GetTextExtent(wxGetTranslation(kUnavailableTime)).x + padding);
        m_Participants->InsertColumn(static_cast<long>(column), title, wxLIST_FORMAT_LEFT, width);
    }
    // The list takes ownership of the drop target and deletes it.
    m_Participants->SetDropTarget(new CParticipantDropTarget(*this, *m_Participants));

    // The default size and place come first, so that a remembered position can then replace them.
    SetSize(WidenForBars(*this, FromDIP(wxSize(InitialWidth, InitialHeight))));
    Centre();
    RestorePosition(true, false);
    // After the remembered size, so that the list keeps its width whatever the window's: the
    // first three columns whole, with the list's border and a vertical scroll bar beside them.
    if (auto* outer = wxDynamicCast(m_Panel->FindWindow(ID_ROOM_OUTER_SPLITTER), wxSplitterWindow)) {
        // Lets the sizers give the controls their real sizes before the list is measured and the
        // sash moved.
        m_Panel->Layout();
        int columns = 0;
        for (int column = ColumnName; column <= ColumnCount; ++column)
            columns += m_Participants->GetColumnWidth(column);
        // Outer width less client width is what the list's border takes up.
        const int frame = m_Participants->GetSize().GetWidth() - m_Participants->GetClientSize().GetWidth();
        const int scrollBar = wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_Participants);
        // With the stated widths unscaled, the columns make 80 + 66 + 30 = 176; a border of 4 and
        // a scroll bar of 17 bring that to 197, used unless ParticipantPaneWidth is larger.
        // GetMetric gives -1 for an unknown metric, hence the floor of 0.
        outer->SetSashPosition(std::max(FromDIP(ParticipantPaneWidth), columns + frame + std::max(0, scrollBar)));
    }
    SetTitle(FromUtf8(m_Model->GetRoomName() + m_Client->FormatAccountSuffix()));
    SetIcons(GetNormalIcons());
    FocusInput();
}

// Connects controls, menu commands and session events to their handlers. It runs after
// BuildControls because it binds directly on the input, the display and the participant list.
void CChatRoomDlg::BindEvents()
{
    m_Input->Bind(wxEVT_TEXT, &CChatRoomDlg::OnInputChanged, this);
    m_Input->Bind(wxEVT_CHAR, &CChatRoomDlg::OnChar, this);
    m_Display->Bind(wxEVT_TEXT_URL, [this](wxTextUrlEvent& event) { OnUrl(event); });
    m_Display->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) { CopySelection(event); });
    m_Participants->Bind(wxEVT_LIST_ITEM_SELECTED, &CChatRoomDlg::OnParticipantSelected, this);
    // Losing a selection matters as much as gaining one: the menu items that depend on the current
    // participant must be disabled again.
    m_Participants->Bind(wxEVT_LIST_ITEM_DESELECTED, &CChatRoomDlg::OnParticipantSelected, this);
    m_Participants->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CChatRoomDlg::OnParticipantActivated, this);
    m_Participants->Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CChatRoomDlg::OnParticipantMenu, this);
    Bind(wxEVT_BUTTON, &CChatRoomDlg::OnSend, this, ID_CHAT_SEND);
    Bind(wxEVT_CLOSE_WINDOW, &CChatRoomDlg::OnClose, this);
    Bind(wxEVT_MENU_OPEN, &CChatRoomDlg::OnMenuOpen, this);
    // Bound after the base's handlers of the same ids, so these come first.
    for (int id : {(int)ID_ROOM_VIEW_LOG, (int)ID_CONV_TOOL_VIEW_LOG})
        Bind(wxEVT_MENU, &CChatRoomDlg::OnViewLog, this, id);
    Bind(wxEVT_MENU, &CChatRoomDlg::OnSaveLog, this, ID_ROOM_SAVE);
    Bind(wxEVT_MENU, &CChatRoomDlg::OnClear, this, ID_ROOM_CLEAR);
    for (int id : {(int)ID_CONV_WHITEBOARD, (int)ID_CONV_TOOL_WHITEBOARD})
        Bind(wxEVT_MENU, &CChatRoomDlg::OnWhiteboardMenu, this, id);
    Bind(wxEVT_MENU, &CChatRoomDlg::OnViewDirectoryInfo, this, ID_CONV_DIRECTORY_INFO);
    Bind(wxEVT_MENU, &CChatRoomDlg::OnInvite, this, ID_ROOM_INVITE);
    Bind(wxEVT_MENU, &CChatRoomDlg::OnCleanList, this, ID_ROOM_CLEAN);
    Bind(wxEVT_MENU, &CChatRoomDlg::OnKick, this, ID_ROOM_KICK);
    Bind(wxEVT_MENU, &CChatRoomDlg::OnSelfInviteDefault, this, ID_ROOM_SELF_INVITE_DEFAULT);
    // One handler serves the whole id range; it works out the group from the id.
    Bind(wxEVT_MENU, &CChatRoomDlg::OnSelfInviteGroup, this, ID_ROOM_SELF_INVITE_GROUP_FIRST,
         ID_ROOM_SELF_INVITE_GROUP_LAST);
    for (const auto& twin : kParticipantTwins)
        Bind(wxEVT_MENU, &CChatRoomDlg::OnParticipantCommand, this, twin.first);
    // Event types of other files: read here, after their static initialisation.
    const wxEventType roomEvents[] = {EVT_XML_MESSAGE,       EVT_PEER_CONNECTED,  EVT_PEER_CONNECT_FAILED,
                                      EVT_PEER_DISCONNECTED, EVT_CONTACT_CHANGED, EVT_CONTACT_RENAMED};
    for (wxEventType type : roomEvents)
        Bind(wxEventTypeTag<wxCommandEvent>(type), [this](wxCommandEvent& event) {
            // A window on its way out lets what still arrives go (the event frees its payload).
            if (!m_Left)
                Apply(HandleConferenceEvent(*m_Model, event));
        });
}

// ---- what the base asks for ----

wxIconBundle CChatRoomDlg::GetNormalIcons() const
{
    return m_Client->GetPreferences().m_Theme.GetConferenceIcons();
}

// The element goes to the conference's model, so the contact the base passes is not used. After
// Leave nothing is sent, and the element is freed on return.
void CChatRoomDlg::SendWrapped(std::unique_ptr<CXmlNode> element, const ContactPtr&)
{
    if (element && !m_Left)
        m_Model->SendWhiteboard(std::move(element));
}

void CChatRoomDlg::OnUrl(wxTextUrlEvent& event)
{
    const wxMouseEvent& mouse = event.GetMouseEvent();
    // Only the press of the left button opens the link; other mouse events over it, drags
    // included, go to the shared handling.
    if (!mouse.LeftDown() || mouse.Dragging()) {
        HandleUrlMouse(*m_Display, event);
        return;
    }
    // Lets the text control process the click as well.
    event.Skip();
    const wxString url = m_Display->GetRange(event.GetURLStart(), event.GetURLEnd());
    OpenUrl(url, m_Client->GetUserId(), this);
    // The link is filed in the history under the conference's name.
    if (IsUrlHistoryEnabled(false))
        m_Client->AddUrlsToHistory(url.utf8_string(), m_Model->GetRoomName());
}

void CChatRoomDlg::CopySelection(wxMouseEvent& event)
{
    // The control must still see the button release to finish its own selection handling.
    event.Skip();
    if (m_Display && m_Display->HasFocus())
        AutoCopySelection(*m_Display);
}

// The contact for the current row, looked up by the user id kept in the row's data. Null without
// such a row, and callers must also expect null for a participant who is not a known contact.
ContactPtr CChatRoomDlg::GetCurrentContact() const
{
    if (!m_Participants)
        return nullptr;
    const long row = m_Participants->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
    if (row < 0)
        return nullptr;
    return m_Client->GetContactList().FindContact(static_cast<std::int32_t>(m_Participants->GetItemData(row)));
}

void CChatRoomDlg::PlayReceivedSound()
{
    PlayAlertSound(ALERT_MESSAGE_RECEIVED_ROOM);
}

// ---- the model's effects ----

void CChatRoomDlg::Apply(const CConferenceEffects& effects)
{
    for (const CConferenceEffect& effect : effects) {
        switch (effect.m_Kind) {
        case EConferenceEffect::Notice:
            AddNotice(*m_Display, FromUtf8(effect.m_Text), false);
            break;
        case EConferenceEffect::Message: {
            CConversationLine line;
            line.m_Text = effect.m_Text;
            line.m_UserName = effect.m_Username;
            line.m_Name = effect.m_Name;
            line.m_Time = effect.m_Time;
            line.m_Count = effect.m_Count;
            line.m_Style = effect.m_Own ? ELineStyle::ToOthers : ELineStyle::FromOthers;
            // The account's own lines, and lines of someone without an assigned colour, are
            // written with wxNullColour, which names no particular colour.
            const auto colour = m_NameColours.find(effect.m_UserId);
            AppendMessageLine(*m_Display, line,
                              effect.m_Own || colour == m_NameColours.end() ? wxNullColour : colour->second);
            break;
        }
        case EConferenceEffect::Log:
            ShowLogFailure(LogConferenceLine(*m_Client, m_LogName, effect.m_Text, effect.m_Name, effect.m_Count));
            break;
        // Both kinds are treated alike, by what is there now: the member is read fresh from the
        // model, a missing row is added and an existing one rewritten. If the member has already
        // gone from the model, nothing happens.
        case EConferenceEffect::RowAdded:
        case EConferenceEffect::RowChanged:
            if (const CConferenceMember* member = m_Model->FindMember(effect.m_UserId)) {
                const long row = FindRow(member->m_UserId);
                if (row < 0)
                    AddRow(*member);
                else
                    WriteRow(row, *member);
            }
            break;
        case EConferenceEffect::RowRemoved:
            if (const long row = FindRow(effect.m_UserId); row >= 0)
                m_Participants->DeleteItem(row);
            // Done even when no row was found. Someone who comes back is given the next colour,
            // not the former one.
            m_NameColours.erase(effect.m_UserId);
            break;
        case EConferenceEffect::ReceivedSound:
            PlayReceivedSound();
            break;
        case EConferenceEffect::SentSound:
            PlaySentSound();
            break;
        case EConferenceEffect::Flash:
            StartFlashing(ALERT_MESSAGE_RECEIVED_ROOM);
            break;
        case EConferenceEffect::StatusText:
            SetStatusText(FromUtf8(effect.m_Text));
            break;
        case EConferenceEffect::UrlHistory:
            m_Client->AddUrlsToHistory(effect.m_Text, effect.m_Name);
            break;
        case EConferenceEffect::ShowWhiteboard:
            if (IConversationWhiteboard* whiteboard = GetWhiteboard())
                whiteboard->GetWindow()->Show();
            break;
        case EConferenceEffect::UnknownSender:
            RememberUnknownSender(effect.m_Username);
            break;
        case EConferenceEffect::GoOnline:
            RequestGoOnline(m_Client);
            break;
        case EConferenceEffect::Raise:
            // An iconized window has to be restored first, since raising alone would leave it
            // minimized.
            if (IsIconized())
                Iconize(false);
            Raise();
            FocusInput();
            break;
        case EConferenceEffect::ClearInput:
            // ChangeValue, unlike SetValue, sends no text event, so clearing does not run
            // OnInputChanged.
            m_Input->ChangeValue(wxString());
            FocusInput();
            ResetInputStyle();
            break;
        case EConferenceEffect::OpenConversation:
            OpenConversationWith(m_Client->GetContactList().FindContact(effect.m_UserId));
            break;
        }
    }
}

// The row whose data is this user id, or -1. The cast must stay the same as in AddRow, or ids
// would no longer match.
long CChatRoomDlg::FindRow(std::int32_t userId) const
{
    return m_Participants->FindItem(-1, static_cast<wxUIntPtr>(userId));
}

void CChatRoomDlg::AddRow(const CConferenceMember& member)
{
    // Keeps a colour the participant already has, so that NextNameColour is not moved on for
    // nothing.
    if (m_NameColours.find(member.m_UserId) == m_NameColours.end())
        m_NameColours[member.m_UserId] = NextNameColour();
    // The row goes to the end, but the index InsertItem returns is the one to use from here on.
    const long row = m_Participants->InsertItem(m_Participants->GetItemCount(), FromUtf8(member.m_DisplayName));
    m_Participants->SetItemPtrData(row, static_cast<wxUIntPtr>(member.m_UserId));
    WriteRow(row, member);
}

// Rewrites all six cells from the member, so one call brings a row up to date whatever has
// changed.
void CChatRoomDlg::WriteRow(long row, const CConferenceMember& member)
{
    wxString lastMessage;
    wxString localTime;
    // Without a message so far, both time cells stay empty.
    if (member.m_LastMessageTime) {
        lastMessage = m_Client->GetPreferences().m_Chat.FormatTimestamp(
            wxDateTime(static_cast<time_t>(*member.m_LastMessageTime)), member.m_MessageCount);
        if (member.m_LastMessageLocalTime) {
            // The stored value already holds the participant's own clock time, so it is formatted
            // as UTC to keep this computer's zone out of it: 54000 seconds reads as 15:00 wherever
            // the window runs.
            localTime = wxDateTime(static_cast<time_t>(*member.m_LastMessageLocalTime)).Format(" %c", wxDateTime::UTC);
            // Removes the zone name where %c writes one; it would be misleading next to a
            // participant's local time.
            localTime.Replace("GMT", "");
        } else {
            localTime = wxGetTranslation(kUnavailableTime);
        }
    }
    m_Participants->SetItem(row, ColumnName, FromUtf8(member.m_DisplayName));
    m_Participants->SetItem(row, ColumnStatus, wxGetTranslation(ConferenceStateText(member.m_State)));
    m_Participants->SetItem(row, ColumnCount, wxString::Format("%d", member.m_MessageCount));
    m_Participants->SetItem(row, ColumnLastMessage, lastMessage);
    m_Participants->SetItem(row, ColumnLocalTime, localTime);
    m_Participants->SetItem(row, ColumnInvitedBy, FromUtf8(m_Model->GetInvitedByText(member)));
}

void CChatRoomDlg::InviteContacts(const std::vector<ContactPtr>& contacts)
{
    Apply(m_Model->InviteContacts(contacts));
}

// While the window is in use the base provides the whiteboard, titled by the room. After Leave
// only what the holder has is returned, which may be null.
IConversationWhiteboard* CChatRoomDlg::GetWhiteboard()
{
    if (m_Left)
        return m_Whiteboard.Get();
    return CChatBaseDlg::GetWhiteboard(m_Whiteboard, nullptr, m_Model->GetRoomName());
}

// ---- typing and sending ----

void CChatRoomDlg::OpenConversationWith(const ContactPtr& contact)
{
    // A null contact is ignored, so lookups can be passed in without a check.
    if (contact)
        OpenConversation(*m_Client, contact, true, true, m_Owner);
}

// Lets the model look at the input after each change. It may ask for a conversation to be opened,
// which empties the input, or for the text to be replaced; otherwise the text stays as typed.
void CChatRoomDlg::OnInputChanged(wxCommandEvent& event)
{
    event.Skip();
    if (m_Left)
        return;
    if (m_Input->GetNumberOfLines() <= 1)
        ResetInputStyle();
    const CConferenceComposition composition = m_Model->ComposeInput(m_Input->GetValue().utf8_string());
    if (composition.m_OpenConversation) {
        // No text event follows from ChangeValue, so this handler does not call itself; the same
        // holds for the replacement below.
        m_Input->ChangeValue(wxString());
        ResetInputStyle();
        OpenConversationWith(composition.m_OpenConversation);
        return;
    }
    if (composition.m_ReplaceInput) {
        m_Input->ChangeValue(FromUtf8(*composition.m_ReplaceInput));
        ResetInputStyle();
        // Replacing the text loses the caret position, and typing should go on after the new text.
        m_Input->SetInsertionPointEnd();
    }
}

void CChatRoomDlg::OnChar(wxKeyEvent& event)
{
    if (IsSendKeyEvent(*m_Client, event)) {
        // An empty event will do, since OnSend ignores its argument. The key is not skipped, so it
        // does not end up in the input.
        wxCommandEvent send;
        OnSend(send);
        return;
    }
    if (event.GetKeyCode() == WXK_ESCAPE) {
        // Not forced, so OnClose can still ask for confirmation and veto.
        Close(false);
        return;
    }
    event.Skip();
}

// Has the model check the input first and acts on its verdict. Nothing is sent for an empty
// verdict, a refusal or a declined password question.
void CChatRoomDlg::OnSend(wxCommandEvent&)
{
    if (m_Left)
        return;
    const CConferenceSendCheck check = m_Model->CheckSend(m_Input->GetValue().utf8_string());
    switch (check.m_Result) {
    case CConferenceSendCheck::Nothing:
        m_Input->ChangeValue(wxString());
        FocusInput();
        break;
    case CConferenceSendCheck::OpenConversation:
        m_Input->ChangeValue(wxString());
        ResetInputStyle();
        OpenConversationWith(check.m_Contact);
        break;
    case CConferenceSendCheck::Refused:
        // The input is left alone, so the user can change the text and try again.
        SetStatusText(FromUtf8(check.m_StatusText));
        break;
    case CConferenceSendCheck::AskPassword:
        // Declining keeps the typed text and only reports that the message was blocked.
        if (!ConfirmPasswordSend(check.m_Text)) {
            SetStatusText(FromUtf8(ConferenceText::Blocked));
            break;
        }
        // The input is not cleared here: that happens in Apply, when the model answers with a
        // ClearInput effect.
        Apply(m_Model->SendText(check.m_Text));
        break;
    case CConferenceSendCheck::Send:
        Apply(m_Model->SendText(check.m_Text));
        break;
    }
}

// ---- menus ----

std::int32_t CChatRoomDlg::GetSelectedUserId() const
{
    const long row = m_Participants->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
    // 0 stands for no selected participant, and callers test for it.
    return row < 0 ? 0 : static_cast<std::int32_t>(m_Participants->GetItemData(row));
}

wxString CChatRoomDlg::GetSelectedName() const
{
    const long row = m_Participants->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED | wxLIST_STATE_SELECTED);
    // The first column's text, that is the display name, or empty without a selected row. It
    // serves participants for whom there is no contact.
    return row < 0 ? wxString() : m_Participants->GetItemText(row);
}

// Works for the menu bar and for the popup menu alike. A participant without a contact cannot be
// kicked, because OnKick takes the user id from the contact.
void CChatRoomDlg::UpdateKickItem(wxMenu& menu)
{
    const ContactPtr contact = GetCurrentContact();
    menu.Enable(ID_ROOM_KICK, contact && m_Model->CanKick(contact->GetUserId()));
}

// Brings the menu bar in line with the display's text, the selected participant and the contact
// groups. Runs when a menu opens and when the selection changes.
void CChatRoomDlg::RefreshMenus()
{
    wxMenuBar* bar = GetMenuBar();
    if (!bar || !m_Display)
        return;
    const bool hasText = !m_Display->IsEmpty();
    bar->Enable(ID_ROOM_SAVE, hasText);
    bar->Enable(ID_ROOM_CLEAR, hasText);
    UpdateMenus(bar);
    // The item sits in one of the bar's menus; GetMenu yields that menu, which is what the shared
    // helper expects.
    if (wxMenuItem* kick = bar->FindItem(ID_ROOM_KICK))
        UpdateKickItem(*kick->GetMenu());
    RebuildSelfInviteItems();
}

void CChatRoomDlg::RebuildSelfInviteItems()
{
    wxMenuBar* bar = GetMenuBar();
    wxMenuItem* item = bar ? bar->FindItem(ID_ROOM_SELF_INVITE) : nullptr;
    wxMenu* menu = item ? item->GetSubMenu() : nullptr;
    if (!menu)
        return;
    // "&Default" and a separator stay.
    while (menu->GetMenuItemCount() > 2)
        menu->Destroy(menu->FindItemByPosition(menu->GetMenuItemCount() - 1));
    // The groups come from the session's contact tree if there is one, otherwise from the
    // account's contact list.
    const CContactListEditor* tree = GetSessionContactTree(m_Client);
    m_GroupNames = tree ? tree->GetGroupNames() : m_Client->GetContactList().GetGroupNames();
    // Both ends of the id range count: ids 100 to 109 would allow 109 - 100 + 1 = 10 groups. Names
    // beyond that are dropped, so that no item gets an id the handler is not bound to.
    const std::size_t limit = ID_ROOM_SELF_INVITE_GROUP_LAST - ID_ROOM_SELF_INVITE_GROUP_FIRST + 1;
    if (m_GroupNames.size() > limit)
        m_GroupNames.resize(limit);
    // Must come before the chosen group is read, so the check marks reflect the model's choice
    // after it has seen the present groups.
    m_Model->KeepSelfInviteGroupIn(m_GroupNames);
    const std::string& chosen = m_Model->GetSelfInviteGroup();
    for (std::size_t index = 0; index < m_GroupNames.size(); ++index) {
        const wxString name = FromUtf8(m_GroupNames[index]);
        // The id carries the index into m_GroupNames, and OnSelfInviteGroup reverses this; the
        // list must therefore not change without the items being rebuilt.
        const int id = ID_ROOM_SELF_INVITE_GROUP_FIRST + static_cast<int>(index);
        menu->AppendCheckItem(id, name, name);
        menu->Check(id, m_GroupNames[index] == chosen);
    }
    // An empty group name means the default.
    menu->Check(ID_ROOM_SELF_INVITE_DEFAULT, chosen.empty());
}

void CChatRoomDlg::OnMenuOpen(wxMenuEvent& event)
{
    event.Skip();
    RefreshMenus();
}

// Builds the popup for the selected participant; the caller owns it. It starts from the general
// participant menu, drops three items, adds Kick and then enables the rest by who is selected.
wxMenu* CChatRoomDlg::BuildParticipantMenu()
{
    wxMenu* menu = ParticipantMenu();
    for (int id : {(int)ID_PARTICIPANT_CLOSE, (int)ID_PARTICIPANT_BUZZ, (int)ID_PARTICIPANT_CONQUEST})
        menu->Destroy(id);
    menu->Append(ID_ROOM_KICK, _("&Kick out of Conference"));
    UpdateKickItem(*menu);

    const ContactPtr contact = GetCurrentContact();
    // The account can itself be in the list, and commands about a direct connection make no sense
    // for it.
    const bool self = contact && contact->GetUserId() == m_Client->GetUserId();
    const bool unreachable = contact && IsPeerUnreachable(m_Client, contact.get());
    if (contact) {
        const auto& voiceActive = GetConversationWindowServices().m_IsVoiceChatActive;
        // Without the service hook, no voice chat counts as active and the item stays enabled.
        menu->Enable(ID_PARTICIPANT_VOICE_CHAT, !(voiceActive && voiceActive()));
        // There must be something to reset: a connection to someone else, or a peer marked
        // unreachable.
        menu->Enable(ID_PARTICIPANT_RESET_CONNECTION,
                     !self && (IsPeerConnected(m_Client, contact.get()) || unreachable));
    } else {
        for (int id : kParticipantContactItems)
            menu->Enable(id, false);
    }
    // The reverse case of the reset: a peer already unreachable has no direct connection left to
    // disable.
    menu->Enable(ID_PARTICIPANT_DISABLE_DIRECT, contact && !self && !unreachable);
    menu->Enable(ID_PARTICIPANT_DIRECTORY_INFO, !m_Client->IsDetached());

    // Offered for a participant who is not on the contact list (the account itself never is).
    const std::int32_t userId = GetSelectedUserId();
    if ((!contact || contact->IsTemporary()) && userId != 0 && userId != m_Client->GetUserId()) {
        // The contact's user name is preferred; with no contact, the name shown in the row has to
        // do.
        const std::string name = contact ? contact->GetUsername() : GetSelectedName().utf8_string();
        if (!name.empty()) {
            // Kept because the menu command carries an id but no name.
            m_AddName = name;
            menu->AppendSeparator();
            menu->Append(ID_CONV_ADD_NAMED, wxString::Format(_("Add %s"), FromUtf8(name)));
        }
    }
    if (wxMenuItem* invite = menu->FindItem(ID_PARTICIPANT_INVITE); invite && invite->GetSubMenu()) {
        // Kept for the same reason: the position of a name in this list is its item's id less the
        // first conference id.
        m_ConferenceNames = AppendConferenceMenu(*m_Client, *invite->GetSubMenu());
    }
    return menu;
}

void CChatRoomDlg::OnParticipantMenu(wxListEvent&)
{
    // PopupMenu returns once the menu is dismissed, so the menu has to live just until the end of
    // this method.
    std::unique_ptr<wxMenu> menu(BuildParticipantMenu());
    // The pointer's position is in screen coordinates, while PopupMenu wants those of this window.
    PopupMenu(menu.get(), ScreenToClient(wxGetMousePosition()));
}

// Sends the command again under its menu-bar id, so that each action has one handler whichever
// menu it was chosen from.
void CChatRoomDlg::OnParticipantCommand(wxCommandEvent& event)
{
    for (const auto& twin : kParticipantTwins) {
        if (twin.first != event.GetId())
            continue;
        wxCommandEvent command(wxEVT_MENU, twin.second);
        command.SetEventObject(this);
        ProcessWindowEvent(command);
        return;
    }
}

void CChatRoomDlg::OnParticipantSelected(wxListEvent& event)
{
    event.Skip();
    RefreshMenus();
}

// Opens a conversation with a known contact. For anyone else the server is asked for information
// by name, and a failed request replaces the status text set just before.
void CChatRoomDlg::OnParticipantActivated(wxListEvent&)
{
    if (const ContactPtr contact = GetCurrentContact()) {
        OpenConversationWith(contact);
        return;
    }
    const std::string name = GetSelectedName().utf8_string();
    if (name.empty())
        return;
    SetStatusText(_("Retrieving contact information from the server"));
    if (!RequestContactInformation(name))
        SetStatusText(GetServerUnreachableText());
}

// ---- commands ----

void CChatRoomDlg::OnViewLog(wxCommandEvent&)
{
    // Opens the log file on disk, which can hold more or less than the display does after Clear.
    OpenLogInViewer(*m_Client, BuildConferenceLogFileName(*m_Client, m_LogName, false), this);
}

void CChatRoomDlg::OnSaveLog(wxCommandEvent&)
{
    // The file's content is replaced, and the conference's own text log has the same default name.
    const wxString path = ChooseChatSaveFile(this, _("Save conference log"), FromUtf8(m_Model->GetRoomName()) + ".txt",
                                             _("Text Files (*.txt)|*.txt"), true);
    // An empty path means that no file was chosen.
    if (path.empty())
        return;
    // Saves what the display shows now, so text removed by Clear is not in the file.
    SetStatusText(WriteDisplayText(path, m_Display->GetValue(), false) ? _("Conference saved to file")
                                                                       : _("Save failed, could not write to file"));
}

void CChatRoomDlg::OnClear(wxCommandEvent&)
{
    // Empties the display only; the log file and the participant list are not touched.
    m_Display->Clear();
}

void CChatRoomDlg::OnWhiteboardMenu(wxCommandEvent&)
{
    // The model is told first, and then the window is shown.
    m_Model->OnWhiteboardOpened();
    if (IConversationWhiteboard* whiteboard = GetWhiteboard())
        whiteboard->GetWindow()->Show();
}

void CChatRoomDlg::OnViewDirectoryInfo(wxCommandEvent&)
{
    const CContactWindowServices& services = GetContactWindowServices();
    if (const ContactPtr contact = GetCurrentContact()) {
        // The service hooks may be unset, in which case the command does nothing.
        if (services.m_ShowDirectoryInfo)
            services.m_ShowDirectoryInfo(*m_Client, contact, this);
        return;
    }
    const std::int32_t userId = GetSelectedUserId();
    // A participant who is no contact has no presence the viewer could show: it gets the
    // viewer's own record, without status/profile.
    if (userId != 0 && services.m_ShowDirectoryInfoForUser)
        services.m_ShowDirectoryInfoForUser(*m_Client, userId, GetSelectedName().utf8_string(), this);
}

void CChatRoomDlg::OnInvite(wxCommandEvent&)
{
    CChatRoomInviteDlg dialog(*m_Client, this);
    // Any other way of leaving the dialog invites nobody.
    if (ShowChatModal(dialog) == ID_ROOM_INVITE_OK)
        InviteContacts(dialog.GetInvitees());
}

void CChatRoomDlg::OnCleanList(wxCommandEvent&)
{
    Apply(m_Model->CleanList());
}

void CChatRoomDlg::OnKick(wxCommandEvent&)
{
    // The contact is read again at this point, and without one the command has no effect.
    if (const ContactPtr contact = GetCurrentContact())
        Apply(m_Model->Kick(contact->GetUserId()));
}

void CChatRoomDlg::OnSelfInviteDefault(wxCommandEvent&)
{
    m_Model->SetSelfInviteGroup(std::string());
}

void CChatRoomDlg::OnSelfInviteGroup(wxCommandEvent& event)
{
    // The first id gives 0, the first id plus 2 gives the third group. The names are those of the
    // last menu rebuild, and an index past them is ignored.
    const auto index = static_cast<std::size_t>(event.GetId() - ID_ROOM_SELF_INVITE_GROUP_FIRST);
    if (index < m_GroupNames.size())
        m_Model->SetSelfInviteGroup(m_GroupNames[index]);
}

void CChatRoomDlg::OnClose(wxCloseEvent& event)
{
    // The question is put only if the close may be vetoed and the account has invited someone. A
    // forced close, as when the session ends, goes through without asking.
    if (event.CanVeto() && m_Model->HasInvitees() &&
        ShowChatMessageBox(this, _("Confirm Conference Close"),
                           _("By closing the conference, all participants that you invited to that conference will "
                             "be disconnected.\nAre you sure that you want to close the conference?"),
                           wxYES_NO | wxICON_QUESTION) != wxYES) {
        event.Veto();
        return;
    }
    // Destroy runs Leave at once, while the deletion itself follows later.
    Destroy();
}

// ---- over the registry ----

std::vector<std::string> AppendConferenceMenu(const CClientCore& client, wxMenu& menu)
{
    std::vector<std::string> names = GetConferenceNames(client.GetUserId());
    const std::size_t limit = ID_CONV_CONFERENCE_LAST - ID_CONV_CONFERENCE_FIRST + 1;
    if (names.size() > limit)
        names.resize(limit);
    for (std::size_t index = 0; index < names.size(); ++index) {
        const wxString name = FromUtf8(names[index]);
        menu.Append(ID_CONV_CONFERENCE_FIRST + static_cast<int>(index), name, name);
    }
    return names;
}
