#pragma once
// wxHyperLink: the program's clickable link, a static text that looks like a web link (link
// colour, hand cursor, hover colour, optional underline) and opens its address with OpenUrl
// when clicked; a right click offers to copy the address.
//
// It paints itself (a generic static text), so it receives the pointer and button events that
// a native label would let through. It keeps the account's user id, not the account: a click
// after that account logged off opens nothing. A press on any link followed by a release on a
// link opens the link the button was released on.

// The native label first: the generic header would otherwise hide it from every file that
// includes this one.
#include <wx/stattext.h>
#include <wx/generic/stattextg.h>

#include <cstdint>

// The colour shown while the pointer is over a link of the given colour: each of red, green
// and blue that is 0 stays 0, 1 to 127 gains 100, 128 and above loses 100.
wxColour DeriveHoverColour(const wxColour& linkColour);

class wxHyperLink : public wxGenericStaticText
{
public:
    wxHyperLink();
    // No hover colour: it is derived from the link colour (blue when none is given).
    wxHyperLink(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0, const wxString& url = wxString(),
                const wxColour& linkColour = wxNullColour, const wxColour& hoverColour = wxNullColour,
                const wxString& name = "wxHyperLink");

    bool Create(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = 0, const wxString& url = wxString(),
                const wxColour& linkColour = wxNullColour, const wxColour& hoverColour = wxNullColour,
                const wxString& name = "wxHyperLink");

    // An empty label keeps the current one; with none, the URL becomes the label.
    void SetURL(const wxString& url, const wxString& label = wxString());
    const wxString& GetURL() const { return m_URL; }
    // fixedUnderline: underlined exactly when underline is set, for good; otherwise underlined
    // only while the pointer is over it (when underline is set).
    void SetLinkStyle(bool underline, bool fixedUnderline);
    // The account whose browser choice applies (0: none, the desktop's browser).
    void SetClient(std::int32_t accountId) { m_AccountId = accountId; }
    std::int32_t GetClient() const { return m_AccountId; }

    // The link colour becomes the colour (blue when invalid) and the hover colour is derived.
    bool SetForegroundColour(const wxColour& colour) override;

    const wxColour& GetLinkColour() const { return m_LinkColour; }
    const wxColour& GetHoverColour() const { return m_HoverColour; }
    bool IsHovering() const { return m_Hovering; }
    // Places the URL on the clipboard; false when the clipboard could not be opened.
    bool CopyURLToClipboard() const;

private:
    void OnEnter(wxMouseEvent& event);
    void OnLeave(wxMouseEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnLeftUp(wxMouseEvent& event);
    void OnRightDown(wxMouseEvent& event);
    void OnCopyURL(wxCommandEvent& event);
    void SetUnderlined(bool underlined);

    wxColour m_LinkColour;
    wxColour m_HoverColour;
    wxString m_URL;
    bool m_Underline = false;
    bool m_FixedUnderline = false;
    bool m_Hovering = false;
    std::int32_t m_AccountId = 0;
    wxWindow* m_Parent = nullptr;

    wxDECLARE_DYNAMIC_CLASS(wxHyperLink);
    wxDECLARE_EVENT_TABLE();
};
