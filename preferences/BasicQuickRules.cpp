/*
 * Translates between the account's preference groups and the few simplified values of the page.
 * Reading folds several keys into one value; storing unfolds them again, but writes the sharing
 * and logging switches only when the box was changed or the folder does not exist. Settings finer
 * than the page can show therefore survive an untouched page. Both directions share the preset
 * table for the bandwidth.
 */
#include "preferences/BasicQuickRules.h"

#include "core/PreferenceStore.h"

namespace {

struct CBandwidthPreset
{
    int m_ChunkSize;
    int m_Connection;
};

// The index is the value of m_Bandwidth, so the order must stay that of the page's choice.
// Broadband and LAN share a block size and differ only in the connection kind, so a lookup has to
// compare both.
const CBandwidthPreset kPresets[] = {
    {CFileTransferPreferences::kDialUpChunkSize, CVoicePreferences::ConnectionDialUp},
    {CFileTransferPreferences::kBroadbandChunkSize, CVoicePreferences::ConnectionBroadband},
    {CFileTransferPreferences::kBroadbandChunkSize, CVoicePreferences::ConnectionLan},
};

constexpr int kPresetCount = static_cast<int>(sizeof kPresets / sizeof kPresets[0]);

} // namespace

int BandwidthPresetOf(int chunkSize, int connection)
{
    for (int preset = 0; preset < kPresetCount; ++preset) {
        if (kPresets[preset].m_ChunkSize == chunkSize && kPresets[preset].m_Connection == connection)
            return preset;
    }
    return CBasicQuickValues::BandwidthMixed;
}

CBasicQuickValues ReadBasicQuickValues(const CPreferenceStore& store)
{
    CBasicQuickValues values;
    values.m_Grouped = store.m_Chat.m_Grouped;
    values.m_ShowSend = store.m_Chat.m_ShowSend;
    values.m_DisplayInTaskbar = store.m_ContactListClient.m_DisplayInTaskbar;
    values.m_Bandwidth = BandwidthPresetOf(store.m_FileTransfer.m_ChunkSize, store.m_Voice.m_Connection);
    values.m_Sharing = !store.m_FileSharing.m_DisableFileSharing && store.m_FileSharing.m_EnableFileSharing;
    values.m_ShareFolder = store.m_FileSharing.m_ShareFolder;
    const CLoggingPreferences& logging = store.m_Logging;
    // With conversation logs on but conference logs off the box reads as off. Storing it untouched
    // keeps both switches as they are, provided the folder exists.
    values.m_Logging = logging.m_ChatLogging && logging.m_RoomLogging && logging.m_URLHistory;
    values.m_LogFolder = logging.m_ChatLocation;
    values.m_StatusProfile = store.m_StatusProfile.GetStatusProfile();
    return values;
}

CBasicQuickStored StoreBasicQuickValues(CPreferenceStore& store, const CBasicQuickValues& shown,
                                        const CBasicQuickValues& now,
                                        const std::function<bool(const wxString& folder)>& folderExists)
{
    // An empty folderExists counts as no folder existing; calling it would throw
    // std::bad_function_call.
    const auto exists = [&](const wxString& folder) { return !folder.empty() && folderExists && folderExists(folder); };
    CBasicQuickStored stored;

    store.m_Chat.m_Grouped = now.m_Grouped;
    store.m_Chat.m_ShowSend = now.m_ShowSend;
    store.m_ContactListClient.m_DisplayInTaskbar = now.m_DisplayInTaskbar;

    if (now.m_Bandwidth >= 0 && now.m_Bandwidth < kPresetCount) {
        store.m_FileTransfer.m_ChunkSize = kPresets[now.m_Bandwidth].m_ChunkSize;
        store.m_Voice.m_Connection = kPresets[now.m_Bandwidth].m_Connection;
    }

    CFileSharingPreferences& sharing = store.m_FileSharing;
    const bool shareFolderExists = exists(now.m_ShareFolder);
    if (shareFolderExists) {
        sharing.m_ShareFolder = now.m_ShareFolder;
    } else {
        // Without an existing folder sharing ends whatever the box says; m_DisableFileSharing then
        // changes only if the box was unticked.
        sharing.m_ShareFolder.clear();
        sharing.m_EnableFileSharing = false;
    }
    // With an existing folder an untouched box writes neither flag: sharing that is both enabled
    // and disabled shows as off and keeps that combination.
    if (!shown.m_Sharing && now.m_Sharing && shareFolderExists) {
        sharing.m_EnableFileSharing = true;
        sharing.m_DisableFileSharing = false;
    } else if (shown.m_Sharing && !now.m_Sharing) {
        sharing.m_EnableFileSharing = false;
        sharing.m_DisableFileSharing = true;
    }

    CLoggingPreferences& logging = store.m_Logging;
    const bool logFolderExists = exists(now.m_LogFolder);
    // Ticking the box counts only with an existing folder; without one the last branch switches
    // the logs off.
    if (!shown.m_Logging && now.m_Logging && logFolderExists) {
        logging.m_ChatLocation = now.m_LogFolder;
        stored.m_LogFolderTaken = true;
        logging.m_ChatLogging = true;
        logging.m_RoomLogging = true;
        logging.m_URLHistory = true;
    } else if (shown.m_Logging && !now.m_Logging) {
        // The event log's disk switch goes too, although the page does not show it.
        logging.m_ChatLogging = false;
        logging.m_RoomLogging = false;
        logging.m_LogEventsToDisk = false;
        logging.m_URLHistory = false;
    } else if (logFolderExists) {
        // The box did not change, so only the folder is stored and the logging switches keep their
        // values.
        logging.m_ChatLocation = now.m_LogFolder;
        stored.m_LogFolderTaken = true;
    } else {
        logging.m_ChatLocation.clear();
        logging.m_ChatLogging = false;
        logging.m_RoomLogging = false;
        logging.m_LogEventsToDisk = false;
        logging.m_URLHistory = false;
    }

    store.m_StatusProfile.SetStatusProfile(now.m_StatusProfile);
    return stored;
}
