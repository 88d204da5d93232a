#pragma once
// CWhiteboardDlg: the whiteboard window of one conversation or conference. It holds the numbered
// pages (CWhiteboardPanel, 1 to 100), the tool bar, the palette strip, the page bar and the menus,
// and the settings all its pages share (tool, colours, line width, text font, paragraph text).
//
// The conversation window makes it hidden on first need and destroys it with itself
// (CWhiteboardSlot, conversations/ChatBaseDlg.h); closing it only hides it. Incoming commands
// arrive through OnWhiteboardMessage and go to the page their "Page" names (made when missing; a
// number outside 0 to 100 names none and is ignored; 0 asks this side to resend every page). Every
// element the pages make goes to the owner's SendWrapped with the window's contact (null in a
// conference) while the owner window lives and the account is logged in.
//
// The windows of an account are listed in a registry by the account's user id, and share one
// palette (CWhiteboardPalette), made from "Whiteboard Preferences" with the account's first window
// and written back when its last one goes; each window writes its line width, colours and font
// back into the group when it goes. Main thread only.
#include "conversations/ConversationWindowServices.h"
#include "core/FlashingFrame.h"
#include "session/Contact.h"

#include <wx/colordlg.h>
#include <wx/fontdata.h>
#include <wx/weakref.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

class CClientCore;
class CWhiteboardPalette;
class CWhiteboardPaletteCtrl;
class CWhiteboardPanel;
class CXmlNode;
class wxBoxSizer;
class wxMenuEvent;
class wxPanel;
class wxSpinCtrl;
class wxStaticText;
class wxToolBar;

class CWhiteboardDlg : public CFlashingFrame, public IConversationWhiteboard
{
public:
    // `name`: the contact's alias, or the conference's name; it names the window's files.
    CWhiteboardDlg(CClientCore& account, IWhiteboardOwner& owner, wxWindow* ownerWindow, const ContactPtr& contact,
                   const std::string& name);
    ~CWhiteboardDlg() override;

    // ---- IConversationWhiteboard ----
    wxTopLevelWindow* GetWindow() override { return this; }
    bool IsFirstPageEmpty() const override;
    bool OnWhiteboardMessage(const CXmlNode& element) override;

    // Every showing goes through here: refused with "Feature Disabled" while the administrator has
    // switched whiteboards off (feature 32), and after log-off.
    bool Show(bool show = true) override;
    wxIconBundle GetFlashIcons() const override;
    wxIconBundle GetNormalIcons() const override;

    // Opens page n: shown with the window's settings when `show`; made when missing (locally one
    // page at a time and never while the last one is blank; from a peer as many as needed). Null
    // when no page results.
    CWhiteboardPanel* GotoPage(int page, bool show, bool fromPeer);
    // The colour picker's colour for every page and the palette's swatch (foreground or fill).
    void SetColourOnAllPages(const wxColour& colour, bool foreground);
    // Chooses a tool by its code (the tool bar shows only its button pressed).
    void SelectTool(int tool);

    int GetPageCount() const { return static_cast<int>(m_Pages.size()) - 1; }
    // Page n (1 to the count), or null.
    CWhiteboardPanel* GetPage(int page) const;
    CWhiteboardPanel* GetCurrentPage() const { return m_CurrentPage; }
    const std::set<int>& GetChangedPages() const { return m_ChangedPages; }
    CWhiteboardPaletteCtrl* GetPaletteCtrl() const { return m_Palette; }
    int GetTool() const { return m_Tool; }
    int GetLineWidth() const { return m_LineWidth; }
    const wxFontData& GetFontData() const { return m_FontData; }
    const std::string& GetWhiteboardId() const { return m_WhiteboardId; }
    const std::string& GetBoardName() const { return m_Name; }
    const ContactPtr& GetContact() const { return m_Contact; }

    // The open whiteboard windows of an account, and the palette they share (null when none).
    static std::vector<CWhiteboardDlg*> GetWindows(std::int32_t accountId);
    static CWhiteboardPalette* FindPalette(std::int32_t accountId);

    // The File menu's commands (menus 10659 to 10663).
    void SaveCurrentPageAsImage();
    void SaveAllPagesAsImages();
    void SaveAsObjects(bool allPages);
    void LoadObjects();

private:
    CWhiteboardPanel* MakePage(int number);
    void ShowPage(CWhiteboardPanel* page);
    void Send(std::unique_ptr<CXmlNode> element);
    void UpdateChangedPages();
    void SetPageCountText(int count);
    void SelectToolButton(int toolId);
    // Paste and its tool are enabled while the clipboard holds a picture or text; true when so.
    bool UpdatePasteState();
    // Saves one page as a picture; false with nothing written for an empty or too large page.
    bool SavePagePicture(CWhiteboardPanel& page, const std::string& file, wxBitmapType type);
    void ReportPageTooLarge(const std::vector<int>& pages);

    void OnTool(wxCommandEvent& event);
    void OnParagraph(wxCommandEvent& event);
    void OnInsertImage(wxCommandEvent& event);
    void OnPaste(wxCommandEvent& event);
    void OnRefresh(wxCommandEvent& event);
    void OnLineWidthText(wxCommandEvent& event);
    void OnLineWidthSpin(wxSpinEvent& event);
    void OnPageText(wxCommandEvent& event);
    void OnMenuOpen(wxMenuEvent& event);
    void OnForegroundChosen(wxCommandEvent& event);
    void OnBackgroundChosen(wxCommandEvent& event);
    void OnPaletteChanged(wxCommandEvent& event);
    void OnUndo(wxCommandEvent& event);
    void OnClearPage(wxCommandEvent& event);
    void OnClearAll(wxCommandEvent& event);
    void OnFont(wxCommandEvent& event);
    void OnBackground(wxCommandEvent& event);
    void OnResetPalette(wxCommandEvent& event);
    void OnFileCommand(wxCommandEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnCharHook(wxKeyEvent& event);

    IWhiteboardOwner& m_Owner;
    wxWeakRef<wxWindow> m_OwnerWindow;
    ContactPtr m_Contact;
    std::string m_Username;
    std::string m_WhiteboardId;
    std::string m_Name;
    wxPanel* m_Panel = nullptr;
    wxBoxSizer* m_PageSizer = nullptr;
    CWhiteboardPanel* m_CurrentPage = nullptr;
    // Element 0 stays null: pages are numbered from 1.
    std::vector<CWhiteboardPanel*> m_Pages;
    wxToolBar* m_ToolBar = nullptr;
    wxSpinCtrl* m_LineWidthCtrl = nullptr;
    wxSpinCtrl* m_PageSpin = nullptr;
    wxStaticText* m_StatusText = nullptr;
    wxStaticText* m_PageCount = nullptr;
    CWhiteboardPaletteCtrl* m_Palette = nullptr;
    int m_Tool = 6;
    bool m_Busy = false;
    bool m_SettingLineWidth = false;
    wxColourData m_ColourData;
    wxFontData m_FontData;
    int m_LineWidth = 4;
    std::string m_ParagraphText;
    std::set<int> m_ChangedPages;
    std::function<void()> m_StopWatchingClipboard;
};
