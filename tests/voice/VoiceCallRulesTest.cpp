// The call's names and figures: CallID and its weighted sum, and the mode a call starts in.
#include "voice/VoiceCallRules.h"

#include <gtest/gtest.h>

namespace {

TEST(VoiceCallRulesTest, CallIdIntWeighsEachCharacterByItsPosition)
{
    struct Case
    {
        const char* Label;
        std::string CallId;
        std::int32_t Expected;
    };
    const Case kCases[] = {
        {"abc", "abc", 296},
        {"empty", "", 0},
        {"the first character never counts", "\xff", 0},
        {"bytes from 0x80 count as negative", std::string("a\xff\x80"), 1 * -1 + 2 * -128},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(ComputeCallIdInt(c.CallId), c.Expected) << c.Label;

    // Wraps around like 32-bit arithmetic: 100000 characters of 'z' sum past 2^31.
    const std::string longId(100000, 'z');
    const std::uint64_t wide = 122ull * (100000ull * 99999ull / 2);
    EXPECT_EQ(ComputeCallIdInt(longId), static_cast<std::int32_t>(static_cast<std::uint32_t>(wide)));
}

TEST(VoiceCallRulesTest, CallIdJoinsBothNamesAndTheSecond)
{
    EXPECT_EQ(MakeCallId("alice", "bob", 1700000000), "alicebob1700000000");
    EXPECT_EQ(MakeCallId("alice", "bob", 1700000000), MakeCallId("alice", "bob", 1700000000));
}

TEST(VoiceCallRulesTest, StartModeRateAndBitrate)
{
    struct Case
    {
        int SessionMode;
        int AnsweredMode;
        int Mode;
        int SampleRate;
        int Bitrate;
    };
    const Case kCases[] = {
        // The caller takes the answer's mode.
        {-1, 0, 0, 8000, 12},
        {-1, 1, 1, 16000, 20},
        {-1, 2, 2, 32000, 40},
        {-1, 3, 0, 8000, 12},
        // An answer without a usable mode starts narrowband, never "unknown".
        {-1, -1, 0, 8000, 12},
        // The callee keeps the mode it chose.
        {1, -1, 1, 16000, 20},
        {2, 0, 2, 32000, 40},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.SessionMode) + " answered " + std::to_string(c.AnsweredMode));
        const int mode = ChooseStartMode(c.SessionMode, c.AnsweredMode);
        EXPECT_EQ(mode, c.Mode);
        EXPECT_EQ(GetSampleRate(mode), c.SampleRate);
        EXPECT_EQ(GetInitialBitrate(mode), c.Bitrate);
    }
}

} // namespace
