/*
 * Runs an account's mass message window from opening to sending. ShowMassMessageDlg finds or makes
 * the window; the constructor builds the controls, fills the lists and enters the window in the
 * registry, and Destroy or the destructor takes it out again. While the user types, OnTextChanged
 * keeps m_Text and the send button in step with the message control. The button and the send key
 * both end in Send, which reads selections, boxes and text afresh, then expands, sends and logs
 * one message per receiver.
 */
#include "conversations/MassMessageDlg.h"

#include "contacts/BuddyListDlg.h"
#include "contacts/ContactListController.h"
#include "contacts/PresenceWindowSupport.h"
#include "conversations/ChatBaseDlg.h"
#include "conversations/ChatInputRules.h"
#include "conversations/ChatWindowPlatform.h"
#include "conversations/ConversationElements.h"
#include "conversations/ConversationLog.h"
#include "conversations/MassMessage.h"
#include "core/ChatTextCtrl.h"
#include "core/SharedHandlers.h"
#include "core/XmlMessage.h"
#include "layouts/MassMessageLayouts.h"
#include "session/ClientCore.h"
#include "session/MacroVariables.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace {

// The message control, its panel, the frame's panel, the frame.
constexpr int kForwardToFrame = 3;

// Made at first use and shared by all mass message windows. The key is the account's user id; the
// second key is a constant 0 here, and Enter and Leave must agree on it.
CWindowRegistry<CMassMessageDlg>& Registry()
{
    static CWindowRegistry<CMassMessageDlg> registry;
    return registry;
}

// Gives the texts as UTF-8, the form in which the contact list takes group names and aliases.
std::vector<std::string> SelectedStrings(const wxListBox& list)
{
    wxArrayInt selections;
    list.GetSelections(selections);
    std::vector<std::string> strings;
    for (int index : selections)
        strings.push_back(list.GetString(static_cast<unsigned int>(index)).utf8_string());
    return strings;
}

// The groups in the order the main window shows them; without a main window, the list's own.
std::vector<std::string> GroupNames(const CClientCore& client)
{
    if (const CContactListEditor* editor = GetSessionContactTree(&client))
        return editor->GetGroupNames();
    if (const CContactListEditor* editor = FindContactListController(&client))
        return editor->GetGroupNames();
    return client.GetContactList().GetGroupNames();
}

} // namespace

CMassMessageDlg::CMassMessageDlg(CClientCore& client, wxWindow* parent)
    : CPersistentFrame(client.GetUserId(), "_MassMessage", parent, wxID_ANY,
                       _("Mass Message") + wxString::FromUTF8(client.FormatAccountSuffix()), wxDefaultPosition,
                       wxDefaultSize, wxDEFAULT_FRAME_STYLE, "_MassMessage"),
      m_Client(&client)
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    // The layout makes the controls, so it has to run before the lookups by id below. The message
    // control is not among them: it is made by hand inside the layout's message panel.
    MassMessageLayout(panel, false, true);
    m_Groups = wxDynamicCast(panel->FindWindow(ID_MASS_GROUPS), wxListBox);
    m_Contacts = wxDynamicCast(panel->FindWindow(ID_MASS_CONTACTS), wxListBox);
    m_SendButton = wxDynamicCast(panel->FindWindow(ID_MASS_SEND), wxButton);
    // There is no text yet; OnTextChanged enables the button with the first one.
    m_SendButton->Disable();

    CPreferenceStore& preferences = client.GetPreferences();
    wxWindow* messagePanel = panel->FindWindow(ID_MASS_MESSAGE_PANEL);
    m_Message = new CChatTextCtrl(messagePanel, ID_MASS_MESSAGE, wxEmptyString, wxDefaultPosition,
                                  messagePanel->GetMinSize(),
                                  wxTE_MULTILINE | wxTE_RICH2 | preferences.m_Chat.GetTextAlignment());
    m_Message->SetForwardDepth(kForwardToFrame);
    m_Message->SetBackgroundColour(preferences.m_Fonts.GetBackgroundColour());
    auto* messageSizer = new wxBoxSizer(wxVERTICAL);
    // Flush with the panel, so that the message lines up with the two lists.
    messageSizer->Add(m_Message, 1, wxEXPAND);
    messagePanel->SetSizer(messageSizer);

    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(frameSizer);
    // The fitted size becomes the minimum, so this has to come before RestorePosition, which may
    // bring back another size.
    SetMinSize(GetSize());
    CentreOnScreen();
    RestorePosition(true, false);
    const wxIconBundle icons = preferences.m_Theme.GetContactTalveraIcons();
    if (!icons.IsEmpty())
        SetIcons(icons);

    Bind(wxEVT_TEXT, &CMassMessageDlg::OnTextChanged, this, ID_MASS_MESSAGE);
    Bind(wxEVT_CHAR, &CMassMessageDlg::OnChar, this);
    Bind(wxEVT_BUTTON, &CMassMessageDlg::OnSend, this, ID_MASS_SEND);
    Bind(wxEVT_BUTTON, &OnCloseCommand, ID_MASS_CLOSE);
    Bind(wxEVT_CHAR_HOOK, &OnCharHook);
    // Closing goes through Destroy, so the window leaves the registry at once and not only when it
    // is deleted.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Destroy(); });

    FillLists();
    Registry().Enter(client.GetUserId(), 0, this);
    m_Message->SetFocus();
    ApplyTextStyle();
}

// Unregisters again for a window that is deleted without passing through Destroy, as can happen
// when its parent goes. After Destroy this is a second Leave for the same window.
CMassMessageDlg::~CMassMessageDlg()
{
    SavePosition();
    Unregister();
}

bool CMassMessageDlg::Destroy()
{
    Unregister();
    return CPersistentFrame::Destroy();
}

void CMassMessageDlg::Unregister()
{
    Registry().Leave(GetAccountId(), 0, this);
}

CMassMessageDlg* CMassMessageDlg::Find(std::int32_t accountId)
{
    return Registry().Find(accountId);
}

// Null when no checkbox has that id. Send uses the result unchecked, so the layout must provide
// all three presence boxes.
wxCheckBox* CMassMessageDlg::GetPresenceBox(int id) const
{
    return wxDynamicCast(FindWindow(id), wxCheckBox);
}

// A contact who is in two groups is listed once under each. Selecting both entries still sends him
// one message, since the recipients are merged by user id.
void CMassMessageDlg::FillLists()
{
    const CContactList& list = m_Client->GetContactList();
    for (const std::string& group : GroupNames(*m_Client)) {
        m_Groups->Append(wxString::FromUTF8(group));
        for (const ContactPtr& contact : list.GetGroupContacts(group))
            m_Contacts->Append(wxString::FromUTF8(contact->GetAlias()));
    }
}

void CMassMessageDlg::ApplyTextStyle()
{
    ResetChatInputStyle(*m_Message, m_Client->GetPreferences().m_Fonts);
}

void CMassMessageDlg::OnTextChanged(wxCommandEvent& event)
{
    event.Skip();
    // The style is set again while the first line holds at most one character, which includes an
    // emptied control.
    if (m_Message->GetLineLength(0) <= 1)
        ApplyTextStyle();
    m_Text = m_Message->GetValue();
    // Macro names and countdowns are replaced as they are typed; the variables that name the
    // recipient wait for the sending.
    const std::string text = m_Text.utf8_string();
    // The null contact and the two flags are the counterpart of the call in Send, which passes a
    // contact and the flags reversed. Both calls are needed: this one for what can be replaced
    // while typing, the other for what depends on the recipient.
    const std::string expanded = ExpandOutgoingText(*m_Client, nullptr, text, false, true);
    if (expanded != text) {
        m_Text = wxString::FromUTF8(expanded);
        // ChangeValue raises no text event, so this handler does not call itself; SetValue would.
        // The new value loses style and cursor position, hence the two calls that follow.
        m_Message->ChangeValue(m_Text);
        ApplyTextStyle();
        m_Message->SetInsertionPointEnd();
    }
    // Untrimmed text counts here, so blanks alone enable the button; Send trims them and then
    // reports that there is no message.
    m_SendButton->Enable(!m_Text.empty());
}

// Receives the message control's keys through the forward depth set in the constructor. Keys that
// do not send must be skipped, or they would never reach the text.
void CMassMessageDlg::OnChar(wxKeyEvent& event)
{
    if (IsSendKeyEvent(*m_Client, event))
        Send();
    else
        event.Skip();
}

void CMassMessageDlg::OnSend(wxCommandEvent&)
{
    Send();
}

// The send key gets here even while the button is disabled, so selection and text are both checked
// again. Either error returns before anything is changed in the control, and the user can correct
// his input.
void CMassMessageDlg::Send()
{
    const std::vector<std::string> groups = SelectedStrings(*m_Groups);
    const std::vector<std::string> aliases = SelectedStrings(*m_Contacts);
    if (groups.empty() && aliases.empty()) {
        ShowChatMessageBox(nullptr, _("Error: No Group or Contact Selected"),
                           _("You must select at least one group or contact to receive your mass message."),
                           wxOK | wxICON_ERROR);
        return;
    }
    m_Text = m_Message->GetValue();
    m_Text.Trim(true).Trim(false);
    if (m_Text.empty()) {
        ShowChatMessageBox(nullptr, _("Error: No Message"),
                           _("You must enter a message to be sent to the selected recipient groups."),
                           wxOK | wxICON_ERROR);
        return;
    }

    CMassMessagePresence presence;
    presence.m_Online = GetPresenceBox(ID_MASS_ONLINE)->IsChecked();
    presence.m_Away = GetPresenceBox(ID_MASS_AWAY)->IsChecked();
    presence.m_Offline = GetPresenceBox(ID_MASS_OFFLINE)->IsChecked();
    const std::string typed = m_Text.utf8_string();
    const std::string password = m_Client->GetPassword();
    const std::string username = m_Client->GetUsername();
    int count = 0;
    // The receivers are chosen once, before the first message goes out; a presence that changes
    // during the loop adds or removes nobody.
    for (const ContactPtr& contact :
         SelectMassMessageReceivers(m_Client->GetContactList(), groups, aliases, presence)) {
        // The lambda captures by reference, which holds because MassMessageText calls it before
        // returning. Expansion runs anew for each contact, as the variables give different text
        // for each.
        const std::string text = MassMessageText(typed, password, [&](const std::string& original) {
            return ExpandOutgoingText(*m_Client, contact.get(), original, true, false);
        });
        // A text that was nothing but the password leaves nothing to send.
        if (text.empty())
            continue;
        // An empty number marks a mass message for the receiver and the relay.
        SendChatMessage(*m_Client, contact, BuildTextMessage(text, std::string()), true);
        // The log gets the text as sent, after expansion and password removal, not the text as
        // typed.
        LogConversationMessage(*m_Client, *contact, text, wxDateTime(static_cast<time_t>(ChatNow())), 0, username,
                               ELogDirection::Sent);
        // Counts only messages handed to the send path. With no presence box ticked the loop does
        // not run and the closing box reports 0 people.
        ++count;
    }

    // Only the message is reset. The selections and presence boxes stay, so a further text can go
    // to the same receivers.
    m_Message->Clear();
    m_Text.clear();
    m_SendButton->Disable();
    m_Message->SetFocus();
    ApplyTextStyle();
    ShowChatMessageBox(nullptr, _("Mass Message Sent"), wxString::Format(_("Message sent to %d people"), count),
                       wxOK | wxICON_INFORMATION);
}

CMassMessageDlg* ShowMassMessageDlg(CClientCore* client, wxWindow* parent)
{
    if (!client)
        return nullptr;
    // A window that is already open is brought forward without testing the feature again; the test
    // guards only the making of a new one.
    CMassMessageDlg* window = CMassMessageDlg::Find(client->GetUserId());
    if (!window) {
        if (!client->IsFeatureEnabled(FeatureMassMessage)) {
            ShowChatMessageBox(nullptr, _("Feature Disabled"),
                               _("Sending mass messages has been disabled by your Talvera administrator."),
                               wxOK | wxICON_ERROR);
            return nullptr;
        }
        // The constructor enters the window in the registry itself, so nothing is registered here.
        window = new CMassMessageDlg(*client, parent);
    }
    BringForward(*window);
    return window;
}
