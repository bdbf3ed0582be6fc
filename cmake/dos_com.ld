/* A tiny-model .COM: DOS loads the file at offset 100h of its segment,
   behind the program segment prefix, and jumps to its first byte. The
   program is linked as ELF at that address, then copied out as the bare
   bytes (objcopy -O binary); .bss is not in the file, the start-up clears it. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)
SECTIONS
{
    . = 0x100;
    .text : { KEEP(*(.text.start)) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
        KEEP(*(.init_array))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }
    __bss_start = .;
    .bss : { *(.bss .bss.*) *(COMMON) }
    _end = .;
    /DISCARD/ : { *(.eh_frame*) *(.comment) *(.note*) *(.fini_array*) *(.dtors*) }
}
/* The heap and the stack take the rest of the segment; the start-up checks
   that they fit. */
ASSERT(_end <= 0xC000, "the program leaves too little of its 64 KiB for the heap and the stack")
