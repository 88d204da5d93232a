/*
 * Checks the rules a file transfer follows before and around the data itself: the byte layout of
 * the header, how an offered name becomes a path in the receive folder, when an offer is accepted
 * without asking, and how notices are worded. Header and text checks run purely in memory, while
 * those that depend on what exists on disk work in a temporary folder. Naming is covered in
 * stages, from reducing the offered name, through adding a time stamp, to numbering when the
 * stamped name is also in use. Times are filled in by hand, so the expected stamps never depend on
 * the clock.
 */
#include "FileTransferTestSupport.h"

#include "peer/FileTransferHeader.h"
#include "peer/FileTransferLoop.h"
#include "peer/FileTransferPaths.h"
#include "peer/FileTransferReceiver.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace FileTransferTest;

namespace {

TEST(FileTransferHeader, FieldsSitAtTheirOffsets)
{
    CFileTransferHeader header;
    header.m_Version = 0;
    header.m_ChunkSize = 8192;
    // Bit 31 is set, so a size handled as a signed 32-bit value would turn negative. The lowest
    // byte goes first, giving 01 00 00 80 at offset 8.
    header.m_FileSize = 0x80000001u;
    header.m_Requested = 1;
    header.m_Queued = 1;
    header.m_SenderName = "alice";
    header.m_FileName = "report.txt";
    header.m_Description = "No description provided";
    const auto bytes = header.Write();
    // Stops the test on a wrong size, because the checks below read fixed offsets as far as 796.
    ASSERT_EQ(bytes.size(), 864u);
    const std::uint8_t start[] = {0, 0, 0, 0, 0x00, 0x20, 0, 0, 0x01, 0, 0, 0x80, 1, 1, 'a', 'l'};
    EXPECT_EQ(std::memcmp(bytes.data(), start, sizeof start), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[30]), "report.txt");
    EXPECT_STREQ(reinterpret_cast<const char*>(&bytes[285]), "No description provided");
    // The name field starts at 30 and the description at 285, so 284 is the last byte of the
    // name's 255 and must stay zero.
    EXPECT_EQ(bytes[284], 0);
    EXPECT_EQ(bytes[796], 0);

    const auto parsed = CFileTransferHeader::Parse(bytes.data(), bytes.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->m_FileSize, 0x80000001u);
    EXPECT_EQ(parsed->m_FileName, "report.txt");
    EXPECT_EQ(parsed->m_SenderName, "alice");
    // Four bytes short of the full 864 is refused, even though the texts set above all lie within
    // the first 860.
    EXPECT_FALSE(CFileTransferHeader::Parse(bytes.data(), 860));
}

TEST(FileTransferHeader, TextsFillTheirFieldAndStillEndInZero)
{
    CFileTransferHeader header;
    header.m_FileName = std::string(400, 'n');
    header.m_SenderName = std::string(40, 's');
    const auto bytes = header.Write();
    // A field of 255 bytes holds at most 254 characters and its zero. The sender field at 14 has
    // 16 bytes, so it holds 15 characters.
    EXPECT_EQ(bytes[30 + 254], 0);
    EXPECT_EQ(bytes[14 + 15], 0);
    const auto parsed = CFileTransferHeader::Parse(bytes.data(), bytes.size());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->m_FileName, std::string(254, 'n'));
    EXPECT_EQ(parsed->m_SenderName, std::string(15, 's'));
}

TEST(FileTransferPaths, RenamedFilesGetTheTimeBeforeTheirLastDot)
{
    std::tm time{};
    time.tm_hour = 14;
    time.tm_min = 5;
    time.tm_sec = 9;
    struct Case
    {
        const char* Name;
        const char* Stamped;
    };
    // The stamp is hour, minute and second with two digits each, so 14:05:09 gives 140509. Without
    // a dot it goes at the end; a name whose only dot comes first has an empty stem, so the stamp
    // leads.
    const Case kCases[] = {
        {"report.txt", "report140509.txt"},
        {"README", "README140509"},
        {"archive.tar.gz", "archive.tar140509.gz"},
        {".profile", "140509.profile"},
        {"notes.a-rather-long-extension", "notes140509.a-rather-long-extension"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(TimestampedFileName(c.Name, time), c.Stamped) << c.Name;
}

TEST(FileTransferPaths, OfferedNamesKeepOnlyTheirLastComponent)
{
    struct Case
    {
        const char* Offered;
        const char* Safe;
    };
    // Both slash and backslash separate components. Control characters and characters such as ':'
    // are dropped rather than replaced, and a name with nothing usable left becomes "Received
    // File".
    const Case kCases[] = {
        {"report.txt", "report.txt"}, {"../x", "x"},           {"/etc/passwd", "passwd"},
        {"a\\b\\c.doc", "c.doc"},     {"..", "Received File"}, {"dir/", "Received File"},
        {"we\x01ird:na*me?", "weirdname"}, {"", "Received File"},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(SafeReceivedFileName(c.Offered), c.Safe) << c.Offered;
    EXPECT_EQ(JoinReceivePath("/in", "x"), "/in/x");
    EXPECT_EQ(JoinReceivePath("/in/", "x"), "/in/x");
}

TEST(FileTransferRules, AutomaticAcceptNeedsAContactItsConsentAndAFolder)
{
    CTempFolder folder;
    struct Case
    {
        char Visibility;
        char AutoReceive;
        bool Preference;
        bool FolderExists;
        bool Accepted;
    };
    // The contact's own 'Y' or 'N' outranks the general preference, which decides only when that
    // setting is 0. A contact without 'V' or a folder that does not exist refuses the offer
    // whatever the rest says.
    const Case kCases[] = {
        {'V', 'Y', false, true, true},  {'V', 'N', true, true, false}, {'V', 0, true, true, true},
        {'V', 0, false, true, false},   {0, 'Y', true, true, false},   {'V', 'Y', true, false, false},
    };
    for (const Case& c : kCases) {
        CFileTransferSettings settings;
        settings.m_ContactVisibility = c.Visibility;
        settings.m_ContactAutoReceive = c.AutoReceive;
        settings.m_AutoReceive = c.Preference;
        settings.m_DefaultReceivePath = c.FolderExists ? folder.Path() : folder.Path() + "/missing";
        EXPECT_EQ(CFileTransferReceiver::IsAutoAccepted(settings), c.Accepted)
            << c.Visibility << c.AutoReceive << c.Preference << c.FolderExists;
    }
}

TEST(FileTransferRules, NoticesPutNamesInAsText)
{
    // The inserted names contain "%s" themselves. They must come out unchanged, neither consuming
    // the next argument nor being expanded again.
    EXPECT_EQ(FormatFileNotice("%s has declined the file %s.", "50%s off", "a%sb"), "50%s off has declined the file a%sb.");
    EXPECT_EQ(FormatFileNotice("%s has been successfully sent.", "x.txt"), "x.txt has been successfully sent.");
}

// A fresh name is neither on the disk nor refused by the caller (a file another download holds but
// has not written yet); nothing there keeps the plain name.
TEST(FileTransferPaths, FreshNamesAvoidWhatIsThereAndWhatIsTaken)
{
    CTempFolder folder;
    std::tm time{};
    time.tm_hour = 14;
    time.tm_min = 5;
    time.tm_sec = 9;
    const std::string in = folder.Path();
    EXPECT_EQ(ChooseAutomaticReceipt(in, "../report.txt", time), in + "/report.txt");
    ASSERT_TRUE(WriteTestFile(in + "/report.txt", 0));
    EXPECT_EQ(ChooseAutomaticReceipt(in, "report.txt", time), in + "/report140509.txt");
    ASSERT_TRUE(WriteTestFile(in + "/report140509.txt", 10));
    // Both the plain and the stamped name now exist, so a number follows the stamp, starting at 2.
    EXPECT_EQ(FreshReceivePath(in, "report.txt", time), in + "/report140509-2.txt");
    // Gets the full path, folder included. The -2 name is not on disk here, so only this answer
    // pushes the choice on to -3.
    const auto taken = [&](const std::string& path) { return path == in + "/report140509-2.txt"; };
    EXPECT_EQ(FreshReceivePath(in, "report.txt", time, taken), in + "/report140509-3.txt");
}

std::string Repeat(const std::string& unit, std::size_t count)
{
    std::string text;
    for (std::size_t i = 0; i < count; ++i)
        text += unit;
    return text;
}

// Names too long for one path component lose the end of their stem, never their extension, time
// stamp or number, and never half a character. Each name is made on the disk, as a receipt would.
TEST(FileTransferPaths, OverlongNamesAreCutToOnePathComponent)
{
    std::tm time{};
    time.tm_hour = 14;
    time.tm_min = 5;
    time.tm_sec = 9;
    const std::string page = "\xF0\x9F\x93\x84";       // one character of four bytes
    const std::string half = "\xBD";                   // ISO-8859-1, a UTF-8 continuation byte alone
    const std::string eAcuteEuro = "\xE9\xE2\x82\xAC"; // ISO-8859-1 "e", then a whole euro sign
    struct Case
    {
        const char* Name;
        std::string Offered;
        std::string Safe;
        std::string Stamped;
        std::string Numbered;
    };
    // The limit is 255 bytes, and whatever is added shortens the stem: 251 + 4 for ".txt", 245 + 6
    // + 4 with the stamp, 243 + 6 + 2 + 4 with "-2". Four-byte characters leave a stem room of 251
    // filled only to 62 * 4 = 248. In the mixed case 62 units and one more \xE9 make 249, since
    // the three-byte euro sign would not fit. "\xE9" and "140509" are separate literals because a
    // hex escape would otherwise swallow the digits.
    const Case kCases[] = {
        {"300 bytes with an extension", std::string(296, 'a') + ".txt", std::string(251, 'a') + ".txt",
         std::string(245, 'a') + "140509.txt", std::string(243, 'a') + "140509-2.txt"},
        {"fits, but not with the stamp", std::string(250, 'a') + ".txt", std::string(250, 'a') + ".txt",
         std::string(245, 'a') + "140509.txt", std::string(243, 'a') + "140509-2.txt"},
        {"300 bytes without a dot", std::string(300, 'a'), std::string(255, 'a'), std::string(249, 'a') + "140509",
         std::string(247, 'a') + "140509-2"},
        {"a long extension counts as stem", "report." + std::string(293, 'a'), "report." + std::string(248, 'a'),
         "report." + std::string(242, 'a') + "140509", "report." + std::string(240, 'a') + "140509-2"},
        {"four-byte characters across the cut", Repeat(page, 74) + ".txt", Repeat(page, 62) + ".txt",
         Repeat(page, 61) + "140509.txt", Repeat(page, 60) + "140509-2.txt"},
        {"bytes that only look like a character's tail", Repeat(half, 296) + ".txt", Repeat(half, 251) + ".txt",
         Repeat(half, 245) + "140509.txt", Repeat(half, 243) + "140509-2.txt"},
        {"a whole character among bytes that are not UTF-8", Repeat(eAcuteEuro, 74) + ".txt",
         Repeat(eAcuteEuro, 62) + "\xE9.txt", Repeat(eAcuteEuro, 61) + "\xE9" + "140509.txt",
         Repeat(eAcuteEuro, 60) + "\xE9" + "140509-2.txt"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.Name);
        // A new folder for each case keeps files from earlier cases from counting as names already
        // in use.
        CTempFolder folder;
        const std::string in = folder.Path();
        const std::string safe = SafeReceivedFileName(c.Offered);
        EXPECT_EQ(safe, c.Safe);
        EXPECT_EQ(TimestampedFileName(c.Offered, time), c.Stamped);
        const std::string first = ChooseAutomaticReceipt(in, c.Offered, time);
        EXPECT_EQ(first, in + "/" + c.Safe);
        // Creating the file makes the next choice move on to the stamped name, and also shows that
        // the file system takes a name of this length.
        ASSERT_TRUE(WriteBytes(first, "first"));
        const std::string second = ChooseAutomaticReceipt(in, c.Offered, time);
        EXPECT_EQ(second, in + "/" + c.Stamped);
        ASSERT_TRUE(WriteBytes(second, "second"));
        const std::string third = FreshReceivePath(in, safe, time);
        EXPECT_EQ(third, in + "/" + c.Numbered);
        ASSERT_TRUE(WriteBytes(third, "third"));
        // Subtracting the folder and the one slash leaves the length of the last component in
        // bytes, not characters.
        for (const std::string& path : {first, second, third})
            EXPECT_LE(path.size() - in.size() - 1, kMaxFileNameBytes);
    }
}

} // namespace
