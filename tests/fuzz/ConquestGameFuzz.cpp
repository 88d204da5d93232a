// Feeds sequences of peer texts ("Conquest" and "ConquestReq" documents) and the user's own
// doings through the game's parser and message handling on a hand-set clock. The first byte
// chooses the side (starting or invited) and how the user answers the questions; then the input
// is split at NUL bytes, and each piece is:
//   "@k" + a byte   a key: the direction is the byte's low two bits
//   "@t" + a byte   that many seconds pass, then the keep-alive timer (and, once, the
//                   connection check) fires
//   "@s"            the user offers a stalemate
//   "@c"            the user closes the window
//   anything else   a document from the opponent
// After every piece the board must be whole (30 squares, pieces on squares, a state it knows),
// a finished or closed game must not have moved, no piece may make the game send more than a
// few messages, and a closed game sends nothing more.
#include "game/ConquestGame.h"
#include "game/ConquestMessages.h"
#include "core/XmlDocument.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/game/ConquestGameFakes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kMaxPieces = 256;
// A reply, a move and an answer to a question are the most one piece can make the game say.
constexpr std::size_t kMaxSentPerPiece = 3;

void Check(bool condition, const char* what)
{
    FuzzCheck("ConquestGameFuzz", condition, what);
}

void CheckBoard(const CConquestRules& rules)
{
    int squares = 0;
    for (std::uint8_t state = CConquestRules::Neutral; state <= CConquestRules::SolidGray; ++state)
        squares += rules.CountSquares(state);
    Check(squares == CConquestRules::SquareCount, "the board lost or gained squares");
    for (const CConquestCell& piece : {rules.GetBluePosition(), rules.GetGrayPosition()})
        Check(rules.GetSquare(piece.m_Row, piece.m_Column) != CConquestRules::NoSquare, "a piece off the board");
    const int state = rules.GetState();
    Check(state >= CConquestRules::OwnTurn && state <= CConquestRules::Joining, "an unknown state");
    Check(!rules.CanMove() || state == CConquestRules::OwnTurn, "a move allowed outside the own turn");
    const int winner = rules.GetWinner();
    Check(winner >= CConquestRules::NoPlayer && winner <= CConquestRules::GrayPlayer, "an unknown winner");
}

void Deliver(CFakeConquestSide& side, const std::string& text)
{
    CXmlDocument document;
    if (!document.LoadFromMemory(text.data(), text.size(), "UTF-8") || !document.GetRoot())
        return;
    const CXmlNode* root = document.GetRoot();
    if (root->GetName() == "ConquestReq") {
        // An invitation opens a window only for a GameID that can be a key.
        const CXmlNode* first = root->GetChildren();
        const std::string gameId = first && first->GetKind() == CXmlNode::Text ? first->GetContent() : std::string();
        if (IsValidGameId(gameId))
            Check(gameId.size() <= MaxGameIdBytes, "an oversized GameID taken");
        return;
    }
    if (const std::optional<CConquestMessage> message = ReadConquestMessage(root))
        side.m_Game.OnMessage(*message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t bits = data[0];
    std::int64_t clock = 1700000000;
    CFakeConquestSide side("Bob", clock);
    // Answers to the questions, one bit each, in the order they come.
    for (int bit = 2; bit < 8; ++bit)
        side.m_Answers.push_back((bits >> bit) & 1);
    side.m_DefaultAnswer = bits & 2;
    if (bits & 1)
        side.m_Game.BeginAsInviter("alice", "Bob");
    else
        side.m_Game.BeginAsInvited("alice", "Bob");

    bool connectChecked = false;
    const std::vector<std::string> pieces = SplitAtNul(data, size, 1);
    for (std::size_t i = 0; i < pieces.size() && i < kMaxPieces; ++i) {
        const std::string& piece = pieces[i];
        const bool wasClosed = side.m_Game.IsClosed();
        const CConquestRules before = side.m_Game.GetRules();
        side.TakeSent();
        if (piece.size() >= 2 && piece[0] == '@') {
            const std::uint8_t argument = piece.size() > 2 ? static_cast<std::uint8_t>(piece[2]) : 0;
            switch (piece[1]) {
            case 'k':
                side.m_Game.OnMove(static_cast<EConquestDirection>(argument & 3));
                break;
            case 't':
                clock += argument;
                side.Fire(EConquestTimer::KeepAlive);
                if (!connectChecked) {
                    connectChecked = true;
                    side.m_Unreachable = argument & 1;
                    side.Fire(EConquestTimer::ConnectCheck);
                }
                break;
            case 's':
                side.m_Game.OfferStalemate();
                break;
            case 'c':
                side.m_Game.OnClose();
                break;
            default:
                Deliver(side, piece);
                break;
            }
        } else {
            Deliver(side, piece);
        }
        const std::vector<std::string> sent = side.TakeSent();
        Check(sent.size() <= kMaxSentPerPiece, "one piece made the game say too much");
        Check(!wasClosed || sent.empty(), "a closed game spoke");
        const CConquestRules& after = side.m_Game.GetRules();
        CheckBoard(after);
        if (wasClosed || (before.IsOver() && after.IsOver()))
            Check(after.GetBluePosition() == before.GetBluePosition() &&
                      after.GetGrayPosition() == before.GetGrayPosition(),
                  "a piece moved in a finished game");
    }
    return 0;
}
