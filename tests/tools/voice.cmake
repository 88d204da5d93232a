# The voice windows' picture program (scripts/screenshot-voice.sh).
add_executable(voice-screenshot ${CMAKE_CURRENT_LIST_DIR}/VoiceScreenshot.cpp)
target_link_libraries(voice-screenshot PRIVATE talvera_voice)
