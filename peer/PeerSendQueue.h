#pragma once
// The messages waiting for a contact's connection: the send queue (kept across disconnects until
// sent, relayed or dropped) and the deferred queue of lesser messages (dropped on disconnect; one
// moves up whenever the send queue is empty). Any thread appends; the connection's worker thread
// takes. The lock is held only for the list operation itself, never across network work.
//
// A message the worker is writing stays here as "unconfirmed" until the peer has acknowledged
// its last block: a connection that ends first puts it back at the head of the send queue, and a
// take-over moves it along with the queue. A message whose last acknowledgement was lost with
// the connection is therefore sent again (at least once: the framing has no message numbers by
// which the peer could drop the copy). A message that comes back unacknowledged MaxReturns times
// in a row (a peer that closes whenever it sees it) is given up instead, so that the messages
// behind it go on; the connection takes the given-up ones (TakeGivenUp) and reports them.
//
// The worker writes a message out where it lies, under a lease (BeginNext, PeekNext): while the
// lease lives the message stays alive and unchanged, whatever the other threads do with it
// meanwhile. One that leaves the queue under a lease leaves as a copy (taken over, taken for a
// relay) or is deleted when the lease ends (confirmed, cleared), so the common case copies nothing.
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CXmlNode;

class CPeerSendQueue
{
public:
    using Message = std::unique_ptr<CXmlNode>;
    static constexpr int MaxReturns = 3;

    // A message the worker reads in place; empty when there was none. The queue must outlive it.
    class CLease
    {
    public:
        CLease() = default;
        CLease(CLease&& other) noexcept;
        CLease& operator=(CLease&& other) noexcept;
        ~CLease();
        const CXmlNode* get() const { return m_Node; }
        const CXmlNode& operator*() const { return *m_Node; }
        const CXmlNode* operator->() const { return m_Node; }
        explicit operator bool() const { return m_Node != nullptr; }
        friend bool operator==(const CLease& lease, std::nullptr_t) { return !lease.m_Node; }
        friend bool operator!=(const CLease& lease, std::nullptr_t) { return lease.m_Node != nullptr; }

    private:
        friend class CPeerSendQueue;
        CLease(CPeerSendQueue* queue, const CXmlNode* node);
        void Release();

        CPeerSendQueue* m_Queue = nullptr;
        const CXmlNode* m_Node = nullptr;
    };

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
    // A message waits in the send queue or is unconfirmed.
    bool HasPending() const;
    bool HasUnconfirmed() const;
    Message TakeNext();
    // Worker: the head of the send queue becomes the unconfirmed message; returns it leased, to
    // write (empty when the queue is empty). An unconfirmed message left over goes back first.
    CLease BeginNext();
    // Worker: the head of the send queue leased, written ahead while the message before it is
    // still going out (empty when the queue is empty). BeginPeeked takes it later if it is still
    // the head then.
    CLease PeekNext();
    // Worker: when nothing is unconfirmed and the head of the send queue is still the message
    // PeekNext gave last, it becomes the unconfirmed message and true is returned; otherwise
    // nothing changes (BeginNext then takes whatever is next).
    bool BeginPeeked();
    // Worker: the peer acknowledged the whole unconfirmed message (or it cannot be written at
    // all); it leaves the queue. Returned for the worker to delete when it has time (null while
    // another lease still reads it; it is then deleted when that lease ends).
    Message ConfirmSent();
    // Worker: the connection ended before the acknowledgement; the message goes back to the head,
    // or, at its MaxReturns-th return in a row, among the given-up messages.
    void ReturnUnconfirmed();
    // Main thread: the given-up messages, oldest first.
    std::deque<Message> TakeGivenUp();
    // The unconfirmed message first, then the send queue (a take-over moves them to another
    // connection).
    std::deque<Message> TakeAll();
    void DropDeferred();
    // Deletes everything, the unconfirmed message too.
    void Clear();

private:
    void Wake();
    void BeginHead();
    bool IsLeased(const CXmlNode* node) const;
    // Lock held. What leaves the queue: the message itself, or a copy while it is leased (the
    // original then waits among the orphans for its lease to end).
    Message HandOut(Message message);
    // Lock held. A message the queue deletes: moved to `doomed` (deleted by the caller once the
    // lock is released), or among the orphans while it is leased.
    void Dispose(Message message, std::vector<Message>& doomed);
    void EndLease(const CXmlNode* node);

    mutable std::mutex m_Lock;
    std::deque<Message> m_Send;
    std::deque<Message> m_Deferred;
    Message m_Unconfirmed;
    int m_UnconfirmedReturns = 0; // how often m_Unconfirmed already came back unacknowledged
    int m_HeadReturns = 0;        // the same for the head of m_Send (0: not a returned message)
    std::deque<Message> m_GivenUp;
    // The message PeekNext gave, while it is still in m_Send: every other way out of m_Send
    // forgets it, so it never names a deleted message.
    const CXmlNode* m_Peeked = nullptr;
    std::vector<const CXmlNode*> m_Leased; // once per live lease
    std::vector<Message> m_Orphans;        // left the queue while leased
    std::function<void()> m_WakeHandler;
};
