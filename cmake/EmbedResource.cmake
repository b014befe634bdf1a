# parlowen_embed_resource(<target> <id> <type> <file> [DEPENDS <targets>...])
# Compiles <file> into <target> (an OBJECT library, so that the registration is
# always linked) and registers it under <type> and <id> before main() runs.
function(parlowen_embed_resource target id type file)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  set(symbol "parlowen_resource_${type}_${id}")
  set(asm "${CMAKE_CURRENT_BINARY_DIR}/${symbol}.S")
  set(reg "${CMAKE_CURRENT_BINARY_DIR}/${symbol}.cpp")
  file(WRITE "${asm}.in"
    "    .section .rodata\n"
    "    .global ${symbol}_begin\n"
    "    .global ${symbol}_end\n"
    "    .balign 16\n"
    "${symbol}_begin:\n"
    "    .incbin \"${file}\"\n"
    "${symbol}_end:\n"
    "    .byte 0\n"
    "    .section .note.GNU-stack,\"\",@progbits\n")
  configure_file("${asm}.in" "${asm}" COPYONLY)
  file(WRITE "${reg}.in"
    "#include \"platform/core/Resources.h\"\n"
    "extern \"C\" const unsigned char ${symbol}_begin[];\n"
    "extern \"C\" const unsigned char ${symbol}_end[];\n"
    "static const bool registered = RegisterResource(${id}, L\"${type}\", ${symbol}_begin,\n"
    "    static_cast<std::size_t>(${symbol}_end - ${symbol}_begin));\n")
  configure_file("${reg}.in" "${reg}" COPYONLY)
  # Source properties belong to a directory: set them where the target lives, so
  # that a resource added from a sub-folder is re-embedded when its file changes.
  set_source_files_properties("${asm}" TARGET_DIRECTORY ${target} PROPERTIES OBJECT_DEPENDS "${file}" LANGUAGE ASM)
  target_sources(${target} PRIVATE "${asm}" "${reg}")
  if(ARG_DEPENDS)
    add_dependencies(${target} ${ARG_DEPENDS})
  endif()
endfunction()
