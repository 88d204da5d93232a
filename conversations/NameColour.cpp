/*
 * Picks random name colours that stand out from a background and from the colour picked last. Next
 * draws candidates around the background, drops their signs, tests the distances and falls back on
 * a fixed contrast when the draws run out. Its result is stored in m_Previous, so each call
 * depends on the one before. The random numbers come from the caller's source or from a buffered
 * Crypto++ pool.
 */
#include "conversations/NameColour.h"

#include <cryptopp/osrng.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// With sign -2, a draw remainder of 100 and background 50 the sum is -54 and stays so; with 2, 111
// and 200 it is 518 and wraps to 8.
int Component(int sign, std::uint32_t draw, int background)
{
    // The remainder keeps the dividend's sign, so a component may come out negative here.
    return (sign * static_cast<int>(draw % 112) + background + 96) % 255;
}

CNameColour Magnitude(const CNameColour& colour)
{
    return {std::abs(colour.m_Red), std::abs(colour.m_Green), std::abs(colour.m_Blue)};
}

} // namespace

CNameColourPicker::CNameColourPicker(RandomSource random) : m_Random(std::move(random))
{
    if (!m_Random) {
        // The pool fills a block at a time: a dead end costs thousands of draws.
        struct CBlock
        {
            CryptoPP::AutoSeededRandomPool m_Pool;
            std::vector<std::uint32_t> m_Words = std::vector<std::uint32_t>(1024);
            std::size_t m_Next = 1024;
        };
        // Shared because std::function copies its callable: copies of the picker draw on from the
        // same block. m_Next starts at the end, so the first draw fills it.
        auto block = std::make_shared<CBlock>();
        m_Random = [block] {
            if (block->m_Next == block->m_Words.size()) {
                block->m_Pool.GenerateBlock(reinterpret_cast<CryptoPP::byte*>(block->m_Words.data()),
                                            block->m_Words.size() * sizeof(std::uint32_t));
                block->m_Next = 0;
            }
            return block->m_Words[block->m_Next++];
        };
    }
}

std::uint32_t CNameColourPicker::Draw()
{
    return m_Random();
}

CNameColour CNameColourPicker::Candidate(const CNameColour& background)
{
    int signRed = Draw() % 2 == 0 ? 1 : -1;
    int signGreen = Draw() % 2 == 0 ? 1 : -1;
    int signBlue = Draw() % 2 == 0 ? 1 : -1;
    // Two of the three components get the double swing, up to 222 instead of 111.
    switch (Draw() % 3) {
    case 0:
        signRed *= 2;
        signGreen *= 2;
        break;
    case 1:
        signGreen *= 2;
        signBlue *= 2;
        break;
    default:
        signBlue *= 2;
        signRed *= 2;
        break;
    }
    CNameColour colour;
    // One draw per statement fixes which number goes to which component. A candidate takes seven
    // draws in all.
    colour.m_Red = Component(signRed, Draw(), background.m_Red);
    colour.m_Green = Component(signGreen, Draw(), background.m_Green);
    colour.m_Blue = Component(signBlue, Draw(), background.m_Blue);
    return colour;
}

bool CNameColourPicker::IsFarFromBackground(const CNameColour& candidate, const CNameColour& background)
{
    // On white, with sum 765, a candidate passes only with a sum of at most 541 and no component
    // above 207.
    return std::abs(background.Sum() - candidate.Sum()) >= BackgroundSumDistance &&
           std::abs(background.m_Red - candidate.m_Red) >= BackgroundComponentDistance &&
           std::abs(background.m_Green - candidate.m_Green) >= BackgroundComponentDistance &&
           std::abs(background.m_Blue - candidate.m_Blue) >= BackgroundComponentDistance;
}

bool CNameColourPicker::IsFarFromPrevious(const CNameColour& candidate, const CNameColour& previous)
{
    return std::abs(previous.Sum() - candidate.Sum()) >= PreviousSumDistance;
}

CNameColour CNameColourPicker::Contrasting(const CNameColour& background)
{
    // (0, 221, 221) gives (255, 0, 0). For components from 0 to 255 the distance is at least 128.
    const auto far = [](int component) { return component < 128 ? 255 : 0; };
    return {far(background.m_Red), far(background.m_Green), far(background.m_Blue)};
}

CNameColour CNameColourPicker::Next(const CNameColour& background)
{
    std::optional<CNameColour> chosen;
    m_LastDraws = 0;
    // The tests look at what is shown: the magnitude of the candidate as drawn.
    for (int round = 0; round < 2 && !chosen; ++round) {
        // Without a previous colour both rounds apply the same test, so up to 2000 candidates are
        // tried before the fallback.
        const bool withPrevious = round == 0 && m_Previous;
        for (int draw = 0; draw < MaxDraws; ++draw) {
            ++m_LastDraws;
            const CNameColour candidate = Magnitude(Candidate(background));
            if (!IsFarFromBackground(candidate, background))
                continue;
            if (withPrevious && !IsFarFromPrevious(candidate, *m_Previous))
                continue;
            chosen = candidate;
            break;
        }
    }
    if (!chosen)
        chosen = Contrasting(background);
    m_Previous = chosen;
    return *chosen;
}
