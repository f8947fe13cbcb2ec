/* The report's r0 to r11 are the low halves of twelve x86-64 registers; lr is the return address. */

    .text
    .global cpu_crash_entry
    .type cpu_crash_entry, @function
cpu_crash_entry:
    .cfi_startproc
    movb    $1, machine_registers(%rip) /* primask */
    movq    %rdi, __daxo_check_message(%rip)
    .set slot, 0
    .irp name, eax, ebx, ecx, edx, esi, ebp, r8d, r9d, r12d, r13d, r14d, r15d
    movl    %\name, __daxo_check_registers+slot(%rip)
    .set slot, slot + 4
    .endr
    movl    (%rsp), %eax
    movl    %eax, __daxo_check_registers+slot(%rip)
    jmp     __daxo_crash_implementation
    .cfi_endproc

    .section .note.GNU-stack, "", @progbits
