/* Follows a script that defines the regions FLASH and RAM. */

ENTRY(Reset_Handler)

/* The top of RAM is the stack of the start-up code and of interrupts; the heap ends below it. */
__stack_top = ORIGIN(RAM) + LENGTH(RAM);
__heap_end = __stack_top - 4096;

SECTIONS
{
    .vectors :
    {
        __vectors = .;
        LONG(__stack_top)
        KEEP(*(.reset_vector))
        KEEP(*(.rodata.vectors))
    } > FLASH

    .text :
    {
        *(.text .text.* .rodata .rodata.*)
        . = ALIGN(8);
    } > FLASH

    .init_array : { KEEP(*(.preinit_array .init_array .init_array.*)) } > FLASH
    ASSERT(SIZEOF(.init_array) == 0, "a global needs a constructor or destructor: make it constinit")

    .data : ALIGN(8)
    {
        __data_start = .;
        *(.data .data.*)
        . = ALIGN(8);
        __data_end = .;
    } > RAM AT > FLASH
    __data_image = LOADADDR(.data);
    __image_end = __data_image + SIZEOF(.data);

    .bss (NOLOAD) :
    {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(8);
        __bss_end = .;
    } > RAM
    __heap_start = __bss_end;

    /DISCARD/ : { *(.ARM.exidx* .ARM.extab* .eh_frame) }
}
