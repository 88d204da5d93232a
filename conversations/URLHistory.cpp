/*
 * Ties one account's URL list to its XML file and picks the cheaper way to write it. LoadFile and
 * SaveFile bring file and list into step, which m_FileInStep records; AddUrls clears the flag when
 * trimming drops records, and Save appends only while it holds. WritablePath gates both ways of
 * writing, and NoteWrite turns their results into one event log entry per run of failures.
 */
#include "conversations/URLHistory.h"

#include "conversations/LogFormat.h"
#include "core/FileLayer.h"
#include "session/LoginFrame.h"

#include <wx/log.h>

#include <cerrno>
#include <ctime>
#include <limits>

namespace {

std::int32_t NowTimestamp()
{
    // A clock beyond the 32-bit range is held at 2147483647, as a plain cast could wrap to a
    // negative date.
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
    const std::size_t before = m_List.GetUnsaved().size();
    ExtractURLs(m_List, text, sender, NowTimestamp());
    // Counted before trimming, since Trim can take unsaved records out too and would make the
    // difference too small.
    const int added = static_cast<int>(m_List.GetUnsaved().size() - before);
    // Trimmed records leave the file behind: the next write is a whole one.
    if (m_List.Trim())
        m_FileInStep = false;
    return added;
}

void CURLHistory::Save()
{
    const std::string path = WritablePath();
    if (path.empty())
        return;
    // With no file there, nothing exists to insert before, so the whole list is written.
    if (!m_FileInStep || !IsLogFile(path)) {
        SaveFile();
        return;
    }
    if (m_List.GetUnsaved().empty())
        return;
    const int error = InsertBeforeTail(path, CURLList::FileTail(), CURLList::RecordsToXml(m_List.GetUnsaved()));
    // A file not in this history's form is written anew.
    if (error == EILSEQ) {
        SaveFile();
        return;
    }
    // On failure the records stay unsaved, so the next Save tries them again.
    if (NoteWrite(error, path))
        m_List.MarkSaved();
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
    // Only a list that was empty is then what the file holds.
    const bool empty = m_List.GetCount() == 0;
    if (!m_List.Load(path)) {
        wxLogWarning("The URL history %s could not be read.", wxString::FromUTF8(path));
        return true;
    }
    // Records already in the list may be missing from the file, and trimmed ones are still in it;
    // either way the next Save must write the whole list.
    m_FileInStep = empty && !m_List.Trim();
    // Loading adds records as unsaved like any others; left so, they would be appended to the file
    // a second time.
    if (m_FileInStep)
        m_List.MarkSaved();
    return true;
}

std::string CURLHistory::WritablePath() const
{
    if (!m_Account.GetPreferences().m_Logging.IsURLHistory() || !HasLogFolder())
        return std::string();
    return GetFilePath();
}

bool CURLHistory::NoteWrite(int error, const std::string& path)
{
    if (error == 0) {
        m_WriteFailed = false;
        return true;
    }
    if (!m_WriteFailed)
        m_Account.PostEventLogEntry(nullptr, "URL history not written",
                                    wxString::FromUTF8(path + ": " + DescribeFileError(error)));
    m_WriteFailed = true;
    return false;
}

bool CURLHistory::SaveFile()
{
    const std::string path = WritablePath();
    if (path.empty())
        return true;
    if (!NoteWrite(ReplaceWholeFile(path, m_List.ToXml(), 0600), path))
        return false;
    m_List.MarkSaved();
    m_FileInStep = true;
    return true;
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
