/*
 * Builds the controls of the login window and of the server setup window, and the login window's
 * menu bar. Both layouts stack their sections in a vertical sizer that goes to FinishWithMargin at
 * the end. The login layout takes its links and its user-name box from the caller's makers and
 * uses stock wxWidgets controls where a maker is empty. Controls inside a titled group are
 * children of its static box, the others children of the given window. No event is bound and no
 * stored setting is read, so filling, enabling and reacting are left to the code that uses the
 * ids.
 */
#include "layouts/SessionLayouts.h"

#include "layouts/LayoutSpacing.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/stattext.h>
#include <wx/generic/stattextg.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>

namespace {

// Maker and fallback get the same parent, id, label and name, so a search by id or by name does
// not depend on which was used. The fallback only shows the text and opens nothing.
wxWindow* MakeLink(const CLayoutLinkMaker& makeLink, wxWindow* parent, wxWindowID id, const wxString& label,
                   const wxString& name)
{
    // Calling an empty std::function throws std::bad_function_call, hence the test first.
    if (makeLink)
        return makeLink(parent, id, label, 0, name);
    return new wxGenericStaticText(parent, id, label, wxDefaultPosition, wxDefaultSize, 0, name);
}

} // namespace

wxSizer* LoginLayout(wxWindow* parent, const wxBitmap& picture, const wxBitmap& illustration,
                     const CLayoutLinkMaker& makeLink, const CLayoutComboMaker& makeCombo, bool callFit,
                     bool setSizer)
{
    const int gap = parent->FromDIP(kControlGap);
    // The height -1 leaves the height to each control; the shared width keeps the user name and
    // password fields equal.
    const wxSize fieldSize(parent->FromDIP(200), -1);
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* header = new wxBoxSizer(wxHORIZONTAL);
    header->Add(new wxStaticBitmap(parent, ID_LOGIN_PICTURE, picture), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    header->Add(MakeLink(makeLink, parent, ID_LOGIN_HOME_LINK, "Talvera IM", "HomeLink"), 0, wxALIGN_CENTER_VERTICAL);
    top->Add(header, 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, parent->FromDIP(kGroupGap));

    // The fields take what the window gains in width.
    auto* grid = new wxFlexGridSizer(3, gap, parent->FromDIP(kGroupGap) - gap);
    grid->AddGrowableCol(1);
    // Each row takes exactly three Add calls, label, field and link, because the grid assigns
    // cells purely by order. Leaving out a link would need a spacer in its place. Creation order
    // is also the tab order, so the user name comes before the password.
    grid->Add(new wxStaticText(parent, ID_LOGIN_LABEL, "Username:"), 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
    // The maker gets no style, so a custom box has to choose its own, and it must return a created
    // control because the result goes straight into the grid. The fallback sorts its entries: a
    // name's index need not be the order in which it was added.
    wxComboBox* user = makeCombo ? makeCombo(parent, ID_LOGIN_USERNAME, fieldSize)
                                 : new wxComboBox(parent, ID_LOGIN_USERNAME, wxString(), wxDefaultPosition, fieldSize,
                                                  0, nullptr, wxCB_DROPDOWN | wxCB_SORT);
    grid->Add(user, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    grid->Add(MakeLink(makeLink, parent, ID_LOGIN_SIGN_UP_LINK, "No username? Register for free!", "SignUpLink"), 0,
              wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(parent, ID_LOGIN_LABEL, "Password:"), 0, wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT);
    // With wxTE_PROCESS_ENTER the Enter key sends wxEVT_TEXT_ENTER from this field instead of
    // pressing the default button, so logging in by Enter needs a handler for that event.
    grid->Add(new wxTextCtrl(parent, ID_LOGIN_PASSWORD, wxString(), wxDefaultPosition, fieldSize,
                             wxTE_PASSWORD | wxTE_PROCESS_ENTER),
              1, wxEXPAND | wxALIGN_CENTER_VERTICAL);
    grid->Add(MakeLink(makeLink, parent, ID_LOGIN_FORGOT_LINK, "Forgot your password?", "ForgotLink"), 0,
              wxALIGN_CENTER_VERTICAL);
    top->Add(grid, 0, wxEXPAND);

    auto* action = new wxBoxSizer(wxHORIZONTAL);
    action->Add(new wxStaticBitmap(parent, ID_LOGIN_ILLUSTRATION, illustration), 0, wxALIGN_CENTER_VERTICAL);
    // The spacer moves the button to the right edge; this works because the row itself is added
    // with wxEXPAND and so has width to spare.
    action->AddStretchSpacer();
    auto* logIn = new wxButton(parent, ID_LOGIN_LOG_IN, "&Log In");
    // Being the default button does not enable it: Enter cannot press it until it is enabled.
    logIn->SetDefault();
    logIn->Disable();
    action->Add(logIn, 0, wxALIGN_CENTER_VERTICAL);
    top->Add(action, 0, wxEXPAND | wxTOP | wxBOTTOM, gap);

    auto* options = new wxStaticBoxSizer(wxVERTICAL, parent, "Login Options");
    // Controls of the group are created with the static box as parent, as wxStaticBoxSizer
    // expects. They are therefore grandchildren of the window: FindWindow still reaches them, a
    // walk over the window's direct children does not.
    wxWindow* box = options->GetStaticBox();
    auto* network = new wxBoxSizer(wxHORIZONTAL);
    network->Add(new wxStaticText(box, ID_LOGIN_NETWORK_LABEL, "Network ID:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT,
                 gap);
    auto* networkField = new wxTextCtrl(box, ID_LOGIN_NETWORK, wxString(), wxDefaultPosition,
                                        wxSize(parent->FromDIP(120), -1));
    // Limits what the user can type: an eleventh character is refused and wxEVT_TEXT_MAXLEN is
    // sent.
    networkField->SetMaxLength(10);
    network->Add(networkField, 1, wxALIGN_CENTER_VERTICAL);
    options->Add(network, 0, wxEXPAND | wxALL, gap);
    // Two columns filled row by row: remember and automatic login in the first row, invisible and
    // detached in the second. A fifth box would start a third row.
    auto* checks = new wxFlexGridSizer(2, gap, parent->FromDIP(kGroupGap));
    checks->Add(new wxCheckBox(box, ID_LOGIN_REMEMBER, "&Remember Password"));
    auto* automatic = new wxCheckBox(box, ID_LOGIN_AUTOMATIC, "Login &Automatically");
    automatic->Disable();
    checks->Add(automatic);
    checks->Add(new wxCheckBox(box, ID_LOGIN_INVISIBLE, "&Invisible Login"));
    checks->Add(new wxCheckBox(box, ID_LOGIN_DETACHED, "Use &Detached Mode"));
    options->Add(checks, 0, wxLEFT | wxRIGHT, gap);
    options->Add(new wxButton(box, ID_LOGIN_SETUP, "&Setup..."), 0, wxALIGN_RIGHT | wxALL, gap);
    top->Add(options, 0, wxEXPAND);

    return FinishWithMargin(parent, top, callFit, setSizer);
}

// Returns a new menu bar that the caller owns until it is set on a frame. Each menu belongs to the
// bar once it is appended, so none may be deleted separately. The setup entry has an id of its
// own, different from that of the "&Setup..." button, so both ids need handling.
wxMenuBar* LoginMenuBar()
{
    auto* bar = new wxMenuBar;
    auto* file = new wxMenu;
    file->Append(ID_MENU_LOGIN_SETUP, "&Setup...");
    file->AppendSeparator();
    file->Append(ID_MENU_EXIT, "E&xit");
    bar->Append(file, "&File");
    bar->Append(CreateHelpMenu(), "&Help");
    return bar;
}

wxSizer* ServerSetupDlgLayout(wxWindow* parent, bool callFit, bool setSizer)
{
    const int gap = parent->FromDIP(kControlGap);
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* server = new wxStaticBoxSizer(wxVERTICAL, parent, "Server Setup");
    // This variable is pointed at the next group's static box twice further down. A control moved
    // between groups must be created after the matching assignment, or it gets the wrong parent.
    wxWindow* box = server->GetStaticBox();
    // Three rows of two cells. In the second and third row a check box serves as the label, and a
    // nested horizontal sizer packs several controls into the right cell so that the grid keeps
    // its two columns.
    auto* grid = new wxFlexGridSizer(2, gap, parent->FromDIP(kGroupGap));
    grid->Add(new wxStaticText(box, ID_SETUP_SERVER_LABEL, "Talvera Server:"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxTextCtrl(box, ID_SETUP_SERVER, wxString(), wxDefaultPosition, wxSize(160, -1)));
    grid->Add(new wxCheckBox(box, ID_SETUP_USE_NETWORK, "Network ID:"), 0, wxALIGN_CENTER_VERTICAL);
    auto* network = new wxBoxSizer(wxHORIZONTAL);
    network->Add(new wxTextCtrl(box, ID_SETUP_NETWORK, wxString(), wxDefaultPosition, wxSize(80, -1)));
    network->Add(new wxCheckBox(box, ID_SETUP_SHOW_NETWORK, "Show Network ID on Login window"), 0,
                 wxALIGN_CENTER_VERTICAL | wxLEFT, gap);
    grid->Add(network);
    grid->Add(new wxCheckBox(box, ID_SETUP_USE_ROUTING, "Routing Server:"), 0, wxALIGN_CENTER_VERTICAL);
    auto* routing = new wxBoxSizer(wxHORIZONTAL);
    routing->Add(new wxTextCtrl(box, ID_SETUP_ROUTING_ADDRESS, wxString(), wxDefaultPosition, wxSize(120, -1)));
    routing->Add(new wxStaticText(box, wxID_ANY, "Port:"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, gap);
    routing->Add(new wxTextCtrl(box, ID_SETUP_ROUTING_PORT, wxString(), wxDefaultPosition, wxSize(60, -1)));
    grid->Add(routing);
    server->Add(grid, 0, wxALL, gap);
    server->Add(new wxStaticText(box, wxID_ANY,
                                 "If you have installed a Talvera Routing Server, enter its IP address and listen port above."),
                0, wxALL, gap);
    top->Add(server, 0, wxEXPAND | wxBOTTOM, parent->FromDIP(kGroupGap));

    // A single & would mark a shortcut letter in the title; && shows one ampersand.
    auto* connection = new wxStaticBoxSizer(wxVERTICAL, parent, "Connection && Router Configuration");
    box = connection->GetStaticBox();
    auto* lan = new wxBoxSizer(wxHORIZONTAL);
    // Wide enough for the longest dotted address, so the buttons never move.
    const wxSize widest = box->GetTextExtent("Current LAN IP: 255.255.255.255");
    // wxST_NO_AUTORESIZE keeps the measured width when the short placeholder is replaced;
    // otherwise the label would resize itself to each new address.
    auto* lanAddress = new wxStaticText(box, ID_SETUP_LAN_ADDRESS, "Current LAN IP: 0.0.0.0", wxDefaultPosition,
                                        wxSize(widest.GetWidth() + parent->FromDIP(kControlGap), -1),
                                        wxST_NO_AUTORESIZE);
    lan->Add(lanAddress, 0, wxALIGN_CENTER_VERTICAL);
    lan->Add(new wxButton(box, ID_SETUP_DETECT_LAN, "&Detect LAN IP"), 0, wxLEFT, gap);
    lan->Add(new wxButton(box, ID_SETUP_OVERRIDE_LAN, "&Override LAN IP"), 0, wxLEFT, gap);
    connection->Add(lan, 0, wxALL, gap);
    connection->Add(new wxStaticText(box, wxID_ANY, "Your LAN IP is used to connect to other PCs on your LAN."), 0,
                    wxALL, gap);
    auto* punch = new wxBoxSizer(wxHORIZONTAL);
    punch->Add(new wxCheckBox(box, ID_SETUP_USE_PUNCH,
                              "Use secondary listener for automatic router/NAT traversal on port (0 = auto):"),
               0, wxALIGN_CENTER_VERTICAL);
    punch->Add(new wxTextCtrl(box, ID_SETUP_PUNCH_PORT, wxString(), wxDefaultPosition, wxSize(60, -1)), 0, wxLEFT, gap);
    connection->Add(punch, 0, wxALL, gap);
    connection->Add(new wxCheckBox(box, ID_SETUP_UPNP, "Use UPnP to automatically control port forwarding on a router"),
                    0, wxALL, gap);
    auto* world = new wxBoxSizer(wxHORIZONTAL);
    world->Add(new wxStaticText(box, ID_SETUP_UPNP_WORLD_LABEL, "Do not use UPnP if my world IP is:"), 0,
               wxALIGN_CENTER_VERTICAL);
    world->Add(new wxTextCtrl(box, ID_SETUP_UPNP_WORLD, wxString(), wxDefaultPosition, wxSize(160, -1)), 0, wxLEFT, gap);
    connection->Add(world, 0, wxALL, gap);
    connection->Add(new wxCheckBox(box, ID_SETUP_DIAL_UP,
                                   "Allow Talvera to respond to dial-up events (detach on disconnect, attach on connect)"),
                    0, wxALL, gap);
    top->Add(connection, 0, wxEXPAND | wxBOTTOM, parent->FromDIP(kGroupGap));

    auto* startup = new wxStaticBoxSizer(wxVERTICAL, parent, "Startup && Other Options");
    box = startup->GetStaticBox();
    auto* store = new wxBoxSizer(wxHORIZONTAL);
    store->Add(new wxStaticText(box, wxID_ANY, "Store preferences:"), 0, wxALIGN_CENTER_VERTICAL);
    // wxRB_GROUP on the first button opens the group and the buttons created after it join it, so
    // that one choice excludes the others. The braces guarantee creation from left to right;
    // reordering the entries must leave the flag on the first.
    wxWindow* radios[3] = {
        new wxRadioButton(box, ID_SETUP_STORE_USER, "in my configuration folder", wxDefaultPosition, wxDefaultSize,
                          wxRB_GROUP),
        new wxRadioButton(box, ID_SETUP_STORE_HOME, "in my home folder"),
        new wxRadioButton(box, ID_SETUP_STORE_PROGRAM, "with the program")};
    // The margin is on the left of each button, so it also separates the first one from the "Store
    // preferences:" label.
    for (wxWindow* radio : radios) {
        radio->Disable();
        store->Add(radio, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, parent->FromDIP(kGroupGap));
    }
    startup->Add(store, 0, wxALL, gap);
    startup->Add(new wxCheckBox(box, ID_SETUP_SHOW_LOGIN, "Show login window immediately when Talvera is run"), 0,
                 wxALL, gap);
    auto* autostart = new wxCheckBox(box, ID_SETUP_AUTOSTART, "Start Talvera when I log in to the desktop");
    autostart->Disable();
    startup->Add(autostart, 0, wxALL, gap);
    auto* users = new wxBoxSizer(wxHORIZONTAL);
    users->Add(new wxStaticText(box, wxID_ANY, "Remove names from the dropdown on login window."), 0,
               wxALIGN_CENTER_VERTICAL);
    // Starts with no entries. Read-only means a name can be picked but not typed, and sorting
    // means an index need not match the order of adding, so a chosen name is best identified by
    // its text.
    users->Add(new wxComboBox(box, ID_SETUP_USERS, wxString(), wxDefaultPosition, wxSize(130, -1), 0, nullptr,
                              wxCB_DROPDOWN | wxCB_READONLY | wxCB_SORT),
               0, wxLEFT, gap);
    users->Add(new wxButton(box, ID_SETUP_REMOVE, "&Remove"), 0, wxLEFT, gap);
    startup->Add(users, 0, wxALL, gap);
    top->Add(startup, 0, wxEXPAND | wxBOTTOM, parent->FromDIP(kGroupGap));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    // Created before Cancel but added after it: Save stands at the right edge, while the tab
    // order, which follows creation, reaches it first. Both buttons are children of the window
    // because they belong to none of the groups.
    auto* save = new wxButton(parent, ID_SETUP_SAVE, "&Save");
    save->SetDefault();
    buttons->Add(new wxButton(parent, ID_SETUP_CANCEL, "&Cancel"), 0, wxRIGHT, gap);
    buttons->Add(save, 0);
    top->Add(buttons, 0, wxEXPAND);

    return FinishWithMargin(parent, top, callFit, setSizer);
}
