#pragma once
// The session key of the fuzz targets whose inputs are enciphered: seeds made with it
// (tests/tools/FuzzSeeds.cpp) reach past the cipher into what lies behind it.
#include "core/CryptoKeys.h"

#include <string>

constexpr const char* kFuzzSessionKey = "0123456789abcdef";

inline const CCryptoKeys& FuzzSessionKeys()
{
    static CCryptoKeys* keys = [] {
        auto* made = new CCryptoKeys();
        made->SetSessionKey(std::string(kFuzzSessionKey));
        return made;
    }();
    return *keys;
}
