#include "peer/PeerSendQueue.h"

#include "core/XmlDocument.h"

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
        m_HeadReturns = 0;
    }
    Wake();
}

void CPeerSendQueue::PromoteDeferred()
{
    std::lock_guard<std::mutex> lock(m_Lock);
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
    return !m_Send.empty() || m_Unconfirmed;
}

bool CPeerSendQueue::HasUnconfirmed() const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Unconfirmed != nullptr;
}

void CPeerSendQueue::BeginHead()
{
    m_Peeked = nullptr;
    m_Unconfirmed = std::move(m_Send.front());
    m_Send.pop_front();
    m_UnconfirmedReturns = m_HeadReturns;
    m_HeadReturns = 0;
}

CPeerSendQueue::Message CPeerSendQueue::BeginNext()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Peeked = nullptr;
    if (m_Unconfirmed) {
        m_Send.push_front(std::move(m_Unconfirmed));
        m_HeadReturns = m_UnconfirmedReturns;
    }
    if (m_Send.empty())
        return nullptr;
    BeginHead();
    // The worker writes a copy: the original may move to another connection meanwhile.
    return std::make_unique<CXmlNode>(*m_Unconfirmed);
}

CPeerSendQueue::Message CPeerSendQueue::PeekNext()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Peeked = nullptr;
    if (m_Send.empty())
        return nullptr;
    m_Peeked = m_Send.front().get();
    return std::make_unique<CXmlNode>(*m_Send.front());
}

bool CPeerSendQueue::BeginPeeked()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Unconfirmed || m_Send.empty() || !m_Peeked || m_Send.front().get() != m_Peeked)
        return false;
    BeginHead();
    return true;
}

void CPeerSendQueue::ConfirmSent()
{
    Message confirmed;
    std::lock_guard<std::mutex> lock(m_Lock);
    confirmed.swap(m_Unconfirmed);
    m_UnconfirmedReturns = 0;
}

void CPeerSendQueue::ReturnUnconfirmed()
{
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        if (!m_Unconfirmed)
            return;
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
    return messages;
}

CPeerSendQueue::Message CPeerSendQueue::TakeNext()
{
    Message message;
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Peeked = nullptr;
    if (!m_Send.empty()) {
        message = std::move(m_Send.front());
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
    if (m_Unconfirmed)
        messages.push_front(std::move(m_Unconfirmed));
    m_UnconfirmedReturns = 0;
    m_HeadReturns = 0;
    return messages;
}

void CPeerSendQueue::DropDeferred()
{
    std::deque<Message> dropped;
    std::lock_guard<std::mutex> lock(m_Lock);
    dropped.swap(m_Deferred);
}

void CPeerSendQueue::Clear()
{
    std::deque<Message> dropped;
    std::deque<Message> droppedDeferred;
    std::deque<Message> droppedGivenUp;
    Message droppedUnconfirmed;
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Peeked = nullptr;
    dropped.swap(m_Send);
    droppedDeferred.swap(m_Deferred);
    droppedGivenUp.swap(m_GivenUp);
    droppedUnconfirmed.swap(m_Unconfirmed);
    m_UnconfirmedReturns = 0;
    m_HeadReturns = 0;
}
