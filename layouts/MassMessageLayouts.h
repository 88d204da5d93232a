#pragma once
// Layout of the Mass Message window: a grid of three columns with the labels "Send to groups:",
// "Send to contacts:" and "Message to send:" above the group list 10335, the contact list 10336
// (both 150 x 100, several lines chosen with Shift and Control; the contacts sorted) and the
// message panel 10082 (320 x 120, which the window fills with its message control); under it
// "Send to users: " with "Online" 10337, "Away" 10338 and "Offline" 10339; then "&Send Message"
// 10083, "or" and "&Close" 5001; at the bottom the note on messages relayed by the server.
// Fills the frame's panel and returns the top sizer (set on the panel with setSizer, the panel
// fitted with callFit).
class wxSizer;
class wxWindow;

enum MassMessageLayoutId : int {
    ID_MASS_CLOSE = 5001,
    ID_MASS_TEXT = 10002,
    ID_MASS_MESSAGE_PANEL = 10082,
    ID_MASS_SEND = 10083,
    ID_MASS_MESSAGE = 10629,
    ID_MASS_GROUPS = 10335,
    ID_MASS_CONTACTS = 10336,
    ID_MASS_ONLINE = 10337,
    ID_MASS_AWAY = 10338,
    ID_MASS_OFFLINE = 10339
};

wxSizer* MassMessageLayout(wxWindow* panel, bool callFit = true, bool setSizer = true);
