#pragma once
// "File Transfer Preferences": block size and pacing of transfers, compression, automatic
// receiving, the receive and send folders, the limits of simultaneous transfers and retries.
//
// Only the block sizes 2048 ("Dial-up") and 8192 ("Broadband") survive a load, so those are
// the only ones the preferences page is offered.

#include <vector>

#include <wx/string.h>

#include "core/PreferenceGroup.h"

class CFileTransferPreferences : public CPreferenceGroup
{
public:
    static constexpr int kDialUpChunkSize = 2048;
    static constexpr int kBroadbandChunkSize = 8192;

    explicit CFileTransferPreferences(const CPreferenceContext& context);

    wxString GetGroupName() const override { return "File Transfer Preferences"; }
    void ResetDefaults() override;
    bool Load(wxConfigBase& config) override;
    bool Save(wxConfigBase& config) const override;

    // The program's "Downloads" folder in native form; empty when it does not exist.
    wxString GetDefaultReceiveFolder() const;

    // The block sizes a load keeps, in the order the page offers them.
    static const std::vector<int>& GetChunkSizes();
    // A block size as a load keeps it: 2048 stays, anything else is 8192.
    static int NormaliseChunkSize(int value);
    // The (translated) name of the block size a value loads as.
    static wxString ChunkSizeName(int value);
    // The block size of a name; a name that is not offered gives 2048.
    static int ChunkSizeFromName(const wxString& name);

    // Milliseconds the transfer thread pauses after each block: speed squared.
    int GetBlockPauseMilliseconds() const { return m_Speed * m_Speed; }

    int GetChunkSize() const { return m_ChunkSize; }
    bool IsAutoReceive() const { return m_AutoReceive; }
    bool IsPromptForDescription() const { return m_PromptForDescription; }
    bool IsShowManager() const { return m_ShowManager; }
    bool IsCompression() const { return m_Compression; }
    wxString GetDefaultReceivePath() const { return m_DefaultReceivePath; }
    wxString GetRecentSendPath() const { return m_RecentSendPath; }
    wxString GetLastReceivePath() const { return m_LastReceivePath; }
    int GetMaxUploads() const { return m_MaxUploads; }
    int GetMaxDownloads() const { return m_MaxDownloads; }
    int GetRetryTimes() const { return m_RetryTimes; }
    int GetRetryInterval() const { return m_RetryInterval; }
    bool IsRetryLogsIn() const { return m_RetryLogsIn; }
    int GetSpeed() const { return m_Speed; }

    void SetDefaultReceivePath(const wxString& path) { m_DefaultReceivePath = path; }
    void SetRecentSendPath(const wxString& path) { m_RecentSendPath = path; }
    void SetLastReceivePath(const wxString& path) { m_LastReceivePath = path; }

    // Written directly by the preferences page and the File Transfer Manager.
    int m_ChunkSize = kBroadbandChunkSize;
    bool m_AutoReceive = false;
    bool m_PromptForDescription = true;
    bool m_ShowManager = true;
    bool m_Compression = false;
    wxString m_DefaultReceivePath;
    wxString m_RecentSendPath;
    wxString m_LastReceivePath; // this run only, not stored
    int m_MaxUploads = 4;       // 0 = no limit
    int m_MaxDownloads = 4;     // 0 = no limit
    int m_RetryTimes = 3;
    int m_RetryInterval = 60; // seconds
    bool m_RetryLogsIn = true;
    int m_Speed = 3;

private:
    const CPreferenceContext& m_Context;
};
