# The Preferences window's picture program (scripts/screenshot-preferences.sh).
add_executable(preferences-screenshot ${CMAKE_CURRENT_LIST_DIR}/PreferencesScreenshot.cpp)
target_link_libraries(preferences-screenshot PRIVATE talvera_preferences)
# The Alerts page shows the sounds the build makes.
add_dependencies(preferences-screenshot talvera_sounds)
target_compile_definitions(preferences-screenshot PRIVATE TALVERA_BUILT_SOUNDS="$<TARGET_FILE_DIR:talvera>/Sounds")
