# The JUCE modules, compiled once into one static library that every deliverable and test links.
# The modules are linked privately (so their sources are compiled here and nowhere else) and their
# include paths and definitions are re-exported, so consumers see the same headers and settings.
add_library(tarvik_juce STATIC)

target_link_libraries(tarvik_juce
    PRIVATE
        juce::juce_audio_basics
        juce::juce_audio_devices
        juce::juce_audio_formats
        juce::juce_audio_processors
        juce::juce_audio_utils
        juce::juce_core
        juce::juce_data_structures
        juce::juce_dsp
        juce::juce_events
        juce::juce_graphics
        juce::juce_gui_basics
        juce::juce_gui_extra
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
    PUBLIC
        juce::juce_recommended_config_flags)

# Every object of the project must agree on these; they live here and nowhere else.
target_compile_definitions(tarvik_juce
    PUBLIC
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_PLUGINHOST_LV2=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

set_property(TARGET tarvik_juce APPEND PROPERTY
    INTERFACE_INCLUDE_DIRECTORIES "$<TARGET_PROPERTY:tarvik_juce,INCLUDE_DIRECTORIES>")
set_property(TARGET tarvik_juce APPEND PROPERTY
    INTERFACE_COMPILE_DEFINITIONS "$<TARGET_PROPERTY:tarvik_juce,COMPILE_DEFINITIONS>")
set_property(TARGET tarvik_juce APPEND PROPERTY
    INTERFACE_COMPILE_OPTIONS "$<TARGET_PROPERTY:tarvik_juce,COMPILE_OPTIONS>")

# Each plug-in carries its own copy of JUCE and of our code. With default visibility the dynamic
# linker binds every plug-in loaded later to the first one's copies of shared symbols, and a host
# that loads two of our plug-ins crashes. Only the plug-in entry points may be exported.
function(tarvik_hide_symbols target)
    set_target_properties(${target} PROPERTIES
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()

tarvik_hide_symbols(tarvik_juce)

# JUCE 7.0.5's GIF decoder reads two bytes before its buffer when it starts (the mouse cursors JUCE
# ships are GIFs). The bounds check of the undefined-behaviour sanitizer leaves JUCE's graphics
# module alone for that; every other check still runs there.
if(TARVIK_SANITIZER STREQUAL "address")
    set_source_files_properties("${JUCE_MODULES_DIR}/juce_graphics/juce_graphics.cpp"
        TARGET_DIRECTORY tarvik_juce
        PROPERTIES COMPILE_OPTIONS "-fno-sanitize=bounds")
endif()
