# Per-layer include roots: each library exposes only its own folder's headers.
#
# ovaruz_layer_headers(<target> <PUBLIC|PRIVATE> <folder>) makes <build>/layers/<name>/ hold one
# entry, <name>/, standing for <folder> (<name> is the folder's own name), and adds that root to
# <target>'s include path. Sources keep writing #include "zip/Foo.h"; a layer sees only its own
# root and the roots of the libraries it links, so including a layer above it fails to compile.
include_guard(GLOBAL)

function(ovaruz_layer_headers target scope folder)
  get_filename_component(folder "${folder}" ABSOLUTE)
  get_filename_component(name "${folder}" NAME)
  set(root "${CMAKE_BINARY_DIR}/layers/${name}")
  set(entry "${root}/${name}")
  file(MAKE_DIRECTORY "${root}")

  set(linked FALSE)
  if(IS_SYMLINK "${entry}")
    file(READ_SYMLINK "${entry}" linked_to)
    if(linked_to STREQUAL folder)
      set(linked TRUE)
    endif()
  endif()
  # Create the link, or replace one an earlier configure pointed at another folder.
  if(NOT linked AND (IS_SYMLINK "${entry}" OR NOT EXISTS "${entry}"))
    file(CREATE_LINK "${folder}" "${entry}" SYMBOLIC RESULT link_error)
    if(link_error STREQUAL "0")
      set(linked TRUE)
    endif()
  endif()

  if(NOT linked)
    # No symbolic links here (e.g. Windows without developer mode): one forwarding header per
    # header of the folder, so nothing is copied and edits are seen at once. A new header makes
    # the build configure again through CONFIGURE_DEPENDS.
    file(GLOB headers CONFIGURE_DEPENDS "${folder}/*.h")
    foreach(header ${headers})
      get_filename_component(header_name "${header}" NAME)
      file(CONFIGURE OUTPUT "${entry}/${header_name}"
           CONTENT "// Forwards to the layer's header.\n#include \"${header}\"\n")
    endforeach()
  endif()

  target_include_directories(${target} ${scope} "${root}")
endfunction()
