# cmake -DFOLDER=<preferences folder> -DOUTPUT=<file.cpp> -P PreferencesPageTable.cmake
# Writes the Preferences window's page table (preferences/PreferencesPageTable.h) from every
# line of FOLDER's sources that starts with TALVERA_PREFERENCES_PAGE(<name>, ...). The file is
# rewritten only when the table changed.
cmake_minimum_required(VERSION 3.20)
file(GLOB_RECURSE _sources ${FOLDER}/*.cpp)
list(SORT _sources)
set(_declarations "")
set(_entries "")
set(_names "")
foreach(_source ${_sources})
  file(STRINGS ${_source} _lines REGEX "^TALVERA_PREFERENCES_PAGE\\(")
  foreach(_line ${_lines})
    if(NOT _line MATCHES "^TALVERA_PREFERENCES_PAGE\\(([A-Za-z0-9_]+),")
      message(FATAL_ERROR "${_source}: a page entry needs a name: ${_line}")
    endif()
    set(_name ${CMAKE_MATCH_1})
    if(_name IN_LIST _names)
      message(FATAL_ERROR "${_source}: the page entry ${_name} is registered twice")
    endif()
    list(APPEND _names ${_name})
    string(APPEND _declarations "const char* PreferencesPageText_${_name}();\n")
    string(APPEND _declarations
           "std::unique_ptr<CPreferencesPage> MakePreferencesPage_${_name}(CClientCore& account, wxWindow* page);\n")
    string(APPEND _entries "    {&PreferencesPageText_${_name}, &MakePreferencesPage_${_name}},\n")
  endforeach()
endforeach()
file(CONFIGURE OUTPUT ${OUTPUT} @ONLY CONTENT
"// Made by cmake/PreferencesPageTable.cmake from the page entries of preferences/.
#include \"preferences/PreferencesPageTable.h\"

@_declarations@
const CBuiltInPreferencesPage g_BuiltInPreferencesPages[] = {
@_entries@    {nullptr, nullptr},
};
")
