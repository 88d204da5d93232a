#pragma once
// CWhiteboardPanel: one page of a whiteboard window, a scrolling drawing surface (4-pixel scroll
// steps) around the page model (CWhiteboardPage) and its gesture rules (CWhiteboardGesture). It
// paints the shapes double-buffered, only where something changed; turns mouse events into
// gestures; opens the text box, the shape menu and its dialogs; places pictures (a file, the
// clipboard, files dropped on it) and pasted text; and hands every element for the peers to the
// send function its window gave it.
//
// Pictures beyond what a peer takes, or whose element would not fit one peer message, are refused
// with "Error: Image Too Large"; pictures of more than 65536 pixels are placed only after the user
// agrees. Main thread only.
#include "whiteboard/WhiteboardGesture.h"
#include "whiteboard/WhiteboardPageListener.h"

#include <wx/colour.h>
#include <wx/fontdata.h>
#include <wx/image.h>
#include <wx/scrolwin.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CWhiteboardPage;
class CWhiteboardTextCtrl;
class CXmlNode;
class wxColourData;
class wxMenu;

// What a page is bound to when it is made.
struct CWhiteboardPageBinding
{
    std::int32_t m_AccountId = 0;
    // The account's user name, in the page's object ids.
    std::string m_Username;
    std::string m_WhiteboardId;
    int m_PageNumber = 1;
    // Takes every element for the peers.
    std::function<void(std::unique_ptr<CXmlNode>)> m_Send;
    // The window's colour-dialog data, shared by all its colour dialogs (not owned).
    wxColourData* m_ColourData = nullptr;
    // Told when the user picks a colour with the colour picker (the window sets it on all pages).
    std::function<void(const wxColour& colour, bool foreground)> m_PickColour;
};

class CWhiteboardPanel : public wxScrolledWindow, public IWhiteboardPageListener, public IWhiteboardGestureHost
{
public:
    static constexpr int ScrollStep = 4;

    CWhiteboardPanel(wxWindow* parent, wxWindowID id, const CWhiteboardPageBinding& binding,
                     long style = wxSUNKEN_BORDER | wxTAB_TRAVERSAL, const wxString& name = "Panel");
    ~CWhiteboardPanel() override;

    CWhiteboardPage& GetPage() { return *m_Page; }
    const CWhiteboardPage& GetPage() const { return *m_Page; }
    CWhiteboardGesture& GetGesture() { return m_Gesture; }
    int GetPageNumber() const;
    bool IsEmpty() const;

    // Closes an open text box first (its text is kept).
    void SetTool(int tool);
    void SetForeColour(const wxColour& colour) { m_Gesture.SetForeColour(colour); }
    void SetBackColour(const wxColour& colour) { m_Gesture.SetBackColour(colour); }
    void SetDefaultLineWidth(int width) { m_Gesture.SetLineWidth(width); }
    // The font of new text (the data's initial font).
    void SetTextFont(const wxFontData& fontData);
    void SetParagraphText(const std::string& text) { m_Gesture.SetParagraphText(text); }

    // A peer's "Whiteboard" element; false after "Remove" and "ClearAll".
    bool ApplyCommand(const CXmlNode& element);
    void SendAll();
    void ClearAll(bool send);
    bool CanUndoEdit() const;
    bool UndoEdit();
    void SetPageBackground(const wxColour& colour);

    // Places a picture with its top-left corner at the window position; false when nothing was
    // placed (not a picture, too large, or the user declined).
    bool InsertImage(int x, int y, const wxImage& picture);
    // A picture file placed at the window position; false when nothing was placed (the file holds
    // no picture, or as InsertImage).
    bool InsertImageFile(int x, int y, const std::string& file);
    // Files dropped at the window position: each that holds a picture is placed there, the last on
    // top. True.
    bool InsertImageFiles(int x, int y, const std::vector<std::string>& files);
    // A text in the foreground colour with its top-left corner at the window position.
    void PasteText(int x, int y, const std::string& text);

    // The page as a picture of its content's size on its background colour.
    wxBitmap RenderPicture();
    // Paints the page's area (page coordinates) on a device prepared for the scroll position.
    void PaintArea(wxDC& dc, const wxRect& area);
    // Follows the content's size: scroll bars with 4-pixel steps while it is larger than the
    // window, none otherwise. True when it changed the scrolling.
    bool UpdateVirtualSize();

    // The open text box, or null.
    CWhiteboardTextCtrl* GetTextCtrl() const { return m_TextCtrl; }
    // Called by the closing text box with its text (empty when discarded).
    void OnTextBoxClosed(CWhiteboardTextCtrl& box, const std::string& text);

    // The shape menu for a shape: its items enabled by what the shape has, the picture and
    // clipboard items added for pictures and texts.
    static std::unique_ptr<wxMenu> BuildShapeMenu(const CWhiteboardShape& shape);
    // A command of the shape menu, for the selected shape.
    void RunShapeCommand(int id);

    // ---- IWhiteboardPageListener ----
    void SendElement(std::unique_ptr<CXmlNode> element) override;
    void RefreshArea(const wxRect& area) override;
    void RefreshPage() override;
    void OnContentChanged() override;
    void OnSelectionDropped() override;
    void DiscardTextBox() override;

    // ---- IWhiteboardGestureHost ----
    void StartCapture() override;
    void EndCapture() override;
    void ShowShapeMenu(const wxPoint& windowPosition) override;
    void OpenTextBox(const wxPoint& position, const wxPoint& windowPosition, const wxColour& colour) override;
    void PickColour(const wxColour& colour, bool foreground) override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnMenu(wxCommandEvent& event);

    void ChangeLineWidth();
    void ChangeColour(bool fill);
    void ResizeImage();
    void SaveImage();
    void CopyToClipboard();
    void ReportImageTooLarge();

    CWhiteboardPageBinding m_Binding;
    std::unique_ptr<CWhiteboardPage> m_Page;
    CWhiteboardGesture m_Gesture;
    CWhiteboardTextCtrl* m_TextCtrl = nullptr;
    wxSize m_VirtualContent{-1, -1};
};
