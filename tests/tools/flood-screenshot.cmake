# Windows after a peer flooded them (scripts/screenshot-flood.sh).
add_executable(flood-screenshot ${CMAKE_CURRENT_LIST_DIR}/FloodScreenshot.cpp)
target_link_libraries(flood-screenshot PRIVATE talvera_test_support)
