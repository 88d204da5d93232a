#include "layouts/PreferencesClientPagesLayouts.h"

#include "layouts/LayoutSpacing.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
// After the native label, which it would otherwise hide.
#include <wx/generic/stattextg.h>
#include <wx/textctrl.h>

namespace {

// Controls that belong to the line above them stand this far to the right.
constexpr int kIndent = 20;
// Path labels are at least this wide; longer paths are shortened by the label.
constexpr int kPathWidth = 220;
// Side of a theme picture before scaling; Picture converts it for the window that shows it.
constexpr int kPictureSide = 32;

wxWindow* MakePath(wxWindow* page, wxWindowID id, const CLayoutPathMaker& makePath)
{
    wxWindow* path = makePath ? makePath(page, id) : nullptr;
    if (!path)
        path = new wxStaticText(page, id, wxString(), wxDefaultPosition, wxDefaultSize, wxST_NO_AUTORESIZE);
    path->SetMinSize(wxSize(page->FromDIP(kPathWidth), -1));
    return path;
}

// Fixed texts share the default id, so a lookup by that id cannot tell them apart. A label whose
// text or state the page wants to change needs an id of its own, as ID_SHARING_NOTE has.
wxStaticText* Label(wxWindow* page, const wxString& text, int id = ID_CLIENT_PAGE_LABEL)
{
    return new wxStaticText(page, id, text);
}

// A caption (or none), the path label (growing) and a button, in one row.
wxSizer* PathRow(wxWindow* page, wxWindow* caption, int pathId, int buttonId, const wxString& buttonText,
                 const CLayoutPathMaker& makePath)
{
    // The caption was created by the caller before this function runs, so it also comes before the
    // path and the button in the tab order. It may be any child window of the page: the icons page
    // passes a check box, and the helpers page passes null, which leaves the path at the start of
    // the row.
    const int gap = page->FromDIP(kControlGap);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    if (caption)
        row->Add(caption, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    row->Add(MakePath(page, pathId, makePath), 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    row->Add(new wxButton(page, buttonId, buttonText), 0, wxALIGN_CENTER_VERTICAL);
    return row;
}

// Asks the maker for the bitmap by control id, so the id names both the picture and its control.
// If there is no maker or its bitmap is not valid, a 32 x 32 bitmap stands in and the cell keeps
// its place in the grid. The control has a fixed side, for instance 48 where the window is scaled
// by 150 percent, whatever the size of the bitmap.
wxStaticBitmap* Picture(wxWindow* parent, int id, const CLayoutPictureMaker& picture)
{
    const int side = parent->FromDIP(kPictureSide);
    wxBitmap shown = picture ? picture(id) : wxBitmap();
    if (!shown.IsOk())
        shown = wxBitmap(kPictureSide, kPictureSide);
    return new wxStaticBitmap(parent, id, shown, wxDefaultPosition, wxSize(side, side));
}

// One picture with its caption. The caption is stored untranslated, marked with wxTRANSLATE in the
// tables, and translated when the label is made. Captions the page has to find have their own id,
// the others use ID_CLIENT_PAGE_LABEL.
struct CPictureCell
{
    const char* m_Caption;
    int m_CaptionId;
    int m_PictureId;
};

// Rows of `columns` captions over their pictures, centred in their cells.
void AddPictureGrid(wxWindow* parent, wxSizer* box, const CPictureCell* cells, std::size_t count,
                    std::size_t columns, const CLayoutPictureMaker& picture)
{
    const int gap = parent->FromDIP(kControlGap);
    // The grid knows only a column count and fills its cells in the order of the Add calls. That
    // is why the loop adds a whole run of captions and then the run of pictures that belongs under
    // them.
    auto* grid = new wxFlexGridSizer(static_cast<int>(columns), gap / 2, parent->FromDIP(kGroupGap));
    // With 15 cells in 5 columns, start is 0, 5 and 10, and each pass adds one row of captions and
    // one of pictures, six grid rows in all. The count has to be a multiple of columns, as it is
    // in the calls below, because a short run is not padded and its pictures would not start in
    // the first column.
    for (std::size_t start = 0; start < count; start += columns) {
        const std::size_t end = std::min(count, start + columns);
        for (std::size_t i = start; i < end; ++i)
            grid->Add(Label(parent, wxGetTranslation(cells[i].m_Caption), cells[i].m_CaptionId), 0,
                      wxALIGN_CENTER_HORIZONTAL);
        // Each run except the last gets a gap under its pictures. Unscaled, a caption stands 6 / 2
        // = 3 above its own picture, while the next run of captions follows after 6 + 3 = 9, so it
        // is clear which caption belongs to which picture. In the last run end equals count and
        // the extra gap is dropped.
        for (std::size_t i = start; i < end; ++i)
            grid->Add(Picture(parent, cells[i].m_PictureId, picture), 0,
                      wxALIGN_CENTER_HORIZONTAL | (end < count ? wxBOTTOM : 0), gap);
    }
    box->Add(grid, 0, wxALL, gap);
}

} // namespace

wxSizer* LoggingPageLayout(wxWindow* page, const CLayoutPathMaker& makePath, bool callFit, bool setSizer)
{
    const int gap = page->FromDIP(kControlGap);
    const int groupGap = page->FromDIP(kGroupGap);
    auto* column = new wxBoxSizer(wxVERTICAL);
    // PathRow is expanded to the page's width here, and the path inside it has proportion 1, so a
    // wider page shows more of the path while the caption and the button keep their size.
    column->Add(PathRow(page, Label(page, _("Log Location:")), ID_LOGGING_FOLDER, ID_LOGGING_BROWSE, _("Browse..."),
                        makePath),
                0, wxEXPAND | wxBOTTOM, groupGap);
    auto* conversations = new wxCheckBox(page, ID_LOGGING_CONVERSATIONS,
                                         _("Log conversations to disk (subfolders will be appended, if applicable)"));
    conversations->SetValue(true);
    column->Add(conversations, 0, wxBOTTOM, gap);
    auto* conferences =
        new wxCheckBox(page, ID_LOGGING_CONFERENCES, _("Log conferences to disk (a conferences subfolder will be used)"));
    conferences->SetValue(true);
    column->Add(conferences, 0, wxBOTTOM, groupGap);

    auto* history = new wxBoxSizer(wxHORIZONTAL);
    history->Add(new wxCheckBox(page, ID_LOGGING_URL_HISTORY, _("Enable URL History")), 0,
                 wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    // The label starts empty but has its own id and takes the rest of the row, so a text set later
    // has room without moving the check box. The events row below is built in the same way.
    history->Add(Label(page, wxString(), ID_LOGGING_URL_HISTORY_NOTE), 1, wxALIGN_CENTER_VERTICAL);
    column->Add(history, 0, wxEXPAND | wxBOTTOM, gap / 2);
    // A sizer item has a single border width for all its chosen sides, so the indent of 20 applies
    // to the left and also below the note. The spacer that follows adds 12 - 6 = 6, which makes 26
    // before the events row.
    column->Add(Label(page, _("Disabling will not delete an existing URL history file")), 0,
                wxLEFT | wxBOTTOM, page->FromDIP(kIndent));
    column->AddSpacer(groupGap - gap);

    auto* events = new wxBoxSizer(wxHORIZONTAL);
    events->Add(new wxCheckBox(page, ID_LOGGING_EVENTS, _("Log events to disk")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                gap);
    events->Add(Label(page, wxString(), ID_LOGGING_EVENTS_NOTE), 1, wxALIGN_CENTER_VERTICAL);
    column->Add(events, 0, wxEXPAND);
    return FinishWithMargin(page, column, callFit, setSizer);
}

wxSizer* LoggingAdvancedPageLayout(wxWindow* page, bool callFit, bool setSizer)
{
    const int gap = page->FromDIP(kControlGap);
    const int groupGap = page->FromDIP(kGroupGap);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);

    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* timestamps = new wxStaticBoxSizer(wxVERTICAL, page, _("Timestamps"));
    auto* grid = new wxFlexGridSizer(2, gap, gap);
    grid->AddGrowableCol(1);
    // Controls inside the frame are created as children of the static box, not of the page. This
    // is the parent wxWidgets expects for the contents of a wxStaticBoxSizer; with siblings,
    // drawing and enabling the box as a whole would depend on the platform.
    wxWindow* box = timestamps->GetStaticBox();
    grid->Add(Label(box, _("Conversations:")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxTextCtrl(box, ID_LOGGING_CHAT_TIMESTAMP, wxString(), wxDefaultPosition,
                             wxSize(page->FromDIP(80), -1)),
              1, wxEXPAND);
    grid->Add(Label(box, _("Log Viewer (XML):")), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxTextCtrl(box, ID_LOGGING_LOG_TIMESTAMP, wxString(), wxDefaultPosition,
                             wxSize(page->FromDIP(80), -1)),
              1, wxEXPAND);
    timestamps->Add(grid, 0, wxEXPAND | wxALL, gap);
    left->Add(timestamps, 0, wxEXPAND | wxBOTTOM, groupGap);
    left->Add(new wxCheckBox(page, ID_LOGGING_URLS_I_SEND, _("Include URLs that I send in the URL History")), 0,
              wxBOTTOM, gap);
    auto* colourBox =
        new wxCheckBox(page, ID_LOGGING_XML_COLOURS, _("Use conversation colors for XML log display (slow on large logs)"));
    // The widest control of its column: GTK draws its label a little wider than it asks for.
    colourBox->SetMinSize(colourBox->GetBestSize() + wxSize(page->FromDIP(kGroupGap), 0));
    left->Add(colourBox, 0, wxBOTTOM, groupGap);
    // The preview is the only item of the left column with a proportion, so it takes the spare
    // height, and its 200 x 95 is a starting size. The left column in turn takes the spare width,
    // while the list of codes on the right stays as wide as its longest line.
    left->Add(new wxTextCtrl(page, ID_LOGGING_PREVIEW, wxString(), wxDefaultPosition,
                             wxSize(page->FromDIP(200), page->FromDIP(95)),
                             wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2 | wxTE_WORDWRAP),
              1, wxEXPAND | wxBOTTOM, gap);
    auto* colours = new wxBoxSizer(wxHORIZONTAL);
    colours->Add(new wxButton(page, ID_LOGGING_MATCH_COLOUR, _("&Match Color...")), 0, wxRIGHT, gap);
    colours->Add(new wxButton(page, ID_LOGGING_OLD_MATCH_COLOUR, _("&Old Matches Color...")), 0);
    left->Add(colours, 0);
    columns->Add(left, 1, wxEXPAND | wxRIGHT, groupGap);

    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* heading = Label(page, _("Timestamp Codes"));
    heading->SetFont(heading->GetFont().Bold());
    right->Add(heading, 0, wxBOTTOM, gap / 2);
    right->Add(new wxStaticLine(page, ID_LOGGING_CODES_LINE, wxDefaultPosition, wxSize(page->FromDIP(20), -1)), 0,
               wxEXPAND | wxBOTTOM, gap);
    // wxTRANSLATE only marks a string for the catalogue and returns it unchanged. The table is
    // static and initialised once, so the actual translation happens in the loop, each time the
    // page is built, in the language active then.
    static const char* const kCodes[] = {
        wxTRANSLATE("%Y: Year (4)"),  wxTRANSLATE("%y: Year (2)"),    wxTRANSLATE("%N: Month"),
        wxTRANSLATE("%D: Day"),       wxTRANSLATE("%H: Hours (24)"),  wxTRANSLATE("%h: Hours (12)"),
        wxTRANSLATE("%M: Minutes"),   wxTRANSLATE("%S: Seconds"),     wxTRANSLATE("%A: am/pm"),
        wxTRANSLATE("%C: Message #"),
    };
    for (const char* code : kCodes)
        right->Add(Label(page, wxGetTranslation(code)), 0, wxBOTTOM, gap / 2);
    columns->Add(right, 0, wxEXPAND);
    return FinishWithMargin(page, columns, callFit, setSizer);
}

wxSizer* LoggingFormatsPageLayout(wxWindow* page, bool callFit, bool setSizer)
{
    const int gap = page->FromDIP(kControlGap);
    const int groupGap = page->FromDIP(kGroupGap);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(Label(page, _("Talvera allows you to log conversations in up to 8 different formats.")), 0,
                wxBOTTOM, gap);
    column->Add(Label(page, _("We recommend the User (Plaintext) and User / Daily (XML) styles.")), 0, wxBOTTOM,
                groupGap);
    struct CArrangement
    {
        const char* m_Caption;
        int m_TextId;
        int m_XmlId;
    };
    // Each row makes a bold caption with one plaintext and one XML box under it. The first four
    // rows give the 4 * 2 = 8 formats named in the text above; the fifth row chooses the formats
    // for conferences. The boxes are independent, so several formats can be checked together. A
    // new arrangement needs a row here with two ids of its own.
    static const CArrangement kArrangements[] = {
        {wxTRANSLATE("User (file for each user's conversations)"), ID_FORMAT_USER_TEXT, ID_FORMAT_USER_XML},
        {wxTRANSLATE("Daily (file for each day's conversations)"), ID_FORMAT_DAILY_TEXT, ID_FORMAT_DAILY_XML},
        {wxTRANSLATE("User / Daily (separate directory for each user, file for each day)"), ID_FORMAT_USER_DAILY_TEXT,
         ID_FORMAT_USER_DAILY_XML},
        {wxTRANSLATE("Monolithic (one file for all logs)"), ID_FORMAT_MONOLITHIC_TEXT, ID_FORMAT_MONOLITHIC_XML},
        {wxTRANSLATE("Log conferences in"), ID_FORMAT_CONFERENCES_TEXT, ID_FORMAT_CONFERENCES_XML},
    };
    for (const CArrangement& arrangement : kArrangements) {
        auto* caption = Label(page, wxGetTranslation(arrangement.m_Caption));
        caption->SetFont(caption->GetFont().Bold());
        column->Add(caption, 0, wxBOTTOM, gap / 2);
        auto* boxes = new wxBoxSizer(wxHORIZONTAL);
        boxes->Add(new wxCheckBox(page, arrangement.m_TextId, _("Plaintext (.txt)")), 0, wxRIGHT, groupGap);
        boxes->Add(new wxCheckBox(page, arrangement.m_XmlId, _("XML (.xml)")), 0);
        column->Add(boxes, 0, wxLEFT | wxBOTTOM, page->FromDIP(kIndent));
    }
    return FinishWithMargin(page, column, callFit, setSizer);
}

wxSizer* FileTransferPageLayout(wxWindow* page, const wxArrayString& chunkSizeNames, const CLayoutPathMaker& makePath,
                                bool callFit, bool setSizer)
{
    const int gap = page->FromDIP(kControlGap);
    const int groupGap = page->FromDIP(kGroupGap);
    // Flags for an item that has a neighbour to its right in the same row: centred in height, with
    // the gap on the right side only. The last item of a row leaves out wxRIGHT so that no empty
    // space follows it.
    const auto centred = wxALIGN_CENTER_VERTICAL | wxRIGHT;
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* speed = new wxBoxSizer(wxHORIZONTAL);
    speed->Add(Label(page, _("Optimize file transfers for:")), 0, centred, gap);
    // The choices keep the order of chunkSizeNames, so a selection index is also an index into
    // that array. Nothing is selected here; the page has to set the current entry.
    speed->Add(new wxChoice(page, ID_TRANSFER_CHUNK_SIZE, wxDefaultPosition, wxDefaultSize, chunkSizeNames), 0,
               wxALIGN_CENTER_VERTICAL);
    column->Add(speed, 0, wxBOTTOM, gap);
    column->Add(new wxCheckBox(page, ID_TRANSFER_COMPRESSION,
                               _("Enable on-the-fly compression of sent files (may slow transfer of files already "
                                 "compressed)")),
                0, wxBOTTOM, groupGap);

    auto* limits = new wxBoxSizer(wxHORIZONTAL);
    const wxSize twoDigits(page->FromDIP(33), -1);
    // Both limit fields are made in reading order and start empty. Each field is followed by the
    // wider group gap, which sets the two limits and the closing hint apart, while the smaller gap
    // ties a caption to its field.
    limits->Add(Label(page, _("Maximum simultaneous Uploads:")), 0, centred, gap);
    limits->Add(new wxTextCtrl(page, ID_TRANSFER_MAX_UPLOADS, wxString(), wxDefaultPosition, twoDigits), 0, centred,
                groupGap);
    limits->Add(Label(page, _("Downloads:")), 0, centred, gap);
    limits->Add(new wxTextCtrl(page, ID_TRANSFER_MAX_DOWNLOADS, wxString(), wxDefaultPosition, twoDigits), 0, centred,
                groupGap);
    limits->Add(Label(page, _("Use 0 for no limit.")), 0, wxALIGN_CENTER_VERTICAL);
    column->Add(limits, 0, wxBOTTOM, groupGap);

    column->Add(new wxCheckBox(page, ID_TRANSFER_SHOW_MANAGER,
                               _("Automatically open file transfer manager when sending or receiving a file")),
                0, wxBOTTOM, gap);
    column->Add(new wxCheckBox(page, ID_TRANSFER_PROMPT_DESCRIPTION,
                               _("Prompt for a file description when sending files")),
                0, wxBOTTOM, gap);
    column->Add(new wxCheckBox(page, ID_TRANSFER_AUTO_RECEIVE, _("Auto-receive files from all contacts")), 0,
                wxBOTTOM, gap / 2);
    column->Add(Label(page, _("You can override auto-receive for specific users/groups using the contact list")), 0,
                wxLEFT | wxBOTTOM, page->FromDIP(kIndent));
    column->Add(PathRow(page, Label(page, _("Default receive folder:")), ID_TRANSFER_RECEIVE_FOLDER,
                        ID_TRANSFER_BROWSE, _("Browse..."), makePath),
                0, wxEXPAND | wxBOTTOM, groupGap);

    // The row reads as one sentence with two fields in it. The sentence is split into three
    // separately translated labels, so the order of fields and words is fixed by this code and a
    // translation has to fit around it.
    auto* retry = new wxBoxSizer(wxHORIZONTAL);
    retry->Add(Label(page, _("Retry a disconnected file")), 0, centred, gap);
    retry->Add(new wxTextCtrl(page, ID_TRANSFER_RETRY_TIMES, wxString(), wxDefaultPosition,
                              wxSize(page->FromDIP(40), -1)),
               0, centred, gap);
    retry->Add(Label(page, _("times, waiting")), 0, centred, gap);
    retry->Add(new wxTextCtrl(page, ID_TRANSFER_RETRY_INTERVAL, wxString(), wxDefaultPosition,
                              wxSize(page->FromDIP(40), -1)),
               0, centred, gap);
    retry->Add(Label(page, _("seconds between attempts")), 0, wxALIGN_CENTER_VERTICAL);
    column->Add(retry, 0, wxBOTTOM, gap);
    column->Add(new wxCheckBox(page, ID_TRANSFER_RETRY_LOGS_IN,
                               _("Retry a disconnected file the next time the recipient logs back in")),
                0);
    return FinishWithMargin(page, column, callFit, setSizer);
}

wxSizer* FileSharingPageLayout(wxWindow* page, const CLayoutPathMaker& makePath, bool callFit, bool setSizer)
{
    const int gap = page->FromDIP(kControlGap);
    const int groupGap = page->FromDIP(kGroupGap);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* disable = new wxCheckBox(page, ID_SHARING_DISABLE,
                                   _("Do not share any files or allow file requests from anyone at any time"));
    // Sharing starts switched off: this box is checked and the ones below it are not. The other
    // controls stay enabled here, so greying them out to match is left to the page.
    disable->SetValue(true);
    column->Add(disable, 0, wxBOTTOM, groupGap);
    column->Add(new wxCheckBox(page, ID_SHARING_ENABLE, _("Enable file sharing with users on my contact list")), 0,
                wxBOTTOM, gap / 2);
    column->Add(Label(page, _("You can override file sharing for specific users/groups using the contact list"),
                      ID_SHARING_NOTE),
                0, wxLEFT | wxBOTTOM, page->FromDIP(kIndent));
    // The caption of the folder has its own id, unlike the one in the transfer page's path row, so
    // the page can address it together with the path and the button, for example to enable them as
    // a set.
    column->Add(PathRow(page, Label(page, _("Share folder:"), ID_SHARING_FOLDER_CAPTION), ID_SHARING_FOLDER,
                        ID_SHARING_BROWSE, _("Browse..."), makePath),
                0, wxEXPAND | wxBOTTOM, groupGap);
    column->Add(new wxCheckBox(page, ID_SHARING_SUBFOLDERS, _("Share all subfolders of the selected folder")), 0,
                wxBOTTOM, gap);
    column->Add(new wxCheckBox(page, ID_SHARING_APPROVE, _("I must approve all file requests")), 0, wxBOTTOM, gap);
    column->Add(new wxCheckBox(page, ID_SHARING_NON_CONTACTS, _("Allow users not on my contact list to request files")),
                0);
    return FinishWithMargin(page, column, callFit, setSizer);
}

wxSizer* HelpersPageLayout(wxWindow* page, const CLayoutPathMaker& makePath, bool callFit, bool setSizer)
{
    const int gap = page->FromDIP(kControlGap);
    const int groupGap = page->FromDIP(kGroupGap);
    const int indent = page->FromDIP(kIndent);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(Label(page, _("Override which external applications are used for specific tasks, if "
                              "necessary/desired:")),
                0, wxBOTTOM, groupGap);
    // One helper program: its caption and the ids of the two radio buttons, the path and the
    // browse button. The loop below builds a block from each row, so the blocks cannot drift apart
    // in structure.
    struct CBlock
    {
        const char* m_Caption;
        int m_DefaultId;
        int m_OverrideId;
        int m_PathId;
        int m_BrowseId;
    };
    static const CBlock kBlocks[] = {
        {wxTRANSLATE("Text Viewer:"), ID_HELPERS_VIEWER_DEFAULT, ID_HELPERS_VIEWER_OVERRIDE, ID_HELPERS_VIEWER,
         ID_HELPERS_VIEWER_BROWSE},
        {wxTRANSLATE("File Manager:"), ID_HELPERS_SHELL_DEFAULT, ID_HELPERS_SHELL_OVERRIDE, ID_HELPERS_SHELL,
         ID_HELPERS_SHELL_BROWSE},
        {wxTRANSLATE("Web Browser:"), ID_HELPERS_BROWSER_DEFAULT, ID_HELPERS_BROWSER_OVERRIDE, ID_HELPERS_BROWSER,
         ID_HELPERS_BROWSER_BROWSE},
    };
    for (const CBlock& block : kBlocks) {
        auto* choice = new wxBoxSizer(wxHORIZONTAL);
        auto* caption = Label(page, wxGetTranslation(block.m_Caption));
        caption->SetFont(caption->GetFont().Bold());
        choice->Add(caption, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, groupGap);
        // wxRB_GROUP starts a new group in every block, and the "Override" button created next
        // joins it. Without the flag the six buttons of the three blocks would form one group, and
        // choosing a browser would clear the choice for the text viewer.
        choice->Add(new wxRadioButton(page, block.m_DefaultId, _("Use OS Default"), wxDefaultPosition, wxDefaultSize,
                                      wxRB_GROUP),
                    0, wxALIGN_CENTER_VERTICAL | wxRIGHT, groupGap);
        choice->Add(new wxRadioButton(page, block.m_OverrideId, _("Override")), 0, wxALIGN_CENTER_VERTICAL);
        column->Add(choice, 0, wxBOTTOM, gap);
        // The bold caption already stands in the line above, so the row gets no caption of its own
        // and is indented under the radio buttons. The indent of 20 also applies below the row,
        // because one border width serves both sides.
        column->Add(PathRow(page, nullptr, block.m_PathId, block.m_BrowseId, _("Browse..."), makePath), 0,
                    wxEXPAND | wxLEFT | wxBOTTOM, indent);
        // Only the text viewer has this extra option, so its block is recognised by the path id
        // instead of by its position; the rows of the table can be reordered without moving the
        // box to another helper. The spacer after it closes every block, the last one included.
        if (block.m_PathId == ID_HELPERS_VIEWER)
            column->Add(new wxCheckBox(page, ID_HELPERS_TEXT_FOR_LOGS,
                                       _("Use text viewer instead of the log viewer (User / Plaintext format only).")),
                        0, wxLEFT, indent);
        column->AddSpacer(groupGap);
    }
    return FinishWithMargin(page, column, callFit, setSizer);
}

wxSizer* ContactListPageLayout(wxWindow* page, bool callFit, bool setSizer)
{
    const int gap = page->FromDIP(kControlGap);
    const int groupGap = page->FromDIP(kGroupGap);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* updates = new wxCheckBox(page, ID_CONTACT_LIST_STATUS_UPDATES,
                                   _("Display notifications in open conversations when a contact changes status"));
    updates->SetValue(true);
    column->Add(updates, 0, wxBOTTOM, groupGap);
    column->Add(Label(page, _("Conference behaviors can be changed based on the contact list:")), 0, wxBOTTOM, gap);
    // Two columns filled row by row: each option is followed at once by its "Contacts only" box,
    // which puts the box beside the option it narrows. The two boxes have the same text and differ
    // only in id, so keep the pairs together when adding a row.
    auto* conferences = new wxFlexGridSizer(2, gap, groupGap);
    conferences->Add(new wxCheckBox(page, ID_CONTACT_LIST_AUTO_ACCEPT,
                                    _("Auto-accept conference invitations from other users")));
    conferences->Add(new wxCheckBox(page, ID_CONTACT_LIST_AUTO_ACCEPT_CONTACTS, _("Contacts only")));
    conferences->Add(new wxCheckBox(page, ID_CONTACT_LIST_SELF_INVITE,
                                    _("Allow users to invite themselves to my conferences")));
    conferences->Add(new wxCheckBox(page, ID_CONTACT_LIST_SELF_INVITE_CONTACTS, _("Contacts only")));
    column->Add(conferences, 0, wxLEFT | wxBOTTOM, page->FromDIP(kIndent));
    column->AddSpacer(groupGap - gap);
    // These options have no layout of their own, so a table of id and text is enough: the order
    // here is the order on the page and in the tab sequence. The texts are marked here and
    // translated in the loop.
    static const std::pair<int, const char*> kDisplay[] = {
        {ID_CONTACT_LIST_SEARCH, wxTRANSLATE("Display search on the contact list")},
        {ID_CONTACT_LIST_TOOLBAR, wxTRANSLATE("Display toolbar on the contact list")},
        {ID_CONTACT_LIST_ON_LOGIN, wxTRANSLATE("Display contact list when I log in")},
        {ID_CONTACT_LIST_TASKBAR, wxTRANSLATE("Display contact list in the taskbar (requires logging off and back on)")},
        {ID_CONTACT_LIST_LAST_EVENT,
         wxTRANSLATE("Show last contact event, rather than my status, in the system tray tooltip")},
    };
    for (const auto& [id, text] : kDisplay)
        column->Add(new wxCheckBox(page, id, wxGetTranslation(text)), 0, wxBOTTOM, gap);
    return FinishWithMargin(page, column, callFit, setSizer);
}

wxSizer* ContactIconsPageLayout(wxWindow* page, const CLayoutPathMaker& makePath, bool callFit, bool setSizer)
{
    const int gap = page->FromDIP(kControlGap);
    const int groupGap = page->FromDIP(kGroupGap);
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* note = Label(page, _("Your contact icon is displayed in conversations and will be reduced to a maximum of "
                               "64 x 64."));
    // Wraps at 380 + 60 = 440 before scaling. Wrap breaks the current text into lines once, so a
    // text set later has to be wrapped again. It runs before the page is fitted; otherwise the
    // long line would decide the page's width.
    note->Wrap(page->FromDIP(kTextWrapWidth + 60));
    column->Add(note, 0, wxBOTTOM, groupGap);

    auto* icon = new wxBoxSizer(wxHORIZONTAL);
    // The picture is 64 pixels whatever the screen's scale: it is the icon as others get it.
    auto* preview = new wxPanel(page, ID_ICONS_PREVIEW, wxDefaultPosition, wxDefaultSize, wxSUNKEN_BORDER);
    // The size is set for the client area, so the sunken border is added around the 64 x 64 pixels
    // and does not cut into them.
    preview->SetMinClientSize(wxSize(64, 64));
    icon->Add(preview, 0, wxRIGHT, groupGap);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(new wxButton(page, ID_ICONS_SELECT, _("&Select Icon...")), 0, wxEXPAND | wxBOTTOM, gap);
    buttons->Add(new wxButton(page, ID_ICONS_NONE, _("&No Icon")), 0, wxEXPAND);
    icon->Add(buttons, 0, wxALIGN_CENTER_VERTICAL);
    column->Add(icon, 0, wxBOTTOM, gap);

    auto* current = new wxBoxSizer(wxHORIZONTAL);
    current->Add(Label(page, _("Current contact icon:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    current->Add(MakePath(page, ID_ICONS_FILE, makePath), 1, wxALIGN_CENTER_VERTICAL);
    column->Add(current, 0, wxEXPAND | wxBOTTOM, groupGap);

    // The selection index follows this order: 0 for "Always", 1 for "Ask", 2 for "Never". The
    // major dimension of 1 with wxRA_SPECIFY_ROWS puts the buttons in a single row.
    const wxString shows[] = {_("Always"), _("Ask"), _("Never")};
    column->Add(new wxRadioBox(page, ID_ICONS_SHOW, _("Show contacts' icons"), wxDefaultPosition, wxDefaultSize, 3,
                               shows, 1, wxRA_SPECIFY_ROWS),
                0, wxBOTTOM, groupGap);

    // A check box serves as the caption of this row, so the switch, the folder it applies to and
    // the button stand in one line. The path keeps its minimum width even while no folder is set.
    column->Add(PathRow(page, new wxCheckBox(page, ID_ICONS_STORE, _("Store contacts' icons:")), ID_ICONS_STORE_FOLDER,
                        ID_ICONS_STORE_BROWSE, _("&Browse..."), makePath),
                0, wxEXPAND | wxBOTTOM, gap);
    column->Add(Label(page, _("Stored icons from a new location will be loaded the next time you log in.")), 0);
    return FinishWithMargin(page, column, callFit, setSizer);
}

wxSizer* EncryptionPageLayout(wxWindow* page, const CLayoutPathMaker& makePath, const CLayoutLinkMaker& makeLink,
                              bool callFit, bool setSizer)
{
    const int gap = page->FromDIP(kControlGap);
    const int groupGap = page->FromDIP(kGroupGap);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(PathRow(page, Label(page, _("Contacts' Public Key Store:")), ID_ENCRYPTION_STORE,
                        ID_ENCRYPTION_STORE_BROWSE, _("&Browse..."), makePath),
                0, wxEXPAND | wxBOTTOM, groupGap);

    // The opening words stand once on the left and the three boxes finish the sentence in a column
    // of their own, so the boxes line up whatever the width of the translated opening.
    auto* alerts = new wxBoxSizer(wxHORIZONTAL);
    alerts->Add(Label(page, _("Alert me when a...")), 0, wxRIGHT, gap);
    auto* boxes = new wxBoxSizer(wxVERTICAL);
    boxes->Add(new wxCheckBox(page, ID_ENCRYPTION_ALERT_RECEIVED, _("...key is received for the first time")), 0,
               wxBOTTOM, gap);
    boxes->Add(new wxCheckBox(page, ID_ENCRYPTION_ALERT_MISSING, _("...key is not received and one is stored")), 0,
               wxBOTTOM, gap);
    boxes->Add(new wxCheckBox(page, ID_ENCRYPTION_ALERT_INCORRECT, _("...key is different than the one stored")), 0);
    alerts->Add(boxes, 0);
    column->Add(alerts, 0, wxBOTTOM, groupGap);

    // The text still contains %d: the page has to put in the key size and set the label again. As
    // with MakePath, a missing maker and a maker that returns null both lead to the plain label,
    // which has the same id and text.
    const wxString sizeText = _("%d-bit RSA Encryption");
    wxWindow* link = makeLink ? makeLink(page, ID_ENCRYPTION_KEY_SIZE, sizeText, 0, "HyperLink") : nullptr;
    if (!link)
        link = new wxGenericStaticText(page, ID_ENCRYPTION_KEY_SIZE, sizeText);
    column->Add(link, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, gap);
    auto* pair = new wxBoxSizer(wxHORIZONTAL);
    pair->Add(new wxButton(page, ID_ENCRYPTION_GENERATE, _("&Generate Random RSA Keypair")), 0, wxRIGHT, gap);
    pair->Add(new wxButton(page, ID_ENCRYPTION_LOAD, _("&Load RSA Keypair From Files")), 0);
    column->Add(pair, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, groupGap);

    // The index is 0 for "Preferences", 1 for "File" and 2 for "Prompt"; code that reads the
    // selection relies on this order, and the count of 3 below has to match. The caption of the
    // key file in the next row has its own id, so the page can treat it together with the path.
    const wxString storages[] = {_("Preferences"), _("File"), _("Prompt")};
    column->Add(new wxRadioBox(page, ID_ENCRYPTION_STORAGE, _("Private Key Stored In:"), wxDefaultPosition,
                               wxDefaultSize, 3, storages, 1, wxRA_SPECIFY_ROWS),
                0, wxEXPAND | wxBOTTOM, gap);
    auto* file = new wxBoxSizer(wxHORIZONTAL);
    file->Add(Label(page, _("Private Key File:"), ID_ENCRYPTION_FILE_CAPTION), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
              gap);
    file->Add(MakePath(page, ID_ENCRYPTION_FILE, makePath), 1, wxALIGN_CENTER_VERTICAL);
    column->Add(file, 0, wxEXPAND | wxBOTTOM, groupGap);
    auto* view = new wxBoxSizer(wxHORIZONTAL);
    // The mnemonics R and U are taken from inside the words because both labels begin alike. On
    // this page B, G and L are already used by the other buttons, so a new button needs a
    // different letter.
    view->Add(new wxButton(page, ID_ENCRYPTION_VIEW_PRIVATE, _("View P&rivate Key")), 0, wxRIGHT, gap);
    view->Add(new wxButton(page, ID_ENCRYPTION_VIEW_PUBLIC, _("View P&ublic Key")), 0);
    column->Add(view, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, gap);
    column->Add(Label(page, _("The public key is stored with your preferences"), ID_ENCRYPTION_NOTE), 0,
                wxALIGN_CENTER_HORIZONTAL);
    return FinishWithMargin(page, column, callFit, setSizer);
}

wxSizer* ThemesPageLayout(wxWindow* page, const CLayoutPathMaker& makePath, const CLayoutPictureMaker& picture,
                          bool callFit, bool setSizer)
{
    const int gap = page->FromDIP(kControlGap);
    const int groupGap = page->FromDIP(kGroupGap);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(Label(page, _("Some windows will need to be closed and reopened for all theme icons to refresh."),
                      ID_THEMES_NOTE),
                0, wxBOTTOM, groupGap);
    auto* folder = PathRow(page, Label(page, _("Theme folder:")), ID_THEMES_FOLDER, ID_THEMES_BROWSE,
                           _("&Browse..."), makePath);
    column->Add(folder, 0, wxEXPAND | wxBOTTOM, gap);

    auto* theme = new wxBoxSizer(wxHORIZONTAL);
    theme->Add(Label(page, _("Theme:")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    // The list of themes is created empty and takes the spare width of its row. The page has to
    // fill it, and to fill it again after the folder has changed or "Reload" was pressed.
    theme->Add(new wxChoice(page, ID_THEMES_LIST), 1,
               wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    theme->Add(new wxButton(page, ID_THEMES_RELOAD, _("&Reload")), 0, wxALIGN_CENTER_VERTICAL);
    column->Add(theme, 0, wxEXPAND | wxBOTTOM, gap);
    column->Add(new wxCheckBox(page, ID_THEMES_RANDOM,
                               _("Select a theme at random from the available themes each time I log in")),
                0, wxBOTTOM, groupGap);

    static const CPictureCell kStatus[] = {
        {wxTRANSLATE("Group"), ID_CLIENT_PAGE_LABEL, ID_THEMES_GROUP},
        {wxTRANSLATE("Talvera"), ID_CLIENT_PAGE_LABEL, ID_THEMES_TALVERA},
        {wxTRANSLATE("Messaged"), ID_CLIENT_PAGE_LABEL, ID_THEMES_MESSAGED},
        {wxTRANSLATE("Alert"), ID_CLIENT_PAGE_LABEL, ID_THEMES_ALERT},
        {wxTRANSLATE("Online"), ID_CLIENT_PAGE_LABEL, ID_THEMES_ONLINE},
        {wxTRANSLATE("Away"), ID_CLIENT_PAGE_LABEL, ID_THEMES_AWAY},
        {wxTRANSLATE("Detached"), ID_CLIENT_PAGE_LABEL, ID_THEMES_DETACHED},
        {wxTRANSLATE("Offline"), ID_CLIENT_PAGE_LABEL, ID_THEMES_OFFLINE},
        {wxTRANSLATE("Chatty"), ID_THEMES_CHATTY_CAPTION, ID_THEMES_CHATTY},
    };
    auto* status = new wxStaticBoxSizer(wxVERTICAL, page, _("Status Icons:"));
    // The count and the number of columns are both 9, so all captions stand in one row above one
    // row of pictures. They are plain numbers, not derived from the table: a status added to
    // kStatus stays invisible until both are raised. The static box is passed as the parent and
    // its sizer as the place for the grid; the two have to belong together.
    AddPictureGrid(status->GetStaticBox(), status, kStatus, 9, 9, picture);
    column->Add(status, 0, wxEXPAND | wxBOTTOM, gap);

    static const CPictureCell kFiles[] = {
        {wxTRANSLATE("File"), ID_CLIENT_PAGE_LABEL, ID_THEMES_FILE},
        {wxTRANSLATE("In"), ID_CLIENT_PAGE_LABEL, ID_THEMES_FILE_IN},
        {wxTRANSLATE("Out"), ID_CLIENT_PAGE_LABEL, ID_THEMES_FILE_OUT},
        {wxTRANSLATE("Manager"), ID_CLIENT_PAGE_LABEL, ID_THEMES_FILE_MANAGER},
        {wxTRANSLATE("Shared"), ID_THEMES_SHARED_CAPTION, ID_THEMES_FILE_SHARED},
    };
    auto* files = new wxStaticBoxSizer(wxVERTICAL, page, _("File Transfer Icons"));
    AddPictureGrid(files->GetStaticBox(), files, kFiles, 5, 5, picture);
    column->Add(files, 0, wxBOTTOM, groupGap);
    column->Add(new wxButton(page, ID_THEMES_WINDOW_ICONS, _("View &Window Icons")), 0);
    return FinishWithMargin(page, column, callFit, setSizer);
}

wxSizer* WindowIconsDlgLayout(wxWindow* parent, const CLayoutPictureMaker& picture, bool callFit, bool setSizer)
{
    const int groupGap = parent->FromDIP(kGroupGap);
    static const CPictureCell kCells[] = {
        {wxTRANSLATE("Voice Chat"), ID_CLIENT_PAGE_LABEL, ID_WINDOW_ICONS_VOICE},
        {wxTRANSLATE("Voice Chat Flash"), ID_CLIENT_PAGE_LABEL, ID_WINDOW_ICONS_VOICE_FLASH},
        {wxTRANSLATE("Voice Settings"), ID_CLIENT_PAGE_LABEL, ID_WINDOW_ICONS_VOICE_SETTINGS},
        {wxTRANSLATE("Conference"), ID_CLIENT_PAGE_LABEL, ID_WINDOW_ICONS_CONFERENCE},
        {wxTRANSLATE("Preferences"), ID_CLIENT_PAGE_LABEL, ID_WINDOW_ICONS_PREFERENCES},
        {wxTRANSLATE("Whiteboard"), ID_CLIENT_PAGE_LABEL, ID_WINDOW_ICONS_WHITEBOARD},
        {wxTRANSLATE("Whiteboard Flash"), ID_CLIENT_PAGE_LABEL, ID_WINDOW_ICONS_WHITEBOARD_FLASH},
        {wxTRANSLATE("Status/Profile"), ID_CLIENT_PAGE_LABEL, ID_WINDOW_ICONS_STATUS_PROFILE},
        {wxTRANSLATE("Directory Info"), ID_CLIENT_PAGE_LABEL, ID_WINDOW_ICONS_DIRECTORY_INFO},
        {wxTRANSLATE("Information"), ID_CLIENT_PAGE_LABEL, ID_WINDOW_ICONS_INFORMATION},
        {wxTRANSLATE("URL History"), ID_CLIENT_PAGE_LABEL, ID_WINDOW_ICONS_URL_HISTORY},
        {wxTRANSLATE("Logs"), ID_CLIENT_PAGE_LABEL, ID_WINDOW_ICONS_LOGS},
        {wxTRANSLATE("Add"), ID_CLIENT_PAGE_LABEL, ID_WINDOW_ICONS_ADD},
        {wxTRANSLATE("Remove"), ID_CLIENT_PAGE_LABEL, ID_WINDOW_ICONS_REMOVE},
        {wxTRANSLATE("Question"), ID_CLIENT_PAGE_LABEL, ID_WINDOW_ICONS_QUESTION},
    };
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* windows = new wxStaticBoxSizer(wxVERTICAL, parent, _("Other Talvera Windows"));
    // Shows the 15 cells as three runs of 5, each with its captions above its pictures. Both
    // numbers have to change with the table: one more cell needs a full further run, or another
    // column count that divides the total.
    AddPictureGrid(windows->GetStaticBox(), windows, kCells, 15, 5, picture);
    column->Add(windows, 0, wxEXPAND | wxBOTTOM, groupGap);
    auto* close = new wxButton(parent, ID_WINDOW_ICONS_CLOSE, _("&Close"));
    // Makes Enter press "Close", the only button of the dialog. Closing is not handled here; the
    // dialog has to react to ID_WINDOW_ICONS_CLOSE.
    close->SetDefault();
    column->Add(close, 0, wxALIGN_CENTER_HORIZONTAL);
    return FinishWithMargin(parent, column, callFit, setSizer);
}
