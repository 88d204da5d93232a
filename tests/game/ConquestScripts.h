#pragma once
// Moves of whole games for the tests, blue first and then in turn, one direction text per move.
#include "game/ConquestRules.h"

#include <sstream>
#include <string>
#include <vector>

// Blue makes 16 squares solid in its 52nd move while gray steps between its start and (6, 7).
inline const char kBlueWinsGame[] =
    "SE NE NE SW SW NE NE SW SW NE NE SW SE NE SE SW NW NE SE SW NW NE SE SW SE NE SW SW NE NE SW SW "
    "NE NE SW SW NW NE NW SW SE NE NW SW SE NE NW SW SW NE NW SW SE NE NW SW SE NE NW SW NW NE NE SW "
    "SW NE NE SW SW NE NW SW SW NE NE SW SW NE NE SW SW NE SE SW SE NE NW SW SE NE NW SW SE NE SE SW "
    "SW NE NE SW SW NE NE";

inline std::vector<EConquestDirection> ParseMoves(const std::string& text)
{
    std::vector<EConquestDirection> moves;
    std::istringstream words(text);
    std::string word;
    while (words >> word)
        if (const std::optional<EConquestDirection> direction = ParseDirection(word))
            moves.push_back(*direction);
    return moves;
}
