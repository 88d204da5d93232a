# The file-sharing windows' picture program (scripts/screenshot-sharing.sh).
add_executable(sharing-screenshot ${CMAKE_CURRENT_LIST_DIR}/SharingScreenshot.cpp)
target_include_directories(sharing-screenshot PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(sharing-screenshot PRIVATE talvera_transfer)
