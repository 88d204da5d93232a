// The built-in pictures: every set and index at its size, the null bitmap outside a set, masks,
// the shared placeholder picture, icon bundles and the old-system tray forms.
#include "core/BuiltinImages.h"
#include "resources/BuiltinImageData.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace
{

// One set function with the sizes it must return. The length of the list matters too: it states
// the first index at which the set must answer with a null bitmap.
struct SizeCase
{
    const char* m_Name;
    wxBitmap (*m_Set)(int);
    std::vector<wxSize> m_Sizes; // by index
};

wxSize Square(int size)
{
    return wxSize(size, size);
}

// The table is a function-local static, built on the first call and then shared by reference, so
// callers may keep references to its entries.
const std::vector<SizeCase>& SizeCases()
{
    const wxSize s16 = Square(16), s24 = Square(24), s32 = Square(32), s48 = Square(48);
    // The order is not ascending: index 1 is the 32 pixel picture and index 2 the 24 pixel one.
    // Sets with only two pictures therefore still have 16 and 32 at the same indices.
    const std::vector<wxSize> theme3 = {s16, s32, s24};
    const std::vector<wxSize> theme2 = {s16, s32};
    // Index 3 is a second 16 pixel picture. For Login it is the form shown in the tray on old
    // systems.
    const std::vector<wxSize> state = {s16, s32, s24, s16};
    static const std::vector<SizeCase> kCases = {
        {"Misc", GetMiscBitmap, {s16, s16, s16, Square(64), s16, s16}},
        {"ConnectionState", GetConnectionStateBitmap, {s16, s16, s16}},
        {"TypingState", GetTypingStateBitmap, std::vector<wxSize>(6, s16)},
        {"KeyState", GetKeyStateBitmap, {s16, s16, s16, s16, s16, s32, s32, s32, s32, s32}},
        {"WhiteboardTool", GetWhiteboardToolBitmap, std::vector<wxSize>(16, s24)},
        {"WhiteboardEdit", GetWhiteboardEditBitmap, std::vector<wxSize>(11, s24)},
        {"Wizard", GetWizardBitmap, {wxSize(169, 169), wxSize(189, 169)}},
        {"Conquest", GetConquestBitmap,
         {s32, s16, wxSize(32, 38), wxSize(32, 38), wxSize(32, 38), wxSize(32, 38), wxSize(32, 38), wxSize(32, 38), s32,
          s16}},
        {"Login", GetLoginBitmap, state},
        {"ContactOnline", GetDefaultContactOnlineImage, {s16, s32, s24, s16, s48}},
        {"ContactAway", GetDefaultContactAwayImage, state},
        {"ContactMessaged", GetDefaultContactMessagedImage, state},
        {"ContactDetached", GetDefaultContactDetachedImage, state},
        {"ContactAlert", GetDefaultContactAlertImage, state},
        {"ContactChatty", GetDefaultContactChattyImage, state},
        {"ContactOffline", GetDefaultContactOfflineImage, theme2},
        {"ContactSystem", GetDefaultContactSystemImage, theme2},
        {"ContactGroup", GetDefaultContactGroupImage, {s16, s16, s16}},
        {"Info", GetDefaultInfoImage, theme3},
        {"Question", GetDefaultQuestionImage, theme2},
        {"Add", GetDefaultAddImage, theme3},
        {"Remove", GetDefaultRemoveImage, theme2},
        {"Conference", GetDefaultConferenceImage, theme3},
        {"DirectoryInfo", GetDefaultDirectoryInfoImage, theme3},
        {"StatusProfile", GetDefaultStatusProfileImage, theme3},
        {"Preferences", GetDefaultPreferencesImage, theme3},
        {"Logs", GetDefaultLogsImage, theme3},
        {"UrlHistory", GetDefaultUrlHistoryImage, theme2},
        {"File", GetDefaultFileImage, theme2},
        {"FileIn", GetDefaultFileInImage, theme2},
        {"FileOut", GetDefaultFileOutImage, theme3},
        {"FileManager", GetDefaultFileManagerImage, theme3},
        {"FileShared", GetDefaultFileSharedImage, theme3},
        {"Voice", GetDefaultVoiceImage, theme3},
        {"VoiceFlash", GetDefaultVoiceFlashImage, theme3},
        {"VoiceSettings", GetDefaultVoiceSettingsImage, theme2},
        {"Whiteboard", GetDefaultWhiteboardImage, theme3},
        {"WhiteboardFlash", GetDefaultWhiteboardFlashImage, theme2},
    };
    return kCases;
}

// Equal size and equal colour at every pixel that is not transparent in both.
bool SamePicture(const wxImage& a, const wxImage& b)
{
    // Invalid images never count as the same, not even two of them, so a comparison cannot pass
    // because both pictures are missing.
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
        return false;
    for (int y = 0; y < a.GetHeight(); ++y) {
        for (int x = 0; x < a.GetWidth(); ++x) {
            if (a.IsTransparent(x, y) != b.IsTransparent(x, y))
                return false;
            // Colours under transparent pixels are not compared: they are never seen, and a
            // conversion between image, bitmap and icon may change them.
            if (!a.IsTransparent(x, y) &&
                (a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                 a.GetBlue(x, y) != b.GetBlue(x, y)))
                return false;
        }
    }
    return true;
}

TEST(ImageBuiltin, EverySetHasItsIndicesAtTheirSizesAndNothingElse)
{
    std::size_t total = 0;
    for (const SizeCase& c : SizeCases()) {
        for (std::size_t index = 0; index < c.m_Sizes.size(); ++index) {
            const wxBitmap bitmap = c.m_Set(static_cast<int>(index));
            ASSERT_TRUE(bitmap.IsOk()) << c.m_Name << " " << index;
            EXPECT_EQ(bitmap.GetSize(), c.m_Sizes[index]) << c.m_Name << " " << index;
        }
        // The indices just outside both ends must give a null bitmap. For Misc, with six pictures,
        // these are -1 and 6.
        EXPECT_FALSE(c.m_Set(-1).IsOk()) << c.m_Name;
        EXPECT_FALSE(c.m_Set(static_cast<int>(c.m_Sizes.size())).IsOk()) << c.m_Name;
        total += c.m_Sizes.size();
    }
    // The sizes listed above must add up to the number of data records. A picture added to the
    // data without an entry in the table, or the other way round, fails here.
    EXPECT_EQ(total, kBuiltinImageRecordCount) << "a picture that no set function reaches";
    EXPECT_FALSE(GetKeyStateBitmap(10).IsOk());
    EXPECT_FALSE(GetMiscBitmap(-1).IsOk());
}

TEST(ImageBuiltin, MaskedPixelsAreTransparentAndUnmaskedSetsHaveNone)
{
    for (std::size_t i = 0; i < kBuiltinImageRecordCount; ++i) {
        const CBuiltinImageRecord& record = kBuiltinImageRecords[i];
        const std::string where = std::to_string(static_cast<int>(record.m_Set)) + "/" + std::to_string(record.m_Index);
        const wxImage image = MakeBuiltinImage(record);
        ASSERT_TRUE(image.IsOk()) << where;
        // Wizard, Conquest and the 64 by 64 picture of Misc fill their whole rectangle, so they
        // must carry neither mask nor alpha.
        const bool unmaskedSet = record.m_Set == EBuiltinImageSet::Wizard || record.m_Set == EBuiltinImageSet::Conquest ||
                                 (record.m_Set == EBuiltinImageSet::Misc && record.m_Index == 3);
        if (unmaskedSet) {
            EXPECT_FALSE(image.HasMask() || image.HasAlpha()) << where;
            continue;
        }
        ASSERT_TRUE(image.HasMask()) << where;
        // The fixed mask colour is required only of records that have m_Pixels; for the others it
        // is enough that a mask exists.
        if (record.m_Pixels) {
            EXPECT_EQ(image.GetMaskRed(), kBuiltinMaskRed) << where;
            EXPECT_EQ(image.GetMaskGreen(), kBuiltinMaskGreen) << where;
            EXPECT_EQ(image.GetMaskBlue(), kBuiltinMaskBlue) << where;
        }
        // Every picture leaves its corners to the background, and the bitmap keeps the mask.
        EXPECT_TRUE(image.IsTransparent(0, 0)) << where;
        // Goes from image to bitmap and back, since a mask lost on the way would show as a solid
        // block around the picture. The loops below compare the transparency of each pixel before
        // and after.
        const wxBitmap bitmap(image);
        ASSERT_NE(bitmap.GetMask(), nullptr) << where;
        const wxImage back = bitmap.ConvertToImage();
        EXPECT_TRUE(back.IsTransparent(0, 0)) << where;
        int opaque = 0;
        for (int y = 0; y < image.GetHeight(); ++y) {
            for (int x = 0; x < image.GetWidth(); ++x) {
                EXPECT_EQ(image.IsTransparent(x, y), back.IsTransparent(x, y)) << where << " at " << x << "," << y;
                opaque += image.IsTransparent(x, y) ? 0 : 1;
            }
        }
        // Guards against a picture that is almost wholly masked out. At 16 by 16 the limit is 256
        // / 16 = 16, so at least 17 pixels must be opaque.
        EXPECT_GT(opaque, image.GetWidth() * image.GetHeight() / 16) << where << ": hardly anything drawn";
    }
}

TEST(ImageBuiltin, ChangingAReturnedImageNeverReachesTheBuiltInData)
{
    wxImage first = MakeBuiltinImage(EBuiltinImageSet::ContactOnline, 0);
    const unsigned char red = first.GetRed(8, 8);
    // Flipping all bits gives a red value sure to differ from the original, 0x20 becoming 0xDF for
    // example. If the image wrote into the built-in data, the picture made next would show the
    // changed value.
    first.SetRGB(8, 8, static_cast<unsigned char>(red ^ 0xFF), 1, 2);
    EXPECT_EQ(MakeBuiltinImage(EBuiltinImageSet::ContactOnline, 0).GetRed(8, 8), red);
}

TEST(ImageBuiltin, PlaceholderPictureIsSharedAndToldFromEqualPictures)
{
    const wxImage first = GetNoContactIconImage();
    const wxImage second = GetNoContactIconImage();
    ASSERT_TRUE(first.IsOk());
    EXPECT_EQ(first.GetSize(), wxSize(64, 64));
    // Both calls must hand out the same pixel buffer, not merely equal pixels; the checks below
    // show that the placeholder is recognized by more than its look.
    EXPECT_EQ(first.GetData(), second.GetData());
    EXPECT_TRUE(IsNoContactIconImage(second));

    // An image with its own buffer and the same 64 * 64 * 3 = 12288 bytes of colour. It looks
    // identical, yet must not be taken for the placeholder, or a real picture that happens to look
    // the same would be treated as none.
    wxImage equal(64, 64);
    std::copy(first.GetData(), first.GetData() + 64 * 64 * 3, equal.GetData());
    EXPECT_TRUE(SamePicture(first, equal));
    EXPECT_FALSE(IsNoContactIconImage(equal));
    EXPECT_FALSE(IsNoContactIconImage(GetMiscBitmap(3).ConvertToImage()));
    EXPECT_FALSE(IsNoContactIconImage(wxImage()));
}

TEST(ImageBuiltin, PreXPWindowsOnlyForOldWindows)
{
    struct Case
    {
        wxOperatingSystemId m_System;
        int m_Major;
        int m_Minor;
        bool m_Old;
    };
    // The border lies between NT 5.0, which is old, and NT 5.1, which is not. Windows 9x counts as
    // old, while other systems do not, even with a lower version number such as 2.6.
    const Case kCases[] = {
        {wxOS_WINDOWS_NT, 4, 0, true},  {wxOS_WINDOWS_NT, 5, 0, true},  {wxOS_WINDOWS_NT, 5, 1, false},
        {wxOS_WINDOWS_NT, 6, 1, false}, {wxOS_WINDOWS_9X, 4, 10, true}, {wxOS_UNIX_LINUX, 2, 6, false},
        {wxOS_MAC_OSX_DARWIN, 10, 4, false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(IsPreXPWindows(c.m_System, c.m_Major, c.m_Minor), c.m_Old) << c.m_Major << "." << c.m_Minor;
    EXPECT_FALSE(IsPreXPWindows()) << "this system";
}

TEST(ImageBuiltin, BundlesHoldTheirPicturesInOrder)
{
    struct Case
    {
        const char* m_Name;
        wxIconBundle (*m_Bundle)();
        wxBitmap m_Small;
        wxBitmap m_Large;
    };
    // The large key pictures do not follow the order of the small ones: 0 pairs with 8, 1 with 5,
    // 4 with 7, 3 with 6 and 2 with 9. The Conquest sets put the 32 pixel picture before the 16
    // pixel one, so there the small index is the higher.
    const Case kCases[] = {
        {"KeyOwn", GetKeyOwnIcons, GetKeyStateBitmap(0), GetKeyStateBitmap(8)},
        {"KeyReceived", GetKeyReceivedIcons, GetKeyStateBitmap(1), GetKeyStateBitmap(5)},
        {"KeyNotReceived", GetKeyNotReceivedIcons, GetKeyStateBitmap(4), GetKeyStateBitmap(7)},
        {"KeyMismatch", GetKeyMismatchIcons, GetKeyStateBitmap(3), GetKeyStateBitmap(6)},
        {"KeyMatches", GetKeyMatchesIcons, GetKeyStateBitmap(2), GetKeyStateBitmap(9)},
        {"Question", GetQuestionIcons, GetDefaultQuestionImage(0), GetDefaultQuestionImage(1)},
        {"Info", GetInfoIcons, GetDefaultInfoImage(0), GetDefaultInfoImage(1)},
        {"Login", GetLoginIcons, GetLoginBitmap(0), GetLoginBitmap(1)},
        {"Conquest", GetConquestIcons, GetConquestBitmap(1), GetConquestBitmap(0)},
        {"ConquestFlash", GetConquestFlashIcons, GetConquestBitmap(9), GetConquestBitmap(8)},
    };
    for (const Case& c : kCases) {
        const wxIconBundle bundle = c.m_Bundle();
        // The count is asserted first, because GetIcon may answer with another size when the
        // requested one is absent.
        ASSERT_EQ(bundle.GetIconCount(), 2u) << c.m_Name;
        wxBitmap small, large;
        // Icons are copied into bitmaps so that both sides can be compared as images, pixel by
        // pixel.
        small.CopyFromIcon(bundle.GetIcon(wxSize(16, 16)));
        large.CopyFromIcon(bundle.GetIcon(wxSize(32, 32)));
        EXPECT_TRUE(SamePicture(small.ConvertToImage(), c.m_Small.ConvertToImage())) << c.m_Name;
        EXPECT_TRUE(SamePicture(large.ConvertToImage(), c.m_Large.ConvertToImage())) << c.m_Name;
    }
    EXPECT_TRUE(GetSortUpIcon().IsOk());
    EXPECT_TRUE(GetSortDownIcon().IsOk());
    EXPECT_EQ(MakeBuiltinIconBundle2(wxNullBitmap, GetLoginBitmap(1)).GetIconCount(), 1u) << "a null bitmap is left out";
}

TEST(ImageBuiltin, TrayLoginIconsTakeTheOldFormOnOldSystems)
{
    for (bool old : {false, true}) {
        // Forces the answer to the old-system question, so both tray forms can be tested on one
        // machine. The bundle is asked for after this call and holds three icons either way; its
        // 16 pixel one must be Login picture 3 when old and 0 otherwise.
        OverridePreXPWindows(old);
        const wxIconBundle bundle = GetTrayLoginIcons();
        EXPECT_EQ(bundle.GetIconCount(), 3u);
        wxBitmap small;
        small.CopyFromIcon(bundle.GetIcon(wxSize(16, 16)));
        EXPECT_TRUE(SamePicture(small.ConvertToImage(), GetLoginBitmap(old ? 3 : 0).ConvertToImage())) << old;
    }
    // Ends the override. It is process-wide state, and a forced answer left behind would reach
    // tests that run later, such as the one asking about this system.
    OverridePreXPWindows(std::nullopt);
    // If the two pictures were equal, the loop above would pass whichever form the bundle held.
    EXPECT_FALSE(SamePicture(GetLoginBitmap(3).ConvertToImage(), GetLoginBitmap(0).ConvertToImage()))
        << "the old form is a picture of its own";
}

} // namespace
