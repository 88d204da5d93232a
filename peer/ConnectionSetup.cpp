/*
 * Judges a connection from a peer and words its outcome, working on plain values alone with no
 * state between calls. The hello is checked against the account it names, the session record
 * against the hello, and then the gathered facts go through an ordered series of refusals. The
 * first refusal that applies sets the trace and leaves the answer at refused, so the order of the
 * tests decides which reason is logged. A stranger's claimed name is turned into one that can be
 * used in file names.
 */
#include "peer/ConnectionSetup.h"

namespace PeerSetup {

bool IsHelloAcceptable(const PeerHello& hello, const HelloCheck& check)
{
    return check.AccountFound && hello.SenderId > 0 && hello.ReceiverId > 0 && hello.Marker == '+' &&
           hello.NetworkId == check.AccountNetwork;
}

bool DoesRecordMatchHello(const PeerSessionRecord& record, const PeerHello& hello)
{
    return record.SenderId == hello.SenderId && record.ReceiverId == hello.ReceiverId && record.SenderId > 0;
}

AcceptDecision DecideIncoming(const AcceptFacts& facts)
{
    AcceptDecision decision;
    const int mode = facts.Mode;
    // Rejecting mode 0 and anything above 4 first means the subtraction below can only turn 2 into
    // 1 and 4 into 3.
    if (mode < MODE_CONVERSATION || mode > MODE_REVERSE_FILE) {
        decision.Trace = "Incoming DC Connection denied, unknown mode";
        return decision;
    }
    // A reverse mode is only what it claims when this side asked for it.
    decision.JudgedMode = IsReverseMode(mode) && !facts.ReverseOutstanding ? mode - 1 : mode;
    const int judged = decision.JudgedMode;
    const bool file = IsFileMode(judged);
    const bool reverse = IsReverseMode(judged);
    if (file && !facts.FileTransfersAvailable) {
        decision.Trace = "Incoming file transfer Connection denied, no transfer can take it";
        return decision;
    }
    // An invisible account still admits contacts with letter 'V' and reverse connections it asked
    // for. A temporary contact has letter 0, so it is refused here while the account is invisible.
    if (!facts.ReceiverIsAccount ||
        (facts.AccountInvisible && facts.Visibility != 'V' && !reverse) ||
        (!reverse && (facts.Visibility == 'B' || facts.Visibility == 'I'))) {
        decision.Trace = "Incoming DC Connection denied, blocking buddy or invisible";
        return decision;
    }
    bool scope = true;
    const char* scopeTrace = "";
    switch (judged) {
    case MODE_CONVERSATION:
        scope = facts.PeerChatScope;
        scopeTrace = "Incoming DC Connection denied, doesn't pass security check";
        break;
    case MODE_FILE:
        scope = facts.PeerFileScope;
        scopeTrace = "Incoming file transfer Connection denied, doesn't pass security check";
        break;
    case MODE_REVERSE_CONVERSATION:
        scope = facts.OwnChatScope;
        scopeTrace = "Incoming DC Connection *reverse* denied, doesn't pass security check";
        break;
    // Only mode 4 gets here, as the range was checked above.
    default:
        scope = facts.OwnFileScope;
        scopeTrace = "Incoming file transfer *reverse* Connection denied, doesn't pass security check";
        break;
    }
    if (!scope) {
        decision.Trace = scopeTrace;
        return decision;
    }
    if (facts.Temporary && facts.Whitelist) {
        decision.Trace = "Incoming DC Connection denied, whitelisting";
        return decision;
    }
    // The user's own other login may connect even when the retry flag is clear; nothing else.
    if (!facts.SenderIsAccount && !facts.DirectRetry) {
        decision.Trace = "Incoming DC Connection denied, connections to this contact were aborted";
        return decision;
    }
    // With Duplex set and no identity keys this is 2 | 8 = 10; with keys 2 | 8 | 4 = 14.
    decision.Answer = ANSWER_ACCEPTED | (facts.Duplex ? ANSWER_DUPLEX : 0) |
                      (facts.HoldsIdentityKeys ? ANSWER_IDENTITY_KEYS : 0);
    return decision;
}

std::string SafeContactName(const std::string& claimed)
{
    // The cut comes before the replacements, which swap one byte for one byte or drop it, so the
    // result never grows past the field.
    std::string cut = claimed.substr(0, PeerRecordText::Utf8Prefix(claimed, PeerHello::UserNameSize - 1));
    std::string name;
    for (char character : cut) {
        // Where char is signed, UTF-8 bytes from 0x80 up would be negative and count as control
        // characters without this cast.
        const auto byte = static_cast<unsigned char>(character);
        if (byte < 0x20 || byte == 0x7F)
            continue;
        switch (character) {
        case '/':
        case '\\':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|':
            name += '_';
            break;
        default:
            name += character;
            break;
        }
    }
    // Leading and trailing blanks and dots make names that some systems cannot keep.
    const auto first = name.find_first_not_of(" .");
    // A name of blanks and dots alone, such as ". .", also becomes "_".
    if (name.empty() || name == "." || name == ".." || first == std::string::npos)
        return "_";
    return name;
}

const char* AttemptText(int mode)
{
    return IsReverseMode(mode) ? "Reverse connection attempt" : "Connection attempt";
}

const char* SuccessText(int mode)
{
    return IsReverseMode(mode) ? "Reverse connection success" : "Connection success";
}

const char* FailureText(int mode)
{
    return IsReverseMode(mode) ? "Reverse connection denied/failed" : "Connection denied/failed";
}

const char* IncomingSuccessText(int mode, bool punched)
{
    if (IsReverseMode(mode))
        return punched ? "Incoming reverse NAT punch connection success" : "Incoming reverse connection success";
    return punched ? "Incoming NAT punch connection success" : "Incoming connection success";
}

} // namespace PeerSetup
