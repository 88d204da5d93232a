#pragma once
// A sound player that records what would have played; install it with SetSoundPlayer.

#include "core/SoundPlayer.h"

#include <vector>

class CFakeSoundPlayer : public CSoundPlayer
{
public:
    bool Play(const wxString& file) override;

    std::vector<wxString> m_Played;
    // What Play reports; the file is recorded either way.
    bool m_Result = true;
};
