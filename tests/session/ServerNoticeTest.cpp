/*
 * Pins down the byte layout of a notice record by building one by hand, parsing it and writing it
 * back. SampleRecord is the shared input: the field test compares the parsed values with the
 * numbers placed at their offsets, and the round trip expects Write to return the same bytes. The
 * other tests cover the input length and the shift of the two stored times by a clock offset.
 */
#include "session/ServerNotice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Stores the low byte first whatever the byte order of the host, so 1001 (0x3E9) becomes E9 03 00
// 00. The vector must already reach offset + 4.
void PutInt(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::vector<std::uint8_t> SampleRecord()
{
    std::vector<std::uint8_t> bytes(ServerNotice::Size, 0);
    PutInt(bytes, 0, 3);
    PutInt(bytes, 4, 1001);
    PutInt(bytes, 8, 2002);
    bytes[12] = 'S';
    PutInt(bytes, 16, 1'600'000'000);
    PutInt(bytes, 20, 0x0100A8C0);
    PutInt(bytes, 24, 0x0A01A8C0);
    PutInt(bytes, 28, 1'600'000'100);
    // Goes in as two's complement, D4 FE FF FF, so the parse has to read a signed number to get
    // -300 back.
    PutInt(bytes, 32, static_cast<std::uint32_t>(-300));
    bytes[36] = 2;
    PutInt(bytes, 40, 1);
    PutInt(bytes, 44, 4140);
    // The parse test checks no field in this tail. A different value in each byte lets the round
    // trip show that it is kept in place.
    for (std::size_t i = 48; i < ServerNotice::Size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i);
    return bytes;
}

} // namespace

TEST(ServerNotice, ParsesEveryField)
{
    const std::optional<ServerNotice> notice = ServerNotice::Parse(SampleRecord());
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->m_Kind, 3);
    EXPECT_EQ(notice->m_AccountId, 1001);
    EXPECT_EQ(notice->m_ContactId, 2002);
    EXPECT_EQ(notice->m_Status, 'S');
    EXPECT_EQ(notice->m_OnlineSince, 1'600'000'000);
    EXPECT_EQ(notice->m_Address, 0x0100A8C0u);
    EXPECT_EQ(notice->m_LanAddress, 0x0A01A8C0u);
    EXPECT_EQ(notice->m_AwaySince, 1'600'000'100);
    EXPECT_EQ(notice->m_UtcOffsetMinutes, -300);
    EXPECT_EQ(notice->m_ChattyMode, 2);
    EXPECT_EQ(notice->m_ChattyValue, 1);
    EXPECT_EQ(notice->m_PunchPort, 4140);
}

TEST(ServerNotice, WriteGivesBackTheRecordRead)
{
    const std::vector<std::uint8_t> bytes = SampleRecord();
    const std::optional<ServerNotice> notice = ServerNotice::Parse(bytes);
    ASSERT_TRUE(notice);
    const auto written = notice->Write();
    EXPECT_EQ(std::vector<std::uint8_t>(written.begin(), written.end()), bytes);
}

TEST(ServerNotice, ShortInputIsRefused)
{
    std::vector<std::uint8_t> bytes = SampleRecord();
    bytes.pop_back();
    EXPECT_FALSE(ServerNotice::Parse(bytes));
    EXPECT_FALSE(ServerNotice::Parse(nullptr, 72));
    EXPECT_FALSE(ServerNotice::Parse(nullptr, 0));
    // A longer buffer holds the record at its start.
    bytes = SampleRecord();
    bytes.push_back(0xFF);
    EXPECT_TRUE(ServerNotice::Parse(bytes));
}

TEST(ServerNotice, ClockOffsetMovesOnlyRealTimes)
{
    struct Case
    {
        std::int32_t m_Time;
        std::int32_t m_Offset;
        std::int32_t m_Expected;
    };
    // Times of 0, 1 and 2 and negative ones stay as they are; 3 is the first that moves, to 3 +
    // 500 = 503.
    const Case kCases[] = {
        {0, 500, 0},
        {1, 500, 1},
        {2, 500, 2},
        {3, 500, 503},
        {1'600'000'000, -3600, 1'599'996'400},
        {-5, 500, -5},
        // Past the end of the 32-bit clock a time stays at its end instead of wrapping to 1901.
        {2'147'483'000, 3600, 2'147'483'647},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.m_Time);
        ServerNotice notice;
        notice.m_OnlineSince = c.m_Time;
        notice.m_AwaySince = c.m_Time;
        notice.ApplyClockOffset(c.m_Offset);
        EXPECT_EQ(notice.m_OnlineSince, c.m_Expected);
        EXPECT_EQ(notice.m_AwaySince, c.m_Expected);
    }
}
