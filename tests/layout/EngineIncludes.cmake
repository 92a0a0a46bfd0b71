# Fails when a file of the engine includes a header of the user interface or the platform layer:
# the engine library sits below them and must build without them.
# Usage: cmake -DROOT=<source folder> -P EngineIncludes.cmake
file(GLOB_RECURSE engine_files "${ROOT}/engine/*.h" "${ROOT}/engine/*.cpp")

set(offenders)
foreach(file IN LISTS engine_files)
    file(STRINGS "${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](\\.\\./)*(kit|components|panels|editor|stageview|platform)/")
    foreach(line IN LISTS includes)
        file(RELATIVE_PATH name "${ROOT}" "${file}")
        list(APPEND offenders "${name}: ${line}")
    endforeach()
endforeach()

list(LENGTH engine_files count)
if(count EQUAL 0)
    message(FATAL_ERROR "No engine sources under ${ROOT}/engine")
endif()

if(offenders)
    list(JOIN offenders "\n  " text)
    message(FATAL_ERROR "The engine includes user-interface headers:\n  ${text}")
endif()

message(STATUS "${count} engine files include nothing of the user interface")
