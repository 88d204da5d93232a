#pragma once
// The two peer messages of the game, read and built without a window.
//
// "ConquestReq": the invitation; the root's text is the GameID. "Conquest": everything after
// it; its "GameID" attribute names the game and it holds exactly one child element:
//   Resp         "T" accept, "F" decline               (the invited side, once)
//   Move         "NW", "NE", "SE" or "SW"              (the side that moved)
//   Tickle       "Tickle"                              (both, every 60 seconds)
//   Again        "Y" or "N"                            (both, after each game)
//   Close        empty                                 (the side that leaves a running game)
//   StalemateReq "0"                                   (the offering side)
//   Stalemate    "Y" agree, "N" refuse                 (the side that was offered)
// A "Conquest" without exactly one child element, or with a child of another name, is not a
// message of the game. A GameID comes from the peer: it is used only as a key, never shown.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CXmlMessage;
class CXmlNode;

enum class EConquestMessage
{
    Response,
    Move,
    Tickle,
    Again,
    Close,
    StalemateRequest,
    Stalemate
};

struct CConquestMessage
{
    EConquestMessage m_Kind = EConquestMessage::Tickle;
    std::string m_Text;
};

// The GameID of an invitation as a key of this program: not empty, at most this many bytes,
// no control bytes.
constexpr std::size_t MaxGameIdBytes = 200;
bool IsValidGameId(const std::string& gameId);

// The child element's name of a kind.
const char* GetConquestChildName(EConquestMessage kind);

// The message a "Conquest" root holds; none for anything else.
std::optional<CConquestMessage> ReadConquestMessage(const CXmlNode* root);

// "Conquest" with the GameID and one child holding the text.
std::unique_ptr<CXmlMessage> MakeConquestMessage(const std::string& gameId, EConquestMessage kind,
                                                 const std::string& text);
// "ConquestReq" with the GameID as its text.
std::unique_ptr<CXmlMessage> MakeConquestInvitation(const std::string& gameId);
// The starting side's GameID: its own user name, the contact's and the time, run together.
std::string MakeGameId(const std::string& ownUsername, const std::string& contactUsername, std::int64_t seconds);
