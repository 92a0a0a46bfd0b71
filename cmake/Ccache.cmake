# A warm ccache turns a full rebuild into seconds; JUCE's generated time macros would defeat it.
# The base folder makes paths relative, so clones and worktrees of the project share one cache.
find_program(TARVIK_CCACHE ccache)

if(TARVIK_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER "${CMAKE_COMMAND};-E;env;CCACHE_SLOPPINESS=time_macros,include_file_mtime,include_file_ctime,pch_defines;CCACHE_BASEDIR=${PROJECT_SOURCE_DIR};${TARVIK_CCACHE}")
    set(CMAKE_CXX_COMPILER_LAUNCHER "${CMAKE_C_COMPILER_LAUNCHER}")
endif()
