// The STUN response parser from arbitrary bytes (what any host can send to the call's socket):
// it never reads past what it is given, accepts only messages whose header length matches their
// size, and its verdict holds up when the message is changed in ways whose effect is known.
#include "tests/fuzz/FuzzCheck.h"
#include "voice/StunClient.h"

#include <cstring>
#include <vector>

namespace {

constexpr const char* kTarget = "StunResponseFuzz";

// The message with one attribute of the type and no value appended, its length field grown.
std::vector<std::uint8_t> WithEmptyAttribute(const std::vector<std::uint8_t>& message, std::uint16_t type)
{
    std::vector<std::uint8_t> longer = message;
    longer.insert(longer.end(), {static_cast<std::uint8_t>(type >> 8), static_cast<std::uint8_t>(type), 0, 0});
    const std::size_t length = longer.size() - StunHeaderSize;
    longer[2] = static_cast<std::uint8_t>(length >> 8);
    longer[3] = static_cast<std::uint8_t>(length);
    return longer;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy on the heap of exactly the bytes given, so that a read past them is seen.
    const std::vector<std::uint8_t> bytes(data, data + size);
    const std::optional<CStunMessage> message = ParseStunMessage(bytes.data(), bytes.size());
    if (!message) {
        // Nothing that fails to parse is ever an answer.
        if (size >= StunHeaderSize) {
            CStunTransactionId id{};
            std::memcpy(id.data(), bytes.data() + 4, id.size());
            FuzzCheck(kTarget, !ReadStunBindingResponse(bytes.data(), bytes.size(), id), "rejected yet answered");
        }
        return 0;
    }
    FuzzCheck(kTarget, size >= StunHeaderSize, "accepted a message shorter than its header");
    FuzzCheck(kTarget, static_cast<std::size_t>(bytes[2] << 8 | bytes[3]) + StunHeaderSize == size,
              "accepted a message whose length does not match");
    FuzzCheck(kTarget, std::memcmp(message->m_TransactionId.data(), bytes.data() + 4, 16) == 0,
              "transaction id not the message's");

    // An answer only to its own request, and only as a Binding Response.
    const std::optional<CUdpAddress> answer = ReadStunBindingResponse(bytes.data(), bytes.size(), message->m_TransactionId);
    FuzzCheck(kTarget, answer.has_value() == (message->m_Type == StunBindingResponse), "answer by the wrong type");
    CStunTransactionId other = message->m_TransactionId;
    other[15] ^= 1;
    FuzzCheck(kTarget, !ReadStunBindingResponse(bytes.data(), bytes.size(), other), "answer to another request");

    if (size + 4 <= 0xFFFF + StunHeaderSize) {
        // An unknown optional attribute is skipped, an unknown mandatory one is refused.
        const auto optional = ParseStunMessage(WithEmptyAttribute(bytes, 0x8FFF).data(), size + 4);
        FuzzCheck(kTarget, optional && optional->m_Mapped.m_Port == message->m_Mapped.m_Port &&
                               optional->m_Mapped.m_Address == message->m_Mapped.m_Address,
                  "an optional attribute changed the verdict");
        FuzzCheck(kTarget, !ParseStunMessage(WithEmptyAttribute(bytes, 0x0030).data(), size + 4),
                  "a mandatory unknown attribute was accepted");
    }
    // One byte less no longer matches its header.
    FuzzCheck(kTarget, !ParseStunMessage(bytes.data(), size - 1), "a cut message was accepted");
    return 0;
}
