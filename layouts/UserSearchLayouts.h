#pragma once
// Layouts of the windows that add and find users: "Add Contact / Group", the "Add Contact" group
// question, "User Search" and the search results. Each function creates the controls with their
// fixed ids; the windows in contacts/ own the behaviour.
class wxSizer;
class wxWindow;

enum UserSearchLayoutId : int {
    ID_USER_LABEL = 10002, // the plain labels
    ID_ADD_CONTACT_USERNAME = 10071,
    ID_ADD_CONTACT_GROUP = 10072,
    ID_ADD_CONTACT_ADD = 10073,
    ID_ADD_CONTACT_LINE = 10074,
    ID_ADD_CONTACT_SEARCH = 10075,
    ID_ADD_CONTACT_CHATTY = 10076,
    ID_USER_CLOSE = 5001,
    ID_ADD_TO_GROUP_QUESTION = 10268,
    ID_ADD_TO_GROUP_CHOICE = 10104,
    ID_ADD_TO_GROUP_ADD = 5100,
    ID_ADD_TO_GROUP_CANCEL = 5101,
    ID_USER_SEARCH_INTERESTS_LABEL = 10222,
    ID_USER_SEARCH_INTERESTS = 10223,
    ID_USER_SEARCH_EMAIL = 10227,
    ID_USER_SEARCH_DEPARTMENT = 10229,
    ID_USER_SEARCH_CITY = 10233,
    ID_USER_SEARCH_STATE = 10234,
    ID_USER_SEARCH_COUNTRY = 10236,
    ID_USER_SEARCH_SEARCH = 10361,
    ID_USER_SEARCH_SEPARATE = 10378,
    ID_USER_DISPLAY_NOTE = 10373,
    ID_USER_DISPLAY_LIST = 10374,
    ID_USER_DISPLAY_DIRECTORY = 10375,
    ID_USER_DISPLAY_ADD = 10376,
    ID_USER_DISPLAY_SEND = 10377
};

// "Add user:" beside the username field (10071), "To group:" beside the group choice (10072) and
// "&Add Contact" (10073, default, disabled); a line (10074); "User &Search..." (10075),
// "&Chatty Users..." (10076) and "&Close" (5001).
wxSizer* AddContactLayout(wxWindow* parent, bool callFit = true, bool setSizer = true);
// The centred question (10268, text set by the window), "Add to group:" beside the choice
// (10104, 150 wide), "&Add" (5100, default) and "&Cancel" (5101).
wxSizer* AddToGroupLayout(wxWindow* parent, bool callFit = true, bool setSizer = true);
// Three lines of explanation (the third 10378), the labels and six fields (10223 interests, 10233
// city, 10234 state, 10236 country, 10229 department, 10227 e-mail), "&Search" (10361, default,
// disabled) and "&Close" (5001). The window sets the network's texts and the field limits.
wxSizer* UserSearchLayout(wxWindow* parent, bool callFit = true, bool setSizer = true);
// The note on capped results (10373), the report list (10374, 610 x 160, single selection,
// sunken, disabled) taking the extra space, "&View Directory Info" (10375, default),
// "&Add Contact" (10376) and "&Send Message" (10377).
wxSizer* UserDisplayLayout(wxWindow* parent, bool callFit = true, bool setSizer = true);
