// The two-client fixture of the peer tests (real direct connections over 127.0.0.2 and
// 127.0.0.3, logged in to the test server), built into this folder's test binary as well.
#include "tests/peer/DirectConnectionFixture.cpp"
