# Parsing the JUCE module headers takes most of each file's compile time (over ten seconds for a
# file that includes the user-interface modules, at any optimisation level). Each of our own
# targets parses them once, as a precompiled header.
function(tarvik_precompile_juce target)
    target_precompile_headers(${target} PRIVATE
        <juce_audio_processors/juce_audio_processors.h>
        <juce_gui_extra/juce_gui_extra.h>
        ${ARGN})

    # ccache caches files built with a precompiled header only when it sees the header's use.
    if(TARVIK_CCACHE)
        target_compile_options(${target} PRIVATE -fpch-preprocess)
    endif()
endfunction()
