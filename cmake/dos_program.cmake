# DOS programs: each linked with the start-up and run-time of
# src/dos_runtime/ as an ELF file at offset 100h, then copied out as NAME.COM
# beside it, in the build's top folder.
add_library(quendix_dos_runtime OBJECT
  src/dos_runtime/start_up_dos.cpp
  src/dos_runtime/heap_dos.cpp
  src/dos_runtime/memory_dos.cpp
  src/dos_runtime/cxx_support_dos.cpp
  src/dos_runtime/clock_dos.cpp
  src/dos_runtime/long_division_dos.cpp)
target_include_directories(quendix_dos_runtime PUBLIC ${PROJECT_SOURCE_DIR}/src)

#   quendix_dos_program(target NAME source...)
function(quendix_dos_program target name)
  add_executable(${target} ${ARGN} $<TARGET_OBJECTS:quendix_dos_runtime>)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  set_target_properties(${target} PROPERTIES SUFFIX .elf)
  target_link_options(${target} PRIVATE -Wl,-T,${PROJECT_SOURCE_DIR}/cmake/dos_com.ld)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${PROJECT_SOURCE_DIR}/cmake/dos_com.ld)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DELF=$<TARGET_FILE:${target}> -DCOM=${CMAKE_BINARY_DIR}/${name}.COM
            -DNM=${CMAKE_NM} -DOBJCOPY=${CMAKE_OBJCOPY}
            -P ${PROJECT_SOURCE_DIR}/cmake/dos_com_file.cmake
    BYPRODUCTS ${CMAKE_BINARY_DIR}/${name}.COM
    VERBATIM)
endfunction()
