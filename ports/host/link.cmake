# The firmware as one object. firmware.o shows the simulator its entry and vectors and nothing else;
# firmware_open.o, for tests inside the kernel, shows every ordinary function.
get_property(objects GLOBAL PROPERTY ZELPORA_OBJECTS)
zelpora_wrap_options(wraps)
set(port ${CMAKE_SOURCE_DIR}/ports/host)
file(GENERATE OUTPUT firmware.rsp CONTENT "$<JOIN:${wraps};${objects},\n>\n")
string(REGEX REPLACE "\\$<TARGET_OBJECTS:([^>]*)>" "\\1" targets "${objects}")

add_custom_command(
    OUTPUT firmware.o firmware_open.o
    COMMAND ${ZELPORA_PYTHON} ${port}/prelink.py $<$<BOOL:${ZELPORA_SANITIZE}>:--sanitized>
    DEPENDS ${objects} ${targets} ${CMAKE_BINARY_DIR}/firmware.rsp
            ${port}/prelink.py ${port}/prelink.ld ${port}/imports.txt
    COMMENT "Pre-linking the firmware"
    COMMAND_EXPAND_LISTS)
add_custom_target(prelinked_firmware DEPENDS firmware.o firmware_open.o)

# zelpora_host_program(<name> firmware.o|firmware_open.o <sources>...): the simulated device with
# another main().
function(zelpora_host_program name firmware)
    set_source_files_properties(${CMAKE_BINARY_DIR}/${firmware} PROPERTIES GENERATED ON)
    add_executable(${name} ${ARGN} ${CMAKE_BINARY_DIR}/${firmware})
    add_dependencies(${name} prelinked_firmware factory_image)
    target_link_libraries(${name} PRIVATE sim)
    target_compile_options(${name} PRIVATE ${ZELPORA_WARNINGS})
    set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
    # The memories of sim/chip/memory.h, at the chip's addresses.
    target_link_options(${name} PRIVATE
        -Wl,--section-start=firmware_flash=0x08000000,--section-start=.otp=0x0BFA0000
        -Wl,--section-start=.sram=0x20000000,--section-start=.backup_sram=0x40036400)
endfunction()
