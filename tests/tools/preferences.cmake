# The Preferences window's picture program (scripts/screenshot-preferences.sh).
add_executable(preferences-screenshot ${CMAKE_CURRENT_LIST_DIR}/PreferencesScreenshot.cpp)
target_link_libraries(preferences-screenshot PRIVATE talvera_preferences)
