#pragma once
// Layouts of the key windows of the peer folder: the key fingerprint control, the "Load Private
// Key" dialog, the key display window and the received, missing and mismatching key windows.
//
// Each function fills the given window with the controls and their fixed ids and returns the
// top sizer; with setSizer the sizer is set on the window, with callFit the window is fitted to
// it. Controls that live in later folders (the fingerprint control, the program's hyperlink) are
// made through the makers the window passes; an empty maker puts a plain stand-in there.

#include "layouts/CoreLayouts.h"

#include <wx/bitmap.h>
#include <wx/string.h>

#include <functional>

class wxSizer;
class wxWindow;

enum PeerLayoutId : int {
    ID_KEY_OK = 5100,
    ID_KEY_CANCEL = 5101,
    ID_KEY_CLOSE = 5001,
    ID_KEY_SAVE = 5003,
    ID_KEY_PICTURE = 10000,
    ID_KEY_STATIC = 10002,
    ID_KEY_BROWSE_PRIVATE = 10108,
    ID_KEY_SHOW_PICTURE = 10256,
    ID_KEY_LOAD_FINGERPRINT = 10490,
    ID_KEY_SHOW_CAPTION = 10491,
    ID_KEY_SHOW_FINGERPRINT = 10492,
    ID_KEY_HELP_LINK = 10493,
    ID_KEY_RECEIVED_LINE1 = 10494,
    ID_KEY_RECEIVED_LINE2 = 10495,
    ID_KEY_RECEIVED_CAPTION = 10496,
    ID_KEY_RECEIVED_FINGERPRINT = 10497,
    ID_KEY_CACHE_NOTE = 10498,
    ID_KEY_MISSING_LINE1 = 10499,
    ID_KEY_MISSING_LINE2 = 10500,
    ID_KEY_STORED_CAPTION = 10501,
    ID_KEY_STORED_FINGERPRINT = 10502,
    ID_KEY_REMOVE_STORED = 10503,
    ID_KEY_INCORRECT_LINE1 = 10504,
    ID_KEY_INCORRECT_STORED_CAPTION = 10505,
    ID_KEY_UPDATE_STORED = 10506,
    ID_KEY_TEXT = 10507,
    ID_KEY_FINGERPRINT_TEXT = 10508,
    ID_KEY_STORE_PATH = 10474,
    ID_KEY_STORE_BROWSE = 10475
};

// Makes a key fingerprint control with the id.
using CLayoutKeyControlMaker = std::function<wxWindow*(wxWindow* parent, wxWindowID id)>;

struct CKeyLayoutMakers
{
    CLayoutKeyControlMaker m_MakeKeyControl;
    CLayoutLinkMaker m_MakeLink;
};

// Key box 10507 (multi-line, read-only, 350 x 100, grows), "Fingerprint:" (10002) and the
// single-line read-only fingerprint box 10508.
wxSizer* KeyFingerprintCtrlLayout(wxWindow* parent, bool callFit = true, bool setSizer = true);
// Instruction (10002) and "&Browse..." (10108); the key control 10490; "&OK" (5100), "&Cancel" (5101).
wxSizer* LoadPrivateKeyDlgLayout(wxWindow* parent, const CKeyLayoutMakers& makers, bool callFit = true,
                                 bool setSizer = true);
// Picture 10256 and caption 10491; key control 10492; link 10493; "&Save" (5003), "&Close" (5001).
wxSizer* ShowKeyDlgLayout(wxWindow* parent, const wxBitmap& picture, const CKeyLayoutMakers& makers,
                          bool callFit = true, bool setSizer = true);
// Picture 10000 with 10494/10495; "Received key:" (10496); key control 10497; link 10493; note 10498.
// The window adds its last rows itself.
wxSizer* ReceivedKeyDlgLayout(wxWindow* parent, const wxBitmap& picture, const CKeyLayoutMakers& makers,
                              bool callFit = true, bool setSizer = true);
// Picture 10000 with 10499/10500; "Stored key:" (10501); key control 10502; link 10493;
// "&Remove Stored Key" (10503) and "&Close" (5001).
wxSizer* MissingKeyDlgLayout(wxWindow* parent, const wxBitmap& picture, const CKeyLayoutMakers& makers,
                             bool callFit = true, bool setSizer = true);
// Picture 10000 with 10504/10500; "Received key:" (10496); key control 10497; "Stored key:"
// (10505); key control 10502; link 10493; "&Update Stored Key" (10506) and "&Close" (5001).
wxSizer* IncorrectKeyDlgLayout(wxWindow* parent, const wxBitmap& picture, const CKeyLayoutMakers& makers,
                               bool callFit = true, bool setSizer = true);
