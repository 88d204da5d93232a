#pragma once
// Where the program lives and whether the user's settings are kept beside it. Start-up sets both
// once, before any worker thread runs; everything after that only reads them.

#include <string>

// The folder that holds the program and "TalveraConfig.ini", without a trailing separator.
void SetProgramFolder(const std::string& folder);
const std::string& GetProgramFolder();

// True when the settings travel with the program, so stored paths are kept relative to its folder.
void SetSettingsWithProgram(bool withProgram);
bool GetSettingsWithProgram();
