set(ZELPORA_PORT_SOURCES cortex-m33/port.cpp cortex-m33/startup.cpp cortex-m33/switch.S
    cortex-m33/memset.S)

# Debian pairs GCC's <stdint.h> with newlib's <inttypes.h>, which then lacks PRIu64 and its kin.
set(ZELPORA_FIRMWARE_OPTIONS -ffunction-sections -fdata-sections -D__int64_t_defined=1
    -fstack-usage -fcallgraph-info=su)

# Every frame of the image is bounded, so that the stack report can prove each thread's depth: the
# compiler refuses a variable-length array or alloca in any source of it, the libraries' too.
set(ZELPORA_BOUNDED_FRAMES -Werror=vla -Werror=alloca)
set(ZELPORA_OWN_CODE_OPTIONS ${ZELPORA_BOUNDED_FRAMES})
