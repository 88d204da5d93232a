# talvera_library(<folder> [DEPENDS lib...]): one static library per folder, from every .cpp in it.
# Sources are globbed so that parallel work in one folder does not fight over a source list.
function(talvera_library folder)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  add_library(talvera_${folder} STATIC ${_sources})
  target_include_directories(talvera_${folder} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR})
  target_link_libraries(talvera_${folder} PUBLIC ${ARG_DEPENDS})
  set_property(GLOBAL APPEND PROPERTY TALVERA_ALL_LIBRARIES talvera_${folder})
endfunction()
