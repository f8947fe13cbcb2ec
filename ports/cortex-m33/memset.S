/* memset, in place of the C library's: it fills 32 bytes with four double-word stores, where the
   library's loop stores one word at a time. The graphics clear their buffers with it, and every
   block that Mbed TLS hashes clears its working state. */

    .syntax unified
    .thumb

    .section .text.memset, "ax"
    .global memset
    .type memset, %function
/* void* memset(void* destination, int byte, size_t count): r0 stays as it is returned. */
memset:
    mov     r3, r0
    uxtb    r1, r1
    cmp     r2, #8
    blo     .Lbytes
    orr     r1, r1, r1, lsl #8
    orr     r1, r1, r1, lsl #16
    /* Up to three bytes to a word boundary, which the double-word stores need. */
.Lalign:
    tst     r3, #3
    beq     .Laligned
    strb    r1, [r3], #1
    subs    r2, r2, #1
    b       .Lalign
.Laligned:
    subs    r2, r2, #32
    blo     .Lwords
.Lbulk:
    strd    r1, r1, [r3], #8
    strd    r1, r1, [r3], #8
    strd    r1, r1, [r3], #8
    strd    r1, r1, [r3], #8
    subs    r2, r2, #32
    bhs     .Lbulk
.Lwords:
    /* 0 to 31 bytes left: r2 holds that less 32. */
    adds    r2, r2, #28
    blo     .Lrest
.Lword:
    str     r1, [r3], #4
    subs    r2, r2, #4
    bhs     .Lword
.Lrest:
    adds    r2, r2, #4
.Lbytes:
    cbz     r2, .Ldone
.Lbyte:
    strb    r1, [r3], #1
    subs    r2, r2, #1
    bne     .Lbyte
.Ldone:
    bx      lr
    .size memset, . - memset
