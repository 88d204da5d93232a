#pragma once
// The messages waiting for a contact's connection: the send queue (kept across disconnects until
// sent, relayed or dropped) and the deferred queue of lesser messages (dropped on disconnect; one
// moves up whenever the send queue is empty). Any thread appends; the connection's worker thread
// takes. The lock is held only for the list operation itself, never across network work.
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class CXmlNode;

class CPeerSendQueue
{
public:
    using Message = std::unique_ptr<CXmlNode>;

    CPeerSendQueue();
    ~CPeerSendQueue();

    // Called after every append (the worker wakes its transport); it must not block and must not
    // call back into the queue.
    void SetWakeHandler(std::function<void()> handler);

    // `important`: the send queue; else the deferred queue.
    void Append(Message message, bool important = true);
    void AppendAll(std::deque<Message> messages);
    void PushFront(Message message);

    // Moves the first deferred message up when the send queue is empty.
    void PromoteDeferred();
    bool HasMessages() const;
    bool HasDeferred() const;
    Message TakeNext();
    // The send queue as it is (a take-over moves it to another connection).
    std::deque<Message> TakeAll();
    void DropDeferred();
    void Clear();

private:
    void Wake();

    mutable std::mutex m_Lock;
    std::deque<Message> m_Send;
    std::deque<Message> m_Deferred;
    std::function<void()> m_WakeHandler;
};
