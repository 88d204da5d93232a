// Sender-name colours: ten thousand in a row on white, black and the input box's cyan each come
// back and keep their distance from the background and, while any colour can, from the colour
// before; the cyan background's dead end ends after the bounded draws.
#include "conversations/NameColour.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>

namespace {

struct Background
{
    const char* Name;
    CNameColour Colour;
    // Whether some colour after any other passes every test.
    bool AlwaysPossible;
};

const Background kBackgrounds[] = {
    {"white", {255, 255, 255}, true},
    {"black", {0, 0, 0}, true},
    {"cyan", {0, 221, 221}, false},
};

TEST(NameColour, TenThousandDrawsKeepTheirDistance)
{
    for (const Background& background : kBackgrounds) {
        SCOPED_TRACE(background.Name);
        CNameColourPicker picker;
        int relaxed = 0;
        for (int draw = 0; draw < 10000; ++draw) {
            const std::optional<CNameColour> previous = picker.GetPrevious();
            const CNameColour colour = picker.Next(background.Colour);
            for (int component : {colour.m_Red, colour.m_Green, colour.m_Blue}) {
                ASSERT_GE(component, 0);
                ASSERT_LE(component, 255);
            }
            ASSERT_TRUE(CNameColourPicker::IsFarFromBackground(colour, background.Colour))
                << colour.m_Red << " " << colour.m_Green << " " << colour.m_Blue;
            ASSERT_EQ(picker.GetPrevious(), colour);
            if (previous && !CNameColourPicker::IsFarFromPrevious(colour, *previous)) {
                // Only after every bounded draw failed the previous-colour test.
                ASSERT_GT(picker.GetLastDraws(), CNameColourPicker::MaxDraws);
                ++relaxed;
            }
        }
        // Where a colour far from the last one exists, the bounded draws nearly always find it;
        // on cyan none is far from both the background and the last colour.
        if (background.AlwaysPossible)
            EXPECT_LE(relaxed, 10);
        else
            EXPECT_GT(relaxed, 9000);
    }
}

TEST(NameColour, WhiteGivesSumsFarBelowItsOwn)
{
    CNameColourPicker picker;
    for (int draw = 0; draw < 1000; ++draw) {
        const CNameColour colour = picker.Next({255, 255, 255});
        EXPECT_LE(colour.Sum(), 765 - 224);
        for (int component : {colour.m_Red, colour.m_Green, colour.m_Blue})
            EXPECT_LE(component, 255 - 48);
    }
}

TEST(NameColour, TheCyanDeadEndAfterADarkColourEnds)
{
    // Draws that make (56, 0, 0) on (0, 221, 221): signs -, -, -, red and blue doubled, then
    // 20, 62 and 31; after it no colour is both far from the background and from its sum.
    std::deque<std::uint32_t> scripted = {1, 1, 1, 2, 20, 62, 31};
    std::uint32_t counter = 0;
    CNameColourPicker picker([&] {
        if (!scripted.empty()) {
            const std::uint32_t next = scripted.front();
            scripted.pop_front();
            return next;
        }
        // Then a plain sequence that visits every value of each draw.
        counter = counter * 1103515245u + 12345u;
        return counter >> 8;
    });
    const CNameColour cyan{0, 221, 221};
    const CNameColour first = picker.Next(cyan);
    EXPECT_EQ(first, (CNameColour{56, 0, 0}));
    const CNameColour second = picker.Next(cyan);
    EXPECT_GT(picker.GetLastDraws(), CNameColourPicker::MaxDraws);
    EXPECT_LE(picker.GetLastDraws(), 2 * CNameColourPicker::MaxDraws);
    EXPECT_TRUE(CNameColourPicker::IsFarFromBackground(second, cyan));
}

TEST(NameColour, NothingPassingEndsInTheContrastingColour)
{
    // A source that always draws 61 makes (135, 74, 74) on (100, 100, 100): too close, always.
    CNameColourPicker picker([] { return 61u; });
    const CNameColour background{100, 100, 100};
    const CNameColour colour = picker.Next(background);
    EXPECT_EQ(picker.GetLastDraws(), 2 * CNameColourPicker::MaxDraws);
    EXPECT_EQ(colour, (CNameColour{255, 255, 255}));
    EXPECT_EQ(CNameColourPicker::Contrasting({0, 221, 221}), (CNameColour{255, 0, 0}));
}

} // namespace
