/*
 * Builds the preference pages for conversations, keys, fonts, macros, alerts and away messages,
 * and the menu for sorting away messages. Each page function creates its controls with fixed ids,
 * arranges them with the small helpers at the top and passes the outermost sizer to
 * FinishWithMargin. Lengths go through the page's FromDIP, so the pages scale with the display. No
 * setting is read or stored here: apart from fixed lists and sample texts the controls start empty
 * or unticked. Some ids are computed from the first of a run, so their numbers have to stay
 * consecutive.
 */
#include "layouts/ConversationPreferencesLayouts.h"

#include "layouts/LayoutSpacing.h"
#include "layouts/PreferencesLayouts.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/intl.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace {

// With the default id the label cannot be looked up later; pass an id where a window has to find
// it.
wxStaticText* Label(wxWindow* parent, const wxString& text, int id = wxID_ANY)
{
    return new wxStaticText(parent, id, text);
}

// Controls side by side, centred vertically, a gap between them; the control at `stretch` (or
// none) takes the row's spare width.
wxSizer* Row(wxWindow* page, std::initializer_list<wxWindow*> controls, int stretch = -1)
{
    // The page is used only for scaling. The controls may have another parent, as in
    // RecordEditorBox, where they belong to the static box.
    const int gap = page->FromDIP(kControlGap);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    int index = 0;
    for (wxWindow* control : controls) {
        const bool last = index == static_cast<int>(controls.size()) - 1;
        // The last control gets no right border, so the row ends flush with its content. With
        // `stretch` at -1 no index matches, and the row leaves its spare width empty.
        row->Add(control, index == stretch ? 1 : 0, wxALIGN_CENTER_VERTICAL | (last ? 0 : wxRIGHT), gap);
        ++index;
    }
    return row;
}

// A button with startsGroup opens a new group, and the radio buttons created after it join that
// group until the next one that starts its own. The order of creation therefore decides which
// buttons exclude each other.
wxRadioButton* Radio(wxWindow* parent, int id, const wxString& text, bool startsGroup = false)
{
    return new wxRadioButton(parent, id, text, wxDefaultPosition, wxDefaultSize, startsGroup ? wxRB_GROUP : 0);
}

// A saved-records page's right-hand editor: a static box with a caption and the name field in one
// row and the text field below, both disabled until a record is shown.
wxSizer* RecordEditorBox(wxWindow* page, const wxString& title, const wxString& nameCaption, int nameId, int textId)
{
    const int gap = page->FromDIP(kControlGap);
    auto* box = new wxStaticBoxSizer(wxVERTICAL, page, title);
    // The controls inside the frame are children of the static box itself and not of the page,
    // which is how wxWidgets wants the contents of a static box sizer parented.
    wxWindow* inner = box->GetStaticBox();
    auto* name = new wxTextCtrl(inner, nameId, wxString(), wxDefaultPosition, wxSize(page->FromDIP(80), -1));
    name->Disable();
    // Stretch index 1 is the name field, so the caption keeps its width and the field takes the
    // rest.
    box->Add(Row(page, {Label(inner, nameCaption), name}, 1), 0, wxEXPAND | wxALL, gap);
    auto* text = new wxTextCtrl(inner, textId, wxString(), wxDefaultPosition,
                                wxSize(page->FromDIP(80), page->FromDIP(40)), wxTE_MULTILINE);
    text->Disable();
    box->Add(text, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    return box;
}

// A saved-records page's left-hand column: the caption, the list and a row of buttons.
wxSizer* RecordListColumn(wxWindow* page, const wxString& caption, wxListBox* list,
                          std::initializer_list<wxWindow*> buttons)
{
    const int gap = page->FromDIP(kControlGap);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(Label(page, caption), 0, wxBOTTOM, gap);
    // Keeps an empty list from shrinking to almost nothing; the proportion of 1 below lets it grow
    // with the page's height.
    list->SetMinSize(wxSize(page->FromDIP(140), page->FromDIP(100)));
    column->Add(list, 1, wxEXPAND | wxBOTTOM, gap);
    column->Add(Row(page, buttons), 0);
    return column;
}

} // namespace

// Two columns: the settings on the left take the spare width, and the list of timestamp codes on
// the right keeps its natural width.
wxSizer* ConversationPageLayout(wxWindow* page, bool callFit, bool setSizer)
{
    const int gap = page->FromDIP(kControlGap);
    const int groupGap = page->FromDIP(kGroupGap);
    auto* left = new wxBoxSizer(wxVERTICAL);
    // The elements of a braced list are evaluated from left to right, so the controls in a Row are
    // created in the order in which they are shown.
    left->Add(Row(page,
                  {new wxCheckBox(page, ID_CONVERSATION_PAGE_TIMESTAMP_ENABLED, _("Message timestamp:")),
                   new wxTextCtrl(page, ID_CONVERSATION_PAGE_TIMESTAMP, wxString())},
                  1),
              0, wxEXPAND | wxBOTTOM, gap);
    left->Add(new wxCheckBox(page, ID_CONVERSATION_PAGE_GROUPED,
                             _("Group conversations in one window (changing will close open conversations)")),
              0, wxBOTTOM, gap);
    left->Add(Row(page, {Label(page, _("Notify contacts in conversations when I")),
                         new wxCheckBox(page, ID_CONVERSATION_PAGE_SEND_TYPE, _("type")),
                         new wxCheckBox(page, ID_CONVERSATION_PAGE_SEND_STATUS, _("look elsewhere"))}),
              0, wxBOTTOM, gap);
    left->Add(Row(page, {new wxCheckBox(page, ID_CONVERSATION_PAGE_LOAD_RECENT,
                                        _("Show recent conversation from logs when reopening")),
                         new wxCheckBox(page, ID_CONVERSATION_PAGE_LOAD_RECENT_GRAY, _("Use plain font"))}),
              0, wxBOTTOM, gap);
    // One row for each plain check box, in display order; another option of this kind needs just
    // an id and a label here.
    const std::pair<int, wxString> boxes[] = {
        {ID_CONVERSATION_PAGE_STEAL_FOCUS, _("New windows steal focus when they open")},
        {ID_CONVERSATION_PAGE_TRAY, _("Hide new windows until I click on the system tray icon")},
        {ID_CONVERSATION_PAGE_AUTO_COPY, _("Auto-copy text to clipboard when highlighted in a conversation")},
        {ID_CONVERSATION_PAGE_SHOW_SEND, _("Show Send button on conversations (must close and re-open conversations)")},
        {ID_CONVERSATION_PAGE_WHITEBOARD_OPEN, _("Open whiteboard automatically when new content is drawn")},
    };
    for (const auto& [id, text] : boxes)
        left->Add(new wxCheckBox(page, id, text), 0, wxBOTTOM, gap);
    // The last check box already left `gap` below it, so only the difference is added to reach a
    // full `groupGap`. With gaps of 6 and 16, for example, this adds 10.
    left->AddSpacer(groupGap - gap);
    // Left opens a group and Right joins it.
    left->Add(Row(page, {Label(page, _("Conversation text alignment:")),
                         Radio(page, ID_CONVERSATION_PAGE_ALIGN_LEFT, _("Left"), true),
                         Radio(page, ID_CONVERSATION_PAGE_ALIGN_RIGHT, _("Right"))}),
              0, wxBOTTOM, groupGap);
    left->Add(Label(page, _("Allow me to send my password in messages to other users:")), 0, wxBOTTOM, gap);
    // Never has to open a new group; without that flag these three would join Left and Right
    // above, and picking one would clear the alignment.
    left->Add(Row(page, {Radio(page, ID_CONVERSATION_PAGE_PASSWORD_NEVER, _("Never"), true),
                         Radio(page, ID_CONVERSATION_PAGE_PASSWORD_PROMPT, _("Prompt")),
                         Radio(page, ID_CONVERSATION_PAGE_PASSWORD_ALWAYS, _("Always"))}),
              0, wxLEFT, groupGap);

    auto* codes = new wxBoxSizer(wxVERTICAL);
    codes->Add(Label(page, _("Timestamp Codes")), 0);
    // The width of 20 is only a minimum; wxEXPAND draws the line across the whole column.
    codes->Add(
        new wxStaticLine(page, ID_CONVERSATION_PAGE_CODES_LINE, wxDefaultPosition, wxSize(page->FromDIP(20), -1)), 0,
        wxEXPAND | wxTOP | wxBOTTOM, gap);
    // wxTRANSLATE only marks the texts for extraction, and wxGetTranslation below looks them up at
    // run time. The percent signs are plain label text and are not expanded.
    for (const char* code :
         {wxTRANSLATE("%Y: Year (4)"), wxTRANSLATE("%y: Year (2)"), wxTRANSLATE("%N: Month"), wxTRANSLATE("%D: Day"),
          wxTRANSLATE("%H: Hours (24)"), wxTRANSLATE("%h: Hours (12)"), wxTRANSLATE("%M: Minutes"),
          wxTRANSLATE("%S: Seconds"), wxTRANSLATE("%A: am/pm"), wxTRANSLATE("%C: Message #")})
        codes->Add(Label(page, wxGetTranslation(code)), 0, wxBOTTOM, page->FromDIP(2));

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(left, 1, wxEXPAND | wxRIGHT, groupGap);
    top->Add(codes, 0, wxEXPAND);
    return FinishWithMargin(page, top, callFit, setSizer);
}

wxSizer* KeysPageLayout(wxWindow* page, bool callFit, bool setSizer)
{
    const int gap = page->FromDIP(kControlGap);
    const int groupGap = page->FromDIP(kGroupGap);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(Label(page, _("Enter key behavior:")), 0, wxBOTTOM, gap);
    // Three columns, with `gap` between the rows and `groupGap` between the columns. Cells fill
    // from left to right, so each pass of the loop below must add exactly three items.
    auto* enter = new wxFlexGridSizer(3, gap, groupGap);
    struct CEnterRow
    {
        const char* m_Caption;
        int m_Sends;
        int m_Newline;
    };
    for (const CEnterRow& row :
         {CEnterRow{wxTRANSLATE("Enter"), ID_KEYS_PAGE_ENTER_SENDS, ID_KEYS_PAGE_ENTER_NEWLINE},
          CEnterRow{wxTRANSLATE("Shift Enter"), ID_KEYS_PAGE_SHIFT_ENTER_SENDS, ID_KEYS_PAGE_SHIFT_ENTER_NEWLINE},
          CEnterRow{wxTRANSLATE("Ctrl Enter"), ID_KEYS_PAGE_CTRL_ENTER_SENDS, ID_KEYS_PAGE_CTRL_ENTER_NEWLINE}}) {
        enter->Add(Label(page, wxGetTranslation(row.m_Caption)), 0, wxALIGN_CENTER_VERTICAL);
        // Opens a group in each row, so the choices for Enter, Shift Enter and Ctrl Enter do not
        // affect each other.
        enter->Add(Radio(page, row.m_Sends, _("Send Message"), true), 0, wxALIGN_CENTER_VERTICAL);
        enter->Add(Radio(page, row.m_Newline, _("Insert Newline")), 0, wxALIGN_CENTER_VERTICAL);
    }
    column->Add(enter, 0, wxLEFT | wxBOTTOM, groupGap);
    column->Add(new wxCheckBox(page, ID_KEYS_PAGE_ALT_S_SENDS, _("Alt-S used to send message")), 0, wxBOTTOM, gap);
    // An empty spacer; in a vertical sizer its height of 10 is what separates the two sections.
    column->Add(page->FromDIP(20), page->FromDIP(10));

    column->Add(Label(page, _("Grouped conversation navigation:")), 0, wxBOTTOM, gap);
    auto* navigation = new wxFlexGridSizer(4, gap, groupGap);
    // Holds only the id of the row's first button; the other two are taken as the next two
    // numbers.
    struct CNavigationRow
    {
        wxString m_Caption;
        int m_CaptionId;
        int m_First;
        bool m_Moves; // Up / Down / Nothing, else Close / Close All / Nothing
    };
    // Delete's caption has an id, so a window can find it together with its buttons; the other
    // captions need none. The backtick is kept out of the translated text, so that only the word
    // after it is looked up.
    const CNavigationRow rows[] = {
        {_("Tab"), wxID_ANY, ID_KEYS_PAGE_TAB_UP, true},
        {wxString("` ") + _("key"), wxID_ANY, ID_KEYS_PAGE_BACKTICK_UP, true},
        {_("Escape"), wxID_ANY, ID_KEYS_PAGE_ESCAPE_CLOSE, false},
        {_("Delete"), ID_KEYS_PAGE_DELETE_LABEL, ID_KEYS_PAGE_DELETE_CLOSE, false},
    };
    for (const CNavigationRow& row : rows) {
        navigation->Add(Label(page, row.m_Caption, row.m_CaptionId), 0, wxALIGN_CENTER_VERTICAL);
        // Each row is one group of three. For Escape, m_First is Close, m_First + 1 is Close All
        // and m_First + 2 is Nothing, so the ids in the header must follow in that order without a
        // gap.
        navigation->Add(Radio(page, row.m_First, row.m_Moves ? _("Up") : _("Close"), true), 0, wxALIGN_CENTER_VERTICAL);
        navigation->Add(Radio(page, row.m_First + 1, row.m_Moves ? _("Down") : _("Close All")), 0,
                        wxALIGN_CENTER_VERTICAL);
        navigation->Add(Radio(page, row.m_First + 2, _("Nothing")), 0, wxALIGN_CENTER_VERTICAL);
    }
    column->Add(navigation, 0, wxLEFT, groupGap);
    return FinishWithMargin(page, column, callFit, setSizer);
}

// Each of the three kinds of message gets a caption, a sample and four buttons. The samples come
// from makeSample if it gives a control, so they can be shown by the same kind of control as real
// conversations.
wxSizer* FontsPageLayout(wxWindow* page, const CLayoutTextMaker& makeSample, bool callFit, bool setSizer)
{
    const int gap = page->FromDIP(kControlGap);
    struct CSampleRow
    {
        wxString m_Caption;
        int m_Sample;
        wxString m_Text;
    };
    const CSampleRow rows[] = {
        {_("Messages from others:"), ID_FONTS_PAGE_FROM_OTHERS_SAMPLE, _("<Timestamp> <Name>: How are you today?")},
        {_("Messages to others:"), ID_FONTS_PAGE_TO_OTHERS_SAMPLE, _("<Timestamp> <My Name>: I'm fine, thank you!")},
        {_("System messages:"), ID_FONTS_PAGE_SYSTEM_SAMPLE, _("<Timestamp> Talvera: <Name> has returned from away.")},
    };
    auto* column = new wxBoxSizer(wxVERTICAL);
    for (const CSampleRow& row : rows) {
        column->Add(Label(page, row.m_Caption, ID_PREFERENCES_LABEL), 0, wxBOTTOM, gap);
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        wxTextCtrl* sample = MakeLayoutText(page, row.m_Sample, wxSize(page->FromDIP(300), page->FromDIP(60)),
                                            wxTE_MULTILINE | wxTE_READONLY | wxTE_RICH2, makeSample);
        // Read-only stops typing but not SetValue, so the sample can still be filled by code.
        sample->SetValue(row.m_Text);
        line->Add(sample, 1, wxEXPAND | wxRIGHT, gap);
        // The buttons follow the sample's id: header font, its colour, message font, its colour.
        auto* buttons = new wxFlexGridSizer(2, gap, gap);
        // With two columns the header pair comes on top and the message pair below. The offsets
        // run from 1 to 4, so the ids of two samples must be at least five apart, or their buttons
        // would clash.
        buttons->Add(new wxButton(page, row.m_Sample + 1, _("Header Font...")), 0, wxEXPAND);
        buttons->Add(new wxButton(page, row.m_Sample + 2, _("Color...")), 0, wxEXPAND);
        buttons->Add(new wxButton(page, row.m_Sample + 3, _("Message Font...")), 0, wxEXPAND);
        buttons->Add(new wxButton(page, row.m_Sample + 4, _("Color...")), 0, wxEXPAND);
        line->Add(buttons, 0, wxALIGN_CENTER_VERTICAL);
        // Each sample row has a proportion of 1, so the three share the spare height equally.
        column->Add(line, 1, wxEXPAND | wxBOTTOM, gap);
    }
    column->Add(new wxButton(page, ID_FONTS_PAGE_BACKGROUND, _("Change Text Background Color...")), 0, wxTOP, gap);
    return FinishWithMargin(page, column, callFit, setSizer);
}

wxSizer* MacrosPageLayout(wxWindow* page, bool callFit, bool setSizer)
{
    const int gap = page->FromDIP(kControlGap);
    const int groupGap = page->FromDIP(kGroupGap);
    // The control sorts its entries itself, so an index in the list is not the order in which the
    // macros were added. Code that goes from a selection to a macro has to use the text or
    // attached data.
    auto* list =
        new wxListBox(page, ID_MACROS_PAGE_LIST, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE | wxLB_SORT);
    auto* remove = new wxButton(page, ID_MACROS_PAGE_REMOVE, _("&Remove"));
    // Starts disabled, as the new list has no entry to remove.
    remove->Disable();
    wxSizer* left =
        RecordListColumn(page, _("Saved Macros"), list, {new wxButton(page, ID_MACROS_PAGE_ADD, _("&Add...")), remove});

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(RecordEditorBox(page, _("Edit Macro"), _("Macro:"), ID_MACROS_PAGE_NAME, ID_MACROS_PAGE_DEFINITION), 1,
               wxEXPAND | wxBOTTOM, gap);
    right->Add(Label(page, _("Macros used in away messages and profiles are saved as macros."), ID_PREFERENCES_LABEL),
               0, wxBOTTOM, gap);
    right->Add(Label(page, _("Macros used in conversations are expanded immediately."), ID_PREFERENCES_LABEL), 0);
    right->AddSpacer(page->FromDIP(10));
    right->Add(Label(page, _("System Macros:")), 0, wxBOTTOM, gap);
    // Six entries in three columns make two rows: %al, %ip and %da above %na, %lt and %ti.
    auto* system = new wxFlexGridSizer(3, page->FromDIP(2), groupGap);
    for (const char* text :
         {wxTRANSLATE("%al - contact alias"), wxTRANSLATE("%ip - IP address"), wxTRANSLATE("%da - date"),
          wxTRANSLATE("%na - contact name"), wxTRANSLATE("%lt - login time"), wxTRANSLATE("%ti - time")})
        system->Add(Label(page, wxGetTranslation(text)), 0);
    right->Add(system, 0, wxLEFT | wxBOTTOM, gap);
    // Stands below the grid, where its length does not widen one of the columns.
    right->Add(Label(page, _("%cd:yyyy/mm/dd - countdown to specified date")), 0, wxLEFT | wxBOTTOM, gap);
    right->Add(Label(page, _("/me - IRC-style insertion of your own name")), 0, wxLEFT, gap);

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(left, 0, wxEXPAND | wxRIGHT, groupGap);
    top->Add(right, 1, wxEXPAND);
    return FinishWithMargin(page, top, callFit, setSizer);
}

wxSizer* AlertsPageLayout(wxWindow* page, const CLayoutPathMaker& makePath, bool callFit, bool setSizer)
{
    const int gap = page->FromDIP(kControlGap);
    const int groupGap = page->FromDIP(kGroupGap);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(Row(page, {new wxCheckBox(page, ID_ALERTS_PAGE_ENABLE_SOUNDS, _("Enable sounds")),
                           new wxCheckBox(page, ID_ALERTS_PAGE_ENABLE_POPUPS, _("Enable popups")),
                           new wxCheckBox(page, ID_ALERTS_PAGE_SUPPRESS_AWAY, _("Suppress alerts when away"))}),
                0, wxBOTTOM, groupGap);
    column->Add(Label(page, _("Specify alerts for events:"), ID_PREFERENCES_LABEL), 0, wxBOTTOM, gap);
    // The list is not sorted, so an entry's index is its place here: 0 is a new conversation and
    // 13 the loss of the server connection. Code that uses the selected index depends on this
    // order.
    const wxString events[] = {
        _("New conversation started"),
        _("Message received in a private conversation"),
        _("Message received in a conference"),
        _("Whiteboard changed or updated"),
        _("Contact buzzes you"),
        _("Message sent"),
        _("Voice chat request"),
        _("Conference invitation"),
        _("Incoming file transfer (or share request)"),
        _("Contact logs in"),
        _("Contact logs off"),
        _("Contact returns from away"),
        _("Contact goes away"),
        _("You become detached from the server"),
    };
    // The page's spare height goes to this list, and WXSIZEOF takes the number of events from the
    // array, so it follows when an event is added.
    column->Add(new wxListBox(page, ID_ALERTS_PAGE_EVENTS, wxDefaultPosition,
                              wxSize(page->FromDIP(200), page->FromDIP(100)), WXSIZEOF(events), events,
                              wxLB_SINGLE | wxLB_HSCROLL),
                1, wxEXPAND | wxBOTTOM, gap);

    // The choice keeps this order, so Top Left is selection 0 and Bottom Right is 3.
    const wxString corners[] = {_("Top Left"), _("Top Right"), _("Bottom Left"), _("Bottom Right")};
    const wxSize number(page->FromDIP(35), -1);
    // The row reads as one sentence, such as "Display Top Left popup for 5 seconds". The words
    // between the fields have ids, so a window can reach them along with the fields.
    column->Add(Row(page, {new wxCheckBox(page, ID_ALERTS_PAGE_POPUP, _("Display")),
                           new wxChoice(page, ID_ALERTS_PAGE_POPUP_LOCATION, wxDefaultPosition, wxDefaultSize,
                                        WXSIZEOF(corners), corners),
                           Label(page, _("popup for"), ID_ALERTS_PAGE_POPUP_FOR),
                           new wxTextCtrl(page, ID_ALERTS_PAGE_POPUP_SECONDS, wxString(), wxDefaultPosition, number),
                           Label(page, _("seconds"), ID_ALERTS_PAGE_SECONDS)}),
                0, wxBOTTOM, gap);
    column->Add(Row(page, {new wxCheckBox(page, ID_ALERTS_PAGE_FLASH, _("Flash")),
                           new wxTextCtrl(page, ID_ALERTS_PAGE_FLASH_TIMES, wxString(), wxDefaultPosition, number),
                           Label(page, _("times"), ID_ALERTS_PAGE_TIMES)}),
                0, wxBOTTOM, gap);

    // Stretch index 1 is the path control, which gives long file names the row's spare width.
    column->Add(Row(page,
                    {new wxCheckBox(page, ID_ALERTS_PAGE_PLAY_SOUND, _("Play sound:")),
                     MakeLayoutPath(page, ID_ALERTS_PAGE_SOUND, makePath, 160),
                     new wxButton(page, ID_ALERTS_PAGE_BROWSE, _("&Browse...")),
                     new wxButton(page, ID_ALERTS_PAGE_PLAY, _("&Play"))},
                    1),
                0, wxEXPAND | wxBOTTOM, gap);
    column->Add(new wxCheckBox(page, ID_ALERTS_PAGE_SUPPRESS, _("Suppress sound if window is already active")), 0);
    return FinishWithMargin(page, column, callFit, setSizer);
}

wxSizer* AwayIdlePageLayout(wxWindow* page, bool callFit, bool setSizer)
{
    const int gap = page->FromDIP(kControlGap);
    const int groupGap = page->FromDIP(kGroupGap);
    // Unlike the macro list this one is not sorted by the control, so the entries stay in the
    // order in which they are put in.
    auto* list = new wxListBox(page, ID_AWAY_PAGE_LIST, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_SINGLE);
    auto* remove = new wxButton(page, ID_AWAY_PAGE_REMOVE, _("&Remove"));
    remove->Disable();
    wxSizer* left = RecordListColumn(page, _("Saved Away Messages"), list,
                                     {new wxButton(page, ID_AWAY_PAGE_ADD, _("&Add...")), remove,
                                      new wxButton(page, ID_AWAY_PAGE_SORT, _("&Sort..."))});

    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(
        RecordEditorBox(page, _("Edit Away Message"), _("Message Title:"), ID_AWAY_PAGE_TITLE, ID_AWAY_PAGE_TEXT), 1,
        wxEXPAND | wxBOTTOM, gap);
    right->Add(new wxCheckBox(page, ID_AWAY_PAGE_SHOW_WINDOW, _("&Show away information window when away")), 0,
               wxBOTTOM, gap);
    // This row, the check box below it and the choice after that read as one sentence, so their
    // order matters.
    right->Add(Row(page, {new wxCheckBox(page, ID_AWAY_PAGE_AWAY_IDLE, _("S&et away after")),
                          new wxTextCtrl(page, ID_AWAY_PAGE_MINUTES, wxString(), wxDefaultPosition,
                                         wxSize(page->FromDIP(40), -1)),
                          Label(page, _("minutes of being idle"))}),
               0, wxBOTTOM, gap);
    right->Add(new wxCheckBox(page, ID_AWAY_PAGE_SCREEN_SAVER, _("or after the screen saver comes on")), 0, wxBOTTOM,
               gap);
    // The choice starts empty; the window has to fill it with the saved messages.
    right->Add(Row(page, {Label(page, _("with the away message:")), new wxChoice(page, ID_AWAY_PAGE_MESSAGE)}, 1), 0,
               wxEXPAND | wxBOTTOM, gap);
    right->Add(new wxCheckBox(page, ID_AWAY_PAGE_TELL_IDLE, _("Allow others to see how long I have been &idle")), 0);

    // The list column keeps its width and the editor side takes the spare room, as on the macros
    // page.
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(left, 0, wxEXPAND | wxRIGHT, groupGap);
    top->Add(right, 1, wxEXPAND);
    return FinishWithMargin(page, top, callFit, setSizer);
}

// The bar owns the menu, so the caller has to keep the bar alive as long as the menu may be popped
// up, and delete the bar rather than the menu.
wxMenuBar* BuildAwaySortMenuBar()
{
    auto* menu = new wxMenu;
    menu->Append(ID_AWAY_SORT_BY_NAME, _("Sort by &Name"));
    menu->Append(ID_AWAY_SORT_BY_CREATION, _("Sort by &Creation"));
    menu->Append(ID_AWAY_SORT_BY_UPDATE, _("Sort by &Update"));
    auto* bar = new wxMenuBar;
    // Only popped up, so its title never shows; a bar takes no menu without one.
    bar->Append(menu, _("Sort"));
    return bar;
}
