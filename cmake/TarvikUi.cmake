# The user interface (kit, components, panels, stage view, editors) and the platform layer beneath
# it: one static library above the engine, compiled once. Each folder only adds files; the glob
# picks them up. The engine includes nothing of it.
if(APPLE)
    enable_language(OBJCXX)
endif()

set(TARVIK_UI_FOLDERS platform kit components panels stageview editor)

set(tarvik_ui_patterns)
foreach(folder IN LISTS TARVIK_UI_FOLDERS)
    list(APPEND tarvik_ui_patterns "${PROJECT_SOURCE_DIR}/${folder}/*.cpp")
    if(APPLE)
        list(APPEND tarvik_ui_patterns "${PROJECT_SOURCE_DIR}/${folder}/*.mm")
    endif()
endforeach()

file(GLOB_RECURSE tarvik_ui_sources CONFIGURE_DEPENDS ${tarvik_ui_patterns})

add_library(tarvik_ui STATIC ${tarvik_ui_sources})
target_include_directories(tarvik_ui PUBLIC "${PROJECT_SOURCE_DIR}")
target_link_libraries(tarvik_ui PUBLIC tarvik_engine PelkFonts QvlAssets PRIVATE tarvik_warnings)
# The Linux platform layer uses JUCE's X window system and its X functions, which JUCE's module
# header declares only on request: that file parses the JUCE headers itself.
if(NOT APPLE)
    set_source_files_properties("${PROJECT_SOURCE_DIR}/platform/LinuxServices.cpp" PROPERTIES
        SKIP_PRECOMPILE_HEADERS ON
        COMPILE_DEFINITIONS JUCE_GUI_BASICS_INCLUDE_XHEADERS=1)
endif()
tarvik_hide_symbols(tarvik_ui)
tarvik_precompile_juce(tarvik_ui)
