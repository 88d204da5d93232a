# A call's CPU per frame and its one-way delay over loopback (the delay needs a display):
# xvfb-run -a build/bench/voice_bench [scale]
add_executable(voice_bench ${CMAKE_CURRENT_SOURCE_DIR}/VoiceBench.cpp)
target_link_libraries(voice_bench PRIVATE talvera_voice)
