#pragma once
// Alert sounds. Windows raise alerts through the program-wide player (GetSoundPlayer); tests
// put a recording fake in its place (SetSoundPlayer). Main thread only.

#include <wx/string.h>

#include <memory>

class CSoundPlayer
{
public:
    virtual ~CSoundPlayer() = default;
    // Starts playing the sound file and returns at once; false when it cannot be played.
    virtual bool Play(const wxString& file) = 0;
};

// Plays through libcanberra (the desktop's event-sound service).
class CCanberraSoundPlayer : public CSoundPlayer
{
public:
    CCanberraSoundPlayer();
    ~CCanberraSoundPlayer() override;
    CCanberraSoundPlayer(const CCanberraSoundPlayer&) = delete;
    CCanberraSoundPlayer& operator=(const CCanberraSoundPlayer&) = delete;

    bool Play(const wxString& file) override;

private:
    struct ca_context* m_Context = nullptr;
};

// The program-wide player: the desktop's (a CCanberraSoundPlayer that lives as long as the
// process) until another one is set.
CSoundPlayer& GetSoundPlayer();
// Replaces the program-wide player and hands back the one set before, null for the desktop's,
// which is never handed out; null restores the desktop's.
std::unique_ptr<CSoundPlayer> SetSoundPlayer(std::unique_ptr<CSoundPlayer> player);
