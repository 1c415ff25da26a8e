# The virtual-pointer helper of the Wayland test and benchmark, with its
# protocol glue generated from the wlr-protocols XML beside the layer shell's.
get_filename_component(wlr_protocols ${PIVORA_LAYER_SHELL_XML} DIRECTORY)
set(pointer_xml ${wlr_protocols}/wlr-virtual-pointer-unstable-v1.xml)
set(glue ${CMAKE_CURRENT_BINARY_DIR}/virtual-pointer-glue)
add_custom_command(
  OUTPUT ${glue}/wlr-virtual-pointer-unstable-v1-client-protocol.h ${glue}/wlr-virtual-pointer-unstable-v1-protocol.c
  COMMAND ${CMAKE_COMMAND} -E make_directory ${glue}
  COMMAND ${WAYLAND_SCANNER} client-header ${pointer_xml} ${glue}/wlr-virtual-pointer-unstable-v1-client-protocol.h
  COMMAND ${WAYLAND_SCANNER} private-code ${pointer_xml} ${glue}/wlr-virtual-pointer-unstable-v1-protocol.c
  DEPENDS ${pointer_xml} VERBATIM)
add_executable(virtual_pointer ${CMAKE_CURRENT_LIST_DIR}/virtual_pointer.cpp ${glue}/wlr-virtual-pointer-unstable-v1-client-protocol.h
                               ${glue}/wlr-virtual-pointer-unstable-v1-protocol.c)
target_include_directories(virtual_pointer PRIVATE ${glue})
target_link_libraries(virtual_pointer PRIVATE PkgConfig::WAYLAND_CLIENT)
