#pragma once
// The colours that conferences give their senders' names: each new colour stands apart from the
// background of the input box and from the colour handed out before it.
//
// A candidate is drawn around the background (components 96 + up to +-2 x 111 away, modulo
// 255, taken without sign) and rejected when its sum or any of its components lies too close to the background's,
// or its sum too close to the previous colour's. Some backgrounds leave no candidate that passes
// every test (on (0, 221, 221) none is far from both the background and an earlier colour), so
// the draws are bounded: after MaxDraws the previous-colour test is dropped, after as many again
// a fixed colour that contrasts with the background is taken. Plain C++; each picker belongs to
// one window.
#include <cstdint>
#include <functional>
#include <optional>

struct CNameColour
{
    int m_Red = 0;
    int m_Green = 0;
    int m_Blue = 0;

    bool operator==(const CNameColour& other) const
    {
        return m_Red == other.m_Red && m_Green == other.m_Green && m_Blue == other.m_Blue;
    }
    int Sum() const { return m_Red + m_Green + m_Blue; }
};

class CNameColourPicker
{
public:
    static constexpr int MaxDraws = 1000;
    static constexpr int BackgroundSumDistance = 224;
    static constexpr int BackgroundComponentDistance = 48;
    static constexpr int PreviousSumDistance = 192;

    // Uniform 32-bit draws; empty: Crypto++'s AutoSeededRandomPool.
    using RandomSource = std::function<std::uint32_t()>;

    explicit CNameColourPicker(RandomSource random = {});

    // The next colour for names on that background.
    CNameColour Next(const CNameColour& background);
    const std::optional<CNameColour>& GetPrevious() const { return m_Previous; }
    // Draws of the last Next (for diagnostics and tests).
    int GetLastDraws() const { return m_LastDraws; }

    // The tests a candidate must pass; the previous colour only when there is one.
    static bool IsFarFromBackground(const CNameColour& candidate, const CNameColour& background);
    static bool IsFarFromPrevious(const CNameColour& candidate, const CNameColour& previous);
    // Each component at the far end from the background's.
    static CNameColour Contrasting(const CNameColour& background);

private:
    std::uint32_t Draw();
    // One candidate, components possibly negative as drawn.
    CNameColour Candidate(const CNameColour& background);

    RandomSource m_Random;
    std::optional<CNameColour> m_Previous;
    int m_LastDraws = 0;
};
