# The Conquest windows' picture program (scripts/screenshot-conquest.sh).
add_executable(conquest-screenshot ${CMAKE_CURRENT_SOURCE_DIR}/ConquestScreenshot.cpp)
target_link_libraries(conquest-screenshot PRIVATE talvera_game)
