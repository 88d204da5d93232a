// The whiteboard window's File menu: pages saved as pictures or as object files, object files
// loaded.
#include "whiteboard/WhiteboardDlg.h"

#include "whiteboard/WhiteboardObjectFile.h"
#include "whiteboard/WhiteboardPage.h"
#include "whiteboard/WhiteboardPanel.h"
#include "whiteboard/WhiteboardPlatform.h"
#include "whiteboard/WhiteboardWindowRules.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

namespace {

const char* const kPictureFilter = "PNG Files|*.png|JPEG Files|*.jpeg;*.jpg";
const char* const kObjectFilter = "Talvera Whiteboard Objects (*.tro)|*.tro";

// Runs the file chooser held by the whiteboard platform settings. An empty result covers the case
// where no chooser is installed, so each caller treats an empty string as "do nothing" and returns
// before it touches a page or a file.
std::string ChooseFile(wxWindow* parent, const wxString& title, const wxString& file, const wxString& filter,
                       long style)
{
    const auto& choose = GetWhiteboardPlatform().m_ChooseFile;
    return choose ? choose(parent, title, wxString(), file, filter, style) : std::string();
}

} // namespace

// Joins the page numbers into one message, so {2, 5} is shown as "2, 5". One call can therefore
// report a whole save; the limit named in the text is MaxExportedPictureSide.
void CWhiteboardDlg::ReportPageTooLarge(const std::vector<int>& pages)
{
    wxString list;
    for (int page : pages)
        list += (list.empty() ? "" : ", ") + wxString::Format("%d", page);
    WhiteboardMessageBox(this, _("Error: Whiteboard Page Too Large"),
                         wxString::Format(_("The drawing on page %s reaches further than %d pixels, which is too "
                                            "large for a picture. Move the shapes that lie far out closer and save "
                                            "again, or save the page as whiteboard objects."),
                                          list, MaxExportedPictureSide),
                         wxOK | wxICON_ERROR);
}

bool CWhiteboardDlg::SavePagePicture(CWhiteboardPanel& page, const std::string& file, wxBitmapType type)
{
    const wxBitmap picture = page.RenderPicture();
    // The order matters: an invalid bitmap ends the expression before SaveFile runs, so no file is
    // created for it. False can also mean that SaveFile itself failed.
    return picture.IsOk() && picture.SaveFile(wxString::FromUTF8(file), type);
}

void CWhiteboardDlg::SaveCurrentPageAsImage()
{
    const std::string file = ChooseFile(this, _("Save Whiteboard"), wxString::FromUTF8(m_Name) + ".png",
                                        kPictureFilter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR);
    if (file.empty())
        return;
    // The size is tested before SavePagePicture renders, so no bitmap is asked for at a size that
    // is not allowed.
    const wxSize size = m_CurrentPage->GetPage().GetContentSize();
    if (!IsExportSizeAllowed(size)) {
        // An empty page that fails the size test ends here without a message, since there are no
        // far-out shapes to move closer.
        if (!m_CurrentPage->IsEmpty())
            ReportPageTooLarge({m_CurrentPage->GetPageNumber()});
        return;
    }
    SavePagePicture(*m_CurrentPage, file, PictureTypeForName(file));
}

// Works in two passes: the first sorts the pages into those to save and those too large, the
// second writes. Nothing is written until the replace question is settled, so answering anything
// but Yes leaves all files as they were and also skips the report on large pages.
void CWhiteboardDlg::SaveAllPagesAsImages()
{
    const std::string baseName = ChooseFile(this, _("Select Image Base Name"), wxString::FromUTF8(m_Name) + ".png",
                                            kPictureFilter, wxFD_SAVE | wxFD_CHANGE_DIR);
    if (baseName.empty())
        return;
    // The chosen name is only a pattern: its parts and the page number form each file name, and
    // its extension sets one picture type for all pages.
    const CPictureBaseName base = SplitPictureBaseName(baseName);
    const wxBitmapType type = PictureTypeForExtension(base.m_Type);
    // Empty pages have no picture to save; pages too large for one are reported together.
    std::vector<std::pair<CWhiteboardPanel*, std::string>> saves;
    std::vector<int> tooLarge;
    std::string existing;
    // Element 0 of m_Pages is null, so the loop starts at 1; a vector of 4 elements gives a count
    // of 3 and visits pages 1 to 3.
    for (int number = 1; number <= GetPageCount(); ++number) {
        CWhiteboardPanel* page = GetPage(number);
        if (page->IsEmpty())
            continue;
        if (!IsExportSizeAllowed(page->GetPage().GetContentSize())) {
            tooLarge.push_back(number);
            continue;
        }
        const std::string file = NumberedPictureName(base, number);
        // Only the first name found is kept, because one question covers the whole batch. If the
        // files for pages 2 and 3 exist, the message names the one for page 2.
        if (existing.empty() && wxFileName::FileExists(wxString::FromUTF8(file)))
            existing = file;
        saves.emplace_back(page, file);
    }
    // The chooser asked about the base name only, never about the numbered files.
    if (!existing.empty() &&
        WhiteboardMessageBox(this, _("Replace Pictures?"),
                             wxString::Format(_("Some of the pictures already exist, for example %s. Do you want to "
                                                "replace them?"),
                                              wxString::FromUTF8(existing)),
                             wxYES_NO | wxICON_QUESTION) != wxYES)
        return;
    for (const auto& [page, file] : saves)
        SavePagePicture(*page, file, type);
    if (!tooLarge.empty())
        ReportPageTooLarge(tooLarge);
}

void CWhiteboardDlg::SaveAsObjects(bool allPages)
{
    const std::string file =
        ChooseFile(this, allPages ? _("Save All Whiteboard Pages as Objects") : _("Save Whiteboard Page as Objects"),
                   wxString::FromUTF8(m_Name) + " Objects.tro", kObjectFilter,
                   wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_CHANGE_DIR);
    if (file.empty())
        return;
    // These pointers are borrowed from the panels, which keep their pages; they serve only for the
    // call below. Unlike the picture export, blank pages are included.
    std::vector<const CWhiteboardPage*> pages;
    if (allPages) {
        for (int number = 1; number <= GetPageCount(); ++number)
            pages.push_back(&GetPage(number)->GetPage());
    } else {
        pages.push_back(&m_CurrentPage->GetPage());
    }
    if (!SaveWhiteboardObjects(file, pages, !allPages))
        WhiteboardMessageBox(this, _("Error: Whiteboard Objects Not Saved"),
                             wxString::Format(_("The whiteboard could not be written to %s. Choose a folder in "
                                                "which you may write and try again."),
                                              wxString::FromUTF8(file)),
                             wxOK | wxICON_ERROR);
}

void CWhiteboardDlg::LoadObjects()
{
    const std::string file = ChooseFile(this, _("Load Whiteboard Objects"), wxString(), kObjectFilter,
                                        wxFD_OPEN | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR);
    if (file.empty())
        return;
    const CWhiteboardObjectLoad loaded =
        LoadWhiteboardObjectsFile(file, [this](const CWhiteboardObjectTarget& target) -> CWhiteboardPage* {
            // Passing true for fromPeer lifts the local limit of one new page at a time: with one
            // page open, a target on page 4 can still be reached. Passing false for show keeps the
            // pages from being switched into view while loading.
            CWhiteboardPanel* page =
                target.m_CurrentPage ? m_CurrentPage : GotoPage(target.m_PageNumber, false, true);
            if (!page)
                return nullptr;
            // The background is set before the page is handed to the loader.
            page->SetBackColour(target.m_Background);
            return &page->GetPage();
        });
    if (!loaded.m_WellFormed) {
        WhiteboardMessageBox(this, _("Error: Invalid Whiteboard Data File"),
                             _("The file that you selected does not contain a correctly formed whiteboard object data "
                               "file."),
                             wxOK | wxICON_ERROR);
        return;
    }
    // A numbered file ends with page 1 in view; otherwise the window stays on the page it was
    // showing.
    if (loaded.m_Numbered)
        GotoPage(1, true, false);
}
