if(NOT CMAKE_SYSTEM_PROCESSOR STREQUAL x86_64)
    message(FATAL_ERROR "The host port switches contexts on x86-64 only")
endif()

set(ZELPORA_PORT_SOURCES host/port.cpp host/crash_entry.S host/usb_driver.cpp)

# Without PIE every address of the firmware fits a 32-bit register.
add_compile_options(-fno-pie)
add_link_options(-no-pie)

# Plain char is unsigned on the chip. The rest lets prelink.py gather and hide what is the firmware's.
set(ZELPORA_FIRMWARE_OPTIONS
    -funsigned-char -U_FORTIFY_SOURCE -fvisibility=hidden -fno-merge-constants
    $<$<COMPILE_LANGUAGE:CXX>:-fno-gnu-unique>)

# Each basic block of the firmware charges its instructions to the simulated core: coverage marks
# where blocks begin, and charge_blocks.py turns each mark into the block's count. The checked
# build's code is -O1's with checks between, which no one scale turns into the chip's, so it keeps
# the plain model: only register accesses and kernel calls cost time there.
if(NOT DEFINED ZELPORA_CHARGES_WORK)
    set(ZELPORA_CHARGES_WORK ON)
    if(ZELPORA_SANITIZE)
        set(ZELPORA_CHARGES_WORK OFF)
    endif()
endif()
if(ZELPORA_CHARGES_WORK)
    list(APPEND ZELPORA_FIRMWARE_OPTIONS -fsanitize-coverage=trace-pc)
    set(ZELPORA_FIRMWARE_LAUNCHER_DEPENDS ${CMAKE_SOURCE_DIR}/ports/host/charge_blocks.py)
    set(ZELPORA_FIRMWARE_LAUNCHER ${ZELPORA_PYTHON} ${ZELPORA_FIRMWARE_LAUNCHER_DEPENDS}
        ${CMAKE_C_COMPILER_LAUNCHER})
endif()

if(ZELPORA_SANITIZE)
    # ASan's stand-in stack frames would lie above 4 GiB.
    add_compile_options(-fsanitize=address --param=asan-use-after-return=0 -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
    set(ZELPORA_OWN_CODE_OPTIONS -fsanitize=undefined -fno-sanitize=vptr -fno-sanitize-recover=all
        -Wno-maybe-uninitialized -Wno-array-bounds -Wno-format-truncation -Wno-format-overflow)
endif()
