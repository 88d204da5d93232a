#pragma once
// Rules of the connection set-up that need no socket: the checks of an incoming hello and session
// record, the accept decision, the name a stranger may get as a temporary contact, and the
// event-log texts of the set-up. Plain data in, plain data out.
//
// The accept decision trusts nothing the peer says about itself beyond what it can only claim:
//  - the session record must name the same sender and receiver as the hello;
//  - a reverse mode (2, 4) counts only when this side really asked that contact for a reverse
//    connection (or a transfer waits for one); otherwise it is judged as mode 1 or 3;
//  - a peer claiming to be the user gets no way past blocking, invisibility, network scope or
//    whitelisting: the own-user allowance only overrides the contact's direct-retry flag.
#include "peer/PeerHello.h"
#include "peer/PeerSessionRecord.h"

#include <cstdint>
#include <optional>
#include <string>

namespace PeerSetup {

enum EMode : int
{
    MODE_SUPERSEDED = 0,
    MODE_CONVERSATION = 1,
    MODE_REVERSE_CONVERSATION = 2,
    MODE_FILE = 3,
    MODE_REVERSE_FILE = 4
};

inline bool IsReverseMode(int mode)
{
    return mode == MODE_REVERSE_CONVERSATION || mode == MODE_REVERSE_FILE;
}
inline bool IsFileMode(int mode)
{
    return mode == MODE_FILE || mode == MODE_REVERSE_FILE;
}

// Accept answer bits.
constexpr std::uint8_t ANSWER_REFUSED = 0;
constexpr std::uint8_t ANSWER_ACCEPTED = 2;
constexpr std::uint8_t ANSWER_IDENTITY_KEYS = 4;
constexpr std::uint8_t ANSWER_DUPLEX = 8;

// Whether an incoming hello may go on, given the account it names (none: refused).
struct HelloCheck
{
    bool AccountFound = false;
    std::int32_t AccountNetwork = 0;
};
bool IsHelloAcceptable(const PeerHello& hello, const HelloCheck& check);

// Whether the session record agrees with the hello it follows.
bool DoesRecordMatchHello(const PeerSessionRecord& record, const PeerHello& hello);

struct AcceptFacts
{
    int Mode = MODE_CONVERSATION;   // as the record claims
    bool ReceiverIsAccount = true;  // the record's receiver id is the account's user id
    bool AccountInvisible = false;
    char Visibility = 'D';          // the contact's letter; 0 for a temporary contact
    bool Temporary = false;
    bool SenderIsAccount = false;   // the peer claims to be the user
    bool ReverseOutstanding = false; // this side asked the contact for a reverse connection
    bool Whitelist = false;
    bool DirectRetry = true;        // the contact's direct-retry flag
    // Network scope for the mode as judged (peer chat / peer file / own chat / own file).
    bool PeerChatScope = true;
    bool PeerFileScope = true;
    bool OwnChatScope = true;
    bool OwnFileScope = true;
    bool FileTransfersAvailable = false; // something on this side can carry modes 3 and 4
    bool HoldsIdentityKeys = false;
    bool Duplex = true;                  // this side speaks the acknowledged full-duplex framing
};

struct AcceptDecision
{
    std::uint8_t Answer = ANSWER_REFUSED; // 0, 10 or 14
    int JudgedMode = MODE_CONVERSATION;   // the mode whose rules applied
    std::string Trace;                    // internal diagnostic of a refusal, empty when accepted
};

AcceptDecision DecideIncoming(const AcceptFacts& facts);

// The name a temporary contact gets from a peer's record: the 15-byte field, cut at a whole UTF-8
// character, with control characters removed and path separators and characters that file names
// cannot hold replaced by "_"; "." and ".." and an empty result become "_".
std::string SafeContactName(const std::string& claimed);

// Event-log texts.
const char* AttemptText(int mode);          // "Connection attempt" / "Reverse connection attempt"
const char* SuccessText(int mode);          // "Connection success" / "Reverse connection success"
const char* FailureText(int mode);          // "Connection denied/failed" / "Reverse ..."
const char* IncomingSuccessText(int mode, bool punched);

} // namespace PeerSetup
