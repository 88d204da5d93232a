#include "transfer/RequestedFiles.h"

#include <algorithm>

void CRequestedFiles::Request(std::int32_t contactId, const std::string& name, const std::string& ownerPath)
{
    CRequest request;
    request.m_ContactId = contactId;
    request.m_Name = name;
    request.m_OwnerPath = ownerPath;
    m_Waiting.push_back(std::move(request));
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
    CRequest request;
    request.m_ContactId = kept.m_ContactId;
    request.m_Name = kept.m_Name;
    request.m_OwnerPath = kept.m_OwnerPath;
    request.m_Download = download;
    request.m_Size = kept.m_Size;
    m_Waiting.push_back(std::move(request));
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
    // A request that asked with the offer's size (a Resume's, or one left); one of another size
    // cannot be answered by this file.
    auto taken = std::find_if(m_Waiting.begin(), m_Waiting.end(), [&](const CRequest& request) {
        return of(request) && (request.m_Download != 0 || request.m_Left) && request.m_Size == size;
    });
    if (taken == m_Waiting.end())
        taken = std::find_if(m_Waiting.begin(), m_Waiting.end(), [&](const CRequest& request) {
            return of(request) && request.m_Download == 0 && !request.m_Left;
        });
    // Still an answer to one of the requests that wait: the oldest, whose download (if any) took
    // another file for it. Not that download's file, then: a new one that knows the path.
    bool sizeDiffers = false;
    if (taken == m_Waiting.end()) {
        taken = std::find_if(m_Waiting.begin(), m_Waiting.end(), of);
        sizeDiffers = true;
    }
    CAnswer answer;
    if (taken == m_Waiting.end())
        return answer;
    using EKind = CAnswer::EKind;
    answer.m_Kind = sizeDiffers || taken->m_Left ? EKind::Left
                    : taken->m_Download != 0     ? EKind::Resumed
                                                 : EKind::Browsed;
    answer.m_Download = answer.m_Kind == EKind::Resumed ? taken->m_Download : 0;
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
    if (from == to)
        return;
    const auto found = m_Downloads.find(from);
    if (found != m_Downloads.end()) {
        CDownload kept = std::move(found->second);
        m_Downloads.erase(found);
        m_Downloads[to] = std::move(kept);
    }
    for (CRequest& request : m_Waiting)
        if (request.m_Download == from)
            request.m_Download = to;
}

void CRequestedFiles::Detach(int download)
{
    if (download == 0)
        return;
    for (CRequest& request : m_Waiting) {
        if (request.m_Download == download) {
            request.m_Download = 0;
            request.m_Left = true;
        }
    }
}

void CRequestedFiles::Forget(int download)
{
    m_Downloads.erase(download);
    Detach(download);
}

int CRequestedFiles::FindReusable(const std::vector<CRowFacts>& rows) const
{
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CRowFacts& row = rows[i];
        if (!row.m_Live && row.m_Decided && !row.m_Cut && !row.m_HoldsBytes && !row.m_Complete && !IsAwaited(row.m_Id))
            return static_cast<int>(i);
    }
    return -1;
}

CRequestedFiles::CPlace CRequestedFiles::Place(const COffer& offer, const std::vector<CRowFacts>& rows)
{
    using EKind = CAnswer::EKind;
    using EAction = CPlace::EAction;
    CPlace place;
    if (offer.m_Requested)
        place.m_Answer = TakeAnswer(offer.m_ContactId, offer.m_Name, offer.m_Size);
    CAnswer& answer = place.m_Answer;
    const auto indexOf = [&](int id) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].m_Id == id)
                return static_cast<int>(i);
        return -1;
    };

    // The row whose own file this is.
    int own = -1;
    if (answer.m_Kind == EKind::Resumed) {
        own = indexOf(answer.m_Download);
        if (own < 0) {
            // Its row went without leaving the request: a new file all the same.
            answer.m_Kind = EKind::Left;
            answer.m_Download = 0;
        } else if (rows[static_cast<std::size_t>(own)].m_Live || rows[static_cast<std::size_t>(own)].m_Complete) {
            place.m_Action = EAction::Decline;
            return place;
        }
    } else {
        // Offers carry no path: a row's file is one of the same contact, name and size.
        for (const CRowFacts& row : rows) {
            if (row.m_Live && row.m_Size == offer.m_Size && offer.m_Requested && answer.m_Kind == EKind::Nothing &&
                FindOwnerPath(row.m_Id)) {
                place.m_Action = EAction::Decline;
                return place;
            }
        }
        // The first such cut download with a part to go on with, else the first at all.
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const CRowFacts& row = rows[i];
            if (!row.m_Cut || row.m_Size != offer.m_Size)
                continue;
            const std::string* ownerPath = FindOwnerPath(row.m_Id);
            if (answer.m_Kind != EKind::Nothing && !(ownerPath && *ownerPath == answer.m_OwnerPath))
                continue;
            if (own < 0 || (rows[static_cast<std::size_t>(own)].m_PartLength == 0 && row.m_PartLength > 0))
                own = static_cast<int>(i);
        }
    }

    // The offer goes on with its own row's part.
    if (own >= 0 && rows[static_cast<std::size_t>(own)].m_PartLength > 0) {
        const CRowFacts& row = rows[static_cast<std::size_t>(own)];
        Move(row.m_Id, offer.m_Id);
        place.m_Row = own;
        place.m_Action = EAction::GoOn;
        place.m_Path = row.m_Path;
        place.m_Offset = row.m_PartLength;
        return place;
    }
    const bool canceled = std::any_of(rows.begin(), rows.end(), [](const CRowFacts& row) {
        return row.m_Canceled && !row.m_Cut;
    });
    // Without a part, it is asked about in that row; bytes of that download in its file stay with
    // it, and the offer gets a row of its own.
    if (own >= 0 && !rows[static_cast<std::size_t>(own)].m_HoldsBytes && (offer.m_Requested || !canceled)) {
        Move(rows[static_cast<std::size_t>(own)].m_Id, offer.m_Id);
        place.m_Row = own;
        return place;
    }
    if (own >= 0 && answer.m_Kind == EKind::Resumed) {
        // Still the Resume's answer: a new file that knows the path.
        answer.m_Kind = EKind::Left;
        answer.m_Download = 0;
    }
    place.m_Row = FindReusable(rows);
    if (!offer.m_Requested && canceled) {
        // The user canceled this file before. A row it takes over keeps the path it answered only
        // for a file of its size: one of another size is another file.
        if (place.m_Row >= 0 && rows[static_cast<std::size_t>(place.m_Row)].m_Size == offer.m_Size)
            Move(rows[static_cast<std::size_t>(place.m_Row)].m_Id, offer.m_Id);
        place.m_Action = EAction::Refuse;
        return place;
    }
    if (answer.m_Kind == EKind::Browsed || answer.m_Kind == EKind::Left)
        Keep(offer.m_Id, offer.m_ContactId, offer.m_Name, offer.m_Size, answer.m_OwnerPath);
    return place;
}

std::vector<std::string> CRequestedFiles::GetWaiting(std::int32_t contactId, const std::string& name) const
{
    std::vector<std::string> paths;
    for (const CRequest& request : m_Waiting)
        if (request.m_ContactId == contactId && request.m_Name == name)
            paths.push_back(request.m_OwnerPath);
    return paths;
}
