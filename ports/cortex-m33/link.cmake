# zelpora_image(<name> <memory layout> <objects or sources>...) links <name>.elf.
function(zelpora_image name layout)
    set(sections ${CMAKE_SOURCE_DIR}/ports/cortex-m33/sections.ld)
    zelpora_wrap_options(wraps)
    list(TRANSFORM wraps PREPEND -Wl,)
    add_executable(${name} ${ARGN})
    set_target_properties(${name} PROPERTIES
        SUFFIX .elf LINKER_LANGUAGE CXX LINK_DEPENDS "${layout};${sections}")
    target_link_options(${name} PRIVATE
        -nostartfiles -T${layout} -T${sections} -Wl,--gc-sections,-Map=${name}.map ${wraps})
endfunction()

get_property(objects GLOBAL PROPERTY ZELPORA_OBJECTS)
zelpora_image(zelpora ${CMAKE_SOURCE_DIR}/ports/cortex-m33/k21.ld ${objects})
add_custom_command(TARGET zelpora POST_BUILD
    COMMAND ${CMAKE_OBJCOPY} -O binary zelpora.elf zelpora.bin
    BYPRODUCTS zelpora.bin)

# Every thread's worst stack, from GCC's frames and call graph, within the stack that it declares.
add_test(NAME Firmware.StacksWithinTheirSize
    COMMAND ${ZELPORA_PYTHON} ${CMAKE_SOURCE_DIR}/tools/stacks/report.py ${CMAKE_BINARY_DIR} --check)
add_test(NAME Firmware.StackReportNamesTheThreadThatOverruns
    COMMAND ${ZELPORA_PYTHON} ${CMAKE_SOURCE_DIR}/tools/stacks/fixture_test.py)
add_test(NAME Firmware.StackReportFollowsEveryWayIn
    COMMAND ${ZELPORA_PYTHON} ${CMAKE_SOURCE_DIR}/tools/stacks/ways_test.py)
