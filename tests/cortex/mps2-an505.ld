/* The secure aliases of the board's memories. The RAM behind this outlives a reset untouched. */
MEMORY
{
    FLASH (rx) : ORIGIN = 0x10000000, LENGTH = 4M
    RAM (rw)   : ORIGIN = 0x38000000, LENGTH = 1M
}

kept_across_resets = ORIGIN(RAM) + LENGTH(RAM);
