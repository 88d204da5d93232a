#pragma once
// Runs the wx event loop of the test's main thread until a condition holds or a bound passes.
#include <chrono>
#include <functional>

namespace TestSupport {

// Dispatches events (sockets, timers, queued events) until done() is true; false on time-out.
// The bound only ends a test that fails: it is generous, for a loaded machine and the
// sanitizers' slower code.
bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(30));

// Dispatches whatever is pending for about the given time (one round at least).
void PumpFor(std::chrono::milliseconds duration);

} // namespace TestSupport
