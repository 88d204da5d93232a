# One client flooded by a scripted peer through the test server: what a peer's input costs.
# Needs a display: xvfb-run -a build/bench/conversation_flood_bench
add_executable(conversation_flood_bench ConversationFloodBench.cpp ${CMAKE_SOURCE_DIR}/tests/peer/DirectConnectionFixture.cpp)
target_include_directories(conversation_flood_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(conversation_flood_bench PRIVATE talvera_test_support)
