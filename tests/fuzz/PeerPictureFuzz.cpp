// Pictures from peers (contact icons, whiteboard pictures) as they arrive: hexadecimal PNG text.
// The first byte chooses whether the rest is that text as sent (bit 0) or PNG bytes that are
// turned into it first, so that the decoder sees them. Whatever decodes is within the size a
// peer may send.
#include "core/PngHeader.h"
#include "core/TextConversions.h"

#include <wx/image.h>
#include <wx/init.h>

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static wxInitializer initializer;
    if (!initializer.IsOk())
        std::abort();
    if (size < 1)
        return 0;
    const std::string text = (data[0] & 1) ? std::string(reinterpret_cast<const char*>(data + 1), size - 1)
                                           : HexEncode(data + 1, size - 1);
    const wxImage image = ImageFromHex(text);
    if (image.IsOk() && (static_cast<std::uint32_t>(image.GetWidth()) > MaxPeerPictureSide ||
                         static_cast<std::uint32_t>(image.GetHeight()) > MaxPeerPictureSide ||
                         std::uint64_t(image.GetWidth()) * std::uint64_t(image.GetHeight()) > MaxPeerPicturePixels))
        __builtin_trap();
    return 0;
}
