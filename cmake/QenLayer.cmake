# qen_public_headers(<target> <prefix> <header>...)
#
# Makes each listed header of the target's folder includable as "<prefix>/<name>" by the
# target and by whatever links it, and nothing else: a layer sees only the headers of the
# layers it links, so an include that points up the layers fails to build.
function(qen_public_headers target prefix)
  set(root "${CMAKE_BINARY_DIR}/include/${target}")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}/${prefix}")
  foreach(header IN LISTS ARGN)
    get_filename_component(name "${header}" NAME)
    file(CREATE_LINK "${CMAKE_CURRENT_SOURCE_DIR}/${header}" "${root}/${prefix}/${name}"
         SYMBOLIC)
  endforeach()
  target_include_directories(${target} PUBLIC "${root}")
endfunction()
