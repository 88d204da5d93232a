/*
 * Runs one whiteboard window: its numbered page panels, one of them on show, and the tools,
 * palette and page bar around them. What a page sends goes through its binding to Send and on to
 * the owner; what the peer sends enters at OnWhiteboardMessage, which finds or makes the page
 * through GotoPage and applies the command there. The window keeps the tool, font, line width and
 * paragraph text, and ShowPage hands them to a page as it comes into view. An account's windows
 * share one palette, loaded by the first and saved by the last. The account is looked up by id at
 * each use and may be gone.
 */
#include "whiteboard/WhiteboardDlg.h"

#include "core/AlertsPreferences.h"
#include "core/BuiltinImages.h"
#include "core/SharedHandlers.h"
#include "core/WindowMenu.h"
#include "core/XmlDocument.h"
#include "core/XmlMessage.h"
#include "layouts/WhiteboardLayouts.h"
#include "session/ClientCore.h"
#include "session/ServerSession.h"
#include "whiteboard/WhiteboardPage.h"
#include "whiteboard/WhiteboardPalette.h"
#include "whiteboard/WhiteboardPaletteCtrl.h"
#include "whiteboard/WhiteboardPanel.h"
#include "whiteboard/WhiteboardParagraphDlg.h"
#include "whiteboard/WhiteboardPlatform.h"
#include "whiteboard/WhiteboardWindowRules.h"

#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textentry.h>
#include <wx/time.h>
#include <wx/toolbar.h>

#include <gtk/gtk.h>

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace {

constexpr int kFeatureWhiteboard = 32;

// The windows of each account, and the palette each account's windows share.
std::unordered_map<std::int32_t, std::vector<CWhiteboardDlg*>>& Windows()
{
    // The 100 is a starting number of hash buckets, not a limit on accounts.
    static std::unordered_map<std::int32_t, std::vector<CWhiteboardDlg*>> windows(100);
    return windows;
}

// The map owns the palettes. An entry is made by the account's first window and erased by the
// destructor of its last, which ends the life of any pointer FindPalette gave out.
std::unordered_map<std::int32_t, std::unique_ptr<CWhiteboardPalette>>& Palettes()
{
    static std::unordered_map<std::int32_t, std::unique_ptr<CWhiteboardPalette>> palettes(100);
    return palettes;
}

// Pairs a tool bar button with the code its page panel is given. A code of -1 marks a button that
// runs a command and leaves no drawing tool selected.
struct CToolButton
{
    int m_Id;
    int m_Tool;
};

// The check tools of the tool bar and their tool codes.
constexpr CToolButton kToolButtons[] = {
    {ID_WB_TOOL_SELECT, 6},     {ID_WB_TOOL_FREEHAND, 8},   {ID_WB_TOOL_RECT, 0},       {ID_WB_TOOL_FILL_RECT, 1},
    {ID_WB_TOOL_CIRCLE, 2},     {ID_WB_TOOL_FILL_CIRCLE, 3}, {ID_WB_TOOL_LINE, 4},      {ID_WB_TOOL_IMAGE, -1},
    {ID_WB_TOOL_TEXT, 5},       {ID_WB_TOOL_PARAGRAPH, 9},  {ID_WB_TOOL_RAISE, 20},     {ID_WB_TOOL_LOWER, 21},
    {ID_WB_TOOL_DUPLICATE, 24}, {ID_WB_TOOL_REMOVE, 22},    {ID_WB_TOOL_EXTRACT, 23},
};

// Finds the button for a tool code: 5 gives ID_WB_TOOL_TEXT. A code without a button, such as 7,
// gives wxID_NONE, with which SelectToolButton releases all the buttons.
int ToolButtonOf(int tool)
{
    for (const CToolButton& button : kToolButtons)
        if (button.m_Tool == tool)
            return button.m_Id;
    return wxID_NONE;
}

// The numbers are places in two separate picture sets, not tool codes: the circle has tool code 2
// but picture 3, and the line has tool code 4 but picture 2. Paste and refresh have pictures here
// but no entry in kToolButtons, because they do not stay pressed.
wxBitmap ToolPicture(int toolId)
{
    switch (toolId) {
    case ID_WB_TOOL_SELECT:
        return GetWhiteboardToolBitmap(6);
    case ID_WB_TOOL_FREEHAND:
        return GetWhiteboardEditBitmap(10);
    case ID_WB_TOOL_RECT:
        return GetWhiteboardToolBitmap(0);
    case ID_WB_TOOL_FILL_RECT:
        return GetWhiteboardToolBitmap(1);
    case ID_WB_TOOL_CIRCLE:
        return GetWhiteboardToolBitmap(3);
    case ID_WB_TOOL_FILL_CIRCLE:
        return GetWhiteboardToolBitmap(4);
    case ID_WB_TOOL_LINE:
        return GetWhiteboardToolBitmap(2);
    case ID_WB_TOOL_PASTE:
        return GetWhiteboardEditBitmap(7);
    case ID_WB_TOOL_IMAGE:
        return GetWhiteboardEditBitmap(0);
    case ID_WB_TOOL_TEXT:
        return GetWhiteboardEditBitmap(1);
    case ID_WB_TOOL_PARAGRAPH:
        return GetWhiteboardEditBitmap(2);
    case ID_WB_TOOL_RAISE:
        return GetWhiteboardEditBitmap(3);
    case ID_WB_TOOL_LOWER:
        return GetWhiteboardEditBitmap(4);
    case ID_WB_TOOL_DUPLICATE:
        return GetWhiteboardEditBitmap(9);
    case ID_WB_TOOL_REMOVE:
        return GetWhiteboardEditBitmap(5);
    case ID_WB_TOOL_EXTRACT:
        return GetWhiteboardEditBitmap(8);
    case ID_WB_TOOL_REFRESH:
        return GetWhiteboardEditBitmap(6);
    default:
        return wxNullBitmap;
    }
}

// A spin control of a few digits: GTK gives its text room for many more.
void NarrowSpinControl(wxSpinCtrl* spin, int digits)
{
    if (!spin)
        return;
    if (GtkWidget* widget = spin->GetHandle(); widget && GTK_IS_ENTRY(widget))
        gtk_entry_set_width_chars(GTK_ENTRY(widget), digits);
    // wx remembers the best size it worked out before the text was narrowed. It has to be
    // forgotten first, or SetInitialSize would apply the old width.
    spin->InvalidateBestSize();
    spin->SetInitialSize();
}

// A contact's alias takes the place of the name. Without a contact, the name "Plans" and an empty
// account suffix give "Plans - Whiteboard".
std::string TitleOf(const CClientCore& account, const ContactPtr& contact, const std::string& name)
{
    return (contact ? contact->GetAlias() : name) + account.FormatAccountSuffix() + " - Whiteboard";
}

} // namespace

// The page list starts with one null entry, so that page 1 sits at index 1 and page numbers serve
// as indexes. The whiteboard's id is the name followed by the local time in seconds; page bindings
// and refresh requests carry it. The order below matters: the palette must exist before its
// control, and the panel and page sizer before the first page.
CWhiteboardDlg::CWhiteboardDlg(CClientCore& account, IWhiteboardOwner& owner, wxWindow* ownerWindow,
                               const ContactPtr& contact, const std::string& name)
    : CFlashingFrame(account.GetUserId(), "_Whiteboards", ownerWindow, wxID_ANY,
                     wxString::FromUTF8(TitleOf(account, contact, name))),
      m_Owner(owner), m_OwnerWindow(ownerWindow), m_Contact(contact), m_Username(account.GetUsername()),
      m_WhiteboardId(name + std::to_string(static_cast<long long>(wxGetLocalTime()))), m_Name(name), m_Pages(1, nullptr)
{
    const std::int32_t accountId = account.GetUserId();
    CWhiteboardPreferences& preferences = account.GetPreferences().m_Whiteboard;
    m_ColourData.SetChooseFull(true);
    m_FontData = preferences.m_FontData;
    m_FontData.EnableEffects(false);
    m_LineWidth = preferences.m_Width;

    // The account's first window loads the palette from the preferences. Later windows take the
    // live one, which may hold changes not saved yet.
    std::unique_ptr<CWhiteboardPalette>& palette = Palettes()[accountId];
    if (!palette) {
        palette = std::make_unique<CWhiteboardPalette>();
        palette->CopyFrom(preferences.m_Palette);
    }
    Windows()[accountId].push_back(this);

    wxMenuBar* menuBar = WhiteboardMenuBar();
    RemoveHelpDonateItem(menuBar, accountId);
    SetMenuBar(menuBar);
    SetIcons(GetNormalIcons());

    m_ToolBar = CreateToolBar(wxTB_FLAT | wxTB_HORIZONTAL);
    WhiteboardToolBarLayout(m_ToolBar, ToolPicture);
    m_LineWidthCtrl = dynamic_cast<wxSpinCtrl*>(m_ToolBar->FindWindow(ID_WB_TOOL_LINE_WIDTH));
    NarrowSpinControl(m_LineWidthCtrl, 2);
    // Every tool stays in sight: GTK would hide those beyond the window's edge behind an arrow.
    GtkWidget* bar = m_ToolBar->GetHandle();
    // The native handle may be a container around the tool bar, so its child is tried. The type
    // checks leave other kinds of widget untouched.
    if (bar && GTK_IS_BIN(bar))
        bar = gtk_bin_get_child(GTK_BIN(bar));
    if (bar && GTK_IS_TOOLBAR(bar))
        gtk_toolbar_set_show_arrow(GTK_TOOLBAR(bar), FALSE);
    m_ToolBar->Realize();

    m_Panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER);
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_Palette = new CWhiteboardPaletteCtrl(*palette, m_ColourData, m_Panel, ID_WB_PALETTE, wxSize(-1, 20));
    column->Add(m_Palette, 0, wxEXPAND | wxALL, 5);
    m_PageSizer = new wxBoxSizer(wxHORIZONTAL);
    column->Add(m_PageSizer, 1, wxEXPAND | wxALL, 5);

    // Encryption: the session key's bits, twice as many over a secure peer connection outside a
    // network.
    int bits = account.GetSessionKeyLevel() * 64;
    wxBitmap lock = GetEncryptionBitmap();
    if (contact && IsPeerConnectionSecure(&account, contact.get())) {
        // Key level 2 gives 128 bits, doubled to 256 here. Level 4 gives 256, and its double, 512,
        // is cut to 448, the longest key Blowfish takes. The lock picture below changes for a
        // secure peer connection in either case.
        if (account.GetNetwork() == 0)
            bits = std::min(bits * 2, 448);
        lock = GetKeyOwnUsedBitmap();
    }
    column->Add(WhiteboardPageBarLayout(m_Panel, lock), 0, wxEXPAND | wxALL, 5);
    if (wxWindow* lockPicture = m_Panel->FindWindow(ID_WB_LOCK))
        lockPicture->SetToolTip(wxString::Format(_("%d-bit Blowfish Encryption"), bits));
    m_StatusText = dynamic_cast<wxStaticText*>(m_Panel->FindWindow(ID_WB_STATUS));
    m_PageCount = dynamic_cast<wxStaticText*>(m_Panel->FindWindow(ID_WB_PAGE_COUNT));
    m_PageSpin = dynamic_cast<wxSpinCtrl*>(m_Panel->FindWindow(ID_WB_PAGE_SPIN));
    NarrowSpinControl(m_PageSpin, 3);

    // The first page is put in place by hand: ShowPage would begin by hiding and detaching the
    // current page, and there is none yet.
    CWhiteboardPanel* first = MakePage(1);
    m_PageSizer->Add(first, 1, wxEXPAND);
    first->Show();
    m_CurrentPage = first;
    UpdateChangedPages();

    first->SetTextFont(m_FontData);
    first->SetBackColour(preferences.m_Background);
    first->SetForeColour(preferences.m_Foreground);
    first->SetDefaultLineWidth(m_LineWidth);
    // The handlers are bound further down, so setting the starting value here does not run
    // OnLineWidthText.
    m_LineWidthCtrl->SetValue(m_LineWidth);
    m_Palette->SetForeground(preferences.m_Foreground);
    m_Palette->SetBackground(preferences.m_Background);

    column->SetMinSize(wxSize(570, 260));
    m_Panel->SetSizer(column);
    auto* frameSizer = new wxBoxSizer(wxVERTICAL);
    frameSizer->Add(m_Panel, 1, wxEXPAND);
    SetSizerAndFit(frameSizer);
    // The smallest size leaves little room to draw: a first window is larger until the user sizes one.
    SetSize(wxSize(std::max(GetSize().x, 800), std::max(GetSize().y, 600)));
    CentreOnScreen();
    // Comes after the default size and the centring, so that a remembered position can replace
    // them.
    RestorePosition(true, false);

    Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) { OnCloseHide(event); });
    Bind(wxEVT_BUTTON, [](wxCommandEvent& event) { OnCloseHide(event); }, ID_WB_CLOSE_BUTTON);
    Bind(wxEVT_MENU, [](wxCommandEvent& event) { OnCloseHide(event); }, ID_WB_CLOSE);
    // The paragraph and image buttons are left out: each opens a dialog first and has its own
    // handler below.
    for (const CToolButton& button : kToolButtons)
        if (button.m_Tool >= 0 && button.m_Id != ID_WB_TOOL_PARAGRAPH)
            Bind(wxEVT_MENU, &CWhiteboardDlg::OnTool, this, button.m_Id);
    Bind(wxEVT_MENU, &CWhiteboardDlg::OnParagraph, this, ID_WB_TOOL_PARAGRAPH);
    Bind(wxEVT_MENU, &CWhiteboardDlg::OnInsertImage, this, ID_WB_TOOL_IMAGE);
    Bind(wxEVT_MENU, &CWhiteboardDlg::OnPaste, this, ID_WB_TOOL_PASTE);
    Bind(wxEVT_MENU, &CWhiteboardDlg::OnPaste, this, ID_WB_PASTE);
    Bind(wxEVT_MENU, &CWhiteboardDlg::OnRefresh, this, ID_WB_TOOL_REFRESH);
    Bind(wxEVT_MENU, &CWhiteboardDlg::OnForegroundChosen, this, ID_WB_FOREGROUND_CHOSEN);
    Bind(wxEVT_MENU, &CWhiteboardDlg::OnBackgroundChosen, this, ID_WB_BACKGROUND_CHOSEN);
    Bind(wxEVT_MENU, &CWhiteboardDlg::OnPaletteChanged, this, ID_WB_PALETTE_CHANGED);
    Bind(wxEVT_TEXT, &CWhiteboardDlg::OnLineWidthText, this, ID_WB_TOOL_LINE_WIDTH);
    Bind(wxEVT_SPINCTRL, &CWhiteboardDlg::OnLineWidthSpin, this, ID_WB_TOOL_LINE_WIDTH);
    Bind(wxEVT_TEXT, &CWhiteboardDlg::OnPageText, this, ID_WB_PAGE_SPIN);
    Bind(wxEVT_MENU_OPEN, &CWhiteboardDlg::OnMenuOpen, this);
    for (int id : {ID_WB_SAVE_PAGE_IMAGE, ID_WB_SAVE_PAGE_OBJECTS, ID_WB_SAVE_ALL_IMAGES, ID_WB_SAVE_ALL_OBJECTS,
                   ID_WB_LOAD_OBJECTS})
        Bind(wxEVT_MENU, &CWhiteboardDlg::OnFileCommand, this, id);
    Bind(wxEVT_MENU, &CWhiteboardDlg::OnUndo, this, ID_WB_UNDO);
    Bind(wxEVT_MENU, &CWhiteboardDlg::OnClearPage, this, ID_WB_CLEAR_PAGE);
    Bind(wxEVT_MENU, &CWhiteboardDlg::OnClearAll, this, ID_WB_CLEAR_ALL);
    Bind(wxEVT_MENU, &CWhiteboardDlg::OnFont, this, ID_WB_FONT);
    Bind(wxEVT_MENU, &CWhiteboardDlg::OnBackground, this, ID_WB_BACKGROUND);
    Bind(wxEVT_MENU, &CWhiteboardDlg::OnResetPalette, this, ID_WB_RESET_PALETTE);
    Bind(wxEVT_MENU, &OnMenuWindow, ID_MENU_WINDOW_CLOSE, ID_MENU_WINDOW_LAST);
    Bind(wxEVT_MENU, &OnMenuHelp, ID_MENU_HELP_SUPPORT, ID_MENU_HELP_WHATS_NEW);
    Bind(wxEVT_MENU, &OnMenuPreferences, ID_MENU_PREFERENCES);
    Bind(wxEVT_MENU, &OnMenuAbout, ID_MENU_ABOUT);
    Bind(wxEVT_ACTIVATE, &CWhiteboardDlg::OnActivate, this);
    // wx offers a key to this hook before the focused control sees it, so OnCharHook must skip
    // whatever it does not use.
    Bind(wxEVT_CHAR_HOOK, &CWhiteboardDlg::OnCharHook, this);
    // A copy made while this window stays active (in its own text box, or by a clipboard tool)
    // brings no activation: the clipboard's own notice updates Paste.
    if (const auto& watch = GetWhiteboardPlatform().m_WatchClipboard)
        m_StopWatchingClipboard = watch([this] {
            // The work is posted, not done inside the notice, and the window may have been hidden
            // by the time it runs, hence the check inside.
            CallAfter([this] {
                if (IsShown())
                    UpdatePasteState();
            });
        });
    // Names the base class on purpose: the window starts hidden, and the checks in Show apply once
    // somebody wants to see it.
    wxFrame::Show(false);
}

// Saves the window's settings and takes it out of the account's list. If the account is already
// gone, nothing is written to the preferences, but the list and the palette are still cleaned up.
CWhiteboardDlg::~CWhiteboardDlg()
{
    // Comes first because the clipboard notice holds a pointer to this window.
    if (m_StopWatchingClipboard)
        m_StopWatchingClipboard();
    SavePosition();
    const std::int32_t accountId = GetAccountId();
    CClientCore* account = FindWhiteboardAccount(accountId);
    std::vector<CWhiteboardDlg*>& windows = Windows()[accountId];
    windows.erase(std::remove(windows.begin(), windows.end(), this), windows.end());
    if (windows.empty()) {
        // This destroys the vector that windows refers to, so the reference must not be used after
        // this line.
        Windows().erase(accountId);
        auto palette = Palettes().find(accountId);
        if (palette != Palettes().end()) {
            // Only the last window writes the shared palette back, before the entry that owns it
            // is erased.
            if (account)
                palette->second->CopyTo(account->GetPreferences().m_Whiteboard.m_Palette);
            Palettes().erase(palette);
        }
    }
    // Each window writes its own width, colours and font, so the one destroyed last decides what
    // the next new window starts with. The palette control can still be asked here: child windows
    // are destroyed later, by the base class.
    if (account) {
        CWhiteboardPreferences& preferences = account->GetPreferences().m_Whiteboard;
        preferences.m_Width = m_LineWidth;
        preferences.m_Foreground = m_Palette->GetForeground();
        preferences.m_Background = m_Palette->GetBackground();
        preferences.m_FontData.SetInitialFont(m_FontData.GetInitialFont());
    }
    // Empties the sizer without deleting the page in it. The pages are children of m_Panel, which
    // destroys them.
    if (m_PageSizer)
        m_PageSizer->Clear(false);
}

// Returns a copy, so a caller can walk it while windows come and go. An unknown account gives an
// empty list; find is used because the index operator would add an entry.
std::vector<CWhiteboardDlg*> CWhiteboardDlg::GetWindows(std::int32_t accountId)
{
    const auto found = Windows().find(accountId);
    return found == Windows().end() ? std::vector<CWhiteboardDlg*>() : found->second;
}

// Gives null when the account has no window. The pointer is good only until the account's last
// window is destroyed.
CWhiteboardPalette* CWhiteboardDlg::FindPalette(std::int32_t accountId)
{
    const auto found = Palettes().find(accountId);
    return found == Palettes().end() ? nullptr : found->second.get();
}

wxIconBundle CWhiteboardDlg::GetFlashIcons() const
{
    const CClientCore* account = FindWhiteboardAccount(GetAccountId());
    return account ? account->GetPreferences().m_Theme.GetWhiteboardTwoIcons() : wxIconBundle();
}

wxIconBundle CWhiteboardDlg::GetNormalIcons() const
{
    const CClientCore* account = FindWhiteboardAccount(GetAccountId());
    return account ? account->GetPreferences().m_Theme.GetWhiteboardIcons() : wxIconBundle();
}

// Hiding always goes through. Showing is refused, with false, when the account is gone or the
// feature is switched off. False also comes back when the window was visible already, though it is
// still restored and raised, so the result does not tell a refusal from that case.
bool CWhiteboardDlg::Show(bool show)
{
    if (!show)
        return wxFrame::Show(false);
    const CClientCore* account = FindWhiteboardAccount(GetAccountId());
    if (!account)
        return false;
    if (!account->IsFeatureEnabled(kFeatureWhiteboard)) {
        // The message belongs to the owner's window, because this one is not being shown.
        WhiteboardMessageBox(m_OwnerWindow.get(), _("Feature Disabled"),
                             _("Whiteboards have been disabled by your Talvera administrator."), wxOK | wxICON_ERROR);
        return false;
    }
    const bool changed = wxFrame::Show(true);
    // A minimised window has to be restored first, or raising it would not bring it into sight.
    Iconize(false);
    Raise();
    UpdatePasteState();
    return changed;
}

// Looks at page 1 alone. A list of fewer than two entries holds just the null placeholder, which
// must not be asked.
bool CWhiteboardDlg::IsFirstPageEmpty() const
{
    return m_Pages.size() < 2 || m_Pages[1]->IsEmpty();
}

// Numbers from 1 to the page count give a panel and all others give null, so a caller with an
// unchecked number has to test the result.
CWhiteboardPanel* CWhiteboardDlg::GetPage(int page) const
{
    return page >= 1 && page <= GetPageCount() ? m_Pages[static_cast<std::size_t>(page)] : nullptr;
}

// The way out for this window's elements. Once the owner's window or the account is gone the
// element is dropped without notice; m_OwnerWindow is tested before m_Owner is used.
void CWhiteboardDlg::Send(std::unique_ptr<CXmlNode> element)
{
    if (!m_OwnerWindow || !FindWhiteboardAccount(GetAccountId()))
        return;
    m_Owner.SendWrapped(std::move(element), m_Contact);
}

// The number must be one more than the present page count, because the panel is appended and has
// to land at the index equal to its number. The callbacks in the binding hold this window, which
// outlives its pages.
CWhiteboardPanel* CWhiteboardDlg::MakePage(int number)
{
    CWhiteboardPageBinding binding;
    binding.m_AccountId = GetAccountId();
    binding.m_Username = m_Username;
    binding.m_WhiteboardId = m_WhiteboardId;
    binding.m_PageNumber = number;
    binding.m_Send = [this](std::unique_ptr<CXmlNode> element) { Send(std::move(element)); };
    // The pages share the window's colour data by address, so they work on the same set as the
    // window's own colour dialog.
    binding.m_ColourData = &m_ColourData;
    binding.m_PickColour = [this](const wxColour& colour, bool foreground) {
        SetColourOnAllPages(colour, foreground);
    };
    auto* page = new CWhiteboardPanel(m_Panel, ID_WB_PAGE, binding, wxSUNKEN_BORDER | wxCLIP_CHILDREN | wxTAB_TRAVERSAL,
                                      "Panel");
    // A new page stays hidden and outside the sizer until ShowPage puts it there, so a page made
    // for the peer does not disturb the view.
    page->Hide();
    m_Pages.push_back(page);
    return page;
}

// Finds page number, making pages where the plan allows it, and returns null when the planned page
// does not exist. With show false the user's view stays as it is. At least one page must exist,
// since the last one is asked whether it is empty; the constructor sees to that.
CWhiteboardPanel* CWhiteboardDlg::GotoPage(int number, bool show, bool fromPeer)
{
    // While this is set, OnPageText ignores the text events that setting the spin control below
    // brings about. Without it the page change would start again from inside itself.
    m_Busy = true;
    const CWhiteboardPagePlan plan =
        PlanWhiteboardPage(number, GetPageCount(), GetPage(GetPageCount())->IsEmpty(), fromPeer);
    if (plan.m_LastPageBlank)
        WhiteboardMessageBox(this, _("Error: New Whiteboard Page Cannot be Created"),
                             _("You cannot create another whiteboard page if the last page created is still blank."),
                             wxOK | wxICON_ERROR);
    // Pages are made one by one without gaps: with 2 pages and a plan up to 4, pages 3 and 4 are
    // made. This keeps number and index equal.
    while (GetPageCount() < plan.m_CreateUpTo)
        MakePage(GetPageCount() + 1);
    CWhiteboardPanel* page = GetPage(plan.m_Page);
    SetPageCountText(GetPageCount());
    if (show && page)
        ShowPage(page);
    // Takes the number from the page really on show, not from the request, so a refused request
    // puts the old number back.
    if (show && m_PageSpin && m_CurrentPage)
        m_PageSpin->SetValue(m_CurrentPage->GetPageNumber());
    m_Busy = false;
    return page;
}

void CWhiteboardDlg::ShowPage(CWhiteboardPanel* page)
{
    // The sizer holds one page at a time. The old page is hidden as well as detached, since
    // detaching alone would leave it visible on the panel.
    if (page != m_CurrentPage) {
        m_CurrentPage->Hide();
        m_PageSizer->Detach(m_CurrentPage);
        m_PageSizer->Add(page, 1, wxEXPAND);
        m_CurrentPage = page;
    }
    // Tool, font and width changes reach just the page on show at that moment, so a page coming
    // into view is brought up to date here.
    page->SetTextFont(m_FontData);
    page->SetBackColour(m_Palette->GetBackground());
    page->SetForeColour(m_Palette->GetForeground());
    page->SetDefaultLineWidth(m_LineWidth);
    page->SetParagraphText(m_ParagraphText);
    page->SetTool(m_Tool);
    page->Show();
    // A page just added to the sizer has no proper size until the panel is laid out.
    m_Panel->Layout();
    // The user now sees the page, so it leaves the list of pages changed out of sight.
    m_ChangedPages.erase(page->GetPageNumber());
    UpdateChangedPages();
}

// The number is passed in, not read from the page list, so that OnRefresh and OnClearAll can show
// 1 after emptying the pages.
void CWhiteboardDlg::SetPageCountText(int count)
{
    if (m_PageCount)
        m_PageCount->SetLabel(wxString::Format("%d", count));
}

void CWhiteboardDlg::UpdateChangedPages()
{
    if (m_StatusText)
        m_StatusText->SetLabel(wxString::FromUTF8(ChangedPagesText(m_ChangedPages)));
}

// Applies an element from the peer and returns whether it changed a page. False also covers a
// missing account, an unreadable page number and a request that is merely answered.
bool CWhiteboardDlg::OnWhiteboardMessage(const CXmlNode& element)
{
    if (!FindWhiteboardAccount(GetAccountId()))
        return false;
    const std::optional<int> number = ReadPeerPageNumber(element.GetPropVal("Page", std::string()));
    if (!number)
        return false;
    // Page 0 is not a page but the request that OnRefresh sends: every page sends its contents,
    // and nothing changes here.
    if (*number == 0) {
        for (int page = 1; page <= GetPageCount(); ++page)
            GetPage(page)->SendAll();
        return false;
    }
    // The page is made if need be but not shown, so the peer cannot turn the user's pages.
    CWhiteboardPanel* page = GotoPage(*number, false, true);
    if (!page)
        return false;
    const bool changed = page->ApplyCommand(element);
    if (changed) {
        StartFlashing(ALERT_WHITEBOARD);
        PlayAlertSound(ALERT_WHITEBOARD);
    }
    // The page on show needs no mark. For the others, insert tells whether the number is new, so
    // the label is rewritten just once for a run of commands to the same page.
    if (*number != m_CurrentPage->GetPageNumber() && m_ChangedPages.insert(*number).second)
        UpdateChangedPages();
    return changed;
}

// Reached through the pages' m_PickColour. Unlike a choice in the palette, which goes to the
// current page, a colour picked on a page goes to all pages, and the palette control is told as
// well.
void CWhiteboardDlg::SetColourOnAllPages(const wxColour& colour, bool foreground)
{
    for (int page = 1; page <= GetPageCount(); ++page) {
        if (foreground)
            GetPage(page)->SetForeColour(colour);
        else
            GetPage(page)->SetBackColour(colour);
    }
    if (foreground)
        m_Palette->SetForeground(colour);
    else
        m_Palette->SetBackground(colour);
}

// ---- tools ----

void CWhiteboardDlg::SelectToolButton(int toolId)
{
    // Presses one button and releases all the others, as the buttons are separate check tools that
    // do not release each other.
    for (const CToolButton& button : kToolButtons)
        m_ToolBar->ToggleTool(button.m_Id, button.m_Id == toolId);
    m_ToolBar->Refresh();
}

// Keeps the tool for pages shown later and hands it to the current page now.
void CWhiteboardDlg::SelectTool(int tool)
{
    m_Tool = tool;
    m_CurrentPage->SetTool(tool);
    SelectToolButton(ToolButtonOf(tool));
}

void CWhiteboardDlg::OnTool(wxCommandEvent& event)
{
    // Clicking the pressed button again makes the toolkit release it. Selecting the same tool once
    // more presses it again, so a tool cannot be switched off by a click.
    for (const CToolButton& button : kToolButtons)
        if (button.m_Id == event.GetId())
            SelectTool(button.m_Tool);
}

void CWhiteboardDlg::OnParagraph(wxCommandEvent&)
{
    // The click has just released the button of the tool already in force. It is pressed again so
    // that the bar is right while the dialog is open.
    if (m_Tool == WhiteboardToolParagraph)
        m_ToolBar->ToggleTool(ID_WB_TOOL_PARAGRAPH, true);
    CWhiteboardParagraphDlg dialog(this, GetAccountId(), m_FontData);
    const auto& run = GetWhiteboardPlatform().m_RunParagraphDialog;
    if (run && run(dialog) == wxID_OK) {
        // Just the initial font is taken over, so the other font settings of this window stay as
        // they were.
        m_FontData.SetInitialFont(dialog.GetFontData().GetInitialFont());
        m_ParagraphText = dialog.GetParagraphText();
        SelectTool(WhiteboardToolParagraph);
        m_CurrentPage->SetTextFont(m_FontData);
        m_CurrentPage->SetParagraphText(m_ParagraphText);
        return;
    }
    // Cancelled, or no dialog to run: the click's change to the buttons is undone, and the earlier
    // tool stays in force.
    SelectToolButton(ToolButtonOf(m_Tool));
}

void CWhiteboardDlg::OnInsertImage(wxCommandEvent&)
{
    const auto& choose = GetWhiteboardPlatform().m_ChooseFile;
    const std::string file =
        choose ? choose(this, _("Select an Image to Load"), wxString(), wxString(),
                        _("Any Image File (bmp,gif,ico,jpeg,png,xpm)|*.bmp;*.gif;*.ico;*.jpg;*.jpeg;*.png;*.xpm|All "
                          "Files|*"),
                        wxFD_OPEN | wxFD_FILE_MUST_EXIST)
               : std::string();
    // A picture that was placed switches to the selection tool, which also releases the image
    // button. A cancelled choice gives an empty name, and that or a failed load puts the earlier
    // tool's button back.
    if (!file.empty() && m_CurrentPage->InsertImageFile(10, 10, file)) {
        SelectTool(WhiteboardToolSelect);
        return;
    }
    SelectToolButton(ToolButtonOf(m_Tool));
}

void CWhiteboardDlg::OnPaste(wxCommandEvent&)
{
    const CWhiteboardPlatform& platform = GetWhiteboardPlatform();
    const wxImage picture = platform.m_ClipboardPicture ? platform.m_ClipboardPicture() : wxImage();
    // A picture wins over text when the clipboard offers both. If it cannot be inserted, the text
    // is not tried in its place.
    if (picture.IsOk()) {
        if (m_CurrentPage->InsertImage(10, 10, picture))
            SelectTool(WhiteboardToolSelect);
        return;
    }
    const std::optional<std::string> text = platform.m_ClipboardText ? platform.m_ClipboardText() : std::nullopt;
    if (text) {
        m_CurrentPage->PasteText(10, 10, NormalizePastedText(*text));
        SelectTool(WhiteboardToolSelect);
    }
}

// Keeps the menu entry and the tool button alike, and returns the answer so that OnCharHook can
// act on it. Without a clipboard check on the platform, Paste stays disabled.
bool CWhiteboardDlg::UpdatePasteState()
{
    const auto& has = GetWhiteboardPlatform().m_ClipboardHasPasteable;
    const bool pasteable = has && has();
    if (wxMenuBar* bar = GetMenuBar())
        bar->Enable(ID_WB_PASTE, pasteable);
    m_ToolBar->EnableTool(ID_WB_TOOL_PASTE, pasteable);
    return pasteable;
}

void CWhiteboardDlg::OnActivate(wxActivateEvent& event)
{
    // The clipboard is asked only now, when a menu opens, when it changes hands and on Ctrl+V:
    // asking GTK is a round trip to the clipboard's owner, too slow for every idle moment.
    if (event.GetActive() && IsShown())
        UpdatePasteState();
    // wx does work of its own on activation, so the event must be passed on.
    event.Skip();
}

void CWhiteboardDlg::OnCharHook(wxKeyEvent& event)
{
    // Ctrl+V looks at the clipboard as it is now, whatever Paste showed: a desktop may tell of no
    // clipboard changes, and a notice may still be on its way. Text and number fields keep their
    // own paste.
    const bool controlV =
        event.GetModifiers() == wxMOD_CONTROL && (event.GetKeyCode() == 'V' || event.GetKeyCode() == 'v');
    wxObject* field = event.GetEventObject();
    if (!controlV || dynamic_cast<wxTextEntry*>(field) || dynamic_cast<wxSpinCtrlBase*>(field)) {
        event.Skip();
        return;
    }
    // With nothing to paste, the key ends here and is not passed on. The event below exists only
    // because OnPaste takes one.
    if (UpdatePasteState()) {
        wxCommandEvent paste(wxEVT_MENU, ID_WB_PASTE);
        OnPaste(paste);
    }
}

void CWhiteboardDlg::OnRefresh(wxCommandEvent&)
{
    // The pages are emptied before the request goes out, so that the peer's answer is drawn on
    // clean pages and not over the old shapes.
    for (int page = 1; page <= GetPageCount(); ++page)
        GetPage(page)->ClearAll(false);
    GotoPage(1, true, true);
    SetPageCountText(1);
    m_ToolBar->EnableTool(ID_WB_TOOL_REFRESH, false);
    CXmlMessage request("Whiteboard", "ID", m_WhiteboardId);
    // The peer's OnWhiteboardMessage answers page 0 by sending all its pages.
    request.AddAttribute("Page", "0");
    Send(request.ReleaseElement());
}

// Follows the width as it is typed. An empty or half-typed field that is no number leaves the last
// good width in force. Numbers outside 1 to 20 are pulled to the nearer end and written back: 0
// becomes 1 and 35 becomes 20.
void CWhiteboardDlg::OnLineWidthText(wxCommandEvent& event)
{
    if (m_SettingLineWidth)
        return;
    long width = 0;
    if (!event.GetString().ToLong(&width))
        return;
    const long clamped = std::clamp(width, 1L, 20L);
    if (clamped != width) {
        // Setting the control can raise this same text event, and the flag makes the nested call
        // return at once.
        m_SettingLineWidth = true;
        m_LineWidthCtrl->SetValue(static_cast<int>(clamped));
        m_SettingLineWidth = false;
    }
    m_LineWidth = static_cast<int>(clamped);
    m_CurrentPage->SetDefaultLineWidth(m_LineWidth);
}

void CWhiteboardDlg::OnLineWidthSpin(wxSpinEvent& event)
{
    m_LineWidth = event.GetPosition();
    m_CurrentPage->SetDefaultLineWidth(m_LineWidth);
}

void CWhiteboardDlg::OnPageText(wxCommandEvent& event)
{
    // The text was set by the program, not typed: a page change is under way, or a refused number
    // is being put back.
    if (m_Busy) {
        event.Skip();
        return;
    }
    long number = 0;
    // An empty field, a text that is no number, and numbers below 1 are left alone, so the user
    // can clear the field and go on typing.
    if (!event.GetString().ToLong(&number) || number < 1)
        return;
    // The number is cut to 100 while it is still a long, so a very large entry cannot wrap when it
    // becomes an int: 250 asks for page 100.
    if (!GotoPage(static_cast<int>(std::min(number, 100L)), true, false)) {
        // Refused: the spin control shows the page on show again.
        m_Busy = true;
        m_PageSpin->SetValue(m_CurrentPage->GetPageNumber());
        m_Busy = false;
    }
}

// The entries are brought up to date as a menu opens, so edits and page changes need not keep them
// current. The commands for all pages need more than one page; those for a single page need shapes
// on it.
void CWhiteboardDlg::OnMenuOpen(wxMenuEvent& event)
{
    wxMenuBar* bar = GetMenuBar();
    if (bar) {
        const bool pageHasShapes = !m_CurrentPage->IsEmpty();
        const bool severalPages = GetPageCount() > 1;
        bar->Enable(ID_WB_UNDO, m_CurrentPage->CanUndoEdit());
        bar->Enable(ID_WB_CLEAR_PAGE, pageHasShapes);
        bar->Enable(ID_WB_CLEAR_ALL, severalPages);
        bar->Enable(ID_WB_SAVE_PAGE_IMAGE, pageHasShapes);
        bar->Enable(ID_WB_SAVE_PAGE_OBJECTS, pageHasShapes);
        bar->Enable(ID_WB_SAVE_ALL_IMAGES, severalPages);
        bar->Enable(ID_WB_SAVE_ALL_OBJECTS, severalPages);
        UpdatePasteState();
    }
    event.Skip();
}

// ---- colours, fonts, edits ----

void CWhiteboardDlg::OnForegroundChosen(wxCommandEvent&)
{
    // The other pages get the palette's colour from ShowPage when they are next shown.
    m_CurrentPage->SetForeColour(m_Palette->GetForeground());
}

void CWhiteboardDlg::OnBackgroundChosen(wxCommandEvent&)
{
    m_CurrentPage->SetBackColour(m_Palette->GetBackground());
}

void CWhiteboardDlg::OnPaletteChanged(wxCommandEvent&)
{
    // The palette is shared by the account's windows, so a change made in one has to be redrawn in
    // all of them.
    for (CWhiteboardDlg* window : GetWindows(GetAccountId()))
        window->m_Palette->Refresh();
}

void CWhiteboardDlg::OnUndo(wxCommandEvent&)
{
    m_CurrentPage->UndoEdit();
}

void CWhiteboardDlg::OnClearPage(wxCommandEvent&)
{
    if (WhiteboardMessageBox(this, _("Are You Sure?"),
                             _("Once a whiteboard page is cleared, it cannot be undone.  Are you sure that you want to "
                               "clear the current whiteboard page?"),
                             wxYES_NO | wxICON_QUESTION) == wxYES)
        m_CurrentPage->ClearAll(true);
}

void CWhiteboardDlg::OnClearAll(wxCommandEvent&)
{
    if (WhiteboardMessageBox(this, _("Are You Sure?"),
                             _("Once the whiteboard pages are cleared, the operation cannot be undone.  Are you sure "
                               "that you want to clear all whiteboard pages?"),
                             wxYES_NO | wxICON_QUESTION) != wxYES)
        return;
    for (int page = 1; page <= GetPageCount(); ++page)
        GetPage(page)->ClearAll(true);
    // The pages stay in the list, now empty, so the view goes back to page 1 and the count is set
    // to 1 by hand; GotoPage has just written the real number.
    GotoPage(1, true, false);
    SetPageCountText(1);
}

void CWhiteboardDlg::OnFont(wxCommandEvent&)
{
    // The dialog works on a copy, so cancelling it or choosing an unusable font leaves the
    // window's font alone.
    wxFontData data = m_FontData;
    const auto& choose = GetWhiteboardPlatform().m_ChooseFont;
    if (!choose || !choose(this, data, _("Select Whiteboard Text Font")) || !data.GetChosenFont().IsOk())
        return;
    // The chosen font is stored as the initial one, which the next dialog starts from and the
    // destructor saves.
    m_FontData.SetInitialFont(data.GetChosenFont());
    m_CurrentPage->SetTextFont(m_FontData);
}

void CWhiteboardDlg::OnBackground(wxCommandEvent&)
{
    const auto& choose = GetWhiteboardPlatform().m_ChooseColour;
    if (!choose)
        return;
    // The dialog starts from the page's present background. This is the colour of the page itself,
    // separate from the palette's background colour, which SetBackColour hands to the page.
    m_ColourData.SetColour(m_CurrentPage->GetPage().GetBackgroundColour());
    const std::optional<wxColour> colour = choose(this, m_ColourData, _("Select Whiteboard Page Background Color"));
    if (!colour || !colour->IsOk())
        return;
    m_CurrentPage->SetPageBackground(*colour);
    m_CurrentPage->Refresh();
}

void CWhiteboardDlg::OnResetPalette(wxCommandEvent&)
{
    if (WhiteboardMessageBox(this, _("Are You Sure?"),
                             _("Once the whiteboard palette is reset, it cannot be undone.  Are you sure that you want "
                               "to reset the palette?"),
                             wxYES_NO | wxICON_QUESTION) == wxYES)
        m_Palette->ResetPalette();
}

// The ids are bound to this handler by a loop in the constructor, so a new file command needs an
// entry there as well as a case here.
void CWhiteboardDlg::OnFileCommand(wxCommandEvent& event)
{
    switch (event.GetId()) {
    case ID_WB_SAVE_PAGE_IMAGE:
        SaveCurrentPageAsImage();
        break;
    case ID_WB_SAVE_ALL_IMAGES:
        SaveAllPagesAsImages();
        break;
    case ID_WB_SAVE_PAGE_OBJECTS:
        SaveAsObjects(false);
        break;
    case ID_WB_SAVE_ALL_OBJECTS:
        SaveAsObjects(true);
        break;
    case ID_WB_LOAD_OBJECTS:
        LoadObjects();
        break;
    default:
        break;
    }
}
