/*
 * Builds the whiteboard window's menus, tool bar and page row, and the paragraph dialog's
 * controls, giving those that act or change a fixed id. No event is bound here, so what a choice
 * does is decided by whoever handles its id. The functions share no state and can be called in any
 * order. Menus pass to the menu bar they are appended to and controls belong to the window they
 * are created in, so the caller has only the returned bar or sizer to place.
 */
#include "layouts/WhiteboardLayouts.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

// Each submenu is filled and handed to its parent menu, and the finished menus go to the bar,
// which deletes them with itself. The part of a label after the tab is the shortcut, so a
// translated label must carry it too or the shortcut is lost.
wxMenuBar* WhiteboardMenuBar()
{
    auto* file = new wxMenu;
    auto* savePage = new wxMenu;
    savePage->Append(ID_WB_SAVE_PAGE_IMAGE, _("As &Image\tCtrl-S"));
    savePage->Append(ID_WB_SAVE_PAGE_OBJECTS, _("As &Whiteboard Objects\tAlt-Ctrl-S"));
    file->AppendSubMenu(savePage, _("&Save Current Page"));
    auto* saveAll = new wxMenu;
    // These labels read like those of the current-page submenu; the id and the added Shift tell
    // the commands apart.
    saveAll->Append(ID_WB_SAVE_ALL_IMAGES, _("As &Image\tShift-Ctrl-S"));
    saveAll->Append(ID_WB_SAVE_ALL_OBJECTS, _("As &Whiteboard Objects\tShift-Alt-Ctrl-S"));
    file->AppendSubMenu(saveAll, _("Save &All Pages"));
    file->Append(ID_WB_LOAD_OBJECTS, _("&Load Whiteboard Objects\tCtrl-L"));
    file->AppendSeparator();
    file->Append(ID_WB_CLOSE, _("&Close\tAlt-F4"));

    auto* edit = new wxMenu;
    edit->Append(ID_WB_PASTE, _("&Paste\tCtrl-V"));
    edit->Append(ID_WB_UNDO, _("&Undo\tCtrl-Z"));
    edit->AppendSeparator();
    edit->Append(ID_WB_CLEAR_PAGE, _("&Clear Current Page"));
    edit->Append(ID_WB_CLEAR_ALL, _("Clear &All Pages"));

    auto* options = new wxMenu;
    options->Append(ID_WB_FONT, _("Change &Font\tCtrl-F"));
    options->Append(ID_WB_BACKGROUND, _("Change &Background Color"));
    options->AppendSeparator();
    options->Append(ID_WB_RESET_PALETTE, _("&Reset Palette"));

    auto* bar = new wxMenuBar;
    bar->Append(file, _("&File"));
    bar->Append(edit, _("&Edit"));
    bar->Append(options, _("&Options"));
    bar->Append(CreateHelpMenu(), _("&Help"));
    return bar;
}

// The menu stays the property of the returned bar, at position 0, so the bar has to live for as
// long as the menu is in use.
wxMenuBar* WhiteboardObjectMenu()
{
    auto* menu = new wxMenu;
    menu->Append(ID_WB_BORDER_COLOUR, _("Change &Border/Line/Text Color"));
    menu->Append(ID_WB_FILL_COLOUR, _("Change &Fill Color"));
    menu->Append(ID_WB_LINE_WIDTH, _("Change Border/Line &Width"));
    // U is the mnemonic because D is taken by Delete below; a shared letter would no longer pick
    // one item directly.
    menu->Append(ID_WB_DUPLICATE, _("D&uplicate"));
    menu->Append(ID_WB_RAISE, _("&Raise"));
    menu->Append(ID_WB_LOWER, _("&Lower"));
    menu->Append(ID_WB_DELETE, _("&Delete"));
    // The title is never shown (the menu pops up on its own), but a menu bar takes no empty one.
    auto* bar = new wxMenuBar;
    bar->Append(menu, _("Object"));
    return bar;
}

// Tools appear in the order of the calls below, so moving a table row moves its button. The
// function pictureFor is asked once per tool while this runs, but not for ID_WB_TOOL_LINE_WIDTH,
// which is a control without a picture.
void WhiteboardToolBarLayout(wxToolBar* toolBar, const std::function<wxBitmap(int toolId)>& pictureFor)
{
    // The tables hold untranslated literals: wxTRANSLATE only marks them for the message
    // catalogue, and the lookup happens in the lambda below, in the language active at that
    // moment.
    struct Tool
    {
        int m_Id;
        const char* m_Label;
        const char* m_Tip;
    };
    // The tip is passed twice, as the short help for the tooltip and as the long help for a status
    // bar.
    const auto add = [&](const Tool& tool, wxItemKind kind) {
        const wxString label = wxGetTranslation(tool.m_Label);
        toolBar->AddTool(tool.m_Id, label, pictureFor(tool.m_Id), wxNullBitmap, kind, wxGetTranslation(tool.m_Tip),
                         wxGetTranslation(tool.m_Tip));
    };
    toolBar->SetToolBitmapSize(wxSize(24, 24));
    toolBar->SetMargins(2, 2);
    const Tool shapes[] = {
        {ID_WB_TOOL_SELECT, wxTRANSLATE("Select"), wxTRANSLATE("Select a currently drawn item")},
        {ID_WB_TOOL_FREEHAND, wxTRANSLATE("Freehand"), wxTRANSLATE("Draw freehand with a pencil")},
        {ID_WB_TOOL_RECT, wxTRANSLATE("Rect"), wxTRANSLATE("Draw an unfilled rectangle")},
        {ID_WB_TOOL_FILL_RECT, wxTRANSLATE("Fill Rect"), wxTRANSLATE("Draw a filled rectangle")},
        {ID_WB_TOOL_CIRCLE, wxTRANSLATE("Circle"), wxTRANSLATE("Draw an unfilled ellipse (hold shift for a circle)")},
        {ID_WB_TOOL_FILL_CIRCLE, wxTRANSLATE("Fill Circle"),
         wxTRANSLATE("Draw a filled ellipse (hold shift for a circle)")},
        {ID_WB_TOOL_LINE, wxTRANSLATE("Line"), wxTRANSLATE("Draw a straight line")},
    };
    // Check tools toggle independently, unlike wxITEM_RADIO: pressing Rect leaves Select down
    // until the code that handles the click releases it.
    for (const Tool& tool : shapes)
        add(tool, wxITEM_CHECK);
    // GTK draws its spin buttons wider than 48 pixels and complains when squeezed: the control takes
    // the size it needs.
    auto* width = new wxSpinCtrl(toolBar, ID_WB_TOOL_LINE_WIDTH, "4", wxDefaultPosition, wxDefaultSize,
                                 wxSP_ARROW_KEYS | wxSP_WRAP, 1, 20, 4, "wxSpinCtrl");
    width->SetToolTip(_("Line and border thinkness"));
    // AddControl requires the control to be a child of this tool bar, as it is above. With
    // wxSP_WRAP a step up from 20 gives 1, and a step down from 1 gives 20.
    toolBar->AddControl(width);
    toolBar->AddSeparator();
    add({ID_WB_TOOL_PASTE, wxTRANSLATE("Paste"), wxTRANSLATE("Paste text or image")}, wxITEM_NORMAL);
    const Tool placing[] = {
        {ID_WB_TOOL_IMAGE, wxTRANSLATE("Image"), wxTRANSLATE("Insert an image from a file")},
        {ID_WB_TOOL_TEXT, wxTRANSLATE("Add Text"), wxTRANSLATE("Add Text")},
        {ID_WB_TOOL_PARAGRAPH, wxTRANSLATE("Add a Paragraph"), wxTRANSLATE("Add a Paragraph")},
    };
    for (const Tool& tool : placing)
        add(tool, wxITEM_CHECK);
    toolBar->AddSeparator();
    const Tool editing[] = {
        {ID_WB_TOOL_RAISE, wxTRANSLATE("Raise"), wxTRANSLATE("Move an object to the top")},
        {ID_WB_TOOL_LOWER, wxTRANSLATE("Lower"), wxTRANSLATE("Move an object to the bottom")},
        {ID_WB_TOOL_DUPLICATE, wxTRANSLATE("Duplicate"), wxTRANSLATE("Duplicate an existing object")},
        {ID_WB_TOOL_REMOVE, wxTRANSLATE("Remove"), wxTRANSLATE("Remove an object from the whiteboard")},
    };
    for (const Tool& tool : editing)
        add(tool, wxITEM_CHECK);
    toolBar->AddSeparator();
    add({ID_WB_TOOL_EXTRACT, wxTRANSLATE("Extract"), wxTRANSLATE("Extract a color from an object")}, wxITEM_CHECK);
    add({ID_WB_TOOL_REFRESH, wxTRANSLATE("Refresh"), wxTRANSLATE("Refresh from the other participant(s)")},
        wxITEM_NORMAL);
    // The tool is looked up by its id, so this must follow the adds. It changes the pressed state
    // without sending a tool event.
    toolBar->ToggleTool(ID_WB_TOOL_SELECT, true);
}

// The row is neither set on the parent nor fitted here; the caller has to put it into the window's
// own sizer.
wxSizer* WhiteboardPageBarLayout(wxWindow* parent, const wxBitmap& lock)
{
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // Proportion 1 gives the status text all the spare width, which keeps the other controls at
    // the right edge.
    row->Add(new wxStaticText(parent, ID_WB_STATUS, wxString()), 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    row->Add(new wxStaticText(parent, wxID_ANY, _("Page #")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    // The range is fixed, whatever the count beside it shows, and without wxSP_WRAP the arrows
    // stop at 1 and 100.
    row->Add(new wxSpinCtrl(parent, ID_WB_PAGE_SPIN, "1", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, 100,
                            1),
             0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    row->Add(new wxStaticText(parent, wxID_ANY, _("of")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    row->Add(new wxStaticText(parent, ID_WB_PAGE_COUNT, "1"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    row->Add(new wxStaticBitmap(parent, ID_WB_LOCK, lock), 0, wxALIGN_CENTER_VERTICAL);
    return row;
}

wxSizer* WhiteboardParagraphLayout(wxWindow* parent, bool callFit, bool setSizer)
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Only the text box has a proportion above 0, so it takes all the extra height when the dialog
    // grows.
    column->Add(new wxTextCtrl(parent, ID_WB_PARAGRAPH_TEXT, wxString(), wxDefaultPosition, wxSize(350, 250),
                               wxTE_MULTILINE | wxTE_RICH2),
                1, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(parent, ID_WB_PARAGRAPH_FONT, _("&Font...")), 0, wxALL, 5);
    // The ids 5100 and 5101 equal wxID_OK and wxID_CANCEL, so a wxDialog treats these two as its
    // standard buttons.
    buttons->Add(new wxButton(parent, ID_WB_PARAGRAPH_OK, _("&OK")), 0, wxALL, 5);
    buttons->Add(new wxButton(parent, ID_WB_PARAGRAPH_CANCEL, _("&Cancel")), 0, wxALL, 5);
    column->Add(buttons, 0, wxALIGN_CENTER);
    return FinishLayout(parent, column, callFit, setSizer);
}
