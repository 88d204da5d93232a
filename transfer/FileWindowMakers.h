#pragma once
// What the file windows' layouts take from their makers: the path label of core/ that shortens a
// path to fit, and the description box (the conversation text control).
#include "core/ChatTextCtrl.h"
#include "core/PathLabel.h"
#include "layouts/TransferLayouts.h"

inline CLayoutPathMaker MakeFilePathLabel()
{
    return [](wxWindow* parent, wxWindowID id) -> wxWindow* { return new CPathLabel(parent, id, wxString()); };
}

inline CLayoutTextMaker MakeDescriptionBox()
{
    return [](wxWindow* parent, wxWindowID id, const wxSize& size, long style) -> wxTextCtrl* {
        return new CChatTextCtrl(parent, id, wxString(), wxDefaultPosition, size, style);
    };
}
