# One deliverable: a JUCE plug-in target whose only own source is a generated entry file naming
# its build constants. Everything else comes from tarvik_core and tarvik_juce, compiled once;
# only JUCE's plug-in client wrappers are compiled per deliverable.
set(TARVIK_COMPANY_NAME "pelkaudio")
set(TARVIK_MANUFACTURER_CODE "Pelk")
set(TARVIK_LV2_URI_BASE "https://pelkaudio.example/lv2")

# Where `cmake --install` puts the plug-in bundles: by default the folders in the user's home that
# Linux hosts search.
set(TARVIK_VST3_INSTALL_DIR "$ENV{HOME}/.vst3" CACHE PATH "Folder that cmake --install puts the VST3 bundles in")
set(TARVIK_LV2_INSTALL_DIR "$ENV{HOME}/.lv2" CACHE PATH "Folder that cmake --install puts the LV2 bundles in")

function(tarvik_add_deliverable target)
    cmake_parse_arguments(ARG "" "PRODUCT_NAME;BUILD;PLUGIN_CODE;LV2_NAME" "FORMATS;VST3_CATEGORIES" ${ARGN})

    juce_add_plugin(${target}
        PRODUCT_NAME "${ARG_PRODUCT_NAME}"
        PLUGIN_NAME "${ARG_PRODUCT_NAME}"
        DESCRIPTION "${ARG_PRODUCT_NAME}"
        VERSION "${PROJECT_VERSION}"
        COMPANY_NAME "${TARVIK_COMPANY_NAME}"
        PLUGIN_MANUFACTURER_CODE "${TARVIK_MANUFACTURER_CODE}"
        PLUGIN_CODE "${ARG_PLUGIN_CODE}"
        FORMATS ${ARG_FORMATS}
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT FALSE
        NEEDS_MIDI_OUTPUT FALSE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        VST3_CATEGORIES ${ARG_VST3_CATEGORIES}
        AU_MAIN_TYPE kAudioUnitType_Effect
        LV2URI "${TARVIK_LV2_URI_BASE}/${ARG_LV2_NAME}"
        COPY_PLUGIN_AFTER_BUILD FALSE)

    set(TARVIK_ENTRY_BUILD "${ARG_BUILD}")
    set(entry "${CMAKE_CURRENT_BINARY_DIR}/${target}Entry.cpp")
    configure_file("${PROJECT_SOURCE_DIR}/plugin/Entry.cpp.in" "${entry}" @ONLY)
    target_sources(${target} PRIVATE "${entry}")

    # Debian's JUCE ignores LV2URI and would fall back to the bare product name.
    target_compile_definitions(${target} PUBLIC
        "JucePlugin_LV2URI=\"${TARVIK_LV2_URI_BASE}/${ARG_LV2_NAME}\"")

    target_link_libraries(${target} PRIVATE tarvik_core)

    # After JUCE's helper has written the LV2 description (its own post-build step, added above, runs
    # first): the list parameters' scale points get the plain values that select their options.
    if(LV2 IN_LIST ARG_FORMATS)
        add_custom_command(TARGET ${target}_LV2 POST_BUILD
            COMMAND "${CMAKE_COMMAND}" "-DTTL=$<TARGET_FILE_DIR:${target}_LV2>/dsp.ttl"
                    -P "${PROJECT_SOURCE_DIR}/cmake/Lv2ScalePoints.cmake"
            VERBATIM)
    endif()

    foreach(format IN ITEMS VST3 LV2)
        if(format IN_LIST ARG_FORMATS)
            set(bundle "$<TARGET_GENEX_EVAL:${target}_${format},$<TARGET_PROPERTY:${target}_${format},JUCE_PLUGIN_ARTEFACT_FILE>>")
            install(DIRECTORY "${bundle}" DESTINATION "${TARVIK_${format}_INSTALL_DIR}" USE_SOURCE_PERMISSIONS)
        endif()
    endforeach()
endfunction()
