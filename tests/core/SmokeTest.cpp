#include <gtest/gtest.h>
#include <wx/string.h>

TEST(Build, WxStringRoundTripsUtf8)
{
    const std::string text = "Gr\xC3\xBC\xC3\x9F" "e";
    EXPECT_EQ(wxString::FromUTF8(text).utf8_string(), text);
}
