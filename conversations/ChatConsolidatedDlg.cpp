/*
 * Puts the one-to-one conversations of an account into a single window with a contact list, one
 * display per conversation and one shared input box. Each entry, found by contact id, holds the
 * conversation's model, display, whiteboard, status text and recent length, while m_Roll holds the
 * id of the current one; commands reach the current conversation through GetCurrentEntry. List
 * events, keys and commands end in SwitchTo, which changes the current id and the visible display,
 * and ActivateEntry, which then refreshes the status bar, icon and menus that the conversations
 * share. Windows register by user id, so that other code can find the window of an account or have
 * the menus refreshed.
 */
#include "conversations/ChatConsolidatedDlg.h"

#include "contacts/ContactWindowServices.h"
#include "conversations/ChatConsolidatedHelpDlg.h"
#include "conversations/ChatConsolidatedListCtrl.h"
#include "conversations/ChatConsolidatedRules.h"
#include "conversations/ChatInputRules.h"
#include "conversations/ChatStatusBar.h"
#include "conversations/ConversationEvents.h"
#include "conversations/ConversationFacade.h"
#include "core/BuiltinImages.h"
#include "core/ChatTextCtrl.h"
#include "core/ContentFit.h"
#include "core/PreferenceGroup.h"
#include "layouts/ChatConsolidatedLayouts.h"
#include "peer/DirectConnection.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"

#include <wx/button.h>
#include <wx/config.h>
#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/stattext.h>

#include <algorithm>

wxIMPLEMENT_DYNAMIC_CLASS(CChatConsolidatedDlg, CChatBaseDlg);

static_assert(CRollQueue::SystemContactId == CConversationModel::SystemContactId,
              "Roll and the conversations agree on the system contact");

namespace {

constexpr char kWindowName[] = "_AllChats";
constexpr std::size_t kRegistryBuckets = 100;
constexpr int kDisplayBorder = 5;
// Where displays wait while their conversation is not shown.
const wxPoint kHiddenPlace(10000, 10000);
// The splitter keeps the bottom pane at its minimum: the sash goes as low as it can.
constexpr int kLowestSash = 2000;
// Both ends of the id range belong to it, hence the 1: ids 500 to 509 would give 10 items.
// OnListRightClick cuts its list of conferences to this number so that no appended item gets an id
// beyond the range.
constexpr std::size_t kConferenceItems = ID_CONV_CONFERENCE_LAST - ID_CONV_CONFERENCE_FIRST + 1;

using CRegistry = std::unordered_map<std::int32_t, CChatConsolidatedDlg*>;

// The map is made on the first call, so it exists however early it is asked for. It holds plain
// pointers and owns no window, which is why a window has to take itself out before it goes.
CRegistry& Registry()
{
    static CRegistry registry(kRegistryBuckets);
    return registry;
}

// The main-menu twin of each context-menu item.
struct CContextTwin
{
    int Context;
    int Main;
};
// Both the binding loop in BuildControls and OnContextCommand walk this table, so one new row is
// enough to make another context item act like its main-menu item.
const CContextTwin kContextTwins[] = {
    {ID_LIST_STATUS_PROFILE, ID_CONV_STATUS_PROFILE}, {ID_LIST_VIEW_LOG, ID_CONV_VIEW_LOG},
    {ID_LIST_URL_HISTORY, ID_CONV_CONTACT_URLS},     {ID_LIST_DIRECTORY_INFO, ID_CONV_DIRECTORY_INFO},
    {ID_LIST_SEND_FILE, ID_CONV_SEND_FILE},          {ID_LIST_SHARED_FILES, ID_CONV_SHARED_FILES},
    {ID_LIST_VOICE_CHAT, ID_CONV_VOICE_CHAT},        {ID_LIST_CONFERENCES, ID_CONV_CONFERENCE_LIST},
    {ID_LIST_NEW_CONFERENCE, ID_CONV_INVITE_NEW},    {ID_LIST_RESET_CONNECTION, ID_CONV_RESET_CONNECTION},
    {ID_LIST_DISABLE_DIRECT, ID_CONV_DISABLE_DIRECT}, {ID_LIST_BUZZ, ID_CONV_BUZZ},
    {ID_LIST_CLOSE, ID_CONV_CLOSE_TAB},
};

// Files dropped on a line of the list go to that line's contact.
class CListDropTarget : public wxFileDropTarget
{
public:
    explicit CListDropTarget(CChatConsolidatedListCtrl& list) : m_List(list) {}
    // Names are passed on as UTF-8, and the list finds the contact from the drop point. The list
    // owns this target after SetDropTarget, so the reference to the list stays valid as long as
    // the target lives.
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override
    {
        std::vector<std::string> files;
        for (const wxString& name : names)
            files.push_back(name.utf8_string());
        return m_List.OnDropFiles(x, y, files);
    }

private:
    CChatConsolidatedListCtrl& m_List;
};

} // namespace

// ---- a conversation ----

CConsolidatedChatEntry::CConsolidatedChatEntry(const ContactPtr& contact, std::unique_ptr<CConversationModel> model,
                                               CChatTextCtrl* display)
    : m_Contact(contact), m_Model(std::move(model)), m_Display(display)
{
}

// Only the whiteboard is closed here, since it has a window of its own. The display is a child of
// the display panel: RemoveEntry destroys it, or it goes with the panel.
CConsolidatedChatEntry::~CConsolidatedChatEntry()
{
    m_Whiteboard.Destroy();
}

// ---- construction ----

CChatConsolidatedDlg::CChatConsolidatedDlg() = default;

// The order matters: Create supplies the client and panel that the later steps use, the roll state
// must be set before BuildMenus ticks its item, and registration comes last so that a lookup never
// finds a window without its controls.
CChatConsolidatedDlg::CChatConsolidatedDlg(CClientCore& client, wxWindow* owner)
{
    Create(client, kWindowName, owner);
    m_CloseShortcutFlag = true;
    SetTypingThreshold(1);
    m_Roll.SetOn(client.GetPreferences().m_Chat.IsRoll());
    BuildMenus();
    BuildControls();
    Registry()[client.GetUserId()] = this;
    m_Registered = true;
}

// The "close" notices go out while the conversations still exist, and position and preferences are
// saved while the client and controls can still be read. Clearing the entries afterwards also
// closes their whiteboards.
CChatConsolidatedDlg::~CChatConsolidatedDlg()
{
    // A window made by the default constructor has no client, so there is nobody to notify and
    // nothing to save.
    if (!m_Client)
        return;
    SendConvStatToAll(ConvStat::Close);
    SavePosition();
    SavePreferences();
    Unregister();
    m_Entries.clear();
}

// wxWidgets deletes a top-level window only later, once pending events are done. Leaving the
// registry at once keeps FindGroupedWindow from returning a window that is on its way out.
bool CChatConsolidatedDlg::Destroy()
{
    Unregister();
    return CChatBaseDlg::Destroy();
}

// Called from both Destroy and the destructor; m_Registered turns the second call into a no-op.
void CChatConsolidatedDlg::Unregister()
{
    if (!m_Registered || !m_Client)
        return;
    m_Registered = false;
    const auto found = Registry().find(m_Client->GetUserId());
    // Between Destroy and the actual deletion a new window may have registered under the same user
    // id, so an entry is erased only when it points to this window.
    if (found != Registry().end() && found->second == this)
        Registry().erase(found);
}

void CChatConsolidatedDlg::BuildMenus()
{
    wxMenuBar* bar = ChatConsolidatedMenuBar();
    InsertEditMenu(bar);
    SetMenuBar(bar);
    InsertMassMessageItem();
    bar->Check(ID_CONV_SHOW_STATUS_BAR, m_Client->GetPreferences().m_Chat.IsShowStatusBar());
    bar->Check(ID_CONV_ROLL, m_Roll.IsOn());
}

void CChatConsolidatedDlg::BuildControls()
{
    CPreferenceStore& preferences = m_Client->GetPreferences();
    // The layout calls this to create its list, which is how the cast of ID_GROUPED_LIST to
    // CChatConsolidatedListCtrl below can succeed.
    const auto makeList = [](wxWindow* parent, wxWindowID id, const wxSize& size, long style) -> wxListCtrl* {
        return new CChatConsolidatedListCtrl(parent, id, wxDefaultPosition, size, style);
    };
    ChatConsolidatedOuterLayout(m_Panel, makeList, GetConversationClosedBitmap(), false, true);
    auto* splitter = wxDynamicCast(m_Panel->FindWindow(ID_GROUPED_SPLITTER), wxSplitterWindow);
    // With gravity 1.0 the upper pane takes the whole change in height when the window is resized,
    // so the bottom pane keeps its size.
    splitter->SetSashGravity(1.0);
    splitter->SetMinimumPaneSize(SplitterMinimumPane);
    m_List = wxDynamicCast(m_Panel->FindWindow(ID_GROUPED_LIST), CChatConsolidatedListCtrl);
    m_List->SetClient(*m_Client);
    m_DisplayPanel = m_Panel->FindWindow(ID_GROUPED_DISPLAY_PANEL);
    // The sizer starts empty. ShowDisplayOf puts the one visible display into it; the others stay
    // children of the panel outside the sizer.
    m_DisplayPanel->SetSizer(new wxBoxSizer(wxHORIZONTAL));
    m_SendingLine = wxDynamicCast(m_Panel->FindWindow(ID_GROUPED_SENDING_LINE), wxStaticText);
    m_SendButton = wxDynamicCast(m_Panel->FindWindow(ID_GROUPED_SEND), wxButton);
    RebuildToolbar();
    // Without the preference both buttons go, and m_SendButton stays null for the life of the
    // window, so code that uses it has to check.
    if (!preferences.m_Chat.IsShowSend()) {
        m_SendButton->Destroy();
        m_SendButton = nullptr;
        if (wxWindow* closeTab = m_Panel->FindWindow(ID_GROUPED_CLOSE_TAB_BUTTON))
            closeTab->Destroy();
    }

    const wxColour background = preferences.m_Fonts.GetBackgroundColour();
    wxWindow* inputPanel = m_Panel->FindWindow(ID_GROUPED_INPUT_PANEL);
    auto* input = new CChatTextCtrl(inputPanel, ID_CHAT_INPUT, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxTE_MULTILINE | wxTE_RICH2 | preferences.m_Chat.GetTextAlignment(),
                                    wxDefaultValidator, "text");
    // The keys come to the window first: input, input panel, pane, splitter, panel, frame.
    input->SetForwardDepth(5);
    input->SetBackgroundColour(background);
    auto* inputSizer = new wxBoxSizer(wxHORIZONTAL);
    inputSizer->Add(input, 1, wxEXPAND);
    inputPanel->SetSizer(inputSizer);
    SetInputCtrl(input);

    // Icons need both the feature and a list preference other than 2. Otherwise the pane is
    // removed, and later code takes a null GetIconPane as the sign that no picture is to be shown.
    const bool iconsShown =
        m_Client->IsFeatureEnabled(FEATURE_BUDDY_ICONS) && preferences.m_BuddyIcons.GetOnList() != 2;
    if (!iconsShown) {
        RemoveIconPane();
        splitter->SetMinimumPaneSize(SplitterMinimumPaneWithoutIcon);
    }

    // The width follows the list, so this has to wait until the list exists. The size and centring
    // are only defaults, set before RestorePosition so that it can replace them.
    SetSize(WidenForBars(*this, wxSize(m_List->GetClientSize().GetWidth() + ExtraWidth, FromDIP(InitialHeight))));
    CentreOnScreen();
    if (GetIconPane())
        splitter->SetSashPosition(kLowestSash);
    RestorePosition(true, true);
    InstallFileDropTarget();
    // The list gets a target of its own because a drop there is meant for the line under the
    // pointer, while InstallFileDropTarget serves the current contact.
    m_List->SetDropTarget(new CListDropTarget(*m_List));

    Bind(wxEVT_TEXT, &CChatConsolidatedDlg::OnInputChanged, this, ID_CHAT_INPUT);
    Bind(wxEVT_CHAR, &CChatConsolidatedDlg::OnChar, this);
    Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) { CopySelection(event); });
    Bind(wxEVT_TEXT_URL, [this](wxTextUrlEvent& event) { OnUrl(event); }, ID_CHAT_DISPLAY);
    Bind(wxEVT_BUTTON, &CChatConsolidatedDlg::OnSend, this, ID_GROUPED_SEND);
    Bind(wxEVT_BUTTON, &CChatConsolidatedDlg::OnCloseTab, this, ID_GROUPED_CLOSE_TAB_BUTTON);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Destroy(); }, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &CChatConsolidatedDlg::OnClose, this);
    Bind(wxEVT_MENU_OPEN, &CChatConsolidatedDlg::OnMenuOpen, this);
    Bind(wxEVT_MENU, &CChatConsolidatedDlg::OnCloseTab, this, ID_CONV_CLOSE_TAB);
    Bind(wxEVT_MENU, &CChatConsolidatedDlg::OnSave, this, ID_CONV_SAVE);
    Bind(wxEVT_MENU, &CChatConsolidatedDlg::OnWhiteboard, this, ID_CONV_WHITEBOARD);
    Bind(wxEVT_MENU, &CChatConsolidatedDlg::OnWhiteboard, this, ID_CONV_TOOL_WHITEBOARD);
    Bind(wxEVT_MENU, &CChatConsolidatedDlg::OnBuzz, this, ID_CONV_BUZZ);
    Bind(wxEVT_MENU, &CChatConsolidatedDlg::OnRoll, this, ID_CONV_ROLL);
    Bind(wxEVT_MENU, &CChatConsolidatedDlg::OnExplainGroupedView, this, ID_CONV_EXPLAIN_GROUPED);
    for (const CContextTwin& twin : kContextTwins)
        Bind(wxEVT_MENU, &CChatConsolidatedDlg::OnContextCommand, this, twin.Context);
    Bind(wxEVT_LIST_ITEM_FOCUSED, &CChatConsolidatedDlg::OnListItemFocused, this, ID_GROUPED_LIST);
    Bind(wxEVT_LIST_ITEM_SELECTED, &CChatConsolidatedDlg::OnListItemSelected, this, ID_GROUPED_LIST);
    Bind(wxEVT_LIST_ITEM_RIGHT_CLICK, &CChatConsolidatedDlg::OnListRightClick, this, ID_GROUPED_LIST);
    Bind(wxEVT_LIST_ITEM_ACTIVATED, &CChatConsolidatedDlg::OnListItemActivated, this, ID_GROUPED_LIST);
    Bind(wxEVT_LIST_KEY_DOWN, &CChatConsolidatedDlg::OnListKeyDown, this, ID_GROUPED_LIST);
    Bind(EVT_XML_MESSAGE, &CChatConsolidatedDlg::OnXmlMessage, this);
    Bind(EVT_PEER_CONNECTED, &CChatConsolidatedDlg::OnPeerConnected, this);
    Bind(EVT_PEER_DISCONNECTED, &CChatConsolidatedDlg::OnPeerDisconnected, this);
    Bind(EVT_PEER_CONNECT_FAILED, &CChatConsolidatedDlg::OnPeerConnectFailed, this);
    Bind(EVT_OFFLINE_SEND_RESULT, &CChatConsolidatedDlg::OnOfflineSendResult, this);
    Bind(EVT_CONTACT_CHANGED, &CChatConsolidatedDlg::OnContactChanged, this);
    Bind(EVT_CONV_SHOW_PENDING, &CChatConsolidatedDlg::OnShowPending, this);
    Bind(EVT_CONV_REFRESH_MENU, &CChatConsolidatedDlg::OnRefreshMenu, this);

    m_StatusBar->SetTypingState(nullptr, static_cast<int>(ETypingState::None));
    ResetInputStyle();
}

// Makes a hidden display parked at kHiddenPlace. It becomes visible only when ShowDisplayOf puts
// it into the panel's sizer, so a conversation can collect lines without being shown.
CChatTextCtrl* CChatConsolidatedDlg::MakeDisplay()
{
    const CPreferenceStore& preferences = m_Client->GetPreferences();
    const wxColour background = preferences.m_Fonts.GetBackgroundColour();
    wxSize size = m_DisplayPanel->GetClientSize();
    size.DecBy(DisplayMargin);
    auto* display = new CChatTextCtrl(m_DisplayPanel, ID_CHAT_DISPLAY, wxEmptyString, kHiddenPlace,
                                      wxSize(std::max(size.GetWidth(), 1), std::max(size.GetHeight(), 1)),
                                      wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH | wxTE_RICH2 | wxTE_AUTO_URL |
                                          preferences.m_Chat.GetTextAlignment(),
                                      wxDefaultValidator, "text");
    display->Hide();
    // Display, display panel, pane, splitter, panel, frame.
    display->SetForwardDepth(5);
    display->SetBackgroundColour(background);
    display->SetDefaultStyle(wxTextAttr(wxNullColour, background));
    return display;
}

// ---- conversations ----

CConsolidatedChatEntry* CChatConsolidatedDlg::FindEntry(std::int32_t contactId) const
{
    const auto found = m_Entries.find(contactId);
    return found == m_Entries.end() ? nullptr : found->second.get();
}

// Returns the conversation with a contact and makes it when there is none, unlike FindEntry, which
// only looks. Id 0 and ids missing from the client's contact list give null. A new entry is
// neither current nor in the list control; those are separate steps.
CConsolidatedChatEntry* CChatConsolidatedDlg::GetEntry(std::int32_t contactId)
{
    if (contactId == 0)
        return nullptr;
    if (CConsolidatedChatEntry* entry = FindEntry(contactId))
        return entry;
    const ContactPtr contact = m_Client->GetContactList().FindContact(contactId);
    if (!contact)
        return nullptr;
    auto model = std::make_unique<CConversationModel>(contact, CConversationVariant::Grouped(),
                                                      MakeChatEnvironment(contact));
    auto entry = std::make_unique<CConsolidatedChatEntry>(contact, std::move(model), MakeDisplay());
    entry->m_StatusText = FormatLocalTimeStatus(*contact);
    // The address is taken before the move empties the local pointer. It stays good while the
    // entry is in the map, because the map holds the pointer and not the object itself.
    CConsolidatedChatEntry* made = entry.get();
    m_Entries[contactId] = std::move(entry);
    return made;
}

// Null when m_Roll names no conversation or one that has no entry, so callers have to check before
// using the result.
CConsolidatedChatEntry* CChatConsolidatedDlg::GetCurrentEntry() const
{
    return FindEntry(m_Roll.GetCurrent());
}

ContactPtr CChatConsolidatedDlg::GetCurrentContact() const
{
    const CConsolidatedChatEntry* entry = GetCurrentEntry();
    return entry ? entry->m_Contact : nullptr;
}

CChatTextCtrl* CChatConsolidatedDlg::GetCurrentDisplay() const
{
    const CConsolidatedChatEntry* entry = GetCurrentEntry();
    return entry ? entry->m_Display : nullptr;
}

// A display that is not shown keeps its count of recent characters in its entry, so that count is
// reduced here. With 300 recent characters, removing 120 leaves 180 and removing 500 leaves 0,
// never a negative number. The current display is left out because its live count is
// m_RecentLength, which SwitchTo copies back.
void CChatConsolidatedDlg::OnDisplayTrimmed(CChatTextCtrl& display, long removed)
{
    CChatBaseDlg::OnDisplayTrimmed(display, removed);
    for (const auto& entry : m_Entries)
        if (entry.second->m_Display == &display && &display != GetCurrentDisplay())
            entry.second->m_RecentLength = static_cast<int>(std::max<long>(0, entry.second->m_RecentLength - removed));
}

long CChatConsolidatedDlg::FindListIndex(std::int32_t contactId) const
{
    return m_List ? m_List->FindConversation(contactId) : -1;
}

long CChatConsolidatedDlg::AddListItem(const ContactPtr& contact)
{
    return m_List->AddConversation(contact);
}

bool CChatConsolidatedDlg::IsCurrentConversation(std::int32_t contactId) const
{
    return contactId != 0 && GetCurrentEntry() && m_Roll.GetCurrent() == contactId;
}

// Removes the conversation and its display but leaves the list line and m_Roll alone; CloseTab
// deals with those. An unknown id does nothing.
void CChatConsolidatedDlg::RemoveEntry(std::int32_t contactId)
{
    const auto found = m_Entries.find(contactId);
    if (found == m_Entries.end())
        return;
    // The entry holds only a plain pointer to the display, so erasing the entry alone would leave
    // the control behind in the panel. It leaves the sizer before it is destroyed.
    if (CChatTextCtrl* display = found->second->m_Display) {
        m_DisplayPanel->GetSizer()->Detach(display);
        display->Destroy();
    }
    m_Entries.erase(found);
}

// ---- switching ----

void CChatConsolidatedDlg::StopTypingOnSwitch()
{
    // Typing timer and typing state are shared by the conversations, so a running notice has to
    // end before the window turns to another contact.
    if (GetCurrentEntry() && (m_TypingTimer->IsRunning() || m_Typing.IsTypingSent()))
        StopTypingNotice();
}

// Shows the display of one entry and parks any other visible one; null parks them all. The panel
// is frozen meanwhile so that the intermediate states are not drawn.
void CChatConsolidatedDlg::ShowDisplayOf(CConsolidatedChatEntry* entry)
{
    m_DisplayPanel->Freeze();
    wxSizer* sizer = m_DisplayPanel->GetSizer();
    // The false argument empties the sizer without destroying the displays, which live on in their
    // entries.
    sizer->Clear(false);
    for (const auto& other : m_Entries)
        if (other.second.get() != entry && other.second->m_Display->IsShown()) {
            other.second->m_Display->Hide();
            other.second->m_Display->Move(kHiddenPlace);
        }
    if (entry) {
        sizer->Add(entry->m_Display, 1, wxEXPAND | wxALL, kDisplayBorder);
        entry->m_Display->Show();
    }
    m_DisplayPanel->Layout();
    m_DisplayPanel->Thaw();
}

// Takes a list line, not a contact id, and ignores a line without a conversation. Calling it again
// for the current line is harmless: typing state, recent length and display change only when the
// entry differs. This matters because SelectIndex and the list's own events may both ask for the
// same switch.
void CChatConsolidatedDlg::SwitchTo(long index, bool chosen)
{
    const std::int32_t id = m_List->GetContactId(index);
    CConsolidatedChatEntry* entry = FindEntry(id);
    if (!entry)
        return;
    CConsolidatedChatEntry* previous = GetCurrentEntry();
    if (previous != entry) {
        // This comes before m_Roll.Select, while the contact who was being typed to is still the
        // current one.
        StopTypingOnSwitch();
        // The saved conversation leaves out the recent lines of its own display.
        if (previous)
            previous->m_RecentLength = m_RecentLength;
        // m_RecentLength belongs to the visible conversation. Going from one with 120 recent
        // characters to one with 40 stores 120 in the old entry and sets the member to 40.
        m_RecentLength = entry->m_RecentLength;
    }
    m_Roll.Select(id, chosen);
    if (previous != entry)
        ShowDisplayOf(entry);
    m_List->EnsureVisible(index);
}

// Lines outside the list are ignored, which covers the -1 that CloseTab computes if the list has
// become empty.
void CChatConsolidatedDlg::SelectIndex(long index)
{
    if (index < 0 || index >= m_List->GetItemCount())
        return;
    // The list reports the selection (now or later); switching here as well keeps the window
    // right whichever comes first.
    m_List->SelectConversation(index);
    SwitchTo(index, true);
    ActivateEntry(nullptr);
}

// Brings a conversation to the front, or refreshes the current one when given null, and returns
// it, or null when there is none. The status bar, icon pane, sending line and menus exist once for
// all conversations, so they are filled again from the entry each time.
CConsolidatedChatEntry* CChatConsolidatedDlg::ActivateEntry(CConsolidatedChatEntry* entry)
{
    if (!entry)
        entry = GetCurrentEntry();
    if (!entry)
        return nullptr;
    const ContactPtr& contact = entry->m_Contact;
    const long index = FindListIndex(contact->GetUserId());
    // The list selection is compared as well as the entry, because the two can differ for a
    // moment. When both already agree, it is enough to tell m_Roll that the conversation was
    // chosen.
    if (entry != GetCurrentEntry() || m_List->GetSelectedIndex() != index) {
        m_List->SelectConversation(index);
        SwitchTo(index, true);
    } else {
        m_Roll.Select(contact->GetUserId(), true);
    }
    UpdateConnectionIcon(*entry);
    m_StatusBar->SetKeyState(GetPeerKeyStatus(m_Client, contact.get()));
    ShowEntryStatus(*entry);
    if (GetIconPane())
        SetContactIcon(DecodeContactPicture(*contact));
    UpdateContactPresence(contact, false);
    UpdateSendingLine(entry, IsInputEmpty());
    RefreshMenus();
    return entry;
}

void CChatConsolidatedDlg::OnListItemFocused(wxListEvent& event)
{
    // The selected line wins over the line in the event; the event's line counts only while
    // nothing is selected.
    long index = m_List->GetSelectedIndex();
    if (index < 0)
        index = event.GetIndex();
    if (FindEntry(m_List->GetContactId(index))) {
        SwitchTo(index, true);
        ActivateEntry(nullptr);
    }
}

void CChatConsolidatedDlg::OnListItemSelected(wxListEvent& event)
{
    const long index = event.GetIndex();
    // Focus separates a full choice from a mere selection. An unfocused line is still shown, but
    // m_Roll is told it was not chosen and ActivateEntry is left out.
    const bool focused = m_List->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED) == index;
    if (FindEntry(m_List->GetContactId(index))) {
        SwitchTo(index, focused);
        if (focused)
            ActivateEntry(nullptr);
    }
    RefreshMenus();
}

void CChatConsolidatedDlg::OnListItemActivated(wxListEvent&)
{
    FocusInput();
}

void CChatConsolidatedDlg::RefreshTitle()
{
    const ContactPtr contact = GetCurrentContact();
    if (contact)
        SetTitle(wxString::FromUTF8(contact->GetAlias() + m_Client->FormatAccountSuffix()));
}

void CChatConsolidatedDlg::ShowEntryStatus(CConsolidatedChatEntry& entry)
{
    SetStatusText(entry.m_StatusText);
    m_StatusBar->SetTypingState(entry.m_Contact, static_cast<int>(entry.m_Model->GetTypingState()));
}

// The text is stored in any case. For a conversation in the background the status line stays as it
// is, and ShowEntryStatus brings the text up when that conversation is activated.
void CChatConsolidatedDlg::SetEntryStatus(CConsolidatedChatEntry& entry, const wxString& text)
{
    entry.m_StatusText = text;
    if (&entry == GetCurrentEntry())
        SetStatusText(text);
}

void CChatConsolidatedDlg::UpdateConnectionIcon(CConsolidatedChatEntry& entry)
{
    const CContact* contact = entry.m_Contact.get();
    // 0 stands for connected, 2 for unreachable and 1 for neither. Connected is tested first, so
    // it wins if both tests would hold.
    int state = 1;
    if (IsPeerConnected(m_Client, contact))
        state = 0;
    else if (IsPeerUnreachable(m_Client, contact))
        state = 2;
    m_StatusBar->SetConnectionState(state);
}

void CChatConsolidatedDlg::OnContactChanged(CSessionEvent& event)
{
    // The event's integer carries the contact id; a contact without a conversation here needs no
    // update.
    CConsolidatedChatEntry* entry = FindEntry(event.GetInt());
    if (!entry)
        return;
    if (IsCurrentConversation(event.GetInt()))
        RefreshTitle();
    m_List->SetAlias(entry->m_Contact);
}

// ---- closing ----

void CChatConsolidatedDlg::CloseTab()
{
    // The last conversation takes the window with it. Destroy's path through the destructor sends
    // the "close" notices, so none is sent here.
    if (m_List->GetItemCount() <= 1) {
        Destroy();
        return;
    }
    CConsolidatedChatEntry* entry = GetCurrentEntry();
    if (!entry)
        return;
    // The id is copied first because RemoveEntry frees the entry, while the steps after it still
    // need to name the conversation.
    const std::int32_t id = entry->m_Contact->GetUserId();
    const long index = FindListIndex(id);
    SendConvStatTo(entry, ConvStat::Close);
    m_Roll.Remove(id);
    // What was typed goes with the conversation; "close" said the rest.
    m_TypingTimer->Stop();
    m_Typing.OnSent();
    if (index >= 0)
        m_List->DeleteItem(index);
    RemoveEntry(id);
    long next = m_List->GetItemCount() - 1;
    if (index == 0)
        next = 0;
    else if (index > 0)
        next = index - 1;
    SelectIndex(next);
}

void CChatConsolidatedDlg::OnCloseTab(wxCommandEvent&)
{
    CloseTab();
}

void CChatConsolidatedDlg::OnClose(wxCloseEvent&)
{
    Destroy();
}

// ---- keys ----

bool CChatConsolidatedDlg::IsInputEmpty() const
{
    // The text is judged after cleaning, as it would go out, so a box can hold characters and
    // still count as empty. A window without an input box counts as empty too.
    return !m_Input || CleanOutgoingText(m_Input->GetValue().utf8_string()).empty();
}

namespace {

// Copies the preferences into plain values, so that the key rules decide without touching the
// window or the preference store.
CGroupedKeySettings KeySettings(const CKeysPreferences& keys, bool inputEmpty)
{
    CGroupedKeySettings settings;
    settings.m_SendKeys = SendKeysOf(keys);
    settings.m_TabDoes = keys.GetTabDoes();
    settings.m_CtrlTabDoes = keys.GetCtrlTabDoes();
    settings.m_EscapeDoes = keys.GetEscapeDoes();
    settings.m_DeleteDoes = keys.GetDeleteDoes();
    settings.m_InputEmpty = inputEmpty;
    return settings;
}

// The keypad's plus and Enter both become Enter and its Delete becomes Delete, so the key rules
// have one code to test for each.
int NormalisedKey(int code)
{
    switch (code) {
    case WXK_NUMPAD_ADD:
    case WXK_NUMPAD_ENTER:
        return GroupedKey::Enter;
    case WXK_NUMPAD_DELETE:
        return GroupedKey::Delete;
    default:
        return code;
    }
}

} // namespace

void CChatConsolidatedDlg::OnChar(wxKeyEvent& event)
{
    CGroupedKeyPress press;
    press.m_Code = NormalisedKey(event.GetKeyCode());
    press.m_Control = event.ControlDown();
    press.m_Shift = event.ShiftDown();
    press.m_Alt = event.AltDown();
    press.m_Meta = event.MetaDown();
    // The display forwards its keys to this window as well, so the rules need to know whether a
    // key was really typed in the input box.
    press.m_FromInput = m_Input && event.GetEventObject() == m_Input;
    const CGroupedKeySettings settings = KeySettings(m_Client->GetPreferences().m_Keys, IsInputEmpty());
    const EGroupedKeyAction action = DecideGroupedKey(press, settings);
    switch (action) {
    case EGroupedKeyAction::Skip:
        event.Skip();
        return;
    case EGroupedKeyAction::Send: {
        wxCommandEvent send;
        OnSend(send);
        return;
    }
    case EGroupedKeyAction::CloseTab:
        CloseTab();
        return;
    case EGroupedKeyAction::CloseWindow:
        Destroy();
        return;
    case EGroupedKeyAction::Previous:
    case EGroupedKeyAction::Next: {
        const int direction =
            action == EGroupedKeyAction::Previous ? CKeysPreferences::TabPrevious : CKeysPreferences::TabNext;
        SelectIndex(CKeysPreferences::NextConversationIndex(static_cast<int>(m_List->GetSelectedIndex()),
                                                            m_List->GetItemCount(), direction));
        // Focus goes back to the input box so that the user can type to the newly chosen contact
        // at once.
        FocusInput();
        return;
    }
    }
}

// Carries out only the two closing actions and returns true for them. Any other decision returns
// false, which tells the caller to let the key take its normal course.
bool CChatConsolidatedDlg::HandleCommandKey(int code, bool control, bool fromList)
{
    CGroupedKeyPress press;
    press.m_Code = NormalisedKey(code);
    press.m_Control = control;
    press.m_FromList = fromList;
    switch (DecideGroupedCommandKey(press, KeySettings(m_Client->GetPreferences().m_Keys, IsInputEmpty()))) {
    case EGroupedKeyAction::CloseTab:
        CloseTab();
        return true;
    case EGroupedKeyAction::CloseWindow:
        Destroy();
        return true;
    default:
        return false;
    }
}

void CChatConsolidatedDlg::OnListKeyDown(wxListEvent& event)
{
    // The list event carries no modifier keys, so Control is passed as not pressed. Skipping an
    // unused key leaves arrows and the like to the list itself.
    if (!HandleCommandKey(event.GetKeyCode(), false, true))
        event.Skip();
}

// ---- menus and commands ----

void CChatConsolidatedDlg::RefreshMenus()
{
    CConsolidatedChatEntry* entry = GetCurrentEntry();
    if (!entry)
        return;
    UpdateConversationMenus(*entry->m_Display, *entry->m_Contact, entry->m_Whiteboard.Get());
}

void CChatConsolidatedDlg::OnMenuOpen(wxMenuEvent& event)
{
    event.Skip();
    RefreshMenus();
}

void CChatConsolidatedDlg::OnRefreshMenu(CSessionEvent&)
{
    RefreshMenus();
}

void CChatConsolidatedDlg::OnContextCommand(wxCommandEvent& event)
{
    for (const CContextTwin& twin : kContextTwins)
        if (twin.Context == event.GetId()) {
            // Sent as an ordinary menu command, so the main-menu handler does the work for both
            // menus, whether it is bound here or in the base class.
            wxCommandEvent command(wxEVT_MENU, twin.Main);
            command.SetEventObject(this);
            GetEventHandler()->ProcessEvent(command);
            return;
        }
}

void CChatConsolidatedDlg::OnListRightClick(wxListEvent& event)
{
    event.Skip();
    const long index = event.GetIndex();
    // The clicked line becomes current first, because the menu is filled for the current
    // conversation and its commands act on that one.
    if (index >= 0 && index != m_List->GetSelectedIndex())
        SelectIndex(index);
    const ContactPtr contact = GetCurrentContact();
    if (!contact)
        return;
    std::unique_ptr<wxMenu> menu(ChatConsolidatedContextMenu());
    const bool self = contact->GetUserId() == m_Client->GetUserId();
    const bool connected = IsPeerConnected(m_Client, contact.get());
    const bool unreachable = IsPeerUnreachable(m_Client, contact.get());
    const auto& voiceActive = GetConversationWindowServices().m_IsVoiceChatActive;
    menu->Enable(ID_LIST_CLOSE, m_List->GetItemCount() > 1);
    menu->Enable(ID_LIST_DIRECTORY_INFO, !m_Client->IsDetached());
    // A reset makes sense only when there is a connection or a failed attempt to clear, and never
    // for the user's own contact.
    menu->Enable(ID_LIST_RESET_CONNECTION, !self && (connected || unreachable));
    menu->Enable(ID_LIST_DISABLE_DIRECT, !self && !unreachable);
    // The service may not be installed; the empty function is then not called and voice chat
    // counts as inactive.
    menu->Enable(ID_LIST_VOICE_CHAT, !(voiceActive && voiceActive()));
    if (contact->IsTemporary()) {
        m_AddName = contact->GetUsername();
        menu->AppendSeparator();
        menu->Append(ID_CONV_ADD_NAMED, wxString::Format(_("Add %s"), wxString::FromUTF8(m_AddName)));
    }
    if (wxMenuItem* invite = menu->FindItem(ID_LIST_INVITE); invite && invite->GetSubMenu()) {
        const auto& open = GetConversationWindowServices().m_GetOpenConferences;
        m_ConferenceNames = open ? open(*m_Client) : std::vector<std::string>();
        // A name's position gives its menu id: ID_CONV_CONFERENCE_FIRST + 2 stands for
        // m_ConferenceNames[2]. The names are therefore kept in a member, in menu order, after the
        // menu has closed.
        if (m_ConferenceNames.size() > kConferenceItems)
            m_ConferenceNames.resize(kConferenceItems);
        for (std::size_t item = 0; item < m_ConferenceNames.size(); ++item)
            invite->GetSubMenu()->Append(ID_CONV_CONFERENCE_FIRST + static_cast<int>(item),
                                         wxString::FromUTF8(m_ConferenceNames[item]));
    }
    CChatTextCtrl::PopUp(*this, *menu, ScreenToClient(wxGetMousePosition()));
}

void CChatConsolidatedDlg::OnWhiteboard(wxCommandEvent&)
{
    CConsolidatedChatEntry* entry = GetCurrentEntry();
    if (!entry)
        return;
    // The model hears of the opening before the board is fetched. GetWhiteboard makes a new board
    // hidden, so the window still has to be shown.
    entry->m_Model->OnWhiteboardOpened();
    if (IConversationWhiteboard* whiteboard = GetWhiteboard(entry))
        whiteboard->GetWindow()->Show();
}

IConversationWhiteboard* CChatConsolidatedDlg::GetWhiteboard(CConsolidatedChatEntry* entry)
{
    return entry ? CChatBaseDlg::GetWhiteboard(entry->m_Whiteboard, entry->m_Contact, entry->m_Contact->GetAlias()) : nullptr;
}

void CChatConsolidatedDlg::OnSave(wxCommandEvent&)
{
    if (CConsolidatedChatEntry* entry = GetCurrentEntry())
        SaveConversation(*entry->m_Display, entry->m_Contact);
}

void CChatConsolidatedDlg::OnExplainGroupedView(wxCommandEvent&)
{
    CChatConsolidatedHelpDlg dialog(this, *m_Client);
    ShowChatModal(dialog);
    FocusInput();
}

void CChatConsolidatedDlg::OnUrl(wxTextUrlEvent& event)
{
    ActivateEntry(nullptr);
    CChatTextCtrl* display = GetCurrentDisplay();
    if (!display) {
        event.Skip();
        return;
    }
    FocusInput();
    HandleUrlMouse(*display, event);
}

void CChatConsolidatedDlg::CopySelection(wxMouseEvent& event)
{
    event.Skip();
    CChatTextCtrl* display = GetCurrentDisplay();
    // The button may be released anywhere in the window; the focus test limits copying to a
    // selection made in the visible display.
    if (display && display->HasFocus())
        AutoCopySelection(*display);
}

void CChatConsolidatedDlg::SavePreferences()
{
    wxConfigBase* config = m_Client->GetUserConfig();
    if (!config)
        return;
    // The roll state lives in m_Roll while the window is open and is written back to the
    // preferences only here, before they are saved.
    CChatPreferences& chat = m_Client->GetPreferences().m_Chat;
    chat.SetRoll(m_Roll.IsOn());
    {
        // The inner block ends the group scope before the flush, so the configuration is out of
        // "Preferences" again by then.
        CConfigGroupScope scope(*config, "Preferences");
        chat.Save(*config);
    }
    config->Flush();
    config->SetPath("/");
}

void CChatConsolidatedDlg::RebuildImageList()
{
    RebuildToolbar();
    m_List->RebuildImageList();
}

// ---- the registry ----

CChatConsolidatedDlg* FindGroupedWindow(const CClientCore& client)
{
    const auto found = Registry().find(client.GetUserId());
    return found == Registry().end() ? nullptr : found->second;
}

// The events are queued, not handled on the spot, so a caller in the middle of a change gets its
// menus refreshed afterwards, through OnRefreshMenu. Each window needs an event of its own because
// wxQueueEvent takes ownership of it.
void PostGroupedMenuRefresh()
{
    for (const auto& account : Registry())
        wxQueueEvent(account.second, new CSessionEvent(EVT_CONV_REFRESH_MENU));
}
