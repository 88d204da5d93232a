/*
 * Shows one whiteboard page in a scrolled window and turns user input into operations on it. Mouse
 * events go to m_Gesture in page coordinates, while dropped pictures, pasted text and menu
 * commands go to m_Page directly. The page answers through the listener methods, which repaint,
 * adjust the scrolling, end a gesture or pass elements to the binding's send function. At most one
 * text box is tracked in m_TextCtrl, and its text becomes a shape only when the box closes.
 * Dialogs can let the page change underneath, so the selection is fetched anew after each one.
 */
#include "whiteboard/WhiteboardPanel.h"

#include "core/PngHeader.h"
#include "core/XmlDocument.h"
#include "layouts/WhiteboardLayouts.h"
#include "session/ClientCore.h"
#include "whiteboard/WhiteboardImage.h"
#include "whiteboard/WhiteboardPage.h"
#include "whiteboard/WhiteboardPlatform.h"
#include "whiteboard/WhiteboardScreen.h"
#include "whiteboard/WhiteboardText.h"
#include "whiteboard/WhiteboardTextCtrl.h"
#include "whiteboard/WhiteboardWindowRules.h"

#include <wx/colordlg.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dnd.h>
#include <wx/ffile.h>
#include <wx/filedlg.h>
#include <wx/log.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

#include <algorithm>

namespace {

// Files dropped on a page become pictures there.
class CWhiteboardDropTarget : public wxFileDropTarget
{
public:
    explicit CWhiteboardDropTarget(CWhiteboardPanel& page) : m_Page(page) {}

    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& names) override
    {
        // The names are converted to UTF-8 here, and InsertImageFile converts them back with
        // FromUTF8, so names outside ASCII survive.
        std::vector<std::string> files;
        for (const wxString& name : names)
            files.push_back(name.utf8_string());
        return m_Page.InsertImageFiles(x, y, files);
    }

private:
    CWhiteboardPanel& m_Page;
};

// A PNG file whose header states a size beyond what a peer takes: refused before a decoder
// allocates the whole picture.
bool IsOversizedPngFile(const std::string& file)
{
    // A file that cannot be opened, or whose start is not a PNG header, gives false here and is
    // left to the normal loading in InsertImageFile. Only a readable PNG header that fails the
    // peer check gives true.
    wxFFile input;
    {
        wxLogNull quiet;
        if (!input.Open(wxString::FromUTF8(file), "rb"))
            return false;
    }
    std::uint8_t header[33] = {};
    const std::size_t read = input.Read(header, sizeof header);
    return ReadPngHeader(header, read) && !IsPeerPicturePng(header, read);
}

std::size_t WrittenLength(const CXmlNode& element)
{
    // Measures by really writing the XML, so escaping and encoded data count too. The document
    // takes ownership of its root, hence the copy of the element.
    CXmlDocument document;
    document.SetRoot(std::make_unique<CXmlNode>(element));
    std::string text;
    document.SaveToString(text, true);
    return text.size();
}

CWhiteboardMouse::EButton ButtonOf(const wxMouseEvent& event)
{
    switch (event.GetButton()) {
    case wxMOUSE_BTN_LEFT:
        return CWhiteboardMouse::Left;
    case wxMOUSE_BTN_MIDDLE:
        return CWhiteboardMouse::Middle;
    case wxMOUSE_BTN_RIGHT:
        return CWhiteboardMouse::Right;
    default:
        return CWhiteboardMouse::NoButton;
    }
}

} // namespace

CWhiteboardPanel::CWhiteboardPanel(wxWindow* parent, wxWindowID id, const CWhiteboardPageBinding& binding, long style,
                                   const wxString& name)
    : wxScrolledWindow(parent, id, wxDefaultPosition, wxDefaultSize, style | wxSUNKEN_BORDER | wxTAB_TRAVERSAL, name),
      m_Binding(binding),
      m_Page(std::make_unique<CWhiteboardPage>(*this, binding.m_Username, binding.m_WhiteboardId,
                                               binding.m_PageNumber)),
      m_Gesture(*m_Page, *this)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(*wxWHITE);
    SetScrollRate(0, 0);
    // The window takes ownership of the drop target and deletes it, so the target's reference to
    // this panel does not outlive the panel.
    SetDropTarget(new CWhiteboardDropTarget(*this));
    Bind(wxEVT_PAINT, &CWhiteboardPanel::OnPaint, this);
    Bind(wxEVT_SIZE, &CWhiteboardPanel::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CWhiteboardPanel::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &CWhiteboardPanel::OnMouse, this);
    Bind(wxEVT_MIDDLE_DOWN, &CWhiteboardPanel::OnMouse, this);
    Bind(wxEVT_MIDDLE_UP, &CWhiteboardPanel::OnMouse, this);
    Bind(wxEVT_RIGHT_DOWN, &CWhiteboardPanel::OnMouse, this);
    Bind(wxEVT_RIGHT_UP, &CWhiteboardPanel::OnMouse, this);
    Bind(wxEVT_MOTION, &CWhiteboardPanel::OnMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CWhiteboardPanel::OnCaptureLost, this);
    // This binds the whole id range from ID_WB_DELETE to ID_WB_LOWER; RunShapeCommand ignores ids
    // in it that it has no case for.
    Bind(wxEVT_MENU, &CWhiteboardPanel::OnMenu, this, ID_WB_DELETE, ID_WB_LOWER);
}

CWhiteboardPanel::~CWhiteboardPanel()
{
    // The base class destroys child windows only after this body has run and the members are gone,
    // so the box must be cut loose now, while the panel can still be used. wxWidgets also demands
    // that a window gives up the mouse capture before it is destroyed.
    if (m_TextCtrl)
        m_TextCtrl->Abandon();
    if (HasCapture())
        ReleaseMouse();
}

int CWhiteboardPanel::GetPageNumber() const
{
    return m_Page->GetPageNumber();
}

bool CWhiteboardPanel::IsEmpty() const
{
    return m_Page->IsEmpty();
}

void CWhiteboardPanel::SetTool(int tool)
{
    // An open box is closed before the tool changes, so its text is dealt with under the old tool.
    if (m_TextCtrl)
        m_TextCtrl->Close();
    m_Gesture.SetTool(tool);
}

void CWhiteboardPanel::SetTextFont(const wxFontData& fontData)
{
    // An invalid font is ignored and the gesture keeps the one it has.
    if (fontData.GetInitialFont().IsOk())
        m_Gesture.SetTextFont(fontData.GetInitialFont());
}

bool CWhiteboardPanel::ApplyCommand(const CXmlNode& element)
{
    return m_Page->ApplyCommand(element);
}

void CWhiteboardPanel::SendAll()
{
    m_Page->SendAll();
}

void CWhiteboardPanel::ClearAll(bool send)
{
    m_Page->ClearAll(send);
}

bool CWhiteboardPanel::CanUndoEdit() const
{
    return m_Page->CanUndoEdit();
}

bool CWhiteboardPanel::UndoEdit()
{
    return m_Page->UndoEdit();
}

void CWhiteboardPanel::SetPageBackground(const wxColour& colour)
{
    m_Page->SetPageBackground(colour);
}

// ---- painting and scrolling ----

void CWhiteboardPanel::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    DoPrepareDC(dc);
    // The update region is in window coordinates, but after DoPrepareDC the DC draws in page
    // coordinates. With the page scrolled down by 100 pixels, a box at y 20 becomes y 120. Without
    // the shift the wrong shapes would be drawn.
    wxRect area = GetUpdateRegion().GetBox();
    area.SetPosition(CalcUnscrolledPosition(area.GetPosition()));
    PaintArea(dc, area);
}

void CWhiteboardPanel::PaintArea(wxDC& dc, const wxRect& area)
{
    const wxColour& background = m_Page->GetBackgroundColour();
    // The pen has the background colour too, because DrawRectangle outlines with the current pen
    // and would otherwise leave a frame around each repainted area.
    dc.SetPen(wxPen(background, 1));
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(area);
    m_Page->DrawAll(dc, &area);
}

void CWhiteboardPanel::OnSize(wxSizeEvent& event)
{
    UpdateVirtualSize();
    event.Skip();
}

// Fits the scrolled area to the page's content and returns true when the page scrolls now or did
// until this call. For a client area of 800 by 600, content of 900 by 500 turns scrolling on; if
// it then shrinks to 700 by 500, the old width of 900 still exceeds 800, so scrolling is switched
// off and the page repainted. The next call finds nothing to do and returns false.
bool CWhiteboardPanel::UpdateVirtualSize()
{
    const wxSize content = m_Page->GetContentSize();
    const wxSize client = GetClientSize();
    // Read before SetVirtualSize below, as the later tests compare the old extent with the new
    // one.
    const wxSize previous = GetVirtualSize();
    if (content != m_VirtualContent) {
        m_VirtualContent = content;
        SetVirtualSize(content);
    }
    if (content.x > client.x || content.y > client.y) {
        const bool shrunk = (previous.x > content.x && previous.x > client.x) ||
                            (previous.y > content.y && previous.y > client.y);
        if (shrunk && m_Gesture.GetDragState() == CWhiteboardGesture::Moving)
            Refresh();
        int stepX = 0;
        int stepY = 0;
        GetScrollPixelsPerUnit(&stepX, &stepY);
        // The rate is set only when it differs, so repeated calls during a drag do not set up the
        // scrollbars again.
        if (stepX != ScrollStep || stepY != ScrollStep)
            SetScrollRate(ScrollStep, ScrollStep);
        return true;
    }
    if (previous.x <= client.x && previous.y <= client.y)
        return false;
    SetScrollRate(0, 0);
    Refresh();
    return true;
}

void CWhiteboardPanel::SendElement(std::unique_ptr<CXmlNode> element)
{
    if (m_Binding.m_Send)
        m_Binding.m_Send(std::move(element));
}

void CWhiteboardPanel::RefreshArea(const wxRect& area)
{
    if (area.IsEmpty())
        return;
    // Converts page to window coordinates and cuts the result to the visible part. With the page
    // scrolled down by 100, an area at (10, 120) sized 50 by 30 becomes (10, 20), and after
    // inflating (8, 18) sized 54 by 34. Areas scrolled out of view cause no repaint.
    wxRect shown(CalcScrolledPosition(area.GetPosition()), area.GetSize());
    // Drawn edges may bleed a pixel past the bounds the shapes state.
    shown.Inflate(2);
    const wxRect client(GetClientSize());
    if (shown.Intersects(client))
        RefreshRect(shown.Intersect(client), true);
}

void CWhiteboardPanel::RefreshPage()
{
    Refresh();
}

void CWhiteboardPanel::OnContentChanged()
{
    UpdateVirtualSize();
}

void CWhiteboardPanel::OnSelectionDropped()
{
    m_Gesture.OnSelectionDropped();
}

void CWhiteboardPanel::DiscardTextBox()
{
    if (!m_TextCtrl)
        return;
    // The local pointer keeps the box reachable if closing it leads to OnTextBoxClosed, which
    // clears m_TextCtrl. The text is emptied and committing disabled before Close, so that no
    // shape comes of it. ChangeValue, unlike SetValue, sends no text event.
    CWhiteboardTextCtrl* box = m_TextCtrl;
    box->ChangeValue(wxString());
    box->DisableCommit();
    box->Close();
    m_TextCtrl = nullptr;
}

// ---- gestures ----

void CWhiteboardPanel::OnMouse(wxMouseEvent& event)
{
    CWhiteboardMouse mouse;
    if (event.ButtonDown())
        mouse.m_Kind = CWhiteboardMouse::Down;
    else if (event.ButtonUp())
        mouse.m_Kind = CWhiteboardMouse::Up;
    else if (event.Dragging())
        mouse.m_Kind = CWhiteboardMouse::Drag;
    mouse.m_Button = ButtonOf(event);
    mouse.m_WindowPosition = event.GetPosition();
    // Both positions are passed on: the page position for work on shapes, the window position for
    // things placed on the window, such as the menu or the text box. Motion without a pressed
    // button sets no kind here and goes on with the default one.
    mouse.m_Position = CalcUnscrolledPosition(event.GetPosition());
    mouse.m_LeftDown = event.LeftIsDown() || event.LeftDown();
    mouse.m_Shift = event.ShiftDown();
    mouse.m_Alt = event.AltDown();
    // A press on the page ends typing in an open box first (its text is kept).
    if (mouse.m_Kind == CWhiteboardMouse::Down && m_TextCtrl)
        m_TextCtrl->Close();
    m_Gesture.OnMouse(mouse);
    event.Skip();
}

// wxWidgets requires a window that captures the mouse to handle this event. The capture is already
// gone by now, so the gesture is only told of it.
void CWhiteboardPanel::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    m_Gesture.OnCaptureLost();
}

void CWhiteboardPanel::StartCapture()
{
    // wxWidgets asserts when a window captures the mouse twice or releases a capture it does not
    // hold; the checks here and in EndCapture let the gesture call either at any time.
    if (!HasCapture())
        CaptureMouse();
}

void CWhiteboardPanel::EndCapture()
{
    if (HasCapture())
        ReleaseMouse();
}

void CWhiteboardPanel::PickColour(const wxColour& colour, bool foreground)
{
    if (m_Binding.m_PickColour)
        m_Binding.m_PickColour(colour, foreground);
}

// ---- text ----

void CWhiteboardPanel::OpenTextBox(const wxPoint& position, const wxPoint& windowPosition, const wxColour& colour)
{
    if (m_TextCtrl)
        m_TextCtrl->Close();
    // The box shows the text as large as the shape will draw it (texts are drawn for 96 pixels
    // per inch).
    wxFont font = m_Gesture.GetTextFont();
    const int ppi = GetWhiteboardTextPpi(wxClientDC(this));
    // Scales the point size for this screen and rounds up: a 12 point font at 120 pixels per inch
    // gives (12 * 96 + 119) / 120 = 10. Only the box uses the scaled font; the shape gets the
    // gesture's own.
    if (ppi > 0 && ppi != 96 && font.IsOk())
        font.SetPointSize((font.GetPointSize() * 96 + ppi - 1) / ppi);
    // The shape id is drawn when the box opens, and OnTextBoxClosed gives that same id to the
    // finished shape.
    m_TextCtrl = new CWhiteboardTextCtrl(this, position, windowPosition, font, colour, m_Page->NewShapeId());
}

void CWhiteboardPanel::OnTextBoxClosed(CWhiteboardTextCtrl& box, const std::string& text)
{
    // Only the tracked box clears the pointer, so a late call from an older box cannot make the
    // panel forget a newer one. An empty text adds no shape.
    if (m_TextCtrl == &box)
        m_TextCtrl = nullptr;
    if (text.empty())
        return;
    m_Page->PlaceShape(std::make_unique<CWhiteboardText>(box.GetShapeId(), box.GetPagePosition(),
                                                         m_Gesture.GetTextFont(), box.GetTextColour(), text));
}

void CWhiteboardPanel::PasteText(int x, int y, const std::string& text)
{
    if (text.empty())
        return;
    // The point comes in window coordinates and is converted to the page, as in InsertImage.
    m_Page->PlaceShape(std::make_unique<CWhiteboardText>(m_Page->NewShapeId(), CalcUnscrolledPosition(wxPoint(x, y)),
                                                         m_Gesture.GetTextFont(), m_Gesture.GetForeColour(), text));
}

// ---- pictures ----

void CWhiteboardPanel::ReportImageTooLarge()
{
    WhiteboardMessageBox(wxGetTopLevelParent(this), _("Error: Image Too Large"),
                         _("This picture is too large to send on the whiteboard. Make it smaller, or send it to "
                           "the other participants as a file."),
                         wxOK | wxICON_ERROR);
}

// Takes a window position and returns true only if the picture was placed. It passes two limits:
// the check of the picture itself, which may ask the user, and then the length of the written
// message. An invalid picture is refused without a word.
bool CWhiteboardPanel::InsertImage(int x, int y, const wxImage& picture)
{
    const bool valid = picture.IsOk();
    const wxSize size = valid ? picture.GetSize() : wxSize();
    // The && keeps IsPictureAllowed from being asked about an invalid image.
    switch (CheckWhiteboardPicture(valid, size, valid && CWhiteboardImage::IsPictureAllowed(picture))) {
    case EPictureCheck::Invalid:
        return false;
    case EPictureCheck::TooLarge:
        ReportImageTooLarge();
        return false;
    case EPictureCheck::Ask:
        if (WhiteboardMessageBox(wxGetTopLevelParent(this), _("Large Image Warning"),
                                 _("Large images can take a long time to transmit on the whiteboard; usually a file "
                                   "transfer is better for large images. Do you still want to use this image?"),
                                 wxYES_NO | wxICON_QUESTION) != wxYES)
            return false;
        break;
    case EPictureCheck::Place:
        break;
    }
    // The shape is complete but not yet on the page, so if its message proves too long it is
    // simply dropped and neither page nor peers have seen it.
    auto shape =
        std::make_unique<CWhiteboardImage>(m_Page->NewShapeId(), CalcUnscrolledPosition(wxPoint(x, y)), picture, 1.0);
    // The picture travels whole in one message; the shape keeps what it wrote for the sending.
    if (!FitsPeerMessage(WrittenLength(*m_Page->BuildShapeMessage(*shape)))) {
        ReportImageTooLarge();
        return false;
    }
    return m_Page->PlaceShape(std::move(shape)) != nullptr;
}

bool CWhiteboardPanel::InsertImageFile(int x, int y, const std::string& file)
{
    if (IsOversizedPngFile(file)) {
        ReportImageTooLarge();
        return false;
    }
    wxImage picture;
    {
        // Silences wxWidgets' own error messages while loading. A failed load leaves the image
        // invalid, and InsertImage then returns false.
        wxLogNull quiet;
        picture.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_ANY);
    }
    return InsertImage(x, y, picture);
}

bool CWhiteboardPanel::InsertImageFiles(int x, int y, const std::vector<std::string>& files)
{
    // Every file goes to the same point, and one that is refused does not stop the rest. The
    // result is true even if none was placed, so a drop counts as handled.
    for (const std::string& file : files)
        InsertImageFile(x, y, file);
    return true;
}

// Draws the whole page, not just the visible part, and returns an invalid bitmap when the content
// size is not allowed for export. Callers must check for that.
wxBitmap CWhiteboardPanel::RenderPicture()
{
    const wxSize size = m_Page->GetContentSize();
    if (!IsExportSizeAllowed(size))
        return wxBitmap();
    wxBitmap picture(size.x, size.y);
    {
        // The inner block ends the memory DC before the bitmap is returned, because a bitmap
        // should not be used elsewhere while it is still selected into a DC.
        wxMemoryDC dc(picture);
        dc.SetBackground(wxBrush(m_Page->GetBackgroundColour()));
        dc.Clear();
        m_Page->DrawAll(dc);
    }
    return picture;
}

// ---- the shape menu ----

std::unique_ptr<wxMenu> CWhiteboardPanel::BuildShapeMenu(const CWhiteboardShape& shape)
{
    std::unique_ptr<wxMenuBar> bar(WhiteboardObjectMenu());
    // Remove detaches the menu from the bar and hands it to the caller, so it survives when the
    // bar is deleted at the end of this method.
    std::unique_ptr<wxMenu> menu(bar->Remove(0));
    // Colours that the shape does not have are invalid, and a line width below 1 means no line to
    // change; those entries are greyed out.
    menu->Enable(ID_WB_FILL_COLOUR, shape.GetFillColour().IsOk());
    menu->Enable(ID_WB_BORDER_COLOUR, shape.GetBorderColour().IsOk());
    menu->Enable(ID_WB_LINE_WIDTH, shape.GetLineWidth() >= 1);
    const bool image = dynamic_cast<const CWhiteboardImage*>(&shape) != nullptr;
    if (image) {
        menu->Append(ID_WB_RESIZE_IMAGE, _("Resi&ze Image"));
        menu->Append(ID_WB_SAVE_IMAGE, _("&Save Image"));
    }
    if (image || dynamic_cast<const CWhiteboardText*>(&shape))
        menu->Append(ID_WB_COPY, _("&Copy to Clipboard"));
    return menu;
}

void CWhiteboardPanel::ShowShapeMenu(const wxPoint& windowPosition)
{
    const CWhiteboardShape* shape = m_Page->GetSelected();
    if (!shape)
        return;
    std::unique_ptr<wxMenu> menu = BuildShapeMenu(*shape);
    const auto& popup = GetWhiteboardPlatform().m_PopupMenu;
    // The popup returns the chosen id instead of sending a menu event. The shape fetched above is
    // not used after it, as RunShapeCommand asks for the selection again.
    const int chosen = popup ? popup(this, *menu, windowPosition) : wxID_NONE;
    if (chosen != wxID_NONE)
        RunShapeCommand(chosen);
}

void CWhiteboardPanel::OnMenu(wxCommandEvent& event)
{
    RunShapeCommand(event.GetId());
}

void CWhiteboardPanel::RunShapeCommand(int id)
{
    CWhiteboardShape* shape = m_Page->GetSelected();
    if (!shape)
        return;
    switch (id) {
    case ID_WB_BORDER_COLOUR:
        ChangeColour(false);
        break;
    case ID_WB_FILL_COLOUR:
        ChangeColour(true);
        break;
    case ID_WB_RAISE:
        m_Page->RaiseShape(shape);
        break;
    case ID_WB_LOWER:
        m_Page->LowerShape(shape);
        break;
    case ID_WB_DELETE:
        m_Page->RemoveShape(shape);
        break;
    case ID_WB_LINE_WIDTH:
        ChangeLineWidth();
        break;
    case ID_WB_DUPLICATE:
        m_Page->DuplicateShape(shape);
        break;
    case ID_WB_SAVE_IMAGE:
        SaveImage();
        break;
    case ID_WB_RESIZE_IMAGE:
        ResizeImage();
        break;
    case ID_WB_COPY:
        CopyToClipboard();
        break;
    default:
        break;
    }
}

// Dialogs run their own event loops, in which a peer's command may take the selected shape away:
// each handler asks the page for it again afterwards.

void CWhiteboardPanel::ChangeLineWidth()
{
    const CWhiteboardShape* shape = m_Page->GetSelected();
    const auto& ask = GetWhiteboardPlatform().m_AskNumber;
    if (!shape || !ask)
        return;
    // The clamp keeps the proposed number within the dialog's range: a width of 0 is offered as 1.
    // An answer below 1 changes nothing.
    const long width = ask(this, _("Enter a new border/line width for the currently selected object:"),
                           _("Number must be between 1 and 20:"), _("New Border/Line Width"),
                           std::clamp(shape->GetLineWidth(), 1, 20), 1, 20);
    if (width < 1)
        return;
    if (CWhiteboardShape* selected = m_Page->GetSelected())
        m_Page->SetShapeLineWidth(selected, static_cast<int>(width));
}

void CWhiteboardPanel::ChangeColour(bool fill)
{
    const CWhiteboardShape* shape = m_Page->GetSelected();
    const auto& choose = GetWhiteboardPlatform().m_ChooseColour;
    if (!shape || !choose || !m_Binding.m_ColourData)
        return;
    m_Binding.m_ColourData->SetColour(fill ? shape->GetFillColour() : shape->GetBorderColour());
    const std::optional<wxColour> colour =
        choose(wxGetTopLevelParent(this), *m_Binding.m_ColourData,
               fill ? _("Select New Background Color") : _("Select New Foreground/Border Color"));
    if (!colour || !colour->IsOk())
        return;
    if (CWhiteboardShape* selected = m_Page->GetSelected()) {
        if (fill)
            m_Page->SetShapeFillColour(selected, *colour);
        else
            m_Page->SetShapeBorderColour(selected, *colour);
    }
}

void CWhiteboardPanel::ResizeImage()
{
    const auto& ask = GetWhiteboardPlatform().m_AskNumber;
    if (!ask)
        return;
    // The dialog proposes 100 whatever the present scale is; an answer of 50 is passed on as 0.5.
    // The type is tested only afterwards, so with no picture selected by then nothing happens.
    const long percent =
        ask(wxGetTopLevelParent(this),
            _("Please enter the scaling ratio, as a percentage (from 1 to 1000) of the original image size:"),
            _("Scaling ratio:"), _("Resize Whiteboard Image"), 100, 1, 1000);
    if (percent < 1)
        return;
    if (auto* image = dynamic_cast<CWhiteboardImage*>(m_Page->GetSelected()))
        m_Page->ResizeImage(image, percent * 0.01);
}

void CWhiteboardPanel::SaveImage()
{
    const auto& choose = GetWhiteboardPlatform().m_ChooseFile;
    if (!choose)
        return;
    // The proposed folder is the account's own subfolder of its log folder. It stays empty if the
    // account is not found or has no log folder.
    wxString folder;
    if (CClientCore* account = FindWhiteboardAccount(m_Binding.m_AccountId)) {
        folder = account->GetPreferences().m_Logging.GetLogFolder();
        if (!folder.empty())
            folder += wxString::FromUTF8(account->GetUsername()) + wxFILE_SEP_PATH;
    }
    const std::string file =
        choose(wxGetTopLevelParent(this), _("Save Image"), folder, "WhiteboardImage.png",
               _("PNG Files|*.png|JPEG Files|*.jpeg;*.jpg"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR);
    if (file.empty())
        return;
    if (const auto* image = dynamic_cast<const CWhiteboardImage*>(m_Page->GetSelected()))
        image->SaveImage(file, PictureTypeForName(file));
}

void CWhiteboardPanel::CopyToClipboard()
{
    // With nothing selected the pointer is null, both casts give null, and the clipboard is left
    // alone.
    const CWhiteboardShape* shape = m_Page->GetSelected();
    if (const auto* image = dynamic_cast<const CWhiteboardImage*>(shape))
        image->CopyToClipboard();
    else if (const auto* text = dynamic_cast<const CWhiteboardText*>(shape))
        text->CopyToClipboard();
}
