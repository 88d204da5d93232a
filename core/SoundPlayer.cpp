#include "core/SoundPlayer.h"

#include "core/SoundLibraries.h"

#include <canberra.h>
#include <wx/filefn.h>
#include <wx/log.h>

CCanberraSoundPlayer::CCanberraSoundPlayer() = default;

CCanberraSoundPlayer::~CCanberraSoundPlayer()
{
    if (m_Context)
        ca_context_destroy(m_Context);
}

bool CCanberraSoundPlayer::Play(const wxString& file)
{
    if (file.empty() || !wxFileExists(file))
        return false;
    if (!m_Context) {
        QuietSoundLibraries();
        if (ca_context_create(&m_Context) != CA_SUCCESS) {
            m_Context = nullptr;
            return false;
        }
        ca_context_change_props(m_Context, CA_PROP_APPLICATION_NAME, "Talvera IM Client", nullptr);
    }
    // The user may replace a sound file at any time, so the service must not cache it.
    const int result = ca_context_play(m_Context, 0, CA_PROP_MEDIA_FILENAME,
                                       static_cast<const char*>(file.fn_str()),
                                       CA_PROP_CANBERRA_CACHE_CONTROL, "never", nullptr);
    if (result != CA_SUCCESS) {
        wxLogDebug("Alert sound %s not played: %s", file, ca_strerror(result));
        return false;
    }
    return true;
}

namespace {
// Never destroyed: libcanberra unloads its output module with the context, while a thread that
// has just played a sound may still be on its way out of that module (a crash at exit).
CSoundPlayer& DesktopPlayer()
{
    static CCanberraSoundPlayer* const player = new CCanberraSoundPlayer;
    return *player;
}

// A player set in the desktop's place; null while the desktop's plays.
std::unique_ptr<CSoundPlayer>& ReplacementPlayer()
{
    static std::unique_ptr<CSoundPlayer> player;
    return player;
}
} // namespace

CSoundPlayer& GetSoundPlayer()
{
    auto& player = ReplacementPlayer();
    return player ? *player : DesktopPlayer();
}

std::unique_ptr<CSoundPlayer> SetSoundPlayer(std::unique_ptr<CSoundPlayer> player)
{
    auto previous = std::move(ReplacementPlayer());
    ReplacementPlayer() = std::move(player);
    return previous;
}
