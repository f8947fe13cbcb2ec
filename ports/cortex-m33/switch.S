/* The context switch and the two ends of the crash path. The frame is SavedContext in port.cpp. */

    .syntax unified
    .thumb

    .equ EXC_RETURN_WITHOUT_FPU, 0x10
    .equ EXC_RETURN_THREAD_ON_PSP, 0x0C

    .macro function name
    .section .text.\name, "ax"
    .global \name
    .type \name, %function
\name:
    .endm

function port_start_first_task
    /* The start-up code's frames and FPU state are dead; interrupts get the whole stack. */
    ldr     r0, =__stack_top
    msr     msp, r0
    movs    r0, #0
    msr     control, r0
    isb
    cpsie   i
    svc     0

function SVC_Handler
    mov     r4, lr
    bl      port_enter_task
    b       restore_task

function PendSV_Handler
    mrs     r0, psp
    tst     lr, #EXC_RETURN_WITHOUT_FPU
    it      eq
    vstmdbeq r0!, {s16-s31}
    stmdb   r0!, {r4-r11, lr}
    mov     r4, lr
    bl      port_switch_task
restore_task:
    /* Only the FPU bit is the task's. The security bits are those of this exception (r4), so the
       port runs with TrustZone off and in the secure state alike. */
    bic     r3, r4, #EXC_RETURN_WITHOUT_FPU
    ldmia   r0!, {r4-r11, lr}
    ands    lr, lr, #EXC_RETURN_WITHOUT_FPU
    it      eq
    vldmiaeq r0!, {s16-s31}
    orr     lr, lr, r3
    orr     lr, lr, #EXC_RETURN_THREAD_ON_PSP
    msr     psp, r0
    bx      lr

/* The message comes in r12. */
function cpu_crash_entry
    cpsid   i
    push    {r12}
    ldr     r12, =__daxo_check_registers
    stm     r12, {r0-r11, lr}
    pop     {r0}
    ldr     r1, =__daxo_check_message
    str     r0, [r1]
    b       __daxo_crash_implementation

function cpu_halt
    cmp     r0, #0
    ldr     r12, =__daxo_check_registers
    ldm     r12, {r0-r11}
    beq     1f
    bkpt    0
1:  wfi
    b       1b
