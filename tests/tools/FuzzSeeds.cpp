// Writes the seed inputs of the fuzz targets whose inputs are made with the program's own codecs
// (enciphered records, framed file blocks, pictures, replay scripts) into
// <folder>/<Target>/<name>; the checked-in corpus under tests/data/fuzz was made with it:
//   fuzz-seeds tests/data/fuzz
// The formats are described at the top of each target in tests/fuzz. The identity-key seeds carry
// a public key made afresh on each run; everything else comes out the same every time.
#include "core/CryptoKeys.h"
#include "core/TextConversions.h"
#include "peer/BlockCodec.h"
#include "peer/FileTransferHeader.h"
#include "peer/MemoryTransport.h"
#include "peer/RecordFraming.h"
#include "session/OfflineMessages.h"
#include "tests/fuzz/FuzzSessionKey.h"
#include "voice/VoiceCodec.h"
#include "voice/VoicePacket.h"

#include <wx/image.h>
#include <wx/init.h>
#include <wx/mstream.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Every seed lands below this folder. main sets it from the single argument before it calls the
// first seed function, because Write builds its paths from it on each call.
fs::path g_Root;

// One call makes one seed file, g_Root/target/name. The folder is created on demand and an
// existing file of that name is replaced, so a second run refreshes the corpus in place. The
// stream is a temporary, so the file is flushed and closed at the end of that statement.
void Write(const std::string& target, const std::string& name, const Bytes& bytes)
{
    const fs::path folder = g_Root / target;
    fs::create_directories(folder);
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         static_cast<std::streamsize>(bytes.size()));
}

// Appends the value lowest byte first: 4242 (0x1092) becomes 92 10 00 00.
void Put32(Bytes& out, std::int32_t value)
{
    // The cast to unsigned comes before the shift, so a negative value is split by its bit pattern
    // rather than by a signed shift.
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i)));
}

void Append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// The characters go in without a terminating zero or a length; a caller that needs either adds it
// itself.
Bytes Text(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// ---- replay scripts (tests/fuzz/SessionReplay.h) ----

enum EChunk : std::uint8_t
{
    // These values share a byte with the request index and have its low two bits, so they must
    // stay within 0 to 3. This tool writes no chunk of kind 1.
    Input = 0,
    Connection = 2,
    Lost = 3
};

// The bytes to the open request `index`, in chunks of at most 255.
void Chunks(Bytes& script, int index, const Bytes& bytes, EChunk kind = Input)
{
    // The kind sits in the low two bits and the index above them: Lost on request 1 is (1 << 2) |
    // 3 = 7. The byte leaves six bits for the index, so 63 is the largest that fits.
    const auto control = static_cast<std::uint8_t>((index << 2) | kind);
    // Connection and Lost chunks carry one byte of value 0; whatever is passed in bytes is
    // ignored, which is why callers pass {}.
    if (kind != Input) {
        script.insert(script.end(), {control, 1, 0});
        return;
    }
    // The length has to fit in one byte, hence the limit of 255: 300 bytes become chunks of 255
    // and 45, each with its own control byte. Empty input adds no chunk at all.
    for (std::size_t at = 0; at < bytes.size(); at += 255) {
        const std::size_t length = std::min<std::size_t>(255, bytes.size() - at);
        script.push_back(control);
        script.push_back(static_cast<std::uint8_t>(length));
        script.insert(script.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                      bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
}

// A reply that is just one number, four bytes long; the offline seeds send their record count this
// way too.
Bytes Status(std::int32_t value)
{
    Bytes bytes;
    Put32(bytes, value);
    return bytes;
}

// Builds a reply of 76 bytes that starts as zeros, so places not written below stay 0. The
// defaults give an ordinary reply; seeds vary the status and the clock.
Bytes LoginReply(std::uint8_t status, std::int32_t clock = 1'700'000'000)
{
    Bytes reply(76, 0);
    Bytes fields;
    Put32(fields, 100);  // user id
    Put32(fields, 4242); // session value
    fields.insert(fields.end(), {127, 0, 0, 1});
    Put32(fields, 4040);       // push port
    Put32(fields, 0x0A000002); // external address
    Put32(fields, 0);
    Put32(fields, 5);
    Put32(fields, 6);
    Put32(fields, clock);
    // Nine fields of four bytes fill offsets 0 to 35, which is why the name starts at 36. A field
    // added above would run into the name.
    std::copy(fields.begin(), fields.end(), reply.begin());
    const std::string name = "alice";
    // The name has offsets 36 to 51, up to the status byte at 52; the zero fill pads "alice" to
    // those 16 bytes.
    std::copy(name.begin(), name.end(), reply.begin() + 36);
    reply[52] = status;
    reply[53] = 1; // every feature
    return reply;
}

void LoginSeeds()
{
    struct Seed
    {
        const char* Name;
        std::string Greeting;
        std::uint8_t Status;
        std::int32_t Clock;
    };
    // The clock 0x7FFFFFFF is the largest value a signed 32-bit number holds, so adding to it
    // would overflow. The last two entries vary the greeting instead of the status, yet the loop
    // still sends a full reply after it.
    const Seed seeds[] = {
        {"ok", "+L", 0, 1'700'000'000},         {"ok-clock-at-its-end", "+M", 0, 0x7FFFFFFF},
        {"locked", "+L", 3, 1'700'000'000},     {"authentication-failed", "+L", 5, 1'700'000'000},
        {"elsewhere", "+L", 11, 1'700'000'000}, {"unknown-status", "+L", 99, 1'700'000'000},
        {"upgrading", "!!", 0, 0},              {"major-upgrade", ",x", 0, 0},
    };
    for (const Seed& seed : seeds) {
        // One byte stands ahead of the chunks. The login seeds set it to 1, apart from the
        // declined replacement, which sets it to 0 with otherwise the same opening chunks as the
        // replaced one.
        Bytes script{1};
        Chunks(script, 0, Text(seed.Greeting));
        Chunks(script, 0, LoginReply(seed.Status, seed.Clock));
        Chunks(script, 0, {}, Lost);
        Write("LoginExchangeFuzz", seed.Name, script);
    }
    // Replaced: the answer goes out, the session logs in again on a new request.
    Bytes replace{1};
    // Both logins are addressed as index 0, since the index is a position among the open requests
    // and not a lasting number: once the first request is over, the new one takes its place.
    Chunks(replace, 0, Text("+L"));
    Chunks(replace, 0, LoginReply(12));
    Chunks(replace, 0, Text("+L"));
    Chunks(replace, 0, LoginReply(0));
    Chunks(replace, 0, {}, Lost);
    Write("LoginExchangeFuzz", "replaced", replace);
    Bytes keep{0};
    Chunks(keep, 0, Text("+L"));
    Chunks(keep, 0, LoginReply(12));
    Write("LoginExchangeFuzz", "replacement-declined", keep);
    Bytes cut{1};
    // The greeting arrives as two chunks of one byte each, so the reader has to keep the first
    // until the second comes.
    Chunks(cut, 0, Text("+"));
    Chunks(cut, 0, Text("L"));
    Bytes half = LoginReply(0);
    // Forty bytes hold the nine fields and the first four letters of the name, "alic"; the status
    // byte at 52 never arrives before the connection is lost.
    half.resize(40);
    Chunks(cut, 0, half);
    Chunks(cut, 0, {}, Lost);
    Write("LoginExchangeFuzz", "reply-cut-short", cut);
}

// Lays out the sender, the time and the text, in that order, and enciphers the whole record with
// the key the fuzz targets share.
Bytes OfflineRecord(std::int32_t sender, std::int32_t time, const std::string& text)
{
    Bytes record;
    Put32(record, sender);
    Put32(record, time);
    Append(record, Text(text));
    // Padding comes before the cipher, so the zeros behind the text are enciphered as well. A text
    // longer than Size minus the eight leading bytes would be cut here.
    record.resize(COfflineRecord::Size, 0);
    FuzzSessionKeys().EncryptInPlace(record.data(), record.size());
    return record;
}

// The id is at offset 8 and the name at 12 of a 64-byte record; the rest is zero. The name is
// copied unbounded, so callers must keep it to 52 characters.
Bytes UserRecord(std::int32_t userId, const std::string& name)
{
    Bytes record(64, 0);
    Bytes id;
    Put32(id, userId);
    std::copy(id.begin(), id.end(), record.begin() + 8);
    std::copy(name.begin(), name.end(), record.begin() + 12);
    return record;
}

// Twelve bytes of numbers, the status letter at 12, zeros up to 16, a time at 16, then zeros up to
// 72 bytes. Notice relies on the letter being at 12.
Bytes ContactRecord(std::int32_t accountId, std::int32_t userId)
{
    Bytes record;
    Put32(record, 1);
    Put32(record, accountId);
    Put32(record, userId);
    record.push_back('O');
    record.resize(16, 0);
    Put32(record, 1'700'000'000);
    record.resize(72, 0);
    return record;
}

void OfflineSeeds()
{
    Bytes none{0};
    // The script opens with two numbers: a status, then how many records follow. Here the count is
    // 0, so no record chunk comes after it.
    Chunks(none, 0, Status(0));
    Chunks(none, 0, Status(0));
    Write("OfflineFetchFuzz", "none", none);

    Bytes detach{0};
    // A status other than 0 is sent alone, with neither a count nor records behind it.
    Chunks(detach, 0, Status(5));
    Write("OfflineFetchFuzz", "session-gone", detach);

    Bytes two{0};
    Chunks(two, 0, Status(0));
    Chunks(two, 0, Status(2));
    Chunks(two, 0, OfflineRecord(3, 1'700'000'000, "<ConvMsg><Msg>hi</Msg></ConvMsg>"));
    // The time is 10 below the largest signed 32-bit value, so even a small amount added to it
    // overflows.
    Chunks(two, 0, OfflineRecord(202, 0x7FFFFFF5, "from a blocked contact"));
    Chunks(two, 0, {}, Lost);
    Write("OfflineFetchFuzz", "two-records", two);

    // A stranger's record opens a lookup (request 1) that the records behind it wait for.
    Bytes stranger{2};
    Chunks(stranger, 0, Status(0));
    // Three records are announced but four are sent on this request, so the last, "beyond the
    // count", arrives when nothing more is due.
    Chunks(stranger, 0, Status(3));
    Chunks(stranger, 0, OfflineRecord(999, 1'700'000'000, "who am I"));
    Chunks(stranger, 0, OfflineRecord(3, 1'700'000'000, "x <ConvMsg>waits</ConvMsg> y"));
    // Request 1 gets its two records between those of request 0, so the record from user 3 sent
    // just before is already there while the lookup is still unanswered.
    Chunks(stranger, 1, UserRecord(999, "stranger"));
    Chunks(stranger, 1, ContactRecord(100, 999));
    // Sent after the lookup's answer, this one is the third and last announced record.
    Chunks(stranger, 0, OfflineRecord(3, 1'700'000'000, "<FileOffer/>"));
    Chunks(stranger, 0, OfflineRecord(3, 1'700'000'000, "beyond the count"));
    Chunks(stranger, 0, {}, Lost);
    Write("OfflineFetchFuzz", "stranger-and-lookup", stranger);

    Bytes whitelist{1};
    Chunks(whitelist, 0, Status(0));
    Chunks(whitelist, 0, Status(1));
    Chunks(whitelist, 0, OfflineRecord(303, 1'700'000'000, "a temporary contact under the whitelist"));
    Write("OfflineFetchFuzz", "whitelist", whitelist);
}

void RepliesSeeds()
{
    // First byte: requests started; second: the looked-up user (5: user 401).
    Bytes lookup{1, 5};
    Chunks(lookup, 0, UserRecord(401, "stranger"));
    Chunks(lookup, 0, ContactRecord(100, 401));
    Write("SessionRepliesFuzz", "lookup-found", lookup);

    // The value 2 sets the next bit of the first byte, a different request from the seed above,
    // though the looked-up user is the same. It gets the user record but loses the connection
    // before a contact record.
    Bytes notice{2, 5};
    Chunks(notice, 0, UserRecord(401, "stranger"));
    Chunks(notice, 0, {}, Lost);
    Write("SessionRepliesFuzz", "lookup-cut-after-the-user", notice);

    Bytes other{1, 5};
    // The second byte asks for user 401, but the record that comes back is about 402.
    Chunks(other, 0, UserRecord(402, "someone else"));
    Write("SessionRepliesFuzz", "lookup-of-someone-else", other);

    // Invisible, chatty, extended away, available, contact list done, heartbeat: each answered in
    // the order made, the oldest open request first.
    for (std::int32_t status : {0, 5, 6}) {
        // Each started request is one bit of the first byte. 0xFC sets bits 2 to 7, six requests,
        // which matches the six turns of the loop below; bits 0 and 1 are the ones used by the
        // lookup seeds above.
        Bytes all{static_cast<std::uint8_t>(0xFC), 0};
        for (int request = 0; request < 6; ++request) {
            // Index 0 is right on every turn, because an answered request leaves the open ones and
            // the next oldest moves up to the front.
            Chunks(all, 0, {}, Connection);
            Chunks(all, 0, Status(status));
        }
        Write("SessionRepliesFuzz", "every-request-status-" + std::to_string(status), all);
    }
}

// A contact record with another status letter. It keeps the length of 72 bytes and overwrites the
// 'O' that ContactRecord puts at offset 12.
Bytes Notice(std::int32_t account, std::int32_t contact, char status)
{
    Bytes record = ContactRecord(account, contact);
    record[12] = static_cast<std::uint8_t>(status);
    return record;
}

void PushSeeds()
{
    // The second byte is the piece size minus one, so 255 delivers up to 256 bytes at a time. The
    // variants below copy this seed and change only that byte, which keeps the records themselves
    // identical.
    Bytes records{0, 255, 'H', 1};
    Append(records, Notice(101, 7, 'O'));
    Append(records, Notice(202, 7, 'O'));
    Append(records, Notice(0, 7, 'A'));
    Append(records, Notice(101, 8, 'D'));
    Write("PushChannelFuzz", "records", records);
    Bytes pieces = records;
    pieces[1] = 0; // one byte at a time
    Write("PushChannelFuzz", "records-byte-by-byte", pieces);
    Bytes odd = records;
    // 70 means pieces of 71 bytes. A notice has 72, so each cut falls one byte earlier within a
    // record than the one before, and no two cuts hit the same offset.
    odd[1] = 70; // pieces that straddle the records
    Write("PushChannelFuzz", "records-in-71-byte-pieces", odd);
    Write("PushChannelFuzz", "listener", {1, 255, 'H', 1});
    Write("PushChannelFuzz", "refused", {0, 255, 'H', 0, 1, 1});
}

void DispatcherSeeds()
{
    struct Seed
    {
        const char* Name;
        std::uint8_t Contact; // 0 admin, 1 carol, 2 bob, 3 tom, 4 mallory, 5 a stranger
        std::uint8_t State;   // 1 away, 2 call, 4 features, 8 file request sent, 16 member, 32 invite, 64 connected
        std::vector<std::string> Messages;
    };
    // 200 times "%s" gives 400 characters of printf conversions, used below as the text of a
    // peer's answer.
    std::string placeholders;
    for (int i = 0; i < 200; ++i)
        placeholders += "%s";
    // State is a sum of the bits listed above: the conference seed has 4 | 16 | 32 = 52, features,
    // member and invite. Messages run in the order given, so an entry can hold a request and its
    // follow-up.
    const Seed seeds[] = {
        {"conversation", 2, 64, {"<ConvMsg><Msg>hi</Msg></ConvMsg>", "<ConvStat>typing</ConvStat>"}},
        {"away-and-status-requests", 2, 1 | 64,
         {"<ConvReq>sendaway</ConvReq>", "<AwayReq>sendaway</AwayReq>", "<StatusReq>sendstatusprofile</StatusReq>",
          "<ConvReq>sendbuddyicon</ConvReq>", "<ConvReq>sendbuddyicontimestamp</ConvReq>"}},
        {"file-requests", 2, 4,
         {"<FileReq>/a.txt</FileReq>", "<FileReqMultiple><FileReq>/a</FileReq><FileReq>../b</FileReq></FileReqMultiple>",
          "<FileListReq>sendlist</FileListReq>", "<FileList>/a*5 bytes|/b*7 bytes</FileList>"}},
        {"file-request-answer", 2, 8,
         {"<FileReqResp><File>/a.txt</File><Response>" + placeholders + "</Response></FileReqResp>",
          "<FileReqResp><File>/b.txt</File><Response>again %s</Response></FileReqResp>"}},
        {"conference", 2, 4 | 16 | 32,
         {"<ChatRoomReq><BuddyID>202</BuddyID><BuddyName>bob</BuddyName><ChatRoomID>r1</ChatRoomID>"
          "<ChatRoomName>Lounge</ChatRoomName></ChatRoomReq>",
          "<ChatRoomReqAuto><BuddyID>202</BuddyID><ChatRoomID>r1</ChatRoomID></ChatRoomReqAuto>",
          "<ChatRoom ID=\"r1\"><ChatRoomMsg>hi</ChatRoomMsg></ChatRoom>", "<ChatRoomListReq>sendlist</ChatRoomListReq>"}},
        {"voice", 2, 2 | 4,
         {"<VoiceChatReq2 CallID=\"c7\">1</VoiceChatReq2>", "<VoiceChatResp CallID=\"c1\" SpeexMode=\"3\">Yes</VoiceChatResp>",
          "<VoiceChatConfirm CallID=\"c1\">Yes</VoiceChatConfirm>", "<VoiceChatSTUN CallID=\"c1\">5000</VoiceChatSTUN>"}},
        {"capabilities-and-game", 1, 4,
         {"<FeatureCapableRequest>chatroom</FeatureCapableRequest>",
          "<FeatureCapableResponse><Feature>voice2</Feature><Capable>F</Capable></FeatureCapableResponse>",
          "<Conquest GameID=\"g1\"><Move>3</Move></Conquest>", "<ConquestReq GameID=\"g1\">play</ConquestReq>"}},
        {"a-stranger-and-a-system-user", 5, 0, {"<StatusReq>sendstatusprofile</StatusReq>", "<ConvMsg/>"}},
        {"admin-status", 0, 64, {"<StatusReq>sendstatusprofile</StatusReq>"}},
    };
    for (const Seed& seed : seeds) {
        // The input is the contact byte, the state byte and then the messages.
        Bytes input{seed.Contact, seed.State};
        for (std::size_t i = 0; i < seed.Messages.size(); ++i) {
            // A zero byte separates messages and none follows the last, which ends with the input.
            // A message must therefore contain no zero byte of its own.
            if (i > 0)
                input.push_back(0);
            Append(input, Text(seed.Messages[i]));
        }
        Write("MessageDispatcherFuzz", seed.Name, input);
    }
}

// A handshake record as the peer writes it.
Bytes Record(const Bytes& plain)
{
    // Each record gets a codec of its own, so nothing a codec keeps is carried from one record to
    // the next. The output is taken from the memory transport, framing included, rather than put
    // together by hand.
    CBlockCodec codec(FuzzSessionKeys(), true);
    CMemoryTransport transport;
    WritePeerRecord(transport, codec, plain.data(), plain.size());
    const std::string& out = transport.GetOutput();
    return Bytes(out.begin(), out.end());
}

// The file blocks of `file` as the sender writes them, `blockSize` plain bytes at most each.
Bytes Blocks(const Bytes& file, std::size_t blockSize, bool compress)
{
    // One codec writes all the blocks of a file, unlike Record, which makes a new one each time.
    CBlockCodec codec(FuzzSessionKeys(), compress);
    Bytes out;
    // 10000 bytes in blocks of 4096 make three: 4096, 4096 and 1808. An empty file yields no bytes
    // at all.
    for (std::size_t at = 0; at < file.size(); at += blockSize) {
        const std::size_t n = std::min(blockSize, file.size() - at);
        // The buffer has the largest size the stored form of n bytes can take; only the m bytes
        // Encode reports are copied out.
        Bytes stored(PeerFraming::StoredBound(n));
        const std::size_t m = codec.Encode(file.data() + at, n, stored.data());
        // The plain length always goes first. The stored length follows only when n is above the
        // threshold, so a reader must make the same comparison to know whether a second number is
        // there.
        Put32(out, static_cast<std::int32_t>(n));
        if (n > PeerFraming::CompressThreshold)
            Put32(out, static_cast<std::int32_t>(m));
        out.insert(out.end(), stored.begin(), stored.begin() + static_cast<std::ptrdiff_t>(m));
    }
    return out;
}

void TransferSeeds()
{
    // Makes the sender's header and wraps it as a handshake record. Its chunk size of 4096 agrees
    // with the block size given to Blocks in the seeds below, so change the two together.
    const auto header = [](std::uint32_t size, const std::string& name) {
        CFileTransferHeader fields;
        fields.m_ChunkSize = 4096;
        fields.m_FileSize = size;
        fields.m_SenderName = "bob";
        fields.m_FileName = name;
        fields.m_Description = "holiday pictures";
        const auto bytes = fields.Write();
        return Record(Bytes(bytes.begin(), bytes.end()));
    };
    // The first 5000 bytes repeat a pattern of 251 values and the rest are zeros. With blocks of
    // 4096 the first is all pattern, the second is mixed and the third is all zeros, so
    // compression has different work in each.
    Bytes file(10000);
    for (std::size_t i = 0; i < file.size(); ++i)
        file[i] = static_cast<std::uint8_t>(i < 5000 ? (i * 13) % 251 : 0);
    const Bytes small(40, 'x');
    struct Seed
    {
        const char* Name;
        std::uint8_t Choice;
        Bytes Header;
        Bytes Data;
    };
    // The choice is even in every receiving seed and odd in every sending one. The resumed
    // transfer leaves out the first 1024 bytes, so its blocks carry 8976: 4096, 4096 and 784. The
    // last seed's header announces 100 bytes while 10000 follow.
    const Seed seeds[] = {
        {"receive-accepted", 0, header(10000, "report.pdf"), Blocks(file, 4096, true)},
        {"receive-small-file", 0, header(40, "note.txt"), Blocks(small, 4096, false)},
        {"receive-declined", 2, header(10000, "report.pdf"), {}},
        {"receive-queued", 4, header(10000, "report.pdf"), Blocks(file, 4096, false)},
        {"receive-automatically", 6, header(10000, "../../outside/report.pdf"), Blocks(file, 4096, true)},
        {"receive-resumed", 8, header(10000, "report.pdf"), Blocks(Bytes(file.begin() + 1024, file.end()), 4096, true)},
        {"receive-more-than-offered", 0, header(100, "short.txt"), Blocks(file, 4096, true)},
    };
    for (const Seed& seed : seeds) {
        Bytes input{seed.Choice};
        Append(input, seed.Header);
        Append(input, seed.Data);
        Write("FileTransferFuzz", seed.Name, input);
    }
    // The sending side: the receiver's version byte, block size, answer and resume offset, then
    // one acknowledgement per block.
    const auto answers = [](std::uint8_t version, std::int32_t blockSize, std::int32_t answer, std::int32_t offset,
                            int acknowledgements, std::uint8_t choice) {
        Bytes input{choice};
        // The version is a record of a single byte, and each of the three numbers below is a
        // record of its own, four bytes long.
        Append(input, Record({version}));
        for (std::int32_t value : {blockSize, answer, offset}) {
            Bytes word;
            Put32(word, value);
            Append(input, Record(word));
        }
        // Acknowledgements are bare bytes of value 1, without framing or cipher, unlike the
        // records before them.
        input.insert(input.end(), static_cast<std::size_t>(acknowledgements), 1);
        return input;
    };
    // Five acknowledgements cover up to 40960 bytes in blocks of 8192. In the resumed seed below,
    // eleven blocks of 1000 from offset 30000 reach 41000. Keep counts and block sizes in step
    // when changing either.
    Write("FileTransferFuzz", "send-accepted", answers(1, 8192, 1, 0, 5, 1));
    Write("FileTransferFuzz", "send-compressed-resumed", answers(1, 1000, 2, 30000, 11, 1 | 8));
    Write("FileTransferFuzz", "send-declined", answers(1, 8192, 0, 0, 0, 1));
    Write("FileTransferFuzz", "send-version-refused", answers(0, 0, 0, 0, 0, 1));
    Write("FileTransferFuzz", "send-offset-beyond-the-file", answers(1, 8192, 1, 50000, 0, 1));
}

void IdentitySeeds()
{
    // Only the public text goes into the seeds; the private one is needed just to call the
    // generator.
    std::string privateText, publicText;
    // Without a key pair this group is skipped and the other groups are still written.
    if (!CCryptoKeys::GenerateIdentityKeyPair(1024, privateText, publicText))
        return;
    // A key travels as its length in four bytes followed by its text.
    const auto keyFrame = [](const std::string& key) {
        Bytes frame;
        Put32(frame, static_cast<std::int32_t>(key.size()));
        Append(frame, Text(key));
        return frame;
    };
    // 256 hex digits stand for 128 bytes, or 1024 bits, the size of the key pair generated above.
    const std::string hex(256, 'a');
    // Roles: 1 own pair, 2 peer takes part, 4 peer has a key, 8 outgoing, 16 a key is stored.
    Bytes received{4};
    Append(received, keyFrame(publicText));
    Write("IdentityKeyFuzz", "peer-key-received", received);
    Bytes stored{4 | 16};
    Append(stored, keyFrame(publicText));
    Write("IdentityKeyFuzz", "peer-key-against-the-stored-one", stored);
    Bytes answered{1 | 4};
    // For the incoming role (1 | 4 = 5) the peer's key comes first and the hex text second; the
    // outgoing seed below has them the other way round.
    Append(answered, keyFrame(publicText));
    Append(answered, Text(hex));
    Write("IdentityKeyFuzz", "both-keys-incoming", answered);
    Bytes challenged{1 | 4 | 8};
    // With the outgoing bit set (1 | 4 | 8 = 13) the hex text precedes the key, and 16 more bytes
    // end the input. The order matters, since nothing in the input labels the parts.
    Append(challenged, Text(hex));
    Append(challenged, keyFrame(publicText));
    Append(challenged, Bytes(16, 7));
    Write("IdentityKeyFuzz", "both-keys-outgoing", challenged);
    Bytes offered{1 | 2};
    Append(offered, Text(hex));
    Write("IdentityKeyFuzz", "own-key-offered", offered);
    Write("IdentityKeyFuzz", "nothing-stored-nothing-sent", {16});
    Bytes garbage{4};
    // The frame itself is well formed, with a length of 16 that matches its text, so it is the key
    // text and not the framing that cannot be read.
    Append(garbage, keyFrame("not a key at all"));
    Write("IdentityKeyFuzz", "peer-key-unreadable", garbage);
}

// Encodes in memory, without a temporary file. The PNG handler must be registered first, which
// main does before any seeds are written.
Bytes Png(const wxImage& image)
{
    wxMemoryOutputStream out;
    image.SaveFile(out, wxBITMAP_TYPE_PNG);
    Bytes bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

void PictureSeeds()
{
    wxImage plain(3, 2);
    plain.SetRGB(wxRect(0, 0, 3, 2), 200, 30, 60);
    wxImage alpha(16, 16);
    // InitAlpha makes every pixel opaque; the single pixel set to 17 then gives the alpha channel
    // something other than one constant value.
    alpha.InitAlpha();
    alpha.SetAlpha(3, 3, 17);
    wxImage grey(5, 7);
    // The option makes the writer store a grey image instead of RGB, so this seed has a different
    // PNG colour type from the other two.
    grey.SetOption(wxIMAGE_OPTION_PNG_FORMAT, wxPNG_TYPE_GREY);
    const std::pair<const char*, wxImage> pictures[] = {{"rgb-3x2", plain}, {"alpha-16x16", alpha}, {"grey-5x7", grey}};
    for (const auto& [name, image] : pictures) {
        // A leading 0 goes before the bytes of a picture file; the hex text below is led by 1.
        Bytes input{0};
        Append(input, Png(image));
        Write("PeerPictureFuzz", name, input);
    }
    Bytes text{1};
    Append(text, Text(ImageToHex(plain)));
    Write("PeerPictureFuzz", "hex-text", text);
}

} // namespace

// ---- voice datagrams (tests/fuzz/VoicePacketFuzz.cpp) ----

// A datagram of the fuzz call's peer: `frames` frames of a rising tone in the mode, its body plain
// or enciphered, behind the choices byte.
Bytes VoiceDatagram(int mode, int frames, int announced, bool plain)
{
    CSpeexEncoder encoder(mode);
    CVoiceEncoderSettings settings;
    settings.m_BitrateBps = 20000;
    encoder.Apply(settings);
    // The frame length depends on the mode, so the buffer can only be sized after the encoder has
    // been made.
    std::vector<std::int16_t> samples(static_cast<std::size_t>(encoder.GetFrameSize()));
    CVoiceAudioPacket packet(CVoicePacketHeader{202, 101, 0, VoiceProtocolVersion, 296});
    std::uint8_t frame[VoiceMaxFrameData];
    // Each frame steps faster than the last, 7 + k per sample, so the frames differ. With no
    // frames the loop is skipped and the packet stays empty, which VoiceSeeds uses.
    for (int k = 0; k < frames; ++k) {
        // Samples run from -6000 to 199 * 60 - 6000 = 5940. The sum is unsigned and wraps below
        // zero; narrowing it to 16 bits brings the negative value back.
        for (std::size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int16_t>(((i * (7 + k)) % 200) * 60 - 6000);
        packet.AppendFrame(frame, encoder.Encode(samples.data(), frame, sizeof frame));
    }
    packet.SetAnnouncedBitrate(announced);
    // The bitrate is set before sealing and the cipher is applied after it. The sealed bytes are
    // copied out first, so the cipher changes the copy and not the packet.
    const std::uint8_t* sealed = packet.Seal();
    Bytes datagram(sealed, sealed + packet.GetSize());
    if (!plain)
        ApplyVoicePacketCipher(FuzzSessionKeys(), datagram.data(), datagram.size(), true);
    // The top bit marks a plain body, 4 goes in from bit 2 up, and the mode takes the low two
    // bits: plain mode 1 gives 0x80 | 0x10 | 1 = 0x91, the enciphered one 0x11.
    Bytes input{static_cast<std::uint8_t>((plain ? 0x80 : 0) | (4 << 2) | mode)};
    Append(input, datagram);
    return input;
}

void VoiceSeeds()
{
    Write("VoicePacketFuzz", "narrowband-one-frame", VoiceDatagram(0, 1, 0, true));
    Write("VoicePacketFuzz", "wideband-ten-frames", VoiceDatagram(1, 10, 20, true));
    Write("VoicePacketFuzz", "ultra-wideband-announcing", VoiceDatagram(2, 3, 40, true));
    Write("VoicePacketFuzz", "enciphered", VoiceDatagram(1, 2, 0, false));
    Bytes empty = VoiceDatagram(0, 0, 0, true);
    // One frame of no bytes: its frame count says 1.
    empty[1 + 108] = 1;
    Write("VoicePacketFuzz", "one-empty-frame", empty);
    Bytes signal{0};
    const auto bytes = BuildVoiceSignal(CVoicePacketHeader{202, 101, 0, VoiceProtocolVersion, 296}, {2, 4137, 4137});
    signal.insert(signal.end(), bytes.begin(), bytes.end());
    Write("VoicePacketFuzz", "signal", signal);
    Write("VoicePacketFuzz", "goodbye", {0, 0, 0, 0, 0});
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder, e.g. tests/data/fuzz>\n", argv[0]);
        return 2;
    }
    // Keeps wxWidgets initialised until main returns; it must succeed before the image handlers
    // are registered and the pictures encoded.
    wxInitializer initializer;
    wxInitAllImageHandlers();
    g_Root = argv[1];
    LoginSeeds();
    OfflineSeeds();
    RepliesSeeds();
    PushSeeds();
    DispatcherSeeds();
    TransferSeeds();
    IdentitySeeds();
    PictureSeeds();
    VoiceSeeds();
    return 0;
}
