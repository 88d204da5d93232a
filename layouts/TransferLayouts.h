#pragma once
// Layouts of the file-transfer windows: the File Transfer Manager, the "Send file to" window and
// the incoming-file window. Each sizer function fills the given window with the controls and
// their fixed ids and returns the top sizer; with setSizer the sizer is set on the window, with
// callFit the window is fitted to it. The path labels and the description boxes live in core/:
// the windows pass makers for them (empty makers put plain controls there).
#include "layouts/ContactAlertLayouts.h"
#include "layouts/ConversationLayouts.h"

class wxSizer;
class wxWindow;

enum TransferLayoutId : int {
    // File Transfer Manager.
    ID_TRANSFER_LIST = 10245,
    ID_TRANSFER_DESCRIPTION = 10246,
    ID_TRANSFER_PAUSE = 10247,
    ID_TRANSFER_CANCEL = 10248,
    ID_TRANSFER_OPEN_FOLDER = 10249,
    ID_TRANSFER_OPEN = 10250,
    ID_TRANSFER_FORWARD = 10251,
    ID_TRANSFER_CLEAN_UP = 10252,
    ID_TRANSFER_FAST = 10253,
    ID_TRANSFER_SPEED = 10254,
    ID_TRANSFER_SLOW = 10255,
    ID_TRANSFER_LOCK = 10256,
    ID_TRANSFER_SPACER = 10257,
    // The Forward To menu of contacts.
    ID_TRANSFER_FORWARD_FIRST = 12100,
    ID_TRANSFER_FORWARD_LAST = 12299,
    // Send file and incoming file.
    ID_FILE_TEXT = 10002,
    ID_FILE_PATH = 10153,
    ID_FILE_SIZE = 10154,
    ID_FILE_HEADLINE = 10155,
    ID_FILE_DESCRIPTION = 10084,
    ID_SEND_FILE_SEND = 10083,
    ID_SEND_FILE_BROWSE = 10108,
    ID_SEND_FILE_CANCEL = 5101,
    ID_INCOMING_ACCEPT = 5100,
    ID_INCOMING_DECLINE = 5101
};

// The slider's range: top Fast (0), bottom Slow (40).
inline constexpr int kTransferSpeedMaximum = 40;

// File Transfer Manager, on the frame's panel: on the left the report list 10245 (single
// selection, sunken, 200 x 150, takes the spare room) over "&Description" (10246), "&Pause"
// (10247), "&Cancel" (10248), "Open &Folder" (10249), "&Open" (10250), "Forward &To..." (10251),
// a stretch and "Clean &Up" (10252); on the right "Fast" (10253), the vertical slider 10254
// (0..40), "Slow" (10255), the lock 10256 and the 10 x 10 panel 10257. The list has no columns
// yet; all buttons start disabled.
wxSizer* FileTransferManagerLayout(wxWindow* panel, bool callFit = true, bool setSizer = true);

// Send file: "File:" and the path label 10153, "Size:" and 10154 in a two-column grid; the
// description box 10084 (multi-line, 300 x 70, takes the spare room); "&Send" (10083, disabled,
// default), "&Browse..." (10108) and "&Cancel" (5101) in a row.
wxSizer* SendFileLayout(wxWindow* panel, const CLayoutPathMaker& makePath, const CLayoutTextMaker& makeText,
                        bool callFit = true, bool setSizer = true);

// Incoming file: the headline 10155, the file name's path label 10153, "Size:" and 10154,
// "Description:" over the read-only box 10084 (250 x 70), the question, and "&Accept..." (5100,
// default) and "&Decline" (5101) in a row.
wxSizer* IncomingFileLayout(wxWindow* panel, const CLayoutPathMaker& makePath, const CLayoutTextMaker& makeText,
                            bool callFit = true, bool setSizer = true);
