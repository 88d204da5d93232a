// A route or link dump reply from arbitrary bytes (the first four are the dump's sequence number):
// it never reads past what it is given, a way out needs a default route, and reading the same
// datagram again into a cleared table gives the same answer.
#include "core/RouteTable.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::uint32_t sequence = 0;
    if (size >= sizeof(sequence)) {
        std::memcpy(&sequence, data, sizeof(sequence));
        data += sizeof(sequence);
        size -= sizeof(sequence);
    }
    // A copy on the heap of exactly the bytes given, so that a read past them is seen.
    const std::vector<std::uint8_t> bytes(data, data + size);
    CRouteTable table;
    const EDumpProgress progress = table.ReadDump(bytes.data(), bytes.size(), sequence);
    const bool wayOut = table.HasUsableDefaultRoute();
    Check(!wayOut || table.CountDefaultRoutes() > 0);
    table.Clear();
    Check(table.ReadDump(bytes.data(), bytes.size(), sequence) == progress);
    Check(table.HasUsableDefaultRoute() == wayOut);
    return 0;
}
