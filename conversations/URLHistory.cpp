#include "conversations/URLHistory.h"

#include "conversations/LogFormat.h"
#include "session/LoginFrame.h"

#include <wx/log.h>

#include <ctime>
#include <limits>

namespace {

std::int32_t NowTimestamp()
{
    const std::time_t now = std::time(nullptr);
    return now > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                          : static_cast<std::int32_t>(now);
}

} // namespace

CURLHistory::CURLHistory(CClientCore& account) : m_Account(account) {}

void CURLHistory::Load(wxConfigBase&)
{
    LoadFile();
}

int CURLHistory::AddUrls(const std::string& text, const std::string& sender)
{
    const std::size_t before = m_List.GetCount();
    ExtractURLs(m_List, text, sender, NowTimestamp());
    return static_cast<int>(m_List.GetCount() - before);
}

std::string CURLHistory::GetFilePath() const
{
    const std::string folder = m_Account.GetPreferences().m_Logging.GetLogFolder().utf8_string();
    const std::string name = SanitizeLogName(m_Account.GetUsername());
    if (folder.empty() || name.empty())
        return std::string();
    return folder + name + "URLs.xml";
}

bool CURLHistory::HasLogFolder() const
{
    return IsLogFolder(m_Account.GetPreferences().m_Logging.GetLogFolder().utf8_string());
}

bool CURLHistory::LoadFile()
{
    if (!HasLogFolder())
        return false;
    const std::string path = GetFilePath();
    if (!IsLogFile(path))
        return true;
    if (!m_List.Load(path))
        wxLogWarning("The URL history %s could not be read.", wxString::FromUTF8(path));
    return true;
}

bool CURLHistory::SaveFile()
{
    if (!m_Account.GetPreferences().m_Logging.IsURLHistory() || !HasLogFolder())
        return true;
    const std::string path = GetFilePath();
    if (path.empty())
        return true;
    if (m_List.Save(path))
        return true;
    wxLogWarning("The URL history %s could not be written.", wxString::FromUTF8(path));
    return false;
}

CURLHistory* GetAccountURLHistory(CClientCore& account)
{
    return dynamic_cast<CURLHistory*>(account.GetUrlHistory());
}

void InstallURLHistory()
{
    GetLoginFrameServices().m_Environment.m_MakeUrlHistory = [](CClientCore& account) {
        return std::unique_ptr<CAccountUrlHistory>(std::make_unique<CURLHistory>(account));
    };
}
