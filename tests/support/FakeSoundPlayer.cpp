/*
 * Appends each requested file to a list and returns the preset result.
 */
#include "support/FakeSoundPlayer.h"

bool CFakeSoundPlayer::Play(const wxString& file)
{
    m_Played.push_back(file);
    return m_Result;
}
