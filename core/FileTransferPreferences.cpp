/*
 * Fills the transfer settings in three stages: the constructor sets defaults, Load lays stored
 * values over them, and Load then repairs what the disk or the allowed ranges no longer support.
 * Because each read passes the current member as its fallback, the defaults must be in place
 * before Load runs. The public members can be written directly with no checks, so the ranges hold
 * right after a load and not necessarily later. The chunk size helpers are static and share one
 * rule, NormaliseChunkSize.
 */
#include "core/FileTransferPreferences.h"

#include <algorithm>

#include <wx/confbase.h>
#include <wx/filefn.h>
#include <wx/intl.h>

#include "core/PreferenceReading.h"

namespace
{

void Clamp(int& value, int low, int high)
{
    value = std::clamp(value, low, high);
}

} // namespace

// The context is kept as a reference, so it must outlive this object. It is bound before the body
// runs, which ResetDefaults needs to find the receive folder.
CFileTransferPreferences::CFileTransferPreferences(const CPreferenceContext& context) : m_Context(context)
{
    ResetDefaults();
}

wxString CFileTransferPreferences::GetDefaultReceiveFolder() const
{
    return m_Context.DefaultFolder("Downloads");
}

void CFileTransferPreferences::ResetDefaults()
{
    m_ChunkSize = kBroadbandChunkSize;
    m_AutoReceive = false;
    m_PromptForDescription = true;
    m_ShowManager = true;
    m_Compression = false;
    m_DefaultReceivePath = GetDefaultReceiveFolder();
    m_RecentSendPath.clear();
    m_LastReceivePath.clear();
    m_MaxUploads = 4;
    m_MaxDownloads = 4;
    m_RetryTimes = 3;
    m_RetryInterval = 60;
    m_RetryLogsIn = true;
    m_Speed = 3;
}

bool CFileTransferPreferences::Load(wxConfigBase& config)
{
    {
        // The inner block ends the group scope once reading is done; the checks below work on
        // members alone.
        CConfigGroupScope scope(config, GetGroupName());
        ReadPreferencePath(config, m_Context, "DefaultReceivePath", m_DefaultReceivePath);
        ReadPreferencePath(config, m_Context, "RecentSendPath", m_RecentSendPath);
        ReadInt(config, "ChunkSize", m_ChunkSize);
        config.Read("Compression", &m_Compression, m_Compression);
        config.Read("AutoReceive", &m_AutoReceive, m_AutoReceive);
        config.Read("PromptForDescription", &m_PromptForDescription, m_PromptForDescription);
        config.Read("ShowManager", &m_ShowManager, m_ShowManager);
        ReadInt(config, "MaxUploads", m_MaxUploads);
        ReadInt(config, "MaxDownloads", m_MaxDownloads);
        ReadInt(config, "RetryTimes", m_RetryTimes);
        ReadInt(config, "RetryInterval", m_RetryInterval);
        config.Read("RetryLogsIn", &m_RetryLogsIn, m_RetryLogsIn);
        ReadInt(config, "Speed", m_Speed);
    }
    // A stored folder may have been deleted or unmounted since the last save, so it is tested on
    // every load and replaced by the default folder.
    if (m_DefaultReceivePath.empty() || !wxDirExists(m_DefaultReceivePath)) {
        m_DefaultReceivePath = GetDefaultReceiveFolder();
        // Nowhere to put files that nobody was asked about.
        if (m_DefaultReceivePath.empty())
            m_AutoReceive = false;
    }
    // Unlike the receive folder, this path has no substitute; empty simply means none is
    // remembered.
    if (!m_RecentSendPath.empty() && !wxDirExists(m_RecentSendPath))
        m_RecentSendPath.clear();
    // A stored 4096, for example, becomes 8192.
    m_ChunkSize = NormaliseChunkSize(m_ChunkSize);
    Clamp(m_MaxDownloads, 0, 99);
    Clamp(m_MaxUploads, 0, 99);
    Clamp(m_RetryTimes, 0, 99);
    // A stored 5 is raised to 10 seconds and 1200 is lowered to 999.
    Clamp(m_RetryInterval, 10, 999);
    // The pause is the square of this value, so the cap of 40 limits it to 1600 ms per block.
    Clamp(m_Speed, 0, 40);
    return true;
}

bool CFileTransferPreferences::Save(wxConfigBase& config) const
{
    CConfigGroupScope scope(config, GetGroupName());
    config.Write("ChunkSize", static_cast<long>(m_ChunkSize));
    config.Write("Compression", m_Compression);
    config.Write("AutoReceive", m_AutoReceive);
    config.Write("PromptForDescription", m_PromptForDescription);
    config.Write("DefaultReceivePath", m_Context.PathToConfig(m_DefaultReceivePath));
    config.Write("RecentSendPath", m_Context.PathToConfig(m_RecentSendPath));
    config.Write("ShowManager", m_ShowManager);
    config.Write("MaxUploads", static_cast<long>(m_MaxUploads));
    config.Write("MaxDownloads", static_cast<long>(m_MaxDownloads));
    config.Write("RetryTimes", static_cast<long>(m_RetryTimes));
    config.Write("RetryInterval", static_cast<long>(m_RetryInterval));
    config.Write("RetryLogsIn", m_RetryLogsIn);
    config.Write("Speed", static_cast<long>(m_Speed));
    return true;
}

const std::vector<int>& CFileTransferPreferences::GetChunkSizes()
{
    // Static storage keeps the returned reference valid for callers.
    static const std::vector<int> sizes = {kDialUpChunkSize, kBroadbandChunkSize};
    return sizes;
}

int CFileTransferPreferences::NormaliseChunkSize(int value)
{
    return value == kDialUpChunkSize ? kDialUpChunkSize : kBroadbandChunkSize;
}

wxString CFileTransferPreferences::ChunkSizeName(int value)
{
    return NormaliseChunkSize(value) == kDialUpChunkSize ? _("Dial-up") : _("Broadband");
}

int CFileTransferPreferences::ChunkSizeFromName(const wxString& name)
{
    // Names are compared in translated form, so the name must come from the language now in use.
    for (const int size : GetChunkSizes()) {
        if (name == ChunkSizeName(size))
            return size;
    }
    return kDialUpChunkSize;
}
