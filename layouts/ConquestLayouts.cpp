/*
 * Builds the menu bar and the controls of the Conquest windows; no events are bound here. Each
 * sizer function creates its controls in the given window, stacks them in a vertical sizer and
 * passes that with callFit and setSizer to a shared finishing helper. Two callbacks supply what is
 * not made here: makeBoard gives the board window, squareImage the pictures of the rules table.
 * That table depends on order, because AddTableRow fills a seven-column grid cell by cell and a
 * row with an item missing would shift everything after it.
 */
#include "layouts/ConquestLayouts.h"

#include "layouts/CoreLayouts.h"
#include "layouts/LayoutSpacing.h"

#include <wx/button.h>
#include <wx/intl.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>

namespace {

constexpr int kRulesBorder = 5;
constexpr int kTableGap = 4;
constexpr int kKeyBorder = 10;

// The cells of the square-change table: a built-in picture by its index, or a text.
struct TableCell
{
    // Doubles as the selector: with any other value than 0 the text is ignored, which is why
    // picture cells carry an empty one.
    int m_Image; // 0: the text
    const char* m_Text;
};

// Adds exactly seven items, the label and six cells, to match the grid's seven columns. The array
// reference makes the compiler reject an array of another length, though a shorter initializer
// list would still compile and leave null texts at the end.
void AddTableRow(wxWindow* parent, wxFlexGridSizer* grid, const CLayoutSquareImage& squareImage, const char* label,
                 const TableCell (&cells)[6])
{
    grid->Add(new wxStaticText(parent, ID_CONQUEST_RULES_TEXT, wxGetTranslation(label)), 0, wxALIGN_CENTER_VERTICAL);
    for (const TableCell& cell : cells) {
        if (cell.m_Image)
            grid->Add(new wxStaticBitmap(parent, wxID_ANY, squareImage(cell.m_Image)), 0, wxALIGN_CENTER);
        else
            grid->Add(new wxStaticText(parent, ID_CONQUEST_RULES_TEXT, wxGetTranslation(cell.m_Text)), 0,
                      wxALIGN_CENTER);
    }
}

// A labelled box of four one-character keys in the keypad's places.
wxSizer* KeyBox(wxWindow* parent, const wxString& label, const char* (&keys)[4])
{
    auto* box = new wxStaticBoxSizer(wxVERTICAL, parent, label);
    // The box does not make room for its own label.
    box->SetMinSize(wxSize(box->GetStaticBox()->GetTextExtent(label).GetWidth() + 2 * kKeyBorder, -1));
    // The grid fills row by row, so {"7", "9", "1", "3"} puts 7 and 9 above 1 and 3, the corners
    // of a keypad. The keys stand for the four diagonal moves in that order.
    auto* grid = new wxGridSizer(2, 2, 0, 0);
    for (const char* key : keys)
        grid->Add(new wxStaticText(box->GetStaticBox(), ID_CONQUEST_RULES_TEXT, key), 0, wxALL | wxALIGN_CENTER,
                  kKeyBorder);
    box->Add(grid, 0, wxALIGN_CENTER);
    return box;
}

} // namespace

wxMenuBar* ConquestMenuBar()
{
    auto* file = new wxMenu;
    file->Append(ID_CONQUEST_CLOSE, _("&Close\tAlt-F4"));
    auto* game = new wxMenu;
    game->Append(ID_CONQUEST_OFFER_STALEMATE, _("&Offer Stalemate"));
    wxMenu* help = CreateHelpMenu();
    // Both insertions count from the top of the shared Help menu: the new item takes position 0,
    // then the separator takes position 1 and pushes the shared items down.
    help->Insert(0, ID_CONQUEST_HOW_TO_PLAY, _("&How to Play...\tCtrl-?"));
    help->InsertSeparator(1);

    // The bar takes ownership of the three menus as they are appended, so the caller has only the
    // bar to look after.
    auto* bar = new wxMenuBar;
    bar->Append(file, _("&File"));
    bar->Append(game, _("&Game"));
    bar->Append(help, _("&Help"));
    return bar;
}

wxSizer* ConquestDlgLayout(wxWindow* parent, const CLayoutBoardMaker& makeBoard, bool callFit, bool setSizer)
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    // The callback is called without a test, so it must hold a function; an empty std::function
    // throws here.
    wxWindow* board = makeBoard(parent, ID_CONQUEST_BOARD, wxSize(kConquestBoardWidth, kConquestBoardHeight),
                                wxFULL_REPAINT_ON_RESIZE, "Conquest");
    sizer->Add(board, 1, wxEXPAND);
    return FinishLayout(parent, sizer, callFit, setSizer);
}

wxSizer* ConquestRulesLayout(wxWindow* parent, const CLayoutSquareImage& squareImage, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    // Each call appends to the bottom of the column, so the order of the calls is the order on
    // screen.
    const auto text = [&](const char* line, int flags) {
        top->Add(new wxStaticText(parent, ID_CONQUEST_RULES_TEXT, wxGetTranslation(line)), 0, flags | wxALL,
                 kRulesBorder);
    };
    text("Players alternate turns, moving their piece one square at a time.", 0);
    text("The first person to have 16 (out of 30) squares solidly converted to their color wins.", 0);
    text("This table shows how the squares change when you move:", wxALIGN_CENTER_HORIZONTAL);

    auto* grid = new wxFlexGridSizer(7, kTableGap, kTableGap);
    // Column by column: the square before, after blue lands on it, after gray lands on it.
    AddTableRow(parent, grid, squareImage, "Before", {{2, ""}, {3, ""}, {4, ""}, {5, ""}, {7, ""}, {6, ""}});
    // An empty item fills the label column; with the six lines below it makes one full row of
    // seven, so each line stands under a picture.
    grid->AddSpacer(0);
    for (int column = 0; column < 6; ++column)
        grid->Add(new wxStaticLine(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL), 0, wxEXPAND);
    // Read each column downwards from the "Before" row. Red (2) becomes neutral (3) under blue,
    // neutral becomes half blue (4), half blue becomes solid blue (5), and solid blue falls back
    // to red. Half gray (7) returns to neutral, and solid gray (6) is not affected.
    AddTableRow(parent, grid, squareImage, "Blue Player",
                {{3, ""}, {4, ""}, {5, ""}, {2, ""}, {3, ""}, {0, "No Effect"}});
    AddTableRow(parent, grid, squareImage, "Gray Player",
                {{3, ""}, {7, ""}, {3, ""}, {0, "No Effect"}, {6, ""}, {2, ""}});
    top->Add(grid, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, kRulesBorder);

    text("NOTE WELL: revisiting a square that you control will revert it to red!", wxALIGN_CENTER_HORIZONTAL);
    text("Move your piece by clicking the square you want to move to, or", 0);
    text("the following key sets may be used to make a move:", 0);
    auto* keys = new wxBoxSizer(wxHORIZONTAL);
    const char* keypad[4] = {"7", "9", "1", "3"};
    const char* leftHand[4] = {"Q", "E", "Z", "C"};
    const char* rightHand[4] = {"U", "O", "M", "."};
    keys->Add(KeyBox(parent, _("Keypad"), keypad), 0, wxALL, kRulesBorder);
    keys->Add(KeyBox(parent, _("Left Hand"), leftHand), 0, wxALL, kRulesBorder);
    keys->Add(KeyBox(parent, _("Right Hand"), rightHand), 0, wxALL, kRulesBorder);
    top->Add(keys, 0, wxALIGN_CENTER_HORIZONTAL);
    text("Caps Lock and Num Lock can be on or off", 0);
    text("If keys for moves aren't working, click in empty space on the board, and then try again.", 0);
    top->Add(new wxButton(parent, ID_CONQUEST_RULES_CLOSE, _("&Close")), 0, wxALIGN_CENTER_HORIZONTAL | wxALL,
             kRulesBorder);
    return FinishLayout(parent, top, callFit, setSizer);
}

wxSizer* ConquestInviteLayout(wxWindow* parent, const wxString& inviter, bool callFit, bool setSizer)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* text = new wxStaticText(parent, ID_CONQUEST_INVITATION_TEXT, wxString());
    // The name is the inviter's own: an "&" in it is no mnemonic.
    text->SetLabelText(wxString::Format(_("%s has invited you to play Conquest."), inviter));
    top->Add(text, 0, wxBOTTOM, parent->FromDIP(kGroupGap));
    // Takes up spare height, so the buttons stay at the bottom when the window is taller than its
    // contents.
    top->AddStretchSpacer();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    auto* accept = new wxButton(parent, ID_CONQUEST_ACCEPT, _("&Accept"));
    accept->SetDefault();
    row->Add(accept, 0, wxRIGHT, parent->FromDIP(kControlGap));
    row->Add(new wxButton(parent, ID_CONQUEST_DECLINE, _("&Decline")), 0);
    top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxTOP, parent->FromDIP(kGroupGap));
    return FinishWithMargin(parent, top, callFit, setSizer);
}
