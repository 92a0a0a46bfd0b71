# Run as a script after JUCE's LV2 helper has written a bundle's dsp.ttl:
#   cmake -DTTL=<bundle>/dsp.ttl -P Lv2ScalePoints.cmake
#
# JUCE 7.0.5 writes each list parameter with its plain range (a choice of three: 0 to 2) but its
# scale points at normalised values (0, 0.5, 1), so a host offering the list as a menu sends a value
# that selects another option. Every list here spans one whole number per option, so the i-th point
# gets min + i, the plain value that selects it; any other list stops the build rather than ship
# wrong values. Running it again gives the same file.
cmake_minimum_required(VERSION 3.22)

if(NOT TTL OR NOT EXISTS "${TTL}")
    message(FATAL_ERROR "Lv2ScalePoints: no Turtle file given (-DTTL=...)")
endif()

file(READ "${TTL}" content)

# Turtle is full of semicolons, which CMake takes as list separators; the text is only ever searched
# and cut here, never treated as a list.
set(terminator " .\n\n")
set(result "")
set(rest "${content}")

while(TRUE)
    string(FIND "${rest}" "${terminator}" end)

    if(end EQUAL -1)
        string(APPEND result "${rest}")
        break()
    endif()

    string(LENGTH "${terminator}" terminatorLength)
    math(EXPR blockLength "${end} + ${terminatorLength}")
    string(SUBSTRING "${rest}" 0 ${blockLength} block)
    string(SUBSTRING "${rest}" ${blockLength} -1 rest)

    string(FIND "${block}" "lv2:scalePoint" hasPoints)

    if(NOT hasPoints EQUAL -1)
        string(REGEX MATCH "lv2:minimum ([^ \t\n;]+)" minimumMatch "${block}")
        set(minimum "${CMAKE_MATCH_1}")
        string(REGEX MATCH "lv2:maximum ([^ \t\n;]+)" maximumMatch "${block}")
        set(maximum "${CMAKE_MATCH_1}")
        string(REGEX MATCH "rdfs:label \"([^\"]*)\"" labelMatch "${block}")
        set(parameter "${CMAKE_MATCH_1}")

        if(NOT minimum MATCHES "^-?[0-9]+$" OR NOT maximum MATCHES "^-?[0-9]+$")
            message(FATAL_ERROR "Lv2ScalePoints: \"${parameter}\" in ${TTL} has a list over a range that is not whole numbers "
                                "(${minimum} to ${maximum}); its scale points cannot be placed")
        endif()

        string(REGEX MATCHALL "rdf:value " points "${block}")
        list(LENGTH points count)
        math(EXPR span "${maximum} - ${minimum}")
        math(EXPR intervals "${count} - 1")

        if(count LESS 2 OR NOT span EQUAL intervals)
            message(FATAL_ERROR "Lv2ScalePoints: \"${parameter}\" in ${TTL} has ${count} scale points over ${minimum} to ${maximum}; "
                                "one per whole number of its range was expected")
        endif()

        set(rewritten "")
        set(index 0)

        while(TRUE)
            string(FIND "${block}" "rdf:value " at)

            if(at EQUAL -1)
                string(APPEND rewritten "${block}")
                break()
            endif()

            math(EXPR valueStart "${at} + 10")
            string(SUBSTRING "${block}" 0 ${valueStart} before)
            string(SUBSTRING "${block}" ${valueStart} -1 block)
            string(FIND "${block}" " ;" valueEnd)
            string(SUBSTRING "${block}" ${valueEnd} -1 block)

            math(EXPR value "${minimum} + ${index}")
            string(APPEND rewritten "${before}${value}")
            math(EXPR index "${index} + 1")
        endwhile()

        set(block "${rewritten}")
    endif()

    string(APPEND result "${block}")
endwhile()

if(NOT result STREQUAL content)
    file(WRITE "${TTL}" "${result}")
endif()
