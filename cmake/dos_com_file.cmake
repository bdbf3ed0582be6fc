# Run after the link of a DOS program: refuses an ELF in which any symbol
# lies at address 0 (a .COM starts at 100h: such a symbol was left out of
# the layout, and the program would read the PSP for it), then copies the
# bytes out as the .COM.
#   cmake -DELF=... -DCOM=... -DNM=... -DOBJCOPY=... -P dos_com_file.cmake
execute_process(COMMAND ${NM} --defined-only ${ELF} OUTPUT_VARIABLE symbols
                RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${NM} failed on ${ELF}")
endif()
string(REGEX MATCHALL "(^|\n)0+ [^\n]*" at_zero "${symbols}")
if(at_zero)
  file(REMOVE ${COM})
  string(REPLACE "\n" "" at_zero "${at_zero}")
  message(FATAL_ERROR "${ELF}: symbols at address 0: ${at_zero}")
endif()
execute_process(COMMAND ${OBJCOPY} -O binary ${ELF} ${COM} RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJCOPY} failed on ${ELF}")
endif()
