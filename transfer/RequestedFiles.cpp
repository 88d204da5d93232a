#include "transfer/RequestedFiles.h"

#include <algorithm>

void CRequestedFiles::Request(std::int32_t contactId, const std::string& name, const std::string& ownerPath)
{
    m_Waiting.push_back({contactId, name, ownerPath, 0, 0});
}

void CRequestedFiles::Keep(int download, std::int32_t contactId, const std::string& name, std::uint32_t size,
                           const std::string& ownerPath)
{
    m_Downloads[download] = {contactId, name, size, ownerPath};
}

const std::string* CRequestedFiles::RequestAgain(int download)
{
    const auto found = m_Downloads.find(download);
    if (found == m_Downloads.end())
        return nullptr;
    const CDownload& kept = found->second;
    m_Waiting.push_back({kept.m_ContactId, kept.m_Name, kept.m_OwnerPath, download, kept.m_Size});
    return &kept.m_OwnerPath;
}

const std::string* CRequestedFiles::FindOwnerPath(int download) const
{
    const auto found = m_Downloads.find(download);
    return found == m_Downloads.end() ? nullptr : &found->second.m_OwnerPath;
}

CRequestedFiles::CAnswer CRequestedFiles::TakeAnswer(std::int32_t contactId, const std::string& name,
                                                     std::uint32_t size)
{
    const auto of = [&](const CRequest& request) {
        return request.m_ContactId == contactId && request.m_Name == name;
    };
    // A Resume's request when the offer is of its download's size; a Resume of another size
    // cannot be answered by this file.
    auto taken = std::find_if(m_Waiting.begin(), m_Waiting.end(), [&](const CRequest& request) {
        return of(request) && request.m_Download != 0 && request.m_Size == size;
    });
    if (taken == m_Waiting.end())
        taken = std::find_if(m_Waiting.begin(), m_Waiting.end(),
                             [&](const CRequest& request) { return of(request) && request.m_Download == 0; });
    CAnswer answer;
    if (taken == m_Waiting.end())
        return answer;
    answer.m_Kind = taken->m_Download != 0 ? CAnswer::EKind::Resumed : CAnswer::EKind::Browsed;
    answer.m_Download = taken->m_Download;
    answer.m_OwnerPath = taken->m_OwnerPath;
    m_Waiting.erase(taken);
    return answer;
}

int CRequestedFiles::TakeRefusal(std::int32_t contactId, const std::string& ownerPath)
{
    const auto taken = std::find_if(m_Waiting.begin(), m_Waiting.end(), [&](const CRequest& request) {
        return request.m_ContactId == contactId && request.m_OwnerPath == ownerPath;
    });
    if (taken == m_Waiting.end())
        return 0;
    const int download = taken->m_Download;
    m_Waiting.erase(taken);
    return download;
}

bool CRequestedFiles::IsAwaited(int download) const
{
    return download != 0 && std::any_of(m_Waiting.begin(), m_Waiting.end(),
                                        [&](const CRequest& request) { return request.m_Download == download; });
}

void CRequestedFiles::Move(int from, int to)
{
    const auto found = m_Downloads.find(from);
    if (found == m_Downloads.end() || from == to)
        return;
    CDownload kept = std::move(found->second);
    m_Downloads.erase(found);
    m_Downloads[to] = std::move(kept);
    for (CRequest& request : m_Waiting)
        if (request.m_Download == from)
            request.m_Download = to;
}

void CRequestedFiles::Forget(int download)
{
    m_Downloads.erase(download);
    m_Waiting.erase(std::remove_if(m_Waiting.begin(), m_Waiting.end(),
                                   [&](const CRequest& request) { return request.m_Download == download; }),
                    m_Waiting.end());
}

std::vector<std::string> CRequestedFiles::GetWaiting(std::int32_t contactId, const std::string& name) const
{
    std::vector<std::string> paths;
    for (const CRequest& request : m_Waiting)
        if (request.m_ContactId == contactId && request.m_Name == name)
            paths.push_back(request.m_OwnerPath);
    return paths;
}
