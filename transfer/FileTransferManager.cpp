/*
 * Shows one account's file transfers in a window and links three parties: the engine that moves
 * the bytes, the model that keeps the rows and decides, and the wx controls. Transfer events carry
 * a transfer id to the model, which answers through the callbacks of MakeEnvironment; user actions
 * go to the model too, apart from the speed slider, which reaches the engine directly. Managers
 * are found by account id in one map shared by the free functions at the end, the entry points for
 * the rest of the program. Shutdown ends a manager while its account still exists, because the
 * record of parts is saved through that account.
 */
#include "transfer/FileTransferManager.h"

#include "contacts/BuddyListDlg.h"
#include "core/AlertsPreferences.h"
#include "core/BuiltinImages.h"
#include "core/Launcher.h"
#include "core/SoundPlayer.h"
#include "core/XmlMessage.h"
#include "layouts/TransferLayouts.h"
#include "peer/FileTransferEvents.h"
#include "peer/FileTransferRegistry.h"
#include "session/ClientCore.h"
#include "session/ContactList.h"
#include "session/SharedFiles.h"
#include "transfer/DownloadRecord.h"
#include "transfer/IncomingFileDlg.h"
#include "transfer/TransferPlatform.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/config.h>
#include <wx/filename.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/thread.h>

#include <map>

wxDEFINE_EVENT(EVT_FT_ACCEPTED, wxCommandEvent);
wxDEFINE_EVENT(EVT_FT_REFUSED, wxCommandEvent);
wxDEFINE_EVENT(EVT_FT_NEXT, wxCommandEvent);

namespace {

// Forward To lists every contact of the list in the contact menu: each needs an id of the range
// (the list holds real contacts only, and at most MaxContacts of them).
static_assert(ID_TRANSFER_FORWARD_LAST - ID_TRANSFER_FORWARD_FIRST + 1 >= CContactList::MaxContacts,
              "a contact of a full list would have no Forward To id");

constexpr char kWindowName[] = "_FileTransferManager";
constexpr int kStartWidth = 600;
constexpr int kStartHeight = 250;
// Blowfish takes keys of at most 448 bits, so the lock's tooltip names no higher number.
constexpr int kMaxLockBits = 448;

// The title is the untranslated key, looked up when InsertColumns runs. The width is in
// device-independent pixels and is scaled there by FromDIP.
struct CColumn
{
    const char* m_Title;
    int m_Width;
};
// The position in this table is the column number that CellText and ShowRow use, so the order has
// to follow the column constants. An entry left out at the end would have a null title and zero
// width.
const CColumn kColumns[TransferColumnCount] = {{"Filename", 200}, {"Status", 80},    {"Transferred", 100},
                                               {"Size", 80},      {"Rate", 90},      {"Remaining", 100},
                                               {"To / From", 100}};

// The map does not own its windows. A manager enters itself in its constructor and leaves in
// Shutdown or, failing that, in its destructor. There is no lock: other threads must go through
// the main thread, as ShowFileTransferManager does.
std::map<std::int32_t, CFileTransferManager*>& Managers()
{
    static std::map<std::int32_t, CFileTransferManager*> managers;
    return managers;
}

// The text is both UTF-8 and the key of the translation; a text without a translation comes back
// unchanged.
wxString Translated(const std::string& text)
{
    return wxGetTranslation(wxString::FromUTF8(text));
}

// The words of these columns are the program's own; the others are names and numbers.
wxString CellText(const CTransferRow& row, int column)
{
    const std::string& text = row.m_Cells[static_cast<std::size_t>(column)];
    if (column == ColumnStatus || column == ColumnRemaining)
        return Translated(text);
    return wxString::FromUTF8(text);
}

} // namespace

// A given engine is used as it is, and no registry is made then. Otherwise the window owns a
// registry and an engine on top of it. The model comes before the controls, so it must not report
// rows while it is being made: m_List is still unset. Handlers are bound last, when everything
// they use exists.
CFileTransferManager::CFileTransferManager(CClientCore& account, std::unique_ptr<CTransferEngine> engine)
    : m_Account(&account), m_AccountId(account.GetUserId())
{
    Create(m_AccountId, kWindowName, nullptr, wxID_ANY,
           _("File Transfer Manager") + wxString::FromUTF8(account.FormatAccountSuffix()), wxDefaultPosition,
           FromDIP(wxSize(kStartWidth, kStartHeight)), wxDEFAULT_FRAME_STYLE, kWindowName);
    // A manager already entered under this id is replaced in the map, which is why the destructor
    // compares pointers before it erases.
    Managers()[m_AccountId] = this;

    if (engine) {
        m_Engine = std::move(engine);
    } else {
        m_Registry = std::make_unique<CFileTransferRegistry>(account);
        m_Registry->SetManagerWindow(this);
        // The offer is taken into the list at once, while its connection waits for the answer.
        m_Registry->m_AskIncoming = [this](int id, CFileTransfer&) {
            if (m_Model)
                m_Model->OnIncoming(id);
        };
        m_Engine = std::make_unique<CRegistryTransferEngine>(*m_Registry);
    }
    m_Model = std::make_unique<CFileTransferModel>(*m_Engine, MakeEnvironment());

    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER, "panel");
    FileTransferManagerLayout(panel, false, true);
    m_List = wxDynamicCast(panel->FindWindow(ID_TRANSFER_LIST), wxListCtrl);
    m_Speed = wxDynamicCast(panel->FindWindow(ID_TRANSFER_SPEED), wxSlider);
    InsertColumns();
    ApplyTheme();
    ApplyButtons();
    m_Speed->SetValue(std::clamp(account.GetPreferences().m_FileTransfer.GetSpeed(), 0, kTransferSpeedMaximum));

    // Each key level counts for 64 bits, doubled on network 0. Level 2 gives 128, or 256 on
    // network 0; level 4 on network 0 gives 512, which the tooltip shows as 448.
    int bits = account.GetSessionKeyLevel() * 64;
    if (account.GetNetwork() == 0)
        bits *= 2;
    auto* lock = wxDynamicCast(panel->FindWindow(ID_TRANSFER_LOCK), wxStaticBitmap);
    lock->SetBitmap(GetKeyOwnUsedBitmap());
    lock->SetToolTip(wxString::Format(_("%d-bit Blowfish Encryption"), std::min(bits, kMaxLockBits)));
    RestorePosition(true, false);

    // The type is known only at run time here, so wxEventTypeTag supplies the event class that
    // Bind needs. A new transfer event has to be added both to this list and to the chain in
    // OnTransferEvent.
    for (wxEventType type : {EVT_FT_CONNECTED, EVT_FT_STATE, EVT_FT_STARTING, EVT_FT_QUEUED, EVT_FT_PROGRESS,
                             EVT_FT_COMPLETE, EVT_FT_DISCONNECTED, EVT_FT_CLIENT_VERSION, EVT_FT_DECLINED,
                             EVT_FT_CANT_CONNECT, EVT_FT_ACCEPTED, EVT_FT_REFUSED})
        Bind(wxEventTypeTag<wxCommandEvent>(type), &CFileTransferManager::OnTransferEvent, this);
    Bind(EVT_FT_NEXT, &CFileTransferManager::OnShowEvent, this);
    m_List->Bind(wxEVT_LIST_ITEM_SELECTED, &CFileTransferManager::OnItemSelected, this);
    m_List->Bind(wxEVT_LIST_ITEM_DESELECTED, &CFileTransferManager::OnItemDeselected, this);
    m_List->Bind(wxEVT_LIST_ITEM_ACTIVATED, &CFileTransferManager::OnItemActivated, this);
    m_List->Bind(wxEVT_LIST_KEY_DOWN, &CFileTransferManager::OnListKey, this);
    // Button events travel up from the panel to this frame, so one handler serves all the buttons
    // and tells them apart by id.
    Bind(wxEVT_BUTTON, &CFileTransferManager::OnButton, this);
    Bind(wxEVT_MENU, &CFileTransferManager::OnForwardChoice, this, ID_TRANSFER_FORWARD_FIRST,
         ID_TRANSFER_FORWARD_LAST);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { Hide(); }, wxID_CANCEL);
    // wx sends a separate event for each way of moving the slider. Thumb tracking is among them,
    // so the speed already changes while the user drags.
    m_Speed->Bind(wxEVT_SCROLL_TOP, &CFileTransferManager::OnSpeed, this);
    m_Speed->Bind(wxEVT_SCROLL_BOTTOM, &CFileTransferManager::OnSpeed, this);
    m_Speed->Bind(wxEVT_SCROLL_LINEUP, &CFileTransferManager::OnSpeed, this);
    m_Speed->Bind(wxEVT_SCROLL_LINEDOWN, &CFileTransferManager::OnSpeed, this);
    m_Speed->Bind(wxEVT_SCROLL_PAGEUP, &CFileTransferManager::OnSpeed, this);
    m_Speed->Bind(wxEVT_SCROLL_PAGEDOWN, &CFileTransferManager::OnSpeed, this);
    m_Speed->Bind(wxEVT_SCROLL_THUMBTRACK, &CFileTransferManager::OnSpeed, this);
    m_Speed->Bind(wxEVT_SCROLL_THUMBRELEASE, &CFileTransferManager::OnSpeed, this);
    m_Speed->Bind(wxEVT_SCROLL_CHANGED, &CFileTransferManager::OnSpeed, this);
    Bind(wxEVT_CHAR_HOOK, &CFileTransferManager::OnCharHook, this);
    Bind(wxEVT_CLOSE_WINDOW, &CFileTransferManager::OnClose, this);
}

CFileTransferManager::~CFileTransferManager()
{
    // Destroy may delete the window later than Shutdown removed it from the map. By then the same
    // account id can belong to a new manager, and erasing by id alone would drop that one.
    auto found = Managers().find(m_AccountId);
    if (found != Managers().end() && found->second == this)
        Managers().erase(found);
    // Without Shutdown the account may be gone: nothing is written to its settings.
    EndTransfers(false);
}

// Runs twice for a manager that was shut down: first with true from Shutdown, then with false from
// the destructor. The second run finds no model and only resets empty pointers. Once m_Model is
// moved out, the handlers that test it ignore events still in the queue.
void CFileTransferManager::EndTransfers(bool keepRecord)
{
    // The registry's end stops every connection, and each run tells where its bytes stopped: the
    // rows, which nothing reaches meanwhile, then keep their parts as they are.
    std::unique_ptr<CFileTransferModel> model = std::move(m_Model);
    m_Registry.reset();
    if (model && keepRecord)
        model->OnTransfersStopped();
    model.reset();
    m_Engine.reset();
}

// Most of these callbacks hold a plain pointer to this window, so the model must not outlive it;
// the destructor sees to that through EndTransfers. Those that need the account test m_Account,
// which is null after Shutdown.
CTransferModelEnvironment CFileTransferManager::MakeEnvironment()
{
    CTransferModelEnvironment environment;
    environment.m_Now = [] { return TransferNow(); };
    environment.m_MakeTimer = [](std::function<void()> fire) { return MakeTransferTimer(std::move(fire)); };
    environment.m_Settings = [this] { return ReadSettings(); };
    // List items and model rows share their index. The model must therefore hold the new or
    // changed row before it calls, since ShowRow reads it back, and must report each removal, or
    // later rows would be drawn over the wrong items.
    environment.m_RowInserted = [this](std::size_t index) { ShowRow(index, true); };
    environment.m_RowChanged = [this](std::size_t index) { ShowRow(index, false); };
    environment.m_RowRemoved = [this](std::size_t index) { m_List->DeleteItem(static_cast<long>(index)); };
    environment.m_CellChanged = [this](std::size_t index, int column) {
        m_List->SetItem(static_cast<long>(index), column, CellText(m_Model->GetRows()[index], column));
    };
    environment.m_ButtonsChanged = [this] { ApplyButtons(); };
    // A negative index leaves the list as it is; it does not clear the selection there.
    environment.m_SelectRow = [this](int index) {
        if (index >= 0) {
            m_List->SetItemState(index, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                 wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
            m_List->EnsureVisible(index);
        }
    };
    // Errors arrive as translation keys and are translated here. The information callback below
    // shows its text as given, so that text must be ready for display.
    environment.m_ShowError = [this](const std::string& caption, const std::string& text) {
        ShowTransferMessageBox(this, Translated(caption), Translated(text), wxOK | wxICON_ERROR);
    };
    environment.m_ShowInformation = [this](const std::string& caption, const std::string& text) {
        ShowTransferMessageBox(this, wxString::FromUTF8(caption), wxString::FromUTF8(text), wxOK | wxICON_INFORMATION);
    };
    // With unlessAway false the window is shown whatever the presence. With true it stays hidden
    // if the user is away and has chosen to suppress alerts. It is shown without being raised,
    // unlike in ShowAndRaise.
    environment.m_ShowManager = [this](bool unlessAway) {
        if (!IsShown() && !(unlessAway && IsSuppressedWhileAway()))
            Show();
    };
    environment.m_PlayIncomingSound = [this] {
        if (m_Account && !IsSuppressedWhileAway())
            m_Account->GetPreferences().m_Alerts.PlayAlertSound(ALERT_INCOMING_FILE, GetSoundPlayer());
    };
    environment.m_AskIncoming = [this](int id) { OpenIncomingDialog(id); };
    environment.m_CloseIncoming = [this](int id) {
        if (CIncomingFileDlg* dialog = FindIncomingDialog(id))
            dialog->CloseByOwner();
    };
    environment.m_RequestFile = [this](const ContactPtr& contact, const std::string& ownerPath) {
        if (!m_Account || !contact)
            return;
        // A null result means that no request could be built, and then nothing is sent.
        if (std::unique_ptr<CXmlMessage> request = BuildFileRequest(*m_Account, contact->GetUserId(), {ownerPath}))
            SendTransferMessage(*m_Account, contact, std::move(request));
    };
    // The registered program is tried only if the default application could not be started; false
    // means that both failed.
    environment.m_OpenFile = [](const std::string& path) {
        const wxString file = wxString::FromUTF8(path);
        CLauncher& launcher = GetLauncher();
        return launcher.OpenWithDefaultApplication(file) || launcher.OpenWithRegisteredProgram(file);
    };
    // The record of parts lives in the account's settings.
    environment.m_LoadParts = [this] {
        wxConfigBase* config = m_Account ? m_Account->GetUserConfig() : nullptr;
        if (!config)
            return CDownloadFiles::CFiles();
        CDownloadFiles::CFiles record = ReadDownloadRecord(*config);
        // Reading leaves the settings at the account's node. The path is put back to the root so
        // that later users of the same object do not read or write below that node.
        config->SetPath("/");
        return record;
    };
    environment.m_SaveParts = [this](const CDownloadFiles::CFiles& record) {
        if (wxConfigBase* config = m_Account ? m_Account->GetUserConfig() : nullptr) {
            // A failed write does not stop the transfers or tell the user; it goes to the debug
            // log alone.
            if (!WriteDownloadRecord(*config, record))
                wxLogDebug("The record of partial downloads could not be written.");
            config->SetPath("/");
        }
    };
    return environment;
}

// Read afresh whenever the model asks, so no copy has to be kept in step with the preferences.
// Without an account the default settings are returned.
CTransferSettings CFileTransferManager::ReadSettings() const
{
    CTransferSettings settings;
    if (!m_Account)
        return settings;
    const CFileTransferPreferences& preferences = m_Account->GetPreferences().m_FileTransfer;
    settings.m_MaxUploads = preferences.GetMaxUploads();
    settings.m_MaxDownloads = preferences.GetMaxDownloads();
    settings.m_RetryTimes = preferences.GetRetryTimes();
    settings.m_RetryInterval = preferences.GetRetryInterval();
    settings.m_ShowManager = preferences.IsShowManager();
    settings.m_DefaultReceivePath = preferences.GetDefaultReceivePath().utf8_string();
    return settings;
}

bool CFileTransferManager::IsSuppressedWhileAway() const
{
    return m_Account && m_Account->GetPresenceState() == CClientCore::PRESENCE_AWAY &&
           m_Account->GetPreferences().m_Alerts.GetSuppressWhenAway();
}

void CFileTransferManager::InsertColumns()
{
    for (int column = 0; column < TransferColumnCount; ++column)
        m_List->InsertColumn(column, wxGetTranslation(kColumns[column].m_Title), wxLIST_FORMAT_LEFT,
                             FromDIP(kColumns[column].m_Width));
}

// Used for the first setup and again when the theme changes. The order of the four images is
// fixed: rows refer to them by number, 0 and 1 for the two built-in bitmaps, 2 for the outgoing
// icon and 3 for the incoming one.
void CFileTransferManager::ApplyTheme()
{
    if (!m_Account)
        return;
    const CThemePreferences& theme = m_Account->GetPreferences().m_Theme;
    SetIcons(theme.GetFileManagerIcons());
    const wxSize side(16, 16);
    auto* images = new wxImageList(side.x, side.y, true, 4);
    auto add = [&](const wxBitmap& bitmap) {
        // A missing bitmap is replaced by an empty image, not skipped: skipping it would move
        // every later image down by one. Other sizes are scaled, since the image list holds 16 by
        // 16 only.
        wxImage image = bitmap.IsOk() ? bitmap.ConvertToImage() : wxImage(side.x, side.y);
        if (image.GetSize() != side)
            image.Rescale(side.x, side.y, wxIMAGE_QUALITY_HIGH);
        images->Add(wxBitmap(image));
    };
    add(GetMiscBitmap(2));
    add(GetMiscBitmap(1));
    add(wxBitmap(theme.GetFileOutIcons().GetIcon(side)));
    add(wxBitmap(theme.GetFileInIcons().GetIcon(side)));
    // The list control takes ownership and deletes its former image list, so nothing is freed
    // here. The rows then get their image numbers again; in the constructor there are none yet.
    m_List->AssignImageList(images, wxIMAGE_LIST_SMALL);
    for (std::size_t i = 0; m_Model && i < m_Model->GetRows().size(); ++i)
        m_List->SetItemImage(static_cast<long>(i), m_Model->GetRows()[i].m_Image);
}

// Needs m_Model and a valid index. Inserting creates the item with its first column, and only then
// can the other columns be set, for which the loop starts at ColumnStatus.
void CFileTransferManager::ShowRow(std::size_t index, bool inserted)
{
    const CTransferRow& row = m_Model->GetRows()[index];
    const long item = static_cast<long>(index);
    if (inserted)
        m_List->InsertItem(item, CellText(row, ColumnFileName), row.m_Image);
    else
        m_List->SetItem(item, ColumnFileName, CellText(row, ColumnFileName), row.m_Image);
    for (int column = ColumnStatus; column < TransferColumnCount; ++column)
        m_List->SetItem(item, column, CellText(row, column));
}

// Tells whether the text really changed, so that the caller lays out the panel only when a width
// may differ. A null label means that the button keeps its present text.
bool CFileTransferManager::Relabel(wxButton* button, const char* label)
{
    if (!label)
        return false;
    const wxString text = wxGetTranslation(label);
    if (button->GetLabel() == text)
        return false;
    button->SetLabel(text);
    return true;
}

void CFileTransferManager::ApplyButtons()
{
    // Without a model the default state is applied. Each button is used without a null test, so
    // the layout must create all seven ids.
    const CTransferButtons buttons = m_Model ? m_Model->GetButtons() : CTransferButtons();
    auto button = [this](int id) { return wxDynamicCast(FindWindow(id), wxButton); };
    // Both results are stored before they are combined: calling Relabel inside the condition would
    // skip the second button whenever the first had changed.
    const bool pause = Relabel(button(ID_TRANSFER_PAUSE), buttons.m_PauseLabel);
    const bool cancel = Relabel(button(ID_TRANSFER_CANCEL), buttons.m_CancelLabel);
    // The buttons fit their labels.
    if (pause || cancel)
        m_List->GetParent()->Layout();
    const std::pair<int, bool> kStates[] = {
        {ID_TRANSFER_DESCRIPTION, buttons.m_Description}, {ID_TRANSFER_PAUSE, buttons.m_Pause},
        {ID_TRANSFER_CANCEL, buttons.m_Cancel},           {ID_TRANSFER_OPEN_FOLDER, buttons.m_OpenFolder},
        {ID_TRANSFER_OPEN, buttons.m_Open},               {ID_TRANSFER_FORWARD, buttons.m_Forward},
        {ID_TRANSFER_CLEAN_UP, buttons.m_CleanUp}};
    for (const auto& [id, enabled] : kStates)
        button(id)->Enable(enabled);
}

// Raise alone does not bring back a minimized window, so that is undone first.
void CFileTransferManager::ShowAndRaise()
{
    Show();
    if (IsIconized())
        Iconize(false);
    Raise();
}

// The order matters. The dialogs let go of the account and close before the transfers end, and
// m_Account is cleared only after EndTransfers, because saving the parts goes through it. Leaving
// the map early makes GetFileTransferManager stop returning this window, although wx may delete it
// later.
void CFileTransferManager::Shutdown()
{
    SavePosition();
    Managers().erase(m_AccountId);
    for (wxWindow* child : GetChildren())
        if (auto* dialog = dynamic_cast<CIncomingFileDlg*>(child)) {
            dialog->DetachAccount();
            dialog->CloseByOwner();
        }
    EndTransfers(true);
    m_ForwardContacts.clear();
    m_Account = nullptr;
    Destroy();
}

CIncomingFileDlg* CFileTransferManager::FindIncomingDialog(int id) const
{
    // A closed dialog can remain a child until wx deletes it. It is passed over, so that a dialog
    // on its way out is not taken for the open one.
    for (wxWindow* child : GetChildren())
        if (auto* dialog = dynamic_cast<CIncomingFileDlg*>(child); dialog && dialog->GetTransferId() == id &&
                                                                   !dialog->IsBeingDeleted())
            return dialog;
    return nullptr;
}

void CFileTransferManager::OpenIncomingDialog(int id)
{
    if (!m_Account || !m_Engine)
        return;
    // The transfer may have ended before its dialog is opened; then there is nothing to ask. The
    // shared pointer handed on keeps it alive for the dialog.
    std::shared_ptr<CFileTransfer> transfer = m_Engine->GetTransfer(id);
    if (transfer)
        CIncomingFileDlg::Open(*this, *m_Account, id, transfer, m_Engine->GetContact(id));
}

// ---- events ----

void CFileTransferManager::OnTransferEvent(wxCommandEvent& event)
{
    if (!m_Model)
        return;
    // The event carries only the transfer's id, so the model looks up the rest. OnIncoming has two
    // ways in: EVT_FT_STATE here and the registry's m_AskIncoming callback.
    const int id = event.GetInt();
    const wxEventType type = event.GetEventType();
    if (type == EVT_FT_PROGRESS)
        m_Model->OnProgress(id);
    else if (type == EVT_FT_QUEUED)
        m_Model->OnQueued(id);
    else if (type == EVT_FT_CONNECTED)
        m_Model->OnConnected(id);
    else if (type == EVT_FT_STATE)
        m_Model->OnIncoming(id);
    else if (type == EVT_FT_STARTING)
        m_Model->OnStarting(id);
    else if (type == EVT_FT_COMPLETE)
        m_Model->OnComplete(id);
    else if (type == EVT_FT_DISCONNECTED)
        m_Model->OnDisconnected(id);
    else if (type == EVT_FT_CANT_CONNECT)
        m_Model->OnCantConnect(id);
    else if (type == EVT_FT_CLIENT_VERSION)
        m_Model->OnClientVersion(id);
    else if (type == EVT_FT_DECLINED)
        m_Model->OnDeclined(id);
    else if (type == EVT_FT_ACCEPTED)
        m_Model->OnAccepted(id);
    else if (type == EVT_FT_REFUSED)
        m_Model->OnRefused(id);
}

void CFileTransferManager::OnShowEvent(wxCommandEvent&)
{
    ShowAndRaise();
}

void CFileTransferManager::OnItemSelected(wxListEvent& event)
{
    if (m_Model)
        m_Model->Select(static_cast<int>(event.GetIndex()));
}

// The model takes -1 for no selection. Moving from one row to another can pass through this state
// before the new row is reported.
void CFileTransferManager::OnItemDeselected(wxListEvent&)
{
    if (m_Model)
        m_Model->Select(-1);
}

void CFileTransferManager::OnItemActivated(wxListEvent& event)
{
    if (!m_Model)
        return;
    // The activated row is selected first, because GetButtons describes the selected row. Opening
    // then follows the same condition as the Open button.
    m_Model->Select(static_cast<int>(event.GetIndex()));
    if (m_Model->GetButtons().m_Open)
        m_Model->OpenSelected();
}

// Keys are kept from the list only when there is a row to delete; all others are skipped so that
// its own keyboard handling still works.
void CFileTransferManager::OnListKey(wxListEvent& event)
{
    const int key = event.GetKeyCode();
    if (m_Model && m_Model->GetSelectedRow() && (key == WXK_DELETE || key == WXK_NUMPAD_DELETE || key == WXK_BACK))
        m_Model->DeleteSelected();
    else
        event.Skip();
}

void CFileTransferManager::OnButton(wxCommandEvent& event)
{
    if (!m_Model) {
        event.Skip();
        return;
    }
    switch (event.GetId()) {
    case ID_TRANSFER_DESCRIPTION:
        m_Model->ShowDescription();
        break;
    case ID_TRANSFER_PAUSE:
        m_Model->PauseOrResume();
        break;
    case ID_TRANSFER_CANCEL: {
        // This button has several uses, and its label tells which one is current. Relabel sets the
        // translated text, so the comparison translates too, and the keys must match those of the
        // model exactly. Any label other than these two removes the row.
        const wxString label = wxDynamicCast(event.GetEventObject(), wxButton)->GetLabel();
        if (label == wxGetTranslation("S&top") || label == wxGetTranslation("&Cancel"))
            m_Model->StopSelected();
        else
            m_Model->RemoveSelected();
        break;
    }
    case ID_TRANSFER_OPEN_FOLDER: {
        const std::string folder = m_Model->GetFolderToOpen();
        if (!folder.empty() && m_Account)
            m_Account->GetPreferences().m_Helpers.OpenInFileShell(wxString::FromUTF8(folder), this);
        break;
    }
    case ID_TRANSFER_OPEN:
        m_Model->OpenSelected();
        break;
    case ID_TRANSFER_FORWARD: {
        if (!m_Model->CanForwardSelected())
            break;
        // BuildContactMenu fills the contacts in the order of the menu ids, and OnForwardChoice
        // reads them back after the choice. They are therefore kept after the menu closes and
        // cleared at the next opening. Without a main window the menu is empty.
        m_ForwardContacts.clear();
        CBuddyListDlg* main = CBuddyListDlg::Find(m_Account);
        std::unique_ptr<wxMenu> menu(main ? main->BuildContactMenu(m_ForwardContacts, ID_TRANSFER_FORWARD_FIRST)
                                          : new wxMenu);
        PopupTransferMenu(*this, *menu);
        break;
    }
    case ID_TRANSFER_CLEAN_UP:
        m_Model->CleanUp();
        break;
    default:
        event.Skip();
        break;
    }
}

void CFileTransferManager::OnForwardChoice(wxCommandEvent& event)
{
    // The offset in the id range is the contact's place: ID_TRANSFER_FORWARD_FIRST + 3 means
    // m_ForwardContacts[3]. The size test drops an id beyond the last contact.
    const std::size_t index = static_cast<std::size_t>(event.GetId() - ID_TRANSFER_FORWARD_FIRST);
    if (m_Model && index < m_ForwardContacts.size())
        m_Model->ForwardSelected(m_ForwardContacts[index]);
}

void CFileTransferManager::OnSpeed(wxScrollEvent& event)
{
    // The value goes to the preferences, where the next manager finds it, and to the engine, so
    // that running transfers follow at once.
    const int speed = std::clamp(m_Speed->GetValue(), 0, kTransferSpeedMaximum);
    if (m_Account)
        m_Account->GetPreferences().m_FileTransfer.m_Speed = speed;
    if (m_Engine)
        m_Engine->SetSpeed(speed);
    event.Skip();
}

// This event comes before the focused control sees the key, so without Skip no other key would
// reach the list or the buttons.
void CFileTransferManager::OnCharHook(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE)
        Hide();
    else
        event.Skip();
}

// An ordinary close only hides the window, and its transfers go on. A close that cannot be refused
// destroys it, and the destructor then ends the transfers without the final update of the record
// that Shutdown makes.
void CFileTransferManager::OnClose(wxCloseEvent& event)
{
    if (event.CanVeto()) {
        event.Veto();
        Hide();
        return;
    }
    Destroy();
}

// ---- the account's manager ----

CFileTransferManager* GetFileTransferManager(CClientCore* account, bool create)
{
    // A new manager enters itself in the map, so the next call finds it, and the window deletes
    // itself through Destroy. The caller must not delete the result.
    if (!account)
        return nullptr;
    auto found = Managers().find(account->GetUserId());
    if (found != Managers().end())
        return found->second;
    return create ? new CFileTransferManager(*account) : nullptr;
}

void ShowFileTransferManager(CClientCore& account)
{
    // From another thread only a manager that already exists is shown; none is created. The id is
    // copied because the account or its manager may be gone when the main thread gets to it.
    // wxQueueEvent takes ownership of the event.
    if (!wxThread::IsMain()) {
        // Nothing of the manager is touched here: the main thread finds it by the account's id.
        const std::int32_t accountId = account.GetUserId();
        if (wxTheApp)
            wxTheApp->CallAfter([accountId] {
                auto found = Managers().find(accountId);
                if (found != Managers().end())
                    wxQueueEvent(found->second, new wxCommandEvent(EVT_FT_NEXT));
            });
        return;
    }
    CFileTransferManager* manager = GetFileTransferManager(&account, true);
    if (!manager) {
        ShowTransferMessageBox(nullptr, _("Something very strange has happened..."),
                               _("Somehow your file transfer manager was lost. This is a bug, please file a bug "
                                 "report. Logging off and back in should recreate your file transfer manager."),
                               wxOK | wxICON_ERROR);
        return;
    }
    manager->ShowAndRaise();
}

// No manager is made just for this: a later one reads the current theme in its constructor.
void RefreshFileTransferManager(CClientCore& account)
{
    if (CFileTransferManager* manager = GetFileTransferManager(&account, false))
        manager->ApplyTheme();
}

void FileTransferSettingsChanged(CClientCore& account)
{
    if (CFileTransferManager* manager = GetFileTransferManager(&account, false); manager && manager->GetModel())
        manager->GetModel()->OnSettingsChanged();
}

// A second call does nothing, since Shutdown has already removed the manager from the map.
void CloseFileTransferManager(CClientCore& account)
{
    if (CFileTransferManager* manager = GetFileTransferManager(&account, false))
        manager->Shutdown();
}

CFileTransferModel::EOfferResult OfferFile(CClientCore& account, const ContactPtr& contact, const std::string& path,
                                           const std::string& description, bool shared)
{
    CFileTransferManager* manager = GetFileTransferManager(&account, true);
    if (!manager || !manager->GetModel()) {
        ShowTransferMessageBox(nullptr, _("Something very strange has happened..."),
                               _("Your file cannot be sent, because your file transfer manager was lost. This is a "
                                 "bug, please file a bug report. Logging off and back in should recreate your file "
                                 "transfer manager."),
                               wxOK | wxICON_ERROR);
        return CFileTransferModel::EOfferResult::Failed;
    }
    return manager->GetModel()->OfferFile(contact, path, description, shared);
}

CFileTransferModel::EOfferResult OfferSharedFile(CClientCore& account, const ContactPtr& contact,
                                                 const std::string& path, const std::string& offeredName)
{
    CFileTransferManager* manager = GetFileTransferManager(&account, true);
    // Without a model the call goes to OfferFile, which meets the same condition, tells the user
    // and returns Failed.
    if (!manager || !manager->GetModel())
        return OfferFile(account, contact, path, std::string(), true);
    return manager->GetModel()->OfferSharedFile(contact, path, offeredName);
}

void RetryFailedTransfers(CClientCore& account, std::int32_t contactId)
{
    // Without a manager there are no failed rows to retry, so none is created.
    if (CFileTransferManager* manager = GetFileTransferManager(&account, false); manager && manager->GetModel())
        manager->GetModel()->RetryFailedTransfers(contactId);
}

void RememberRequestedFile(CClientCore& account, std::int32_t contactId, const std::string& name,
                           const std::string& ownerPath)
{
    // The manager is created if needed, because the model has to hold the name and path before the
    // contact's offer arrives.
    if (CFileTransferManager* manager = GetFileTransferManager(&account, true); manager && manager->GetModel())
        manager->GetModel()->RememberRequestedFile(contactId, name, ownerPath);
}

void RememberOfferedFile(CClientCore& account, std::int32_t contactId, const std::string& path)
{
    if (CFileTransferManager* manager = GetFileTransferManager(&account, true); manager && manager->GetModel())
        manager->GetModel()->RememberOfferedFile(contactId, path);
}

void FileRequestRefused(CClientCore& account, std::int32_t contactId, const std::string& ownerPath)
{
    if (CFileTransferManager* manager = GetFileTransferManager(&account, false); manager && manager->GetModel())
        manager->GetModel()->OnFileRequestRefused(contactId, ownerPath);
}

bool IsFileOfferedToPeer(CClientCore& account, std::int32_t contactId, const std::string& path)
{
    // No manager means that nothing was offered, so the answer is false and no window is made for
    // the question.
    CFileTransferManager* manager = GetFileTransferManager(&account, false);
    return manager && manager->GetModel() && manager->GetModel()->IsFileOfferedToPeer(contactId, path);
}
