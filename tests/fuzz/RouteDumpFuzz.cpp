// A route or link dump reply from arbitrary bytes (the first four are the dump's sequence number):
// it never reads past what it is given, a way out needs a default route, and reading the same
// datagram again into a cleared table gives the same answer.
#include "FuzzCheck.h"
#include "core/RouteTable.h"

#include <cstring>
#include <vector>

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
    FuzzCheck("RouteDumpFuzz", !wayOut || table.CountDefaultRoutes() > 0, "a way out without a default route");
    table.Clear();
    FuzzCheck("RouteDumpFuzz", table.ReadDump(bytes.data(), bytes.size(), sequence) == progress,
              "the same dump read again progresses otherwise");
    FuzzCheck("RouteDumpFuzz", table.HasUsableDefaultRoute() == wayOut, "the same dump read again gives another way out");
    return 0;
}
