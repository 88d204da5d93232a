// The two-client fixture of the peer tests, built into this folder's test binary as well.
#include "tests/peer/DirectConnectionFixture.cpp"
