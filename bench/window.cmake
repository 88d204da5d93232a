# The conversation display and the main window's repaints against the test server; needs a
# display: xvfb-run -a build/bench/window_bench
if(TARGET talvera_test_support)
  add_executable(window_bench ${CMAKE_CURRENT_SOURCE_DIR}/WindowBench.cpp)
  target_link_libraries(window_bench PRIVATE talvera_test_support)
endif()
