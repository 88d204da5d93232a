#pragma once
// What the "Basic / Quick" page shows of the account's preference groups, and the simplified
// rules by which it writes its controls back: one bandwidth choice for the file-transfer block
// size and the voice connection kind, one check box for file sharing and one for the four
// logging switches, each with its folder. A folder that does not exist is never stored.

#include <wx/string.h>

#include <functional>

class CPreferenceStore;

struct CBasicQuickValues
{
    static constexpr int BandwidthMixed = -1;

    bool m_Grouped = false;
    bool m_ShowSend = false;
    bool m_DisplayInTaskbar = false;
    // 0 "Dial-up", 1 "Broadband", 2 "LAN", or BandwidthMixed.
    int m_Bandwidth = BandwidthMixed;
    // Sharing is enabled and not disabled.
    bool m_Sharing = false;
    wxString m_ShareFolder;
    // Conversation logs, conference logs and the URL history are all on.
    bool m_Logging = false;
    wxString m_LogFolder;
    wxString m_StatusProfile;
};

// The bandwidth preset whose block size and connection kind both match, else BandwidthMixed.
int BandwidthPresetOf(int chunkSize, int connection);

CBasicQuickValues ReadBasicQuickValues(const CPreferenceStore& store);

struct CBasicQuickStored
{
    // "ChatLocation" was set from the page: the URL history of that folder is to be merged.
    bool m_LogFolderTaken = false;
};

// Stores what the page holds now; `shown` is what it showed when it was last filled, which
// decides whether the sharing and logging boxes were switched. Mixed bandwidth keeps both keys.
CBasicQuickStored StoreBasicQuickValues(CPreferenceStore& store, const CBasicQuickValues& shown,
                                        const CBasicQuickValues& now,
                                        const std::function<bool(const wxString& folder)>& folderExists);
