/*
 * Keeps the queue of waiting conversations along with the current and the chosen one, and works
 * out from them when the window should switch. OnMessageArrived fills the queue at the back,
 * RollToNext and Select take ids out, and SendingLine words the prompt from what is left.
 */
#include "conversations/RollQueue.h"

#include <algorithm>

bool CRollQueue::IsWaiting(std::int32_t id) const
{
    return std::find(m_Waiting.begin(), m_Waiting.end(), id) != m_Waiting.end();
}

void CRollQueue::Remove(std::int32_t id)
{
    m_Waiting.erase(std::remove(m_Waiting.begin(), m_Waiting.end(), id), m_Waiting.end());
}

void CRollQueue::Select(std::int32_t id, bool chosen)
{
    if (m_Current != 0 && m_Current != id)
        Remove(m_Current);
    m_Current = id;
    if (chosen)
        m_Chosen = id;
}

bool CRollQueue::OnMessageArrived(std::int32_t id, bool inputEmpty)
{
    if (!m_On || id == 0)
        return false;
    // Judged before the id is queued; afterwards the queue would never be empty and no switch
    // could follow.
    const bool switchNow = m_Waiting.empty() && (m_Chosen == SystemContactId || (inputEmpty && m_Chosen == 0));
    if (!IsWaiting(id))
        m_Waiting.push_back(id);
    return switchNow;
}

std::int32_t CRollQueue::RollToNext(std::int32_t id)
{
    if (!m_On)
        return 0;
    // Zero lets a later arrival switch again while the input is empty and nothing waits.
    m_Chosen = 0;
    Remove(id);
    return m_Waiting.empty() ? 0 : m_Waiting.front();
}

std::string CRollQueue::SendingLine(std::int32_t id, const std::string& alias, bool inputEmpty)
{
    if (id == 0)
        return std::string();
    std::string line = "Sending to: " + alias;
    if (!inputEmpty || m_Waiting.empty())
        return line;
    if (m_Waiting.front() != id || m_Waiting.size() > 1)
        return line + " (Press enter to skip)";
    if (id == SystemContactId) {
        m_Waiting.clear();
        return line;
    }
    return line + " (Press enter for no response)";
}
