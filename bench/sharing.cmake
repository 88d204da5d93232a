# The shared-files browser's list model on a large list, beside a plain split of the same texts.
add_executable(shared_file_list_bench ${CMAKE_CURRENT_LIST_DIR}/SharedFileListBench.cpp)
target_link_libraries(shared_file_list_bench PRIVATE talvera_transfer)
