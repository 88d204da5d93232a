# Needs a display: xvfb-run -a build/bench/whiteboard_bench
add_executable(whiteboard_bench ${CMAKE_CURRENT_SOURCE_DIR}/WhiteboardBench.cpp)
target_link_libraries(whiteboard_bench PRIVATE talvera_whiteboard)
