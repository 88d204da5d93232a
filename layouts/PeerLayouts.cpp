/*
 * Builds the windows that show, load or compare public and private keys. The public functions
 * create a vertical sizer, let the local helpers append the parts they share (heading, captioned
 * key control, help link, button pair) and pass it to Finish. The helpers append in call order, so
 * the order of calls is the order on screen and the tab order. The key controls are added with
 * proportion 1 and take the extra height. Texts containing %s are placed as they are; the window
 * has to put the name in.
 */
#include "layouts/PeerLayouts.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{
constexpr int kBorder = 5;

// Returns the same sizer it was given, without an outer margin, because the controls carry their
// own border of 5. A caller can therefore append more rows to the returned sizer directly. With
// setSizer false nothing is attached and callFit is ignored.
wxSizer* Finish(wxWindow* parent, wxSizer* top, bool callFit, bool setSizer)
{
    if (setSizer) {
        parent->SetSizer(top);
        if (callFit)
            top->SetSizeHints(parent);
    }
    return top;
}

// An empty std::function tests as false and selects the plain text box. A maker that is set has
// full control: its result goes to the sizer unchanged, so it has to return a window that is a
// child of parent and carries the given id, or lookups by id will not find it.
wxWindow* MakeKeyControl(wxWindow* parent, wxWindowID id, const CKeyLayoutMakers& makers)
{
    if (makers.m_MakeKeyControl)
        return makers.m_MakeKeyControl(parent, id);
    return new wxTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(350, 100),
                          wxTE_MULTILINE | wxTE_READONLY);
}

// Follows the same rule as MakeKeyControl: the maker decides if there is one, otherwise a plain
// label with the same id and text takes its place, so the window can look up the id in both cases.
wxWindow* MakeHelpLink(wxWindow* parent, const CKeyLayoutMakers& makers)
{
    const wxString label = _("What are public keys? How do I use them?");
    if (makers.m_MakeLink)
        return makers.m_MakeLink(parent, ID_KEY_HELP_LINK, label, 0, "HyperLink");
    return new wxStaticText(parent, ID_KEY_HELP_LINK, label);
}

// The first row of the three key windows: the picture beside two lines of text.
void AddHeading(wxWindow* parent, wxSizer* top, const wxBitmap& picture, wxWindowID firstId,
                const wxString& first, wxWindowID secondId, const wxString& second)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(parent, ID_KEY_PICTURE, picture), 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    auto* lines = new wxBoxSizer(wxVERTICAL);
    // Both lines may still hold a %s here. The window is fitted to the raw text, so after a long
    // name has been put in, the layout has to be run again for the line to get its full width.
    lines->Add(new wxStaticText(parent, firstId, first), 0, wxALL, kBorder);
    lines->Add(new wxStaticText(parent, secondId, second), 0, wxALL, kBorder);
    row->Add(lines, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(row, 0, wxEXPAND);
}

// The caption keeps its height and the key control below it grows. When a window calls this twice,
// as the mismatch window does, both key controls have proportion 1 and share the extra height
// equally.
void AddKeyRows(wxWindow* parent, wxSizer* top, wxWindowID captionId, const wxString& caption,
                wxWindowID keyId, const CKeyLayoutMakers& makers)
{
    top->Add(new wxStaticText(parent, captionId, caption), 0, wxLEFT | wxRIGHT | wxTOP, kBorder);
    top->Add(MakeKeyControl(parent, keyId, makers), 1, wxEXPAND | wxALL, kBorder);
}

// Places the pair centred under the contents. Neither button is made the default, so a window that
// wants the Enter key to press one has to set that itself.
void AddButtons(wxWindow* parent, wxSizer* top, wxWindowID firstId, const wxString& first, wxWindowID secondId,
                const wxString& second)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxButton(parent, firstId, first), 0, wxALL, kBorder);
    row->Add(new wxButton(parent, secondId, second), 0, wxALL, kBorder);
    top->Add(row, 0, wxALIGN_CENTER);
}
} // namespace

// Takes no makers: the key box is created here as a plain read-only text control, and it alone
// grows in height. The fingerprint box has proportion 1 inside its row, so it grows only in width.
wxSizer* KeyFingerprintCtrlLayout(wxWindow* parent, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxTextCtrl(parent, ID_KEY_TEXT, wxEmptyString, wxDefaultPosition, wxSize(350, 100),
                            wxTE_MULTILINE | wxTE_READONLY),
             1, wxEXPAND | wxALL, kBorder);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, ID_KEY_STATIC, _("Fingerprint:")), 0, wxALIGN_CENTER_VERTICAL | wxALL,
             kBorder);
    row->Add(new wxTextCtrl(parent, ID_KEY_FINGERPRINT_TEXT, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                            wxTE_READONLY),
             1, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    top->Add(row, 0, wxEXPAND);
    return Finish(parent, top, callFit, setSizer);
}

wxSizer* LoadPrivateKeyDlgLayout(wxWindow* parent, const CKeyLayoutMakers& makers, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, ID_KEY_STATIC, _("Paste your private key below, or load it from a file.")),
             1, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    row->Add(new wxButton(parent, ID_KEY_BROWSE_PRIVATE, _("&Browse...")), 0, wxALL, kBorder);
    top->Add(row, 0, wxEXPAND);
    top->Add(MakeKeyControl(parent, ID_KEY_LOAD_FINGERPRINT, makers), 1, wxEXPAND | wxALL, kBorder);
    AddButtons(parent, top, ID_KEY_OK, _("&OK"), ID_KEY_CANCEL, _("&Cancel"));
    return Finish(parent, top, callFit, setSizer);
}

wxSizer* ShowKeyDlgLayout(wxWindow* parent, const wxBitmap& picture, const CKeyLayoutMakers& makers, bool callFit,
                          bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticBitmap(parent, ID_KEY_SHOW_PICTURE, picture), 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    row->Add(new wxStaticText(parent, ID_KEY_SHOW_CAPTION, _("%s's public key:")), 1,
             wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    top->Add(row, 0, wxEXPAND);
    top->Add(MakeKeyControl(parent, ID_KEY_SHOW_FINGERPRINT, makers), 1, wxEXPAND | wxALL, kBorder);
    top->Add(MakeHelpLink(parent, makers), 0, wxALL, kBorder);
    AddButtons(parent, top, ID_KEY_SAVE, _("&Save"), ID_KEY_CLOSE, _("&Close"));
    return Finish(parent, top, callFit, setSizer);
}

wxSizer* ReceivedKeyDlgLayout(wxWindow* parent, const wxBitmap& picture, const CKeyLayoutMakers& makers,
                              bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    AddHeading(parent, top, picture, ID_KEY_RECEIVED_LINE1, _("You received a public key from %s."),
               ID_KEY_RECEIVED_LINE2, _("You should confirm this key to verify %s's identity."));
    AddKeyRows(parent, top, ID_KEY_RECEIVED_CAPTION, _("Received key:"), ID_KEY_RECEIVED_FINGERPRINT, makers);
    top->Add(MakeHelpLink(parent, makers), 0, wxALL, kBorder);
    top->Add(new wxStaticText(parent, ID_KEY_CACHE_NOTE, _("This key will be cached for future comparisons.")), 0,
             wxALL, kBorder);
    // There is no AddButtons call, as the window appends its own closing rows. A fit done here
    // measures the contents before those rows exist, so the window has to fit itself again after
    // adding them.
    return Finish(parent, top, callFit, setSizer);
}

wxSizer* MissingKeyDlgLayout(wxWindow* parent, const wxBitmap& picture, const CKeyLayoutMakers& makers, bool callFit,
                             bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    AddHeading(parent, top, picture, ID_KEY_MISSING_LINE1, _("A public key was not received from %s."),
               ID_KEY_MISSING_LINE2, _("Therefore, the identity of %s cannot be verified."));
    AddKeyRows(parent, top, ID_KEY_STORED_CAPTION, _("Stored key:"), ID_KEY_STORED_FINGERPRINT, makers);
    top->Add(MakeHelpLink(parent, makers), 0, wxALL, kBorder);
    AddButtons(parent, top, ID_KEY_REMOVE_STORED, _("&Remove Stored Key"), ID_KEY_CLOSE, _("&Close"));
    return Finish(parent, top, callFit, setSizer);
}

// Shares ids with the windows for a received and a missing key, so common code can address the
// controls alike: the second heading line uses ID_KEY_MISSING_LINE2 with a different text, and
// both key controls keep their ids. Only the first line and the caption of the stored key have ids
// of their own. The received key comes first, then the stored one.
wxSizer* IncorrectKeyDlgLayout(wxWindow* parent, const wxBitmap& picture, const CKeyLayoutMakers& makers,
                               bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    AddHeading(parent, top, picture, ID_KEY_INCORRECT_LINE1, _("%s's public key received doesn't match."),
               ID_KEY_MISSING_LINE2, _("Therefore, %s's identity cannot be verified."));
    AddKeyRows(parent, top, ID_KEY_RECEIVED_CAPTION, _("Received key:"), ID_KEY_RECEIVED_FINGERPRINT, makers);
    AddKeyRows(parent, top, ID_KEY_INCORRECT_STORED_CAPTION, _("Stored key:"), ID_KEY_STORED_FINGERPRINT, makers);
    top->Add(MakeHelpLink(parent, makers), 0, wxALL, kBorder);
    AddButtons(parent, top, ID_KEY_UPDATE_STORED, _("&Update Stored Key"), ID_KEY_CLOSE, _("&Close"));
    return Finish(parent, top, callFit, setSizer);
}
