/*
 * Builds a modal legend that pairs each status bar symbol with its meaning. The layout function
 * creates the controls from the bitmap list, after which the constructor fills in labels, binds
 * the close button and sizes the dialog; those later steps look up controls and a sizer, so the
 * layout has to come first.
 */
#include "conversations/ChatStatusBarHelpDlg.h"

#include "core/BuiltinImages.h"
#include "layouts/ConversationLayouts.h"
#include "session/ClientCore.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

namespace {

// The symbols in row order of the layout.
std::vector<wxBitmap> HelpSymbols()
{
    return {GetTypingNoneBitmap(),    GetTypingBitmap(),         GetTypingIdleBitmap(),
            GetLookingElsewhereBitmap(), GetConversationClosedBitmap(), GetNotConnectedBitmap(),
            GetDirectConnectedBitmap(), GetCannotConnectBitmap(),   GetEncryptionBitmap(),
            GetKeyOwnUsedBitmap(),    GetKeyReceivedBitmap(),    GetKeyMatchesBitmap(),
            GetKeyMismatchBitmap(),   GetKeyNotReceivedBitmap()};
}

} // namespace

CChatStatusBarHelpDlg::CChatStatusBarHelpDlg(wxWindow* parent, CClientCore& client)
    : wxDialog(parent, wxID_ANY, _("Conversation Status Bar Symbols"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    ChatStatusBarHelpLayout(this, HelpSymbols(), true, true);
    // These labels serve as format strings, with the word "Contact" standing in for an alias. An
    // id that yields no static text is skipped.
    for (int id : {ID_CHAT_SYMBOLS_TYPING, ID_CHAT_SYMBOLS_VIEWING, ID_CHAT_SYMBOLS_ELSEWHERE, ID_CHAT_SYMBOLS_CLOSED})
        if (auto* label = wxDynamicCast(FindWindow(id), wxStaticText))
            label->SetLabel(wxString::Format(label->GetLabel(), _("Contact")));
    SetIcons(client.GetPreferences().m_Theme.GetInfoIcons());
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { EndModal(wxID_CANCEL); }, ID_CHAT_HELP_CLOSE);
    // Makes Esc and the close box act as this button, so they too end with wxID_CANCEL.
    SetEscapeId(ID_CHAT_HELP_CLOSE);
    // Comes after the labels are filled in, so that the minimum size fits their final text.
    GetSizer()->SetSizeHints(this);
    Fit();
    Centre();
}
