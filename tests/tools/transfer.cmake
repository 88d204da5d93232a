# The file-transfer windows' picture program (scripts/screenshot-transfer.sh).
add_executable(transfer-screenshot ${CMAKE_CURRENT_LIST_DIR}/TransferScreenshot.cpp)
target_include_directories(transfer-screenshot PRIVATE ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(transfer-screenshot PRIVATE talvera_transfer)
