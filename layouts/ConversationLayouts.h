#pragma once
// Layouts of the conversation folder's dialogs: the New Macro window and the "Send Password
// Protection" question. Each function fills the given window with the controls and their fixed
// ids and returns the top sizer; with setSizer the sizer is set on the window, with callFit the
// window is fitted to it. The conversation text control lives in core/: the window passes a maker
// for it, and an empty maker puts a plain text control there.

#include "layouts/CoreLayouts.h"

#include <wx/gdicmn.h>

#include <functional>

class wxSizer;
class wxTextCtrl;
class wxWindow;

enum ConversationLayoutId : int {
    ID_NEW_MACRO_SAVE = 5003,
    ID_NEW_MACRO_CANCEL = 5101,
    ID_NEW_MACRO_LABEL = 10002,
    ID_NEW_MACRO_NAME = 10101,
    ID_NEW_MACRO_DEFINITION = 10102,
    ID_PASSWORD_TEXT = 10002,
    ID_PASSWORD_DONT_SEND = 10368,
    ID_PASSWORD_NEVER_SEND = 10369,
    ID_PASSWORD_SEND = 10370,
    ID_PASSWORD_ALWAYS_SEND = 10371
};

using CLayoutTextMaker = std::function<wxTextCtrl*(wxWindow* parent, wxWindowID id, const wxSize& size, long style)>;

// New Macro, on the frame's panel: the definition 10102 (editable, multi-line, takes the spare
// height), "Macro name:" (10002) with the name 10101 beside it, then "&Save" (5003, the default
// button, disabled) and "&Cancel" (5101).
wxSizer* NewMacroLayout(wxWindow* panel, const CLayoutTextMaker& makeText, bool callFit = true, bool setSizer = true);

// Send Password Protection: the two questions (10002), the row "&Don't Send" (10368), "&Never
// Send" (10369), "&Send" (10370), "&Always Send" (10371), and the note (10002); all centred.
wxSizer* ChatPasswordLayout(wxWindow* parent, bool callFit = true, bool setSizer = true);
