/* Gathers the firmware's constants, to lie in flash, and its variables, for a reset to restore. */
SECTIONS
{
    firmware_flash 0 : { *(.rodata .rodata.*) }
    firmware_data 0 : { *(.data .data.*) }
    firmware_bss 0 : { *(.bss .bss.* COMMON) }
    .text 0 : { *(.text .text.*) }
}
