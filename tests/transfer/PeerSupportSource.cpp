// The peer tests' two-client fixture (real direct connections over 127.0.0.2 and 127.0.0.3,
// logged in to the test server) and their file-transfer helpers, built into this folder's test
// binary as well.
#include "tests/peer/DirectConnectionFixture.cpp"
#include "tests/peer/FileTransferTestSupport.cpp"
#include "tests/peer/FramingTestSupport.cpp"
