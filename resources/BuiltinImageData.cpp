/*
 * Finds a compiled-in picture by set and index and turns its record into a wxImage. Lookup and
 * conversion are separate, so a caller that already holds a record can skip the search.
 */
#include "resources/BuiltinImageData.h"

#include <cstdlib>
#include <cstring>

const CBuiltinImageRecord* FindBuiltinImageRecord(EBuiltinImageSet set, int index)
{
    for (std::size_t i = 0; i < kBuiltinImageRecordCount; ++i) {
        const CBuiltinImageRecord& record = kBuiltinImageRecords[i];
        if (record.m_Set == set && record.m_Index == index)
            return &record;
    }
    return nullptr;
}

wxImage MakeBuiltinImage(const CBuiltinImageRecord& record)
{
    if (record.m_Xpm)
        return wxImage(record.m_Xpm);
    // Widened before multiplying, so the product is made in size_t; a 16 by 16 picture takes 16 *
    // 16 * 3 = 768 bytes.
    const std::size_t size = static_cast<std::size_t>(record.m_Width) * record.m_Height * 3;
    auto* pixels = static_cast<unsigned char*>(std::malloc(size));
    if (!pixels)
        return wxImage();
    std::memcpy(pixels, record.m_Pixels, size);
    wxImage image(record.m_Width, record.m_Height, pixels); // takes the buffer (freed with free())
    if (record.m_Masked)
        image.SetMaskColour(kBuiltinMaskRed, kBuiltinMaskGreen, kBuiltinMaskBlue);
    return image;
}

wxImage MakeBuiltinImage(EBuiltinImageSet set, int index)
{
    const CBuiltinImageRecord* record = FindBuiltinImageRecord(set, index);
    return record ? MakeBuiltinImage(*record) : wxImage();
}
