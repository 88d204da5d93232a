#pragma once
// The login server's RSA public key (hex of its DER encoding, 184 characters for its 512 bits),
// under which the login request enciphers the password and the session key. It belongs to the
// installation's server, so it is read from the installation file "TalveraConfig.ini" beside the
// program, key "ServerPublicKey"; the program has no key of its own. Main thread only.
#include <string>

// The key set by SetLoginServerKey, else the one read from the installation file on first use;
// empty when neither has one.
const std::string& GetLoginServerKey();
void SetLoginServerKey(const std::string& publicKeyHex);

// Reads "ServerPublicKey" from "<programFolder>/TalveraConfig.ini"; empty when missing or not hex.
std::string ReadLoginServerKey(const std::string& programFolder);
