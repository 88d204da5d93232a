/*
 * Puts finished contents into an outer sizer that carries the margin, so a layout describes only
 * its own controls.
 */
#include "layouts/LayoutSpacing.h"

#include <wx/sizer.h>
#include <wx/window.h>

wxSizer* FinishWithMargin(wxWindow* parent, wxSizer* content, bool callFit, bool setSizer)
{
    auto* outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(content, 1, wxEXPAND | wxALL, parent->FromDIP(kWindowMargin));
    // Without setSizer, callFit has no effect, and the caller has to attach the returned sizer
    // itself.
    if (setSizer) {
        parent->SetSizer(outer);
        if (callFit)
            outer->SetSizeHints(parent);
    }
    return outer;
}
