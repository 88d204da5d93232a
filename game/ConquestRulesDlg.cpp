#include "game/ConquestRulesDlg.h"

#include "core/BuiltinImages.h"
#include "core/SharedHandlers.h"
#include "game/ConquestBoard.h"
#include "layouts/ConquestLayouts.h"

namespace {

constexpr int kSquarePictureWidth = 32;
constexpr int kSquarePictureHeight = 38;

// The square state each built-in picture index stands for.
std::uint8_t SquareOfPicture(int index)
{
    switch (index) {
    case 2:
        return CConquestRules::Red;
    case 3:
        return CConquestRules::Neutral;
    case 4:
        return CConquestRules::HalfBlue;
    case 5:
        return CConquestRules::SolidBlue;
    case 6:
        return CConquestRules::SolidGray;
    case 7:
        return CConquestRules::HalfGray;
    default:
        return CConquestRules::NoSquare;
    }
}

} // namespace

CConquestRulesDlg::CConquestRulesDlg(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, _("Conquest Rules"), wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX)
{
    SetIcons(GetConquestIcons());
    // The pictures in the board's own colours, at the size of the built-in square pictures.
    ConquestRulesLayout(this, [](int index) {
        const wxBitmap builtin = GetConquestBitmap(index);
        const wxSize size = builtin.IsOk() ? builtin.GetSize() : wxSize(kSquarePictureWidth, kSquarePictureHeight);
        return CConquestBoard::MakeSquarePicture(SquareOfPicture(index), size);
    });
    CentreOnScreen();
    Bind(wxEVT_BUTTON, &OnCloseDestroy, ID_CONQUEST_RULES_CLOSE);
    // The close box destroys it too: nothing waits for its answer.
    Bind(wxEVT_CLOSE_WINDOW, &OnCloseDestroy);
}
