// A contact's own alerts without windows: what each presence notice does to the alert window
// and the sound, the settings window's enabled controls, the sound-file check, and the routing
// server's registration record and settings.
#include "contacts/ContactAlertRules.h"
#include "contacts/RoutingServerRecord.h"
#include "core/WaveFile.h"

#include <gtest/gtest.h>
#include <wx/ffile.h>
#include <wx/filename.h>

#include <cstring>
#include <string>
#include <vector>

using namespace ContactAlertRules;

namespace {

// Key to the positional flags in the tables below: online, returns, window, update, then the sound
// path, where an empty string means no sound.
CContactAlertSettings Settings(bool online, bool returns, bool window, bool update, const char* sound)
{
    CContactAlertSettings settings;
    settings.m_AlertOnline = online;
    settings.m_AlertReturns = returns;
    settings.m_AlertWindow = window;
    settings.m_AlertUpdate = update;
    settings.m_AlertSound = sound;
    return settings;
}

// Writes the low byte first, as RIFF files need: 0x1234 becomes 34 12.
void Put16(std::vector<std::uint8_t>& out, std::uint16_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Four bytes, lowest first: 8000, which is 0x1F40, becomes 40 1F 00 00.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Copies exactly four characters and no terminator, so the tag must have at least four; shorter
// names carry their own space, as in "fmt ".
void PutTag(std::vector<std::uint8_t>& out, const char* tag)
{
    out.insert(out.end(), tag, tag + 4);
}

// Recipe for a wave file. The defaults describe a valid one, mono 16-bit PCM at 8000 samples a
// second, so a case changes only what it is about.
struct CWaveParts
{
    const char* riff = "RIFF";
    const char* wave = "WAVE";
    std::uint16_t format = 1;
    std::uint16_t channels = 1;
    std::uint32_t rate = 8000;
    std::uint16_t bits = 16;
    // Both the length the chunk announces and the size its body is cut or padded to.
    std::uint32_t formatLength = 16;
    bool formatChunk = true;
    bool dataFirst = false;
    // A "LIST" chunk of this odd length before the format (0: none).
    std::uint32_t listLength = 0;
    // A count of bytes, not of sample frames: 64 bytes are 32 frames at the default 16 bits, mono.
    std::uint32_t samples = 64;
    // The data chunk announces this many more bytes than it holds.
    std::uint32_t missing = 0;
};

// Builds the format and data chunks apart, then joins them behind the RIFF header in the order
// asked for. With the defaults the result is 12 + 24 + 72 = 108 bytes.
std::vector<std::uint8_t> Wave(const CWaveParts& parts)
{
    std::vector<std::uint8_t> format;
    PutTag(format, "fmt ");
    Put32(format, parts.formatLength);
    Put16(format, parts.format);
    Put16(format, parts.channels);
    Put32(format, parts.rate);
    // Bytes per second, then bytes per frame, derived from the other fields so that they agree
    // with them: 8000 * 1 * 16 / 8 = 16000, and 2.
    Put32(format, parts.rate * parts.channels * parts.bits / 8);
    Put16(format, static_cast<std::uint16_t>(parts.channels * parts.bits / 8));
    Put16(format, parts.bits);
    // The 8 covers the tag and the length field. A formatLength of 18 adds two zero bytes; 14 cuts
    // off the bits field just written.
    format.resize(8 + parts.formatLength, 0);
    std::vector<std::uint8_t> data;
    PutTag(data, "data");
    // With missing at 1 the chunk claims 65 bytes while 64 follow, which is how a truncated file
    // looks.
    Put32(data, parts.samples + parts.missing);
    data.resize(data.size() + parts.samples, 0x80);

    std::vector<std::uint8_t> out;
    PutTag(out, parts.riff);
    // Holds the place of the total length, which is known only once the chunks are joined.
    Put32(out, 0);
    PutTag(out, parts.wave);
    if (parts.listLength > 0) {
        PutTag(out, "LIST");
        Put32(out, parts.listLength);
        // RIFF chunks start at even offsets, so an odd body gets one more byte that its length
        // does not count: 7 announced, 8 written. A reader that skips only 7 would miss the format
        // chunk.
        out.resize(out.size() + parts.listLength + (parts.listLength & 1), 'x');
    }
    if (parts.dataFirst)
        out.insert(out.end(), data.begin(), data.end());
    if (parts.formatChunk)
        out.insert(out.end(), format.begin(), format.end());
    if (!parts.dataFirst)
        out.insert(out.end(), data.begin(), data.end());
    // The RIFF length leaves out the tag and the length field itself: 100 for the default 108
    // bytes.
    const std::uint32_t riffLength = static_cast<std::uint32_t>(out.size() - 8);
    std::memcpy(&out[4], &riffLength, 4);
    return out;
}

} // namespace

// The rows pin down which input wins. An open window follows the contact even when alerts are
// suppressed or switched off; the update switch matters only at log-off, where it chooses between
// ShowOffline and Destroy. Without an open window, only coming online or returning acts, and only
// if that event is switched on and alerts are allowed. A sound is expected only when no window is
// open.
TEST(ContactAlertRules, DispatcherTruthTable)
{
    const CContactAlertSettings everything = Settings(true, true, true, true, "/sounds/bob.wav");
    const CContactAlertSettings nothing = Settings(false, false, false, false, "");
    struct Case
    {
        const char* name;
        int kind;
        CContactAlertSettings settings;
        // False in the rows where alerts are suppressed.
        bool allowed;
        // Whether the contact's alert window is already there when the notice comes.
        bool open;
        EAlertWindow window;
        const char* sound;
    };
    // The sound does not depend on the window switch: in the third row the window flag is off, so
    // the decision is Nothing for the window but still "/b.wav" for the sound.
    const Case kCases[] = {
        {"online: window and sound", 1, everything, true, false, EAlertWindow::Create, "/sounds/bob.wav"},
        {"chatty login counts as online", 10, everything, true, false, EAlertWindow::Create, "/sounds/bob.wav"},
        {"online without a window: the sound only", 1, Settings(true, false, false, false, "/b.wav"), true, false,
         EAlertWindow::Nothing, "/b.wav"},
        {"online not asked for", 1, Settings(false, true, true, true, "/b.wav"), true, false, EAlertWindow::Nothing,
         ""},
        {"online while suppressed", 1, everything, false, false, EAlertWindow::Nothing, ""},
        {"online with a window open: no sound", 1, everything, true, true, EAlertWindow::ShowOnline, ""},
        {"an open window follows without settings", 1, nothing, true, true, EAlertWindow::ShowOnline, ""},
        {"an open window follows while suppressed", 1, everything, false, true, EAlertWindow::ShowOnline, ""},
        {"returned", 4, Settings(false, true, true, false, "/r.wav"), true, false, EAlertWindow::Create, "/r.wav"},
        {"returned not asked for", 4, Settings(true, false, true, false, "/r.wav"), true, false,
         EAlertWindow::Nothing, ""},
        {"returned while suppressed", 4, everything, false, false, EAlertWindow::Nothing, ""},
        {"away never opens a window", 3, everything, true, false, EAlertWindow::Nothing, ""},
        {"away shows in an open window", 3, nothing, true, true, EAlertWindow::ShowAway, ""},
        {"away shows while suppressed", 3, everything, false, true, EAlertWindow::ShowAway, ""},
        {"logged off never opens a window", 2, everything, true, false, EAlertWindow::Nothing, ""},
        {"logged off, update", 2, everything, true, true, EAlertWindow::ShowOffline, ""},
        {"logged off, no update", 2, Settings(true, true, true, false, "/b.wav"), true, true, EAlertWindow::Destroy,
         ""},
        {"logged off while suppressed still updates", 2, everything, false, true, EAlertWindow::ShowOffline, ""},
        {"detached as logged off", 9, everything, true, true, EAlertWindow::ShowOffline, ""},
        {"offline as logged off", -1, Settings(true, true, true, false, ""), true, true, EAlertWindow::Destroy, ""},
        {"other kinds do nothing", 17, everything, true, true, EAlertWindow::Nothing, ""},
    };
    for (const Case& c : kCases) {
        const CAlertDecision decision = DecideContactAlert(c.kind, c.settings, c.allowed, c.open);
        EXPECT_EQ(decision.m_Window, c.window) << c.name;
        EXPECT_EQ(decision.m_Sound, c.sound) << c.name;
    }
}

// Read with the row names, the facts are online, returns, window, sound and whether the sound
// loads. Either event enables the window and sound boxes; the choices also need the window, the
// path needs the sound, and the preview needs a sound that loads. In the last row the file loads
// but sound is off, so path and preview stay disabled.
TEST(ContactAlertRules, SettingsWindowEnables)
{
    struct Case
    {
        const char* name;
        CAlertSetFacts facts;
        CAlertSetEnables enables;
    };
    const Case kCases[] = {
        {"no event: both ways off, their parts too", {false, false, true, true, true}, {false, false, false, false, false}},
        {"online with a window", {true, false, true, false, false}, {true, true, true, false, false}},
        {"returns with a sound that loads", {false, true, false, true, true}, {true, true, false, true, true}},
        {"a sound that does not load cannot be previewed", {true, true, false, true, false},
         {true, true, false, true, false}},
        {"no window: no choices", {true, false, false, false, true}, {true, true, false, false, false}},
    };
    for (const Case& c : kCases) {
        const CAlertSetEnables enables = PlanAlertSetControls(c.facts);
        EXPECT_EQ(enables.m_Window, c.enables.m_Window) << c.name;
        EXPECT_EQ(enables.m_Sound, c.enables.m_Sound) << c.name;
        EXPECT_EQ(enables.m_Choices, c.enables.m_Choices) << c.name;
        EXPECT_EQ(enables.m_Path, c.enables.m_Path) << c.name;
        EXPECT_EQ(enables.m_Preview, c.enables.m_Preview) << c.name;
    }
}

// The rejected rows each spoil one property of a valid file, so a failure points at the check that
// is missing.
TEST(WaveFile, HeaderCheck)
{
    struct Case
    {
        const char* name;
        CWaveParts parts;
        bool loads;
    };
    // Starts from the valid defaults, applies the change and returns the result, so that a row
    // shows only its difference.
    const auto with = [](auto change) {
        CWaveParts parts;
        change(parts);
        return parts;
    };
    // In the last row the LIST chunk alone is HeaderLimit bytes long, which pushes the format and
    // data chunks past the part of the file that is examined. The file is well formed and is still
    // refused.
    const Case kCases[] = {
        {"16-bit PCM", CWaveParts(), true},
        {"8-bit stereo", with([](CWaveParts& p) { p.bits = 8, p.channels = 2; }), true},
        {"floating point", with([](CWaveParts& p) { p.format = 3, p.bits = 32; }), true},
        {"a longer format chunk", with([](CWaveParts& p) { p.formatLength = 18; }), true},
        {"an odd chunk before the format is padded", with([](CWaveParts& p) { p.listLength = 7; }), true},
        {"not RIFF", with([](CWaveParts& p) { p.riff = "RIFX"; }), false},
        {"not WAVE", with([](CWaveParts& p) { p.wave = "AVI "; }), false},
        {"no format chunk", with([](CWaveParts& p) { p.formatChunk = false; }), false},
        {"samples before the format", with([](CWaveParts& p) { p.dataFirst = true; }), false},
        {"a short format chunk", with([](CWaveParts& p) { p.formatLength = 14; }), false},
        {"compressed samples", with([](CWaveParts& p) { p.format = 2; }), false},
        {"odd sample size", with([](CWaveParts& p) { p.bits = 12; }), false},
        {"no channels", with([](CWaveParts& p) { p.channels = 0; }), false},
        {"no samples", with([](CWaveParts& p) { p.samples = 0; }), false},
        {"truncated samples", with([](CWaveParts& p) { p.missing = 1; }), false},
        {"the samples beyond the header's reach",
         with([](CWaveParts& p) { p.listLength = static_cast<std::uint32_t>(WaveFile::HeaderLimit); }), false},
    };
    for (const Case& c : kCases) {
        const std::vector<std::uint8_t> bytes = Wave(c.parts);
        // The second argument is the number of bytes at hand and the third the length of the whole
        // file; they are equal here because the buffer holds the entire file.
        EXPECT_EQ(WaveFile::CheckWaveHeader(bytes.data(), bytes.size(), bytes.size()), c.loads) << c.name;
    }
    const std::vector<std::uint8_t> good = Wave(CWaveParts());
    // The RIFF header takes 12 bytes, so 11 is the longest input that cannot hold it.
    EXPECT_FALSE(WaveFile::CheckWaveHeader(good.data(), 11, 11)) << "shorter than the RIFF header";
    EXPECT_FALSE(WaveFile::CheckWaveHeader(good.data(), good.size(), good.size() - 1))
        << "a file shorter than the bytes given";
    // A null pointer with length zero must be answered with false, without reading.
    EXPECT_FALSE(WaveFile::CheckWaveHeader(nullptr, 0, 0));
}

TEST(WaveFile, FilesThatAreMissingEmptyTruncatedOrNoSoundDoNotLoad)
{
    // CreateTempFileName makes a file to reserve a unique name. The file has to be removed before
    // a folder can take that name.
    const wxString folder = wxFileName::CreateTempFileName("talvera-wave");
    wxRemoveFile(folder);
    ASSERT_TRUE(wxFileName::Mkdir(folder));
    // Returns the path so that the table can create its files in place. The wxFFile closes when
    // the lambda ends, so the bytes are on file before the check opens it.
    const auto write = [&](const char* name, const std::vector<std::uint8_t>& bytes) {
        const wxString path = folder + "/" + name;
        wxFFile file(path, "wb");
        file.Write(bytes.data(), bytes.size());
        return path;
    };
    std::vector<std::uint8_t> truncated = Wave(CWaveParts());
    // Takes 10 bytes off the end: the header still announces 64 bytes of samples, but 54 are left.
    truncated.resize(truncated.size() - 10);
    // At 27 characters this is longer than a RIFF header, so it has to be refused for its content
    // and not for its length.
    const std::string text = "just some text, not a sound";
    struct Case
    {
        const char* name;
        wxString path;
        bool loads;
    };
    const Case kCases[] = {
        {"a sound", write("good.wav", Wave(CWaveParts())), true},
        {"missing", folder + "/none.wav", false},
        {"empty", write("empty.wav", {}), false},
        {"truncated", write("cut.wav", truncated), false},
        {"not a sound", write("text.WAV", std::vector<std::uint8_t>(text.begin(), text.end())), false},
        {"a folder", folder, false},
        {"no name", wxString(), false},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(WaveFile::IsLoadableWaveFile(c.path), c.loads) << c.name;
    // Runs after the loop because the cases read these files; the recursive flag is needed as the
    // folder is not empty.
    wxFileName::Rmdir(folder, wxPATH_RMDIR_RECURSIVE);
}

// Fixes the 36-byte layout: the first number at bytes 4 to 7, lowest byte first, the second at
// byte 12, the name from byte 16 and a plus sign at byte 32. A name gives at most 15 characters,
// so byte 31 stays zero and ends it.
TEST(RoutingServer, RegistrationRecordBytes)
{
    struct Case
    {
        const char* name;
        std::string username;
        std::string sent;
    };
    const Case kCases[] = {
        {"short name", "alice", "alice"},
        {"15 characters fill bytes 16 to 30", "abcdefghijklmno", "abcdefghijklmno"},
        {"a longer one is cut to 15", "abcdefghijklmnopqrst", "abcdefghijklmno"},
    };
    for (const Case& c : kCases) {
        const auto record = RoutingServer::BuildRegistration(0x01020304, 7, c.username);
        // Stops the test on a wrong size before the contents are compared.
        ASSERT_EQ(record.size(), 36u);
        // Starting from zeros means that the bytes not set below, such as 0 to 3 and 33 to 35, are
        // checked to be zero too.
        std::vector<std::uint8_t> expected(36, 0);
        expected[4] = 0x04, expected[5] = 0x03, expected[6] = 0x02, expected[7] = 0x01;
        expected[12] = 7;
        std::memcpy(&expected[16], c.sent.data(), c.sent.size());
        expected[32] = '+';
        EXPECT_EQ(std::vector<std::uint8_t>(record.begin(), record.end()), expected) << c.name;
    }
}

// A target needs the switch on and both texts filled in. A port that cannot be used does not
// cancel it but gives port 0: "42a0" is not read as 42, and "70000" does not wrap round to 4464.
TEST(RoutingServer, TargetFromTheSettings)
{
    struct Case
    {
        const char* name;
        bool use;
        const char* host;
        const char* port;
        bool target;
        std::uint16_t number;
    };
    const Case kCases[] = {
        {"named", true, "routing.example", "4200", true, 4200},
        {"switched off", false, "routing.example", "4200", false, 0},
        {"no host", true, "", "4200", false, 0},
        {"no port", true, "routing.example", "", false, 0},
        {"a port that is no number", true, "routing.example", "42a0", true, 0},
        {"a port out of range", true, "routing.example", "70000", true, 0},
    };
    for (const Case& c : kCases) {
        const auto target = RoutingServer::TargetFromSettings(c.use, c.host, c.port);
        ASSERT_EQ(target.has_value(), c.target) << c.name;
        // Rows without a target have nothing more to compare; their number is just a filler.
        if (target) {
            EXPECT_EQ(target->m_Host, c.host) << c.name;
            EXPECT_EQ(target->m_Port, c.number) << c.name;
        }
    }
}
