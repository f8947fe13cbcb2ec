# How a folder tells the build about itself.

# Adds every folder at or below the given ones that has a CMakeLists.txt.
function(zelpora_add_folders)
    foreach(top ${ARGN})
        file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${top}/CMakeLists.txt)
        foreach(list ${lists})
            cmake_path(GET list PARENT_PATH folder)
            add_subdirectory(${folder})
        endforeach()
    endforeach()
endfunction()

# The .cpp files at and below the current folder, less those of folders with their own CMakeLists.txt.
function(zelpora_folder_sources result)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS *.cpp)
    file(GLOB_RECURSE lists RELATIVE ${CMAKE_SOURCE_DIR} CMakeLists.txt)
    foreach(list ${lists})
        cmake_path(GET list PARENT_PATH folder)
        if(NOT "${CMAKE_SOURCE_DIR}/${folder}" STREQUAL CMAKE_CURRENT_SOURCE_DIR)
            list(FILTER sources EXCLUDE REGEX "/${folder}/")
        endif()
    endforeach()
    set(${result} ${sources} PARENT_SCOPE)
endfunction()

function(zelpora_firmware_objects target)
    add_library(${target} OBJECT ${ARGN})
    target_compile_options(${target} PRIVATE
        ${ZELPORA_FIRMWARE_OPTIONS}
        -fno-builtin-malloc # our malloc hands out zeros, which the compiler must not disregard
        "$<$<COMPILE_LANGUAGE:CXX>:-fno-exceptions;-fno-rtti;-fno-threadsafe-statics>")
    if(ZELPORA_FIRMWARE_LAUNCHER)  # the port's, for the firmware's objects only
        set_target_properties(${target} PROPERTIES
            C_COMPILER_LAUNCHER "${ZELPORA_FIRMWARE_LAUNCHER}"
            CXX_COMPILER_LAUNCHER "${ZELPORA_FIRMWARE_LAUNCHER}")
        set_property(SOURCE ${ARGN} TARGET_DIRECTORY ${target} APPEND PROPERTY
            OBJECT_DEPENDS ${ZELPORA_FIRMWARE_LAUNCHER_DEPENDS})
    endif()
    set_property(GLOBAL APPEND PROPERTY ZELPORA_OBJECTS $<TARGET_OBJECTS:${target}>)
endfunction()

# zelpora_quiet_library(<target>)
#
# Silences the warnings of a library's sources, or, where the port refuses frames of unbounded size
# (ZELPORA_BOUNDED_FRAMES), keeps that refusal: -w would silence it too, so there the library's
# warnings stand beside it.
function(zelpora_quiet_library target)
    if(ZELPORA_BOUNDED_FRAMES)
        target_compile_options(${target} PRIVATE ${ZELPORA_BOUNDED_FRAMES})
    else()
        target_compile_options(${target} PRIVATE -w)
    endif()
endfunction()

# zelpora_module(<name> [USES <library>...] [SOURCES <file>...])
#
# Puts the current folder into the firmware. USES names the third-party libraries whose headers it
# includes, SOURCES any files beside the folder's .cpp files, such as generated ones.
function(zelpora_module name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "USES;SOURCES")
    zelpora_folder_sources(sources)
    zelpora_firmware_objects(${name} ${sources} ${ARG_SOURCES})
    target_compile_options(${name} PRIVATE ${ZELPORA_WARNINGS} ${ZELPORA_OWN_CODE_OPTIONS})
    target_link_libraries(${name} PRIVATE ${ARG_USES})
endfunction()

# zelpora_library(<name> SOURCES <file>... [INCLUDES <folder>...] [DEFINES <macro>...]
#                 [USES <library>...])
#
# Puts a third-party library into the firmware. SOURCES and INCLUDES are relative to
# build/deps/<name>. The current folder, with the library's configuration, is searched first.
function(zelpora_library name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;INCLUDES;DEFINES;USES")
    list(TRANSFORM ARG_SOURCES PREPEND ${ZELPORA_DEPS}/${name}/ REGEX "^[^/]")
    list(TRANSFORM ARG_INCLUDES PREPEND ${ZELPORA_DEPS}/${name}/ REGEX "^[^/]")
    zelpora_firmware_objects(${name} ${ARG_SOURCES})
    zelpora_quiet_library(${name})
    target_compile_options(${name} PRIVATE -fno-strict-aliasing)
    target_include_directories(${name} SYSTEM PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${ARG_INCLUDES})
    target_compile_definitions(${name} PUBLIC ${ARG_DEFINES})
    target_link_libraries(${name} PUBLIC ${ARG_USES})
    set_property(GLOBAL APPEND PROPERTY ZELPORA_LIBRARIES ${name})
endfunction()

# The linker options that send the firmware's C library calls to the runtime.
function(zelpora_wrap_options result)
    set(list ${CMAKE_SOURCE_DIR}/lib/daxo/wrapped_symbols.txt)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${list})
    file(STRINGS ${list} names REGEX "^[A-Za-z_]")
    list(TRANSFORM names PREPEND --wrap=)
    set(${result} ${names} PARENT_SCOPE)
endfunction()
