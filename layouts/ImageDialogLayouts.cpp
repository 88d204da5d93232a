// Layouts of the About box and the New Version dialog.
#include "layouts/CoreLayouts.h"
#include "layouts/LayoutSpacing.h"

// wx/stattext.h must come before the generic label, which hides the native one otherwise.
#include <wx/stattext.h>
#include <wx/generic/stattextg.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace
{

// Tries the maker first and falls back to a plain label when the maker is empty or returns null,
// so the result can go straight into a sizer. An empty std::function must be tested before the
// call, which would otherwise throw std::bad_function_call. The fallback keeps the same id and
// name, so lookups find it as well.
wxWindow* MakeLink(wxWindow* parent, wxWindowID id, const wxString& label, long style,
                   const CLayoutLinkMaker& makeLink)
{
    if (makeLink) {
        if (wxWindow* link = makeLink(parent, id, label, style, "HyperLink"))
            return link;
    }
    return new wxGenericStaticText(parent, id, label, wxDefaultPosition, wxDefaultSize, style, "HyperLink");
}

} // namespace

wxSizer* AboutDlgLayout(wxWindow* parent, const wxBitmap& picture, const wxString& webSite,
                        const CLayoutLinkMaker& makeLink, bool callFit, bool setSizer)
{
    const int gap = parent->FromDIP(kControlGap);
    // Three columns without a vertical gap: the picture, the text column and the side column fill
    // exactly one row. No column is set growable, so spare width does not widen them.
    auto* grid = new wxFlexGridSizer(3, 0, parent->FromDIP(kGroupGap));
    grid->Add(new wxStaticBitmap(parent, ID_ABOUT_PICTURE, picture, wxDefaultPosition, wxSize(48, 48)), 0,
              wxALIGN_CENTER);

    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* title = new wxStaticText(parent, ID_ABOUT_TITLE, "Talvera IM", wxDefaultPosition, wxDefaultSize,
                                   wxALIGN_CENTRE_HORIZONTAL);
    // The size is relative to the font the label already has: 9 points become 13. Bold() returns a
    // changed copy and leaves titleFont as it is, so its result is what must be passed to SetFont.
    wxFont titleFont = title->GetFont();
    titleFont.SetPointSize(titleFont.GetPointSize() + 4);
    title->SetFont(titleFont.Bold());
    column->Add(title, 0, wxEXPAND | wxBOTTOM, gap);
    column->Add(new wxStaticText(parent, ID_ABOUT_SECOND_LINE, _("Secure messaging, file sharing and voice"),
                                 wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL),
                0, wxEXPAND | wxBOTTOM, gap);
    column->Add(new wxStaticText(parent, ID_ABOUT_VERSION, wxString(), wxDefaultPosition, wxDefaultSize,
                                 wxALIGN_CENTRE_HORIZONTAL),
                0, wxEXPAND | wxBOTTOM, gap);
    column->Add(MakeLink(parent, ID_ABOUT_LINK, _("Website: ") + webSite, wxALIGN_CENTRE_HORIZONTAL, makeLink), 0,
                wxEXPAND | wxALL, 5);
    auto* close = new wxButton(parent, ID_ABOUT_CLOSE, _("&Close"));
    close->SetDefault();
    column->Add(close, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, gap);
    grid->Add(column, 0, wxEXPAND, 0);

    auto* side = new wxBoxSizer(wxVERTICAL);
    // This fixed spacer is as wide as the picture, which balances the text column between the two.
    // The next one has proportion 1 and takes the spare height, pushing the build label to the
    // bottom: in a row 200 high with a label 16 high it gets 200 - 48 - 16 = 136.
    side->Add(48, 48, 0);
    side->Add(20, 20, 1);
    side->Add(new wxStaticText(parent, ID_ABOUT_BUILD, wxString(), wxDefaultPosition, wxDefaultSize, wxALIGN_RIGHT), 0,
              wxEXPAND);
    grid->Add(side, 0, wxEXPAND, 0);
    return FinishWithMargin(parent, grid, callFit, setSizer);
}

wxSizer* NewVersionDlgLayout(wxWindow* parent, const wxString& downloadPage, const CLayoutLinkMaker& makeLink,
                             bool callFit, bool setSizer)
{
    const int gap = parent->FromDIP(kControlGap);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, ID_NEW_VERSION_TYPE_LABEL, _("Update Type:")), 0,
             wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    row->Add(new wxStaticText(parent, ID_NEW_VERSION_TYPE, wxString()), 1, wxALIGN_CENTER_VERTICAL);
    column->Add(row, 0, wxEXPAND | wxBOTTOM, gap);
    // The only item in the column with proportion 1, so added height goes to the message text; 340
    // x 80 serves as its minimum size.
    column->Add(new wxTextCtrl(parent, ID_NEW_VERSION_TEXT, wxString(), wxDefaultPosition, wxSize(340, 80),
                               wxTE_MULTILINE | wxTE_READONLY, wxDefaultValidator, "text"),
                1, wxEXPAND | wxBOTTOM, parent->FromDIP(kGroupGap));
    column->Add(MakeLink(parent, ID_NEW_VERSION_PAGE_LINK, _("Download Page: ") + downloadPage,
                         wxALIGN_CENTRE_HORIZONTAL, makeLink),
                0, wxEXPAND | wxBOTTOM, gap);
    // No Windows installer or archive: the one direct link is this system's own download.
    column->Add(MakeLink(parent, ID_NEW_VERSION_PLATFORM_LINK, _("Direct link to the download for Linux"),
                         wxALIGN_CENTRE_HORIZONTAL, makeLink),
                0, wxEXPAND | wxBOTTOM, parent->FromDIP(kGroupGap));
    auto* remind = new wxCheckBox(parent, ID_NEW_VERSION_REMIND, _("Remind me again the next time I log in"),
                                  wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, "check");
    remind->SetValue(true);
    // Ticked but locked: the user cannot clear it unless other code enables it. SetValue sends no
    // check box event.
    remind->Enable(false);
    column->Add(remind, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, parent->FromDIP(kGroupGap));
    // By default wxDialog ends itself on wxID_OK and wxID_CANCEL but not on wxID_CLOSE, so the
    // window has to handle this button.
    auto* close = new wxButton(parent, wxID_CLOSE, _("&Close"));
    close->SetDefault();
    column->Add(close, 0, wxALIGN_CENTER_HORIZONTAL);
    return FinishWithMargin(parent, column, callFit, setSizer);
}
