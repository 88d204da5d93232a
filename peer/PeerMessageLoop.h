#pragma once
// The message loops of a conversation connection, run by its worker thread after the handshake:
// CMessageLoop (turn-taking, for peers that did not announce duplex framing) and
// CDuplexMessageLoop (acknowledged full duplex). Both send the messages of a CPeerSendQueue and
// hand every received message to their host.
//
// Host contract (called on the loop's thread only):
//  - OnSendingMessage: a message started going out (its first block is written; the connection
//    restarts its idle timer).
//  - OnMessageReceived: a parsed message whose root's "BuddyID" is the contact's user id; the host
//    owns it and posts it on.
//  - OnMessageConfirmed: the peer acknowledged the last block of the message that was going out.
//  - OnTrace: internal diagnostics, never shown to the user.
// Run returns when RequestStop was called or the stream closed (peer gone, Shutdown from another
// thread, or a broken or unparsable message, after which the loop shuts the transport itself).
// The end-of-loop work (event log, disconnect) is the caller's. A message is confirmed to the queue
// only when the acknowledgement of its last block has been read; a loop that ends before that
// returns it to the head of the queue. With a display backlog, each message handed to the host
// holds its size there, and a new message's first block is not acknowledged while the backlog is
// past its bound: the peer waits until the windows caught up.
#include "peer/BlockCodec.h"
#include "peer/DisplayBacklog.h"
#include "peer/MessageReceiver.h"
#include "peer/MessageSender.h"
#include "peer/PeerMessageCodec.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

class CByteTransport;
class CCryptoKeys;
class CPeerSendQueue;
class CXmlDocument;

class CMessageLoopHost
{
public:
    virtual ~CMessageLoopHost() = default;
    virtual void OnSendingMessage() {}
    virtual void OnMessageReceived(std::unique_ptr<CXmlDocument> message) = 0;
    virtual void OnMessageConfirmed() {}
    virtual void OnTrace(const std::string& text) { (void)text; }
};

struct PeerLoopSettings
{
    std::int32_t ContactId = 0;
    bool Outgoing = false; // this side made the TCP connection
    bool Utf8 = false;     // messages go out as UTF-8, else ISO-8859-1
    // Longest idle wait of a pass; new input, a queued message or a stop end it at once.
    std::chrono::milliseconds IdleWait{100};
    // What awaits display of this connection's messages; null: not counted.
    std::shared_ptr<CDisplayBacklog> Backlog;
};

class CPeerMessageLoop
{
public:
    CPeerMessageLoop(CByteTransport& transport, const CCryptoKeys& keys, CPeerSendQueue& queue,
        CMessageLoopHost& host, const PeerLoopSettings& settings, EAcknowledgement acknowledgement);
    virtual ~CPeerMessageLoop();
    CPeerMessageLoop(const CPeerMessageLoop&) = delete;
    CPeerMessageLoop& operator=(const CPeerMessageLoop&) = delete;

    void Run();
    // One pass; false once the loop is over.
    bool RunPass();
    // Any thread: ends Run after the current pass.
    void RequestStop();

protected:
    virtual bool Pass() = 0;

    // Takes the next queued message that can be written and begins it; false when none is left.
    // The queue keeps the message until FinishSentMessage.
    bool StartNextMessage();
    // Writes the next block of the message under way (T first with the first block); false when
    // the codec or the write fails.
    bool WriteNextBlock();
    // The last block of the message was acknowledged: the queue forgets it.
    void FinishSentMessage();
    // True when input is waiting. Otherwise, with work to do meanwhile, it does one piece of it
    // (compresses the next block ahead, of this message or the first of the next one while this
    // one waits for its last acknowledgement or for the turn) and returns false; without, it waits
    // for input, a message or a stop.
    bool AwaitInput();
    // Starts receiving a message of `total` bytes, parsed block by block as it comes; false when
    // the total is not valid.
    bool BeginReceiving(std::uint32_t total);
    // Hands the complete message to the host; false (stream closed) when it does not parse.
    bool Deliver(const char* parseFailureTrace);
    // Traces and shuts the stream; returns false for the caller's convenience.
    bool Close(const std::string& trace);
    void Trace(const std::string& text) { m_Host.OnTrace(text); }
    bool ReadWord(std::uint32_t& word);

    CByteTransport& m_Transport;
    CPeerSendQueue& m_Queue;
    CMessageLoopHost& m_Host;
    PeerLoopSettings m_Settings;
    CBlockCodec m_Codec;
    CMessageSender m_Sender;
    // The next queued message, written and its first block compressed ahead of its turn.
    CMessageSender m_Ahead;
    bool m_AheadTried = false;
    bool m_Announce = false; // OnSendingMessage is due with the first block
    // The message the peer confirmed last, deleted once the loop has nothing more urgent to do:
    // the next message goes out first.
    std::unique_ptr<CXmlNode> m_Confirmed;
    CMessageReceiver m_Receiver;
    // Reads every incoming message of the connection in turn.
    CPeerMessageParser m_Incoming;
    std::uint32_t m_IncomingTotal = 0;
    std::atomic<bool> m_Stop{false};
    std::atomic<std::thread::id> m_LoopThread{};

private:
    bool PrepareAhead();
};
