/*
 * Edits the automatic-away settings and, through the base class CSavedRecordsPage, the saved away
 * messages. The base class works on names and texts in UTF-8 and reaches the message store through
 * CAwayRecords; its OnRecordStored and OnRecordRemoved calls keep the controls here in step. The
 * same messages appear twice, in the list for editing and in the choice for the idle message, and
 * are refilled from the store in the order of m_ListOrder. The idle message is kept by title
 * alone, so each refill has to find the chosen title again or the setting is lost at the next
 * store.
 */
#include "preferences/AwayIdlePage.h"

#include "contacts/AwayMessageDlg.h"
#include "contacts/ContactWindowEvents.h"
#include "core/AwayMessageStore.h"
#include "core/TextConversions.h"
#include "layouts/ConversationPreferencesLayouts.h"
#include "preferences/PreferencesPageTable.h"
#include "preferences/PreferencesPrompts.h"
#include "session/ClientCore.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#include <optional>

namespace {

// The saved away messages as the editing rules see them.
class CAwayRecords : public CSavedRecordStore
{
public:
    // Keeps a reference to the store inside the account's preferences, so the account must outlive
    // the page that owns this adapter.
    explicit CAwayRecords(CAwayMessageStore& store) : m_Store(store) {}

    bool Contains(const std::string& name) const override { return m_Store.Find(wxString::FromUTF8(name)) != nullptr; }
    std::string GetText(const std::string& name) const override
    {
        // An unknown name gives an empty text, the same answer as a message with an empty body;
        // Contains tells the two apart.
        const CAwayMessage* message = m_Store.Find(wxString::FromUTF8(name));
        return message ? message->GetMessage().utf8_string() : std::string();
    }
    bool Store(const std::string& oldName, const std::string& newName, const std::string& text) override
    {
        const wxString title = wxString::FromUTF8(newName);
        // A message kept without a title (from an old file) can only be saved anew under one.
        if (oldName.empty())
            return m_Store.Add(title, wxString::FromUTF8(text)) && m_Store.Remove(wxString());
        // The rename goes first, so the text is updated under the new title. If it fails, the text
        // is left alone.
        return m_Store.Rename(wxString::FromUTF8(oldName), title) && m_Store.Update(title, wxString::FromUTF8(text));
    }
    bool Remove(const std::string& name) override { return m_Store.Remove(wxString::FromUTF8(name)); }

private:
    CAwayMessageStore& m_Store;
};

CSavedRecordTexts AwayTexts()
{
    CSavedRecordTexts texts;
    texts.m_EmptyNameCaption = _("Error: Away Message Missing Title").utf8_string();
    texts.m_EmptyNameText =
        _("An away message cannot be saved with an empty title.\nDo you want to discard your changes?").utf8_string();
    texts.m_EmptyTextCaption = _("Error: Away Message Missing Body").utf8_string();
    texts.m_EmptyTextText =
        _("An away message cannot be saved with an empty body.\nDo you want to discard your changes?").utf8_string();
    texts.m_DuplicateCaption = _("Error: Away Message Duplicate Name").utf8_string();
    texts.m_DuplicateText = _("An away message cannot be saved with the same name as another away message.\nDo you "
                              "want to discard your changes?")
                                .utf8_string();
    texts.m_RemoveCaption = _("Are You Sure?").utf8_string();
    // The %s stays in the text here; the name is not known until a message is about to be removed.
    texts.m_RemoveQuestion = _("Are you sure you want to remove %s?").utf8_string();
    texts.m_RemoveFailedCaption = _("Error: Away Message Could Not Be Removed").utf8_string();
    texts.m_RemoveFailedText =
        _("The specified away message could not be removed for an unknown reason.  Please submit a bug report.")
            .utf8_string();
    return texts;
}

// The chosen entry's text, or none.
std::optional<wxString> ChosenText(const wxItemContainerImmutable* items)
{
    // No selection and an empty text are different answers: a message without a title can be
    // chosen too, and gives an empty string, not nullopt.
    const int at = items ? items->GetSelection() : wxNOT_FOUND;
    if (at == wxNOT_FOUND)
        return std::nullopt;
    return items->GetString(static_cast<unsigned>(at));
}

// Chooses the entry of exactly that text (titles differ only in case, too); false when none.
bool ChooseExactly(wxItemContainerImmutable* items, const wxString& text)
{
    // The second argument makes the search case-sensitive. With FindString's default, looking for
    // "lunch" could select "Lunch".
    const int at = items ? items->FindString(text, true) : wxNOT_FOUND;
    if (at != wxNOT_FOUND)
        items->SetSelection(at);
    return at != wxNOT_FOUND;
}

} // namespace

// The base class gets control ids, not pointers, because the controls are only made by the layout
// in the constructor's body.
CAwayIdlePage::CAwayIdlePage(CClientCore& account, wxWindow* pageWindow)
    : CSavedRecordsPage(account, pageWindow,
                        {ID_AWAY_PAGE_LIST, ID_AWAY_PAGE_TITLE, ID_AWAY_PAGE_TEXT, ID_AWAY_PAGE_REMOVE},
                        std::make_unique<CAwayRecords>(account.GetPreferences().m_AwayMessages), AwayTexts()),
      m_ListOrder(account.GetPreferences().m_Away.m_Sorting)
{
    AwayIdlePageLayout(pageWindow, true, true);
    if (auto* minutes = FindCtrlAs<wxTextCtrl>(ID_AWAY_PAGE_MINUTES))
        minutes->SetValidator(wxTextValidator(wxFILTER_DIGITS));
    Bind(wxEVT_BUTTON, &CAwayIdlePage::OnAdd, this, ID_AWAY_PAGE_ADD);
    Bind(wxEVT_BUTTON, &CAwayIdlePage::OnSort, this, ID_AWAY_PAGE_SORT);
    // Binds one handler to a range of ids, so the id for sorting by creation has to lie between
    // these two.
    Bind(wxEVT_MENU, &CAwayIdlePage::OnSortBy, this, ID_AWAY_SORT_BY_NAME, ID_AWAY_SORT_BY_UPDATE);
    Bind(EVT_AWAY_MESSAGES_CHANGED, &CAwayIdlePage::OnAwayMessagesChanged, this);
    CAwayIdlePage::TransferToControls();
}

// Closing the page stores its settings, so the controls must still exist here.
CAwayIdlePage::~CAwayIdlePage()
{
    CAwayIdlePage::TransferFromControls();
}

void CAwayIdlePage::TransferToControls()
{
    const CAwayPreferences& away = GetAccount()->GetPreferences().m_Away;
    SetChecked(ID_AWAY_PAGE_AWAY_IDLE, away.m_AwayIdle);
    if (auto* minutes = FindCtrlAs<wxTextCtrl>(ID_AWAY_PAGE_MINUTES))
        minutes->ChangeValue(wxString::FromUTF8(IntToStr(away.m_AwayIdleMinutes)));
    SetChecked(ID_AWAY_PAGE_TELL_IDLE, away.m_TellIdle);
    SetChecked(ID_AWAY_PAGE_SCREEN_SAVER, away.m_AwayScreenSaver);
    SetChecked(ID_AWAY_PAGE_SHOW_WINDOW, away.m_ShowAwayDlg);
    // Set before the lists are filled, since FillMessageLists sorts by it.
    m_ListOrder = away.m_Sorting;
    FillMessageLists();
    // FillMessageLists chooses again whatever was chosen before, which may not be the stored
    // message. If the stored title matches no entry, that older choice has to be cleared, or the
    // next store would save it.
    auto* choice = FindCtrlAs<wxChoice>(ID_AWAY_PAGE_MESSAGE);
    if (choice && !ChooseExactly(choice, away.m_AwayIdleMessage))
        choice->SetSelection(wxNOT_FOUND);
}

void CAwayIdlePage::TransferFromControls()
{
    CAwayPreferences& away = GetAccount()->GetPreferences().m_Away;
    away.m_AwayIdle = IsChecked(ID_AWAY_PAGE_AWAY_IDLE);
    const auto* minutes = FindCtrlAs<wxTextCtrl>(ID_AWAY_PAGE_MINUTES);
    away.m_AwayIdleMinutes = ClampedNumber(minutes ? minutes->GetValue() : wxString(), 1, 999);
    away.m_AwayIdleMessage = ChosenText(FindCtrlAs<wxChoice>(ID_AWAY_PAGE_MESSAGE)).value_or(wxString());
    away.m_TellIdle = IsChecked(ID_AWAY_PAGE_TELL_IDLE);
    away.m_AwayScreenSaver = IsChecked(ID_AWAY_PAGE_SCREEN_SAVER);
    away.m_ShowAwayDlg = IsChecked(ID_AWAY_PAGE_SHOW_WINDOW);
    // The sort order picked from the menu lives in m_ListOrder and reaches the group only here.
    away.m_Sorting = m_ListOrder;
    // Going away after idle time needs a message; the screen saver's away keeps its setting.
    if (away.m_AwayIdleMessage.empty())
        away.m_AwayIdle = false;
}

// The controls and m_ListOrder keep their old values until TransferToControls runs; a store before
// that would undo the reset.
void CAwayIdlePage::ResetDefaults()
{
    GetAccount()->GetPreferences().m_Away.ResetDefaults();
}

// Answering yes returns false, so that the user can choose a message first. Answering no goes on
// to the base class's checks; if no title is chosen, TransferFromControls then switches idle away
// off but keeps the screen saver setting.
bool CAwayIdlePage::Validate(bool leaving)
{
    if (!leaving && (IsChecked(ID_AWAY_PAGE_AWAY_IDLE) || IsChecked(ID_AWAY_PAGE_SCREEN_SAVER))) {
        const wxString title = ChosenText(FindCtrlAs<wxChoice>(ID_AWAY_PAGE_MESSAGE)).value_or(wxString());
        // A title that the store no longer knows counts as no message.
        if ((title.empty() || !GetAccount()->GetPreferences().m_AwayMessages.Find(title)) &&
            AskPreferencesQuestion(GetPageWindow(), _("Error: Automatic Away Message Not Specified"),
                                   _("You have enabled setting an away message automatically, but did not specify "
                                     "an away message. Do you want to specify one now?"),
                                   wxICON_ERROR))
            return false;
    }
    return CSavedRecordsPage::Validate(leaving);
}

void CAwayIdlePage::FillMessageLists()
{
    wxListBox* list = GetList();
    auto* choice = FindCtrlAs<wxChoice>(ID_AWAY_PAGE_MESSAGE);
    if (!list || !choice)
        return;
    // Both titles are read before Clear, which drops the selections. They are looked up by text
    // afterwards because a message's position may change with the sort order. A title that is gone
    // leaves its control with nothing chosen.
    const std::optional<wxString> listTitle = ChosenText(list);
    const std::optional<wxString> choiceTitle = ChosenText(choice);
    list->Clear();
    choice->Clear();
    for (CAwayMessage* message : GetAccount()->GetPreferences().m_AwayMessages.GetSorted(m_ListOrder)) {
        list->Append(message->GetTitle(), message);
        choice->Append(message->GetTitle(), message);
    }
    if (choiceTitle)
        ChooseExactly(choice, *choiceTitle);
    if (listTitle)
        ChooseExactly(list, *listTitle);
}

// Leaves nothing chosen; the caller restores the choice. The list is not touched.
void CAwayIdlePage::FillIdleMessageChoice()
{
    auto* choice = FindCtrlAs<wxChoice>(ID_AWAY_PAGE_MESSAGE);
    if (!choice)
        return;
    choice->Clear();
    for (CAwayMessage* message : GetAccount()->GetPreferences().m_AwayMessages.GetSorted(m_ListOrder))
        choice->Append(message->GetTitle(), message);
}

void CAwayIdlePage::OnRecordStored(const std::string& oldName, const std::string& newName)
{
    // The list and the choice show the message under its new title first, so that whichever had
    // it chosen keeps it chosen.
    const wxString oldTitle = wxString::FromUTF8(oldName);
    const wxString newTitle = wxString::FromUTF8(newName);
    // The casts give both controls the common type the loop needs. A missing control stays null
    // and is skipped.
    for (wxItemContainer* items : {static_cast<wxItemContainer*>(GetList()),
                                   static_cast<wxItemContainer*>(FindCtrlAs<wxChoice>(ID_AWAY_PAGE_MESSAGE))}) {
        // For example, the choice shows "Lunch" and the message becomes "Out to lunch". Renaming
        // the entry lets FillMessageLists remember the new title and find it after the refill.
        // Otherwise it would look for "Lunch", find nothing, and the next store would save an
        // empty idle message and switch idle away off.
        const int at = items ? items->FindString(oldTitle, true) : wxNOT_FOUND;
        if (at != wxNOT_FOUND)
            items->SetString(static_cast<unsigned>(at), newTitle);
    }
    FillMessageLists();
}

void CAwayIdlePage::OnRecordRemoved(const std::string& name)
{
    auto* choice = FindCtrlAs<wxChoice>(ID_AWAY_PAGE_MESSAGE);
    // Read before the refill clears it. If the removed message was the idle message, nothing is
    // chosen afterwards, and the next store switches idle away off.
    const std::optional<wxString> chosen = ChosenText(choice);
    FillIdleMessageChoice();
    if (chosen && *chosen != wxString::FromUTF8(name))
        ChooseExactly(choice, *chosen);
}

// Show does not wait for the window to be finished. The new message arrives later through
// OnAwayMessagesChanged.
void CAwayIdlePage::OnAdd(wxCommandEvent& /*event*/)
{
    (new CAwayMessageDlg(*GetAccount(), true, GetPageWindow(), this))->Show();
}

void CAwayIdlePage::OnAwayMessagesChanged(CSessionEvent& event)
{
    // Reads the store, where the new message already is, and keeps both selections.
    FillMessageLists();
    // The window saved the message itself; the copy it sent along goes here.
    TakeEventPayload<CAwayMessage>(event);
}

void CAwayIdlePage::OnSort(wxCommandEvent& /*event*/)
{
    std::unique_ptr<wxMenuBar> bar(BuildAwaySortMenuBar());
    // A menu that a menu bar holds cannot pop up.
    std::unique_ptr<wxMenu> menu(bar->Remove(0));
    PopupPreferencesMenu(GetPageWindow(), *menu);
}

void CAwayIdlePage::OnSortBy(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_AWAY_SORT_BY_CREATION:
        m_ListOrder = CAwayMessageStore::SortByCreated;
        break;
    case ID_AWAY_SORT_BY_UPDATE:
        m_ListOrder = CAwayMessageStore::SortByUpdated;
        break;
    // The id for sorting by name ends up here, as the handler is bound to the sort range only.
    default:
        m_ListOrder = CAwayMessageStore::SortByTitle;
        break;
    }
    FillMessageLists();
}

TALVERA_PREFERENCES_PAGE(AwayIdle, "Away / Idle")
{
    return std::make_unique<CAwayIdlePage>(account, page);
}
