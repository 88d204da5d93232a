/*
 * Drives one account's preferences window: selecting a tree item ends the page on show and builds
 * the one registered under the item's untranslated name. The first page, opening at a given page
 * and imports all go through SelectItem, so the page's refusal in OnTreeSelChanging holds for them
 * too. A page's edits reach the account when the page object is deleted, hence RemoveCurrentPage
 * must run before the host's controls are destroyed and before settings are saved. Finish does the
 * closing work once, for Destroy or the destructor. The free functions at the end find the window
 * through a registry keyed by account id.
 */
#include "preferences/PreferencesDlg.h"

#include "contacts/ContactWindowServices.h"
#include "contacts/PresenceWindowSupport.h"
#include "conversations/ConferenceRegistry.h"
#include "conversations/ConversationFacade.h"
#include "core/AccountServices.h"
#include "core/EncryptionPreferences.h"
#include "core/ErrorMessage.h"
#include "core/EventLog.h"
#include "core/ModalWindows.h"
#include "core/SharedHandlers.h"
#include "layouts/PreferencesLayouts.h"
#include "peer/KeyWindows.h"
#include "preferences/PreferencesPage.h"
#include "preferences/PreferencesPageTable.h"
#include "preferences/PreferencesPrompts.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"
#include "session/SessionEvents.h"

#include <wx/button.h>
#include <wx/fileconf.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

namespace {

// The constructor enters the window and Finish takes it out; both must pass the same account id
// and the same 0, or a closed window would still be found.
CWindowRegistry<CPreferencesDlg>& Registry()
{
    static CWindowRegistry<CPreferencesDlg> registry;
    return registry;
}

// The page name of a tree item; the tree shows it translated.
class CPageName : public wxTreeItemData
{
public:
    explicit CPageName(const wxString& name) : m_Name(name) {}
    const wxString& GetName() const { return m_Name; }

private:
    wxString m_Name;
};

// What must hold for an entry to get a tree item. BuildTree tests it once, so a feature switched
// on later shows only in a window opened after that.
enum class ETreeCondition
{
    Always,
    Feature,  // the administrator's feature bit is on
    Attached  // the account was attached when the window opened
};

// One row of kTree. The name is at once the key into the page table, the text handed to
// translation and what FindItem compares, so renaming it here alone leaves the entry without its
// page.
struct CTreeEntry
{
    const char* m_Name;
    // Must be smaller than the entry's own index, because BuildTree looks the parent up among the
    // items already handled. Inserting a row shifts the indices below it: Fonts holds 3 for
    // Conversation, Password holds 19 for Server.
    int m_Parent; // index of the parent entry, -1 for the (hidden) root
    ETreeCondition m_Condition;
    // Read for ETreeCondition::Feature alone; the other rows hold 0.
    int m_FeatureBit;
};

// These names are also compared or searched for below; as constants they keep the tree rows and
// those tests in step.
const char kClient[] = "Client";
const char kServer[] = "Server";
const char kAwayIdle[] = "Away / Idle";
const char kContactIcons[] = "Contact Icons";
const char kThemes[] = "Themes";
const char kContactList[] = "Contact List";
const char kBasicQuick[] = "Basic / Quick";

// In the order of the tree.
const CTreeEntry kTree[] = {
    {kClient, -1, ETreeCondition::Always, 0},
    {kBasicQuick, 0, ETreeCondition::Always, 0},
    {wxTRANSLATE("Encryption"), 0, ETreeCondition::Always, 0},
    {wxTRANSLATE("Conversation"), 0, ETreeCondition::Always, 0},
    {wxTRANSLATE("Fonts"), 3, ETreeCondition::Always, 0},
    {kContactIcons, 3, ETreeCondition::Feature, FEATURE_BUDDY_ICONS},
    {wxTRANSLATE("Keys"), 3, ETreeCondition::Always, 0},
    {wxTRANSLATE("Voice"), 3, ETreeCondition::Always, 0},
    {wxTRANSLATE("Logging"), 0, ETreeCondition::Always, 0},
    {wxTRANSLATE("Advanced"), 8, ETreeCondition::Always, 0},
    {wxTRANSLATE("Formats"), 8, ETreeCondition::Always, 0},
    {wxTRANSLATE("Alerts"), 0, ETreeCondition::Always, 0},
    {kContactList, 0, ETreeCondition::Always, 0},
    {wxTRANSLATE("File Transfer"), 0, ETreeCondition::Always, 0},
    {wxTRANSLATE("File Sharing"), 0, ETreeCondition::Feature, FEATURE_FILE_SHARING},
    {kThemes, 0, ETreeCondition::Feature, FEATURE_THEMES},
    {kAwayIdle, 0, ETreeCondition::Always, 0},
    {wxTRANSLATE("Macros"), 0, ETreeCondition::Always, 0},
    {wxTRANSLATE("Helpers"), 0, ETreeCondition::Always, 0},
    {kServer, -1, ETreeCondition::Attached, 0},
    {wxTRANSLATE("Password"), 19, ETreeCondition::Attached, 0},
    {wxTRANSLATE("Offline E-mail"), 19, ETreeCondition::Attached, 0},
    {wxTRANSLATE("Contacts"), 19, ETreeCondition::Attached, 0},
};

constexpr long kStyle =
    wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMINIMIZE_BOX | wxRESIZE_BORDER | wxTAB_TRAVERSAL;

// The import's questions: the protected settings in a box over the window, the key pair's through
// the key windows' prompts.
class CImportQuestions : public CPreferencesImportQuestions
{
public:
    // Import makes one on the stack for a single ImportPreferences call; the window must outlive
    // it.
    CImportQuestions(wxWindow* window, std::int32_t accountId) : m_Window(window), m_KeyPrompts(window, accountId) {}

    bool AskTakeProtectedSettings(const wxString& caption, const wxString& text) override
    {
        return AskPreferencesQuestion(m_Window, caption, text, wxICON_WARNING);
    }
    // Points into this object, so the result must not be kept beyond it.
    CEncryptionPrompts* GetEncryptionPrompts() override { return &m_KeyPrompts; }

private:
    wxWindow* m_Window;
    CWindowEncryptionPrompts m_KeyPrompts;
};

wxString ImportTitle(EPreferencesImport kind)
{
    switch (kind) {
    case EPreferencesImport::All:
        return _("Import Preferences");
    case EPreferencesImport::AwayMessages:
        return _("Import Away Messages");
    case EPreferencesImport::Macros:
        return _("Import Macros");
    case EPreferencesImport::FontSettings:
        return _("Import Font Settings");
    }
    // Reached only by a value outside the enumeration, as each of the four kinds returns above.
    return wxString();
}

} // namespace

CPreferencesDlg::CPreferencesDlg(CClientCore& account, wxWindow* parent)
    : CPersistentFrame(account.GetUserId(), wxString(), parent, wxID_ANY,
                       _("Preferences") + wxString::FromUTF8(account.FormatAccountSuffix()), wxDefaultPosition,
                       wxDefaultSize, kStyle, "_Preferences"),
      m_Account(&account)
{
    // From here on Find returns this window, which keeps ShowPreferencesDlg from making a second
    // one for the account.
    Registry().Enter(account.GetUserId(), 0, this);

    m_Panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER | wxTAB_TRAVERSAL);
    m_TopSizer = PreferencesDlgLayout(m_Panel);
    m_Host = m_Panel->FindWindow(ID_PREFERENCES_HOST);
    m_Tree = wxDynamicCast(m_Panel->FindWindow(ID_PREFERENCES_TREE), wxTreeCtrl);
    HoldPanel(*this, *m_Panel);

    // Comes before SetSizeHints, which derives the frame's minimum size from the sizer; set later,
    // the host's minimum would not count in it.
    m_Host->SetMinClientSize(m_Host->FromDIP(wxSize(500, 320)));
    m_TopSizer->SetSizeHints(this);
    Centre(wxBOTH);
    SetIcons(account.GetPreferences().m_Theme.GetIconsForKey("preferences"));
    m_Host->SetWindowStyleFlag(m_Host->GetWindowStyleFlag() | wxTAB_TRAVERSAL);

    // Bound before the tree is filled, because the SelectItem at the end of this constructor
    // relies on OnTreeSelChanged to build the first page.
    Bind(wxEVT_CLOSE_WINDOW, &CPreferencesDlg::OnClose, this);
    Bind(wxEVT_BUTTON, &OnCloseCommand, ID_PREFERENCES_SAVE);
    Bind(wxEVT_TREE_SEL_CHANGING, &CPreferencesDlg::OnTreeSelChanging, this, ID_PREFERENCES_TREE);
    Bind(wxEVT_TREE_SEL_CHANGED, &CPreferencesDlg::OnTreeSelChanged, this, ID_PREFERENCES_TREE);
    Bind(wxEVT_TREE_BEGIN_LABEL_EDIT, &CPreferencesDlg::OnTreeBeginLabelEdit, this, ID_PREFERENCES_TREE);
    Bind(wxEVT_BUTTON, &CPreferencesDlg::OnUndoChanges, this, ID_PREFERENCES_UNDO);
    Bind(wxEVT_BUTTON, &CPreferencesDlg::OnRestoreDefaults, this, ID_PREFERENCES_RESTORE_DEFAULTS);
    Bind(wxEVT_BUTTON, &CPreferencesDlg::OnExport, this, ID_PREFERENCES_EXPORT);
    Bind(wxEVT_BUTTON, &CPreferencesDlg::OnImport, this, ID_PREFERENCES_IMPORT);
    Bind(wxEVT_MENU, &CPreferencesDlg::OnImportPreferences, this, ID_PREFERENCES_IMPORT_ALL);
    Bind(wxEVT_MENU, &CPreferencesDlg::OnImportAwayMessages, this, ID_PREFERENCES_IMPORT_AWAY);
    Bind(wxEVT_MENU, &CPreferencesDlg::OnImportMacros, this, ID_PREFERENCES_IMPORT_MACROS);
    Bind(wxEVT_MENU, &CPreferencesDlg::OnImportFontSettings, this, ID_PREFERENCES_IMPORT_FONTS);
    Bind(wxEVT_CHAR_HOOK, &OnCharHook);

    BuildTree();
    // Builds the "Basic / Quick" page through the selection events; no page is on show yet, so
    // nothing can refuse.
    if (wxTreeItemId first = FindItem(kBasicQuick); first.IsOk())
        m_Tree->SelectItem(first);
    m_Tree->SetFocus();
}

CPreferencesDlg::~CPreferencesDlg()
{
    // Covers a window that is deleted without a Destroy call; after Destroy it returns at once.
    // The host's controls still exist here, since child windows go in the base class's destructor,
    // so the page can still commit.
    Finish();
}

bool CPreferencesDlg::Destroy()
{
    // A frame's Destroy only schedules the deletion. Finishing now means that the settings are
    // saved and the account's slot in the registry is free without waiting for the destructor.
    Finish();
    return CPersistentFrame::Destroy();
}

CPreferencesDlg* CPreferencesDlg::Find(std::int32_t accountId)
{
    return Registry().Find(accountId);
}

wxButton* CPreferencesDlg::GetUndoButton() const
{
    // ShowPage uses the result without a null test, so the layout must keep a button with this id;
    // the same holds for the one below.
    return wxDynamicCast(m_Panel->FindWindow(ID_PREFERENCES_UNDO), wxButton);
}

wxButton* CPreferencesDlg::GetRestoreDefaultsButton() const
{
    return wxDynamicCast(m_Panel->FindWindow(ID_PREFERENCES_RESTORE_DEFAULTS), wxButton);
}

// Walks kTree in order and appends an item for each row whose condition holds and whose parent got
// an item. The items that other code selects directly are remembered on the way.
void CPreferencesDlg::BuildTree()
{
    const wxTreeItemId root = m_Tree->AddRoot(wxString());
    std::vector<wxTreeItemId> items;
    for (const CTreeEntry& entry : kTree) {
        bool wanted = true;
        switch (entry.m_Condition) {
        case ETreeCondition::Always:
            break;
        case ETreeCondition::Feature:
            wanted = m_Account->IsFeatureEnabled(entry.m_FeatureBit);
            break;
        case ETreeCondition::Attached:
            wanted = !m_Account->IsDetached();
            break;
        }
        // A parent that was left out gives an invalid item here, which drops its children too: for
        // a detached account items[19] is invalid, and the rows under Server could not be added
        // even if their own condition held.
        const wxTreeItemId parent = entry.m_Parent < 0 ? root : items[static_cast<std::size_t>(entry.m_Parent)];
        wxTreeItemId item;
        // The tree owns the CPageName and deletes it with the item. The data keeps the
        // untranslated name, the label the translated one.
        if (wanted && parent.IsOk())
            item = m_Tree->AppendItem(parent, wxGetTranslation(entry.m_Name), -1, -1, new CPageName(entry.m_Name));
        // Pushed even when the row was left out, so that positions in items stay equal to kTree
        // indices. With File Sharing off, items[14] is invalid and Server is still items[19].
        items.push_back(item);
        const wxString name = entry.m_Name;
        // A left-out row stores an invalid item, which is why users of these members test IsOk
        // first.
        if (name == kClient)
            m_ClientItem = item;
        else if (name == kAwayIdle)
            m_AwayItem = item;
        else if (name == kContactIcons)
            m_ContactIconsItem = item;
    }
    // Server has no item for a detached account, hence the test. Conversation and Logging, which
    // have children as well, are not expanded here.
    for (const wxTreeItemId& item : {FindItem(kClient), FindItem(kServer)}) {
        if (item.IsOk())
            m_Tree->Expand(item);
    }
}

// Searches the whole tree with a stack instead of recursion and compares the untranslated names,
// not the labels. The root carries no CPageName and so never matches. The last child is visited
// first, which makes no difference while names are unique.
wxTreeItemId CPreferencesDlg::FindItem(const wxString& text) const
{
    std::vector<wxTreeItemId> pending{m_Tree->GetRootItem()};
    while (!pending.empty()) {
        const wxTreeItemId item = pending.back();
        pending.pop_back();
        if (!item.IsOk())
            continue;
        if (const auto* name = dynamic_cast<const CPageName*>(m_Tree->GetItemData(item)); name && name->GetName() == text)
            return item;
        wxTreeItemIdValue cookie;
        for (wxTreeItemId child = m_Tree->GetFirstChild(item, cookie); child.IsOk();
             child = m_Tree->GetNextChild(item, cookie))
            pending.push_back(child);
    }
    return wxTreeItemId();
}

wxString CPreferencesDlg::GetSelectedPageName() const
{
    const wxTreeItemId item = m_Tree->GetSelection();
    const auto* name = item.IsOk() ? dynamic_cast<const CPageName*>(m_Tree->GetItemData(item)) : nullptr;
    return name ? name->GetName() : wxString();
}

// Ends the page on show, which is also what commits its edits. Does nothing without a page, so it
// may be called again.
void CPreferencesDlg::RemoveCurrentPage()
{
    if (!m_CurrentPage)
        return;
    // The host's handler chain holds a plain pointer to the page; left in the chain, it would
    // dangle after the reset below.
    m_Host->RemoveEventHandler(m_CurrentPage.get());
    // The page writes its controls into the groups while they still exist.
    m_CurrentPage.reset();
}

// Swaps the host's content for the page called name. A name without a maker, or an empty one,
// leaves the host empty and both buttons disabled.
void CPreferencesDlg::ShowPage(const wxString& name)
{
    // Must come first: the old page reads its controls while it is deleted, and the next line
    // destroys them.
    RemoveCurrentPage();
    m_Host->DestroyChildren();
    // Deletes the old page's sizer as well, so that the new page can install its own.
    m_Host->SetSizer(nullptr, true);

    if (const CPreferencesPageMaker maker = FindPreferencesPageMaker(name)) {
        // Remembered until Finish, which refreshes other windows according to the pages opened,
        // whether or not anything was changed on them.
        if (name == kThemes)
            m_ThemesPageOpened = true;
        else if (name == kContactList)
            m_ContactListPageOpened = true;
        m_CurrentPage = maker(*m_Account, m_Host);
    }
    // Command events of the controls travel up to the host, where the page now gets them before
    // the host itself does.
    if (m_CurrentPage)
        m_Host->PushEventHandler(m_CurrentPage.get());
    GetRestoreDefaultsButton()->Enable(m_CurrentPage && m_CurrentPage->CanRestoreDefaults());
    GetUndoButton()->Enable(m_CurrentPage && m_CurrentPage->CanUndo());

    // Needs the new page's sizer, so it cannot run before the page is made.
    GrowToHoldPage();
    m_Host->Layout();
}

// Adds to the frame what the host lacks, separately in width and height. If the page needs 620 by
// 300 and the host has 500 by 320, the frame becomes 120 wider and keeps its height.
void CPreferencesDlg::GrowToHoldPage()
{
    // Brings the host's size up to date before it is measured.
    m_Panel->Layout();
    wxSize frame = GetClientSize();
    const wxSize host = m_Host->GetClientSize();
    // The page's sizer says what it needs inside the host's border.
    const wxSize needed = m_Host->GetSizer() ? m_Host->GetSizer()->GetMinSize() : wxSize();
    if (needed.x > host.x)
        frame.x += needed.x - host.x;
    if (needed.y > host.y)
        frame.y += needed.y - host.y;
    if (frame != GetClientSize()) {
        SetClientSize(frame);
        m_Panel->Layout();
    }
}

void CPreferencesDlg::Finish()
{
    // Set before the work starts, so a second call, such as the destructor's after Destroy, has no
    // effect.
    if (m_Finished)
        return;
    m_Finished = true;
    // Before the save, since the page's edits are not in the groups until it is deleted.
    RemoveCurrentPage();
    // From now on a request for the preferences makes a new window instead of raising this one.
    Registry().Leave(GetAccountId(), 0, this);

    CClientCore& account = *m_Account;
    // Saves even if nothing was edited. The refreshes below read the account's groups, which hold
    // the last page's values by now.
    account.SaveUserSettings();
    // The queue's limits may be higher now (the File Transfer page, an import).
    if (const auto& changed = GetContactWindowServices().m_FileTransferSettingsChanged)
        changed(account);
    // A change of "hide conversations while away" shows at once.
    if (account.GetPresenceState() == CClientCore::PRESENCE_AWAY)
        ShowConversationWindows(account, !account.GetPreferences().m_Away.IsHideWhenAway());
    if (m_ThemesPageOpened) {
        PostPreferencesChanged(account);
        RefreshConversationToolbars(account);
        RefreshConferenceToolbars(account.GetUserId());
        if (const auto& refresh = GetContactWindowServices().m_RefreshFileTransferManager)
            refresh(account);
        RefreshEventLogIcons(account.GetUserId());
    } else if (m_ContactListPageOpened) {
        PostShowPreferences(account);
    }
}

// The log-off path: the page is told that it is being left and removed first, so OnClose then
// finds no page that could object.
void CPreferencesDlg::CloseAndDestroy()
{
    if (m_CurrentPage)
        m_CurrentPage->Validate(true);
    RemoveCurrentPage();
    // The forced close cannot be vetoed and goes through OnClose to Destroy.
    Close(true);
}

void CPreferencesDlg::OnClose(wxCloseEvent& event)
{
    // Asks the page only if the close can be vetoed; a forced close goes on even if the page would
    // refuse.
    if (event.CanVeto() && m_CurrentPage && !m_CurrentPage->Validate(false)) {
        event.Veto();
        return;
    }
    // The page may have refused or not been asked at all; this call announces that it is really
    // being left. Destroy then deletes it, which commits.
    if (m_CurrentPage)
        m_CurrentPage->Validate(true);
    Destroy();
}

// Vetoing here keeps the selection and the page as they are; OnTreeSelChanged, and with it
// ShowPage, is then not reached.
void CPreferencesDlg::OnTreeSelChanging(wxTreeEvent& event)
{
    if (m_CurrentPage && !m_CurrentPage->Validate(false))
        event.Veto();
}

void CPreferencesDlg::OnTreeSelChanged(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    if (!item.IsOk())
        return;
    const auto* name = dynamic_cast<const CPageName*>(m_Tree->GetItemData(item));
    // Data that is missing or of another type gives an empty name, and so an empty host.
    ShowPage(name ? name->GetName() : wxString());
}

void CPreferencesDlg::OnTreeBeginLabelEdit(wxTreeEvent& event)
{
    // Labels must not be edited by the user; pages are found by the stored name, which an edit
    // would not change.
    event.Veto();
}

void CPreferencesDlg::OnUndoChanges(wxCommandEvent& /*event*/)
{
    if (m_CurrentPage)
        m_CurrentPage->UndoChanges();
}

void CPreferencesDlg::OnRestoreDefaults(wxCommandEvent& /*event*/)
{
    if (m_CurrentPage)
        m_CurrentPage->RestoreDefaults();
}

void CPreferencesDlg::OnExport(wxCommandEvent& /*event*/)
{
    Export();
}

// Writes the account's preferences to a file the user chooses. The page on show is committed first
// but stays open, so the file holds what the user sees.
void CPreferencesDlg::Export()
{
    if (m_CurrentPage) {
        // A refusal ends the export before a file is asked for.
        if (!m_CurrentPage->Validate(false))
            return;
        m_CurrentPage->CommitAndReload();
    }
    // Happens before the file chooser, so cancelling the chooser still leaves the edits saved.
    m_Account->SaveUserSettings();

    const CEncryptionPreferences* encryption = GetEncryptionPreferences(m_Account->GetPreferences());
    // The private key is offered only if there is one and it is stored in the preferences
    // themselves.
    const bool offerPrivateKey = encryption && encryption->HasPrivateText() &&
                                 encryption->m_PrivateKeyStored == CEncryptionPreferences::StoredInPreferences;
    bool includePrivateKey = false;
    const wxString path = ChoosePreferencesExportFile(this, wxString::FromUTF8(m_Account->GetUsername()) + ".txt",
                                                      offerPrivateKey, includePrivateKey);
    if (path.empty())
        return;
    // Both flags are needed, so the key is not exported when the choice was not offered, whatever
    // the chooser put into its flag.
    if (!ExportPreferencesFile(*m_Account, path, offerPrivateKey && includePrivateKey))
        ShowErrorMessage(this, _("Error: Could Not Export Preferences"),
                         wxString::Format(_("Your preferences could not be written to \"%s\". Please choose another "
                                            "folder or file name."),
                                          path));
}

void CPreferencesDlg::OnImport(wxCommandEvent& /*event*/)
{
    std::unique_ptr<wxMenuBar> bar(BuildPreferencesImportMenuBar());
    // A menu that a menu bar holds cannot pop up.
    std::unique_ptr<wxMenu> menu(bar->Remove(0));
    PopupPreferencesMenu(this, *menu);
}

// Chooses and reads the file first, so a cancelled chooser or an unusable file leaves the page on
// show untouched. Then the page is left, the import runs, and the page is built again from the
// imported values.
void CPreferencesDlg::Import(EPreferencesImport kind)
{
    const wxString path =
        ChoosePreferencesImportFile(this, ImportTitle(kind), wxString::FromUTF8(m_Account->GetUsername()) + ".txt");
    if (path.empty())
        return;
    const std::unique_ptr<wxFileConfig> file = ReadPreferencesFile(path);
    if (!file) {
        ShowErrorMessage(this, _("Error: Invalid Preferences File"),
                         _("The file that you selected does not contain exported preferences."));
        return;
    }
    // The page on show commits (or refuses, which ends the import before anything is read, so
    // that it cannot later store its old values over the imported ones).
    const wxTreeItemId shown = m_Tree->GetSelection();
    if (m_ClientItem.IsOk() && shown != m_ClientItem) {
        m_Tree->SelectItem(m_ClientItem);
        // SelectItem reports no refusal; that the selection did not move is the sign that the page
        // vetoed.
        if (m_Tree->GetSelection() != m_ClientItem)
            return;
    }
    CImportQuestions questions(this, GetAccountId());
    ImportPreferences(*m_Account, *file, kind, questions);
    // Selecting the earlier item again makes a new page object, whose controls start from the
    // groups as the import left them.
    if (shown.IsOk() && shown != m_ClientItem)
        m_Tree->SelectItem(shown);
}

void CPreferencesDlg::OnImportPreferences(wxCommandEvent& /*event*/)
{
    Import(EPreferencesImport::All);
}

void CPreferencesDlg::OnImportAwayMessages(wxCommandEvent& /*event*/)
{
    Import(EPreferencesImport::AwayMessages);
}

void CPreferencesDlg::OnImportMacros(wxCommandEvent& /*event*/)
{
    Import(EPreferencesImport::Macros);
}

void CPreferencesDlg::OnImportFontSettings(wxCommandEvent& /*event*/)
{
    Import(EPreferencesImport::FontSettings);
}

// ---- entry points ----

CPreferencesDlg* ShowPreferencesDlg(CClientCore* account, wxWindow* /*parent*/)
{
    // An id that belongs to no account ends here too, as the door for m_ShowPreferences passes on
    // what FindClientCore returns.
    if (!account)
        return nullptr;
    CPreferencesDlg* dialog = CPreferencesDlg::Find(account->GetUserId());
    if (!dialog) {
        // Not the window that asked: a conversation may close before the preferences do.
        auto* mainWindow = dynamic_cast<wxWindow*>(GetSessionMainFrame(account));
        dialog = new CPreferencesDlg(*account, mainWindow);
    }
    BringForward(*dialog);
    return dialog;
}

CPreferencesDlg* ShowAwayPreferences(CClientCore* account, wxWindow* parent)
{
    CPreferencesDlg* dialog = ShowPreferencesDlg(account, parent);
    // Goes through the selection events like a click, so a page on show that refuses to be left
    // stays, and the window is still returned.
    if (dialog && dialog->GetAwayItem().IsOk())
        dialog->GetTree()->SelectItem(dialog->GetAwayItem());
    return dialog;
}

CPreferencesDlg* ShowContactIconPreferences(CClientCore* account, wxWindow* parent)
{
    CPreferencesDlg* dialog = ShowPreferencesDlg(account, parent);
    if (dialog && dialog->GetContactIconsItem().IsOk())
        dialog->GetTree()->SelectItem(dialog->GetContactIconsItem());
    return dialog;
}

void ClosePreferencesDlg(CClientCore* account)
{
    if (!account)
        return;
    const std::int32_t accountId = account->GetUserId();
    CPreferencesDlg* dialog = CPreferencesDlg::Find(accountId);
    if (!dialog)
        return;
    // Closing deletes the page at once: not while a box that the page asked is still open.
    CModalWindows::Get().RunWhenNoBoxOpen(*dialog, accountId, [dialog, accountId] {
        // The window may have closed while the call waited, and another may have been opened
        // since. The pointer is only compared until the registry confirms that it is still this
        // account's window.
        if (CPreferencesDlg::Find(accountId) == dialog)
            dialog->CloseAndDestroy();
    });
}

void PostPreferencesChanged(CClientCore& account)
{
    if (wxEvtHandler* mainWindow = GetSessionMainFrame(&account))
        wxQueueEvent(mainWindow, new wxCommandEvent(EVT_CONTACT_LIST_REFRESH));
}

void PostShowPreferences(CClientCore& account)
{
    if (wxEvtHandler* mainWindow = GetSessionMainFrame(&account))
        wxQueueEvent(mainWindow, new wxCommandEvent(EVT_CONTACT_FILTER));
}

// Stores functions in the shared service tables, so other windows can open or close the
// preferences without including this class. Calls through these doors need this to have run.
void InstallPreferencesWindow()
{
    GetAccountServices().m_ShowPreferences = [](std::int32_t userId, wxWindow* parent) {
        ShowPreferencesDlg(FindClientCore(userId), parent);
    };
    CContactWindowServices& services = GetContactWindowServices();
    services.m_ShowAwayPreferences = [](CClientCore& account, wxWindow* parent) {
        ShowAwayPreferences(&account, parent);
    };
    services.m_ShowContactIconPreferences = [](CClientCore& account, wxWindow* parent) {
        ShowContactIconPreferences(&account, parent);
    };
    services.m_ClosePreferences = [](CClientCore& account) { ClosePreferencesDlg(&account); };
}
