// Reads arbitrary bytes as an icon theme archive: the zip reader, the image decoders and the
// slot rules must neither crash nor put an image of the wrong size into a slot.
#include "core/ThemeImages.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/wfstream.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{

bool Initialise()
{
    static wxInitializer initializer;
    if (!initializer.IsOk())
        std::abort();
    wxInitAllImageHandlers();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = Initialise();
    (void)ready;
    const wxString path = wxFileName::GetTempDir() + wxString::Format("/talvera-theme-fuzz-%d.zip", int(getpid()));
    {
        wxFFileOutputStream out(path);
        if (size > 0)
            out.Write(data, size);
    }
    CThemeImages images;
    images.LoadThemeArchive(path);
    for (int slot = 0; slot < kThemeSlotCount; ++slot) {
        const wxImage image = images.GetSlotImage(slot);
        const int expected = GetThemeSlotInfo(slot).m_Size;
        if (!image.IsOk() || image.GetWidth() != expected || image.GetHeight() != expected) {
            std::fprintf(stderr, "ThemeArchiveFuzz: slot %d holds a wrong image\n", slot);
            std::abort();
        }
    }
    wxRemoveFile(path);
    return 0;
}
