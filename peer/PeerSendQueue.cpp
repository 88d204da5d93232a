/*
 * Passes messages from many threads to one worker and keeps the one being sent until the peer has
 * acknowledged it. A message in the send queue becomes the unconfirmed one through BeginNext or
 * BeginPeeked, then leaves by ConfirmSent or comes back by ReturnUnconfirmed. One mutex guards the
 * lists and counters; Wake and EndLease lock it themselves, so neither may be called with it held.
 * A leased message that is copied out or deleted meanwhile is parked in m_Orphans until its last
 * lease ends, which keeps the worker's pointer valid.
 */
#include "peer/PeerSendQueue.h"

#include "core/XmlDocument.h"

#include <algorithm>

CPeerSendQueue::CLease::CLease(CPeerSendQueue* queue, const CXmlNode* node)
    : m_Queue(node ? queue : nullptr)
    , m_Node(node)
{
}

CPeerSendQueue::CLease::CLease(CLease&& other) noexcept
    : m_Queue(other.m_Queue)
    , m_Node(other.m_Node)
{
    // The source is emptied so that its destructor does not end the same lease a second time.
    other.m_Queue = nullptr;
    other.m_Node = nullptr;
}

CPeerSendQueue::CLease& CPeerSendQueue::CLease::operator=(CLease&& other) noexcept
{
    // The lease held so far ends first, and the swap then leaves `other` empty. A self-move has to
    // skip this, or it would end the very lease it should keep.
    if (this != &other) {
        Release();
        std::swap(m_Queue, other.m_Queue);
        std::swap(m_Node, other.m_Node);
    }
    return *this;
}

CPeerSendQueue::CLease::~CLease()
{
    Release();
}

void CPeerSendQueue::CLease::Release()
{
    if (m_Queue && m_Node)
        m_Queue->EndLease(m_Node);
    m_Queue = nullptr;
    m_Node = nullptr;
}

CPeerSendQueue::CPeerSendQueue() = default;

CPeerSendQueue::~CPeerSendQueue() = default;

void CPeerSendQueue::SetWakeHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_WakeHandler = std::move(handler);
}

void CPeerSendQueue::Wake()
{
    // Called under the lock, so that once SetWakeHandler(nullptr) returns no call is under way;
    // the handler only signals (it never blocks).
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_WakeHandler)
        m_WakeHandler();
}

void CPeerSendQueue::Append(Message message, bool important)
{
    if (!message)
        return;
    {
        // The scope closes before Wake, which locks the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(m_Lock);
        (important ? m_Send : m_Deferred).push_back(std::move(message));
    }
    Wake();
}

void CPeerSendQueue::AppendAll(std::deque<Message> messages)
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        for (auto& message : messages)
            if (message)
                m_Send.push_back(std::move(message));
    }
    Wake();
}

void CPeerSendQueue::PushFront(Message message)
{
    if (!message)
        return;
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Send.push_front(std::move(message));
        // The counter belongs to whatever is at the head, so the new head starts at zero. A
        // returned message pushed into second place loses its count.
        m_HeadReturns = 0;
    }
    Wake();
}

void CPeerSendQueue::PromoteDeferred()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // At most one message moves per call, so important ones appended afterwards wait behind a
    // single deferred message, not all of them.
    if (m_Send.empty() && !m_Deferred.empty()) {
        m_Send.push_back(std::move(m_Deferred.front()));
        m_Deferred.pop_front();
    }
}

bool CPeerSendQueue::HasMessages() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return !m_Send.empty();
}

bool CPeerSendQueue::HasDeferred() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return !m_Deferred.empty();
}

bool CPeerSendQueue::HasPending() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // Deferred and given-up messages do not count as pending.
    return !m_Send.empty() || m_Unconfirmed;
}

bool CPeerSendQueue::HasUnconfirmed() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Unconfirmed != nullptr;
}

// Needs the lock held, a non-empty m_Send and no unconfirmed message, which the move would delete.
// The return count travels with the message, and the next head starts at zero.
void CPeerSendQueue::BeginHead()
{
    m_Peeked = nullptr;
    m_Unconfirmed = std::move(m_Send.front());
    m_Send.pop_front();
    m_UnconfirmedReturns = m_HeadReturns;
    m_HeadReturns = 0;
}

bool CPeerSendQueue::IsLeased(const CXmlNode* node) const
{
    return std::find(m_Leased.begin(), m_Leased.end(), node) != m_Leased.end();
}

CPeerSendQueue::Message CPeerSendQueue::HandOut(Message message)
{
    if (!message || !IsLeased(message.get()))
        return message;
    // The worker is still reading it: the other thread gets its own copy.
    auto copy = std::make_unique<CXmlNode>(*message);
    m_Orphans.push_back(std::move(message));
    return copy;
}

void CPeerSendQueue::Dispose(Message message, std::vector<Message>& doomed)
{
    if (!message)
        return;
    if (IsLeased(message.get()))
        m_Orphans.push_back(std::move(message));
    else
        doomed.push_back(std::move(message));
}

void CPeerSendQueue::EndLease(const CXmlNode* node)
{
    // Declared before the lock, so it is destroyed after the unlock: deleting a message tree does
    // not hold up other threads.
    std::vector<Message> doomed;
    std::lock_guard<std::mutex> lock(m_Lock);
    // Removes one entry only. A message leased twice still has an entry after the first lease
    // ends, and its orphan is deleted with the last one.
    const auto lease = std::find(m_Leased.begin(), m_Leased.end(), node);
    if (lease != m_Leased.end())
        m_Leased.erase(lease);
    if (IsLeased(node))
        return;
    const auto orphan = std::find_if(m_Orphans.begin(), m_Orphans.end(),
        [node](const Message& message) { return message.get() == node; });
    if (orphan != m_Orphans.end()) {
        doomed.push_back(std::move(*orphan));
        m_Orphans.erase(orphan);
    }
}

CPeerSendQueue::CLease CPeerSendQueue::BeginNext()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Peeked = nullptr;
    // Going back this way is not counted as a return: a message with a count of 2 becomes the head
    // with 2 again, and BeginHead carries the 2 over.
    if (m_Unconfirmed) {
        m_Send.push_front(std::move(m_Unconfirmed));
        m_HeadReturns = m_UnconfirmedReturns;
    }
    if (m_Send.empty())
        return CLease();
    BeginHead();
    m_Leased.push_back(m_Unconfirmed.get());
    return CLease(this, m_Unconfirmed.get());
}

CPeerSendQueue::CLease CPeerSendQueue::PeekNext()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Peeked = nullptr;
    if (m_Send.empty())
        return CLease();
    m_Peeked = m_Send.front().get();
    m_Leased.push_back(m_Peeked);
    return CLease(this, m_Peeked);
}

bool CPeerSendQueue::BeginPeeked()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // The head may have changed since PeekNext, for instance by PushFront; comparing pointers
    // detects that, and the caller falls back to BeginNext.
    if (m_Unconfirmed || m_Send.empty() || !m_Peeked || m_Send.front().get() != m_Peeked)
        return false;
    BeginHead();
    return true;
}

CPeerSendQueue::Message CPeerSendQueue::ConfirmSent()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_UnconfirmedReturns = 0;
    if (m_Unconfirmed && IsLeased(m_Unconfirmed.get())) {
        m_Orphans.push_back(std::move(m_Unconfirmed));
        return nullptr;
    }
    return std::move(m_Unconfirmed);
}

void CPeerSendQueue::ReturnUnconfirmed()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!m_Unconfirmed)
            return;
        // With MaxReturns at 3, the first two returns put the message back with counts 1 and 2;
        // the third makes 3 and moves it to m_GivenUp, so the next message becomes the head.
        const int returns = m_UnconfirmedReturns + 1;
        m_UnconfirmedReturns = 0;
        if (returns >= MaxReturns) {
            m_GivenUp.push_back(std::move(m_Unconfirmed));
        } else {
            m_Send.push_front(std::move(m_Unconfirmed));
            m_HeadReturns = returns;
        }
    }
    Wake();
}

std::deque<CPeerSendQueue::Message> CPeerSendQueue::TakeGivenUp()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    std::deque<Message> messages;
    messages.swap(m_GivenUp);
    for (Message& message : messages)
        message = HandOut(std::move(message));
    return messages;
}

CPeerSendQueue::Message CPeerSendQueue::TakeNext()
{
    Message message;
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Peeked = nullptr;
    if (!m_Send.empty()) {
        message = HandOut(std::move(m_Send.front()));
        m_Send.pop_front();
        m_HeadReturns = 0;
    }
    return message;
}

std::deque<CPeerSendQueue::Message> CPeerSendQueue::TakeAll()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Peeked = nullptr;
    std::deque<Message> messages;
    messages.swap(m_Send);
    // Joined to the list before the loop, so that it too is copied if the worker still reads it.
    // Messages in m_GivenUp stay here for TakeGivenUp.
    if (m_Unconfirmed)
        messages.push_front(std::move(m_Unconfirmed));
    for (Message& message : messages)
        message = HandOut(std::move(message));
    m_UnconfirmedReturns = 0;
    m_HeadReturns = 0;
    return messages;
}

void CPeerSendQueue::DropDeferred()
{
    // Locals are destroyed in reverse order, so the dropped messages are deleted after the lock is
    // released.
    std::deque<Message> dropped;
    std::lock_guard<std::mutex> lock(m_Lock);
    dropped.swap(m_Deferred);
}

void CPeerSendQueue::Clear()
{
    std::vector<Message> doomed;
    std::deque<Message> droppedDeferred;
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Peeked = nullptr;
    for (Message& message : m_Send)
        Dispose(std::move(message), doomed);
    for (Message& message : m_GivenUp)
        Dispose(std::move(message), doomed);
    Dispose(std::move(m_Unconfirmed), doomed);
    m_Send.clear();
    m_GivenUp.clear();
    // Needs no lease check: leases are given only on messages taken from m_Send, and none moves
    // from there to the deferred queue.
    droppedDeferred.swap(m_Deferred);
    m_UnconfirmedReturns = 0;
    m_HeadReturns = 0;
}
