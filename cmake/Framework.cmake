# The framework's libraries: one static library per area, each listing its
# sources beside them (plugin-base/Source/<Area>/CMakeLists.txt), linked from
# the top down:
#
#   nq_host_bridge -> nq_plugin_base -> nq_params, nq_script, nq_gpu_utils,
#   nq_compute_cache -> nq_render -> nq_render_vulkan, nq_render_dx12 ->
#   nq_render_core -> nq_core -> platform
#
# (the full graph is in plugin-base/CMakeLists.txt). Every public header
# belongs to exactly one library (HEADERS, relative to
# plugin-base/Include/PluginBase). A library compiles against an include root
# of its own (build/include/<library>/PluginBase/..., links to the headers
# where they are) holding only its headers and those of the libraries it
# links, directly or not: an include that runs against the links (the render
# layer including the host bridge, a cycle between two areas) does not
# compile. Before the compiler runs, the same rule is checked over the
# library's sources and headers, naming the file, the header and its owner.
# Programs that link `nqbase` see the whole of plugin-base/Include.
#
#   nq_framework_library(<name> SOURCES <files> [HEADERS <headers or globs>]
#                        [DEPENDS <framework libraries>] [LIBS <other libraries>])

set(NQ_FRAMEWORK_INCLUDE ${PROJECT_SOURCE_DIR}/plugin-base/Include)
set(NQ_LAYERING_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/CheckLayering.cmake)

function(nq_framework_library name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;HEADERS;DEPENDS;LIBS")
  add_library(${name} STATIC ${ARG_SOURCES})
  # Same compile settings for every area (the platform and the third-party
  # headers); the framework's headers come from the library's own include
  # root, made by nq_framework_finish.
  target_link_libraries(${name} PUBLIC nq_framework_settings ${ARG_DEPENDS} ${ARG_LIBS}
                                PRIVATE nq_directx_headers)
  nq_target_warnings(${name})

  set(headers)
  foreach(pattern IN LISTS ARG_HEADERS)
    file(GLOB matched LIST_DIRECTORIES false CONFIGURE_DEPENDS ${NQ_FRAMEWORK_INCLUDE}/PluginBase/${pattern})
    if(NOT matched)
      message(FATAL_ERROR "nq_framework_library(${name}): no header matches ${pattern}")
    endif()
    foreach(header IN LISTS matched)
      file(RELATIVE_PATH relative ${NQ_FRAMEWORK_INCLUDE}/PluginBase ${header})
      get_property(owner GLOBAL PROPERTY NQ_HEADER_OWNER_${relative})
      if(owner)
        message(FATAL_ERROR "Header PluginBase/${relative} is listed by both ${owner} and ${name}")
      endif()
      set_property(GLOBAL PROPERTY NQ_HEADER_OWNER_${relative} ${name})
      list(APPEND headers ${relative})
    endforeach()
  endforeach()

  set(files)
  foreach(source IN LISTS ARG_SOURCES)
    get_filename_component(path ${source} ABSOLUTE)
    list(APPEND files ${path})
  endforeach()
  foreach(header IN LISTS headers)
    list(APPEND files ${NQ_FRAMEWORK_INCLUDE}/PluginBase/${header})
  endforeach()

  set_property(GLOBAL APPEND PROPERTY NQ_FRAMEWORK_LIBRARIES ${name})
  set_property(GLOBAL PROPERTY NQ_FRAMEWORK_${name}_HEADERS ${headers})
  set_property(GLOBAL PROPERTY NQ_FRAMEWORK_${name}_DEPENDS ${ARG_DEPENDS})
  set_property(GLOBAL PROPERTY NQ_FRAMEWORK_${name}_FILES ${files})
endfunction()

# The libraries `name` links, directly or not.
function(nq_framework_closure name out)
  set(result)
  set(pending ${name})
  while(pending)
    list(POP_FRONT pending current)
    get_property(depends GLOBAL PROPERTY NQ_FRAMEWORK_${current}_DEPENDS)
    foreach(dep IN LISTS depends)
      if(NOT dep IN_LIST result)
        list(APPEND result ${dep})
        list(APPEND pending ${dep})
      endif()
    endforeach()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Called once every library is defined: writes each library's check and makes
# the library wait for it. A library linking itself back (a cycle) fails here.
function(nq_framework_finish)
  get_property(libraries GLOBAL PROPERTY NQ_FRAMEWORK_LIBRARIES)
  foreach(name IN LISTS libraries)
    nq_framework_closure(${name} closure)
    if(name IN_LIST closure)
      message(FATAL_ERROR "Framework library ${name} links itself through ${closure}: areas may not form a cycle")
    endif()
    get_property(allowed GLOBAL PROPERTY NQ_FRAMEWORK_${name}_HEADERS)
    foreach(dep IN LISTS closure)
      get_property(depHeaders GLOBAL PROPERTY NQ_FRAMEWORK_${dep}_HEADERS)
      list(APPEND allowed ${depHeaders})
    endforeach()
    # The library's include root: links to exactly the headers it may see.
    set(root ${CMAKE_BINARY_DIR}/include/${name})
    file(REMOVE_RECURSE ${root})
    foreach(header IN LISTS allowed)
      get_filename_component(directory ${root}/PluginBase/${header} DIRECTORY)
      file(MAKE_DIRECTORY ${directory})
      file(CREATE_LINK ${NQ_FRAMEWORK_INCLUDE}/PluginBase/${header} ${root}/PluginBase/${header} SYMBOLIC)
    endforeach()
    target_include_directories(${name} PRIVATE ${root})
    set(owners)
    foreach(other IN LISTS libraries)
      get_property(otherHeaders GLOBAL PROPERTY NQ_FRAMEWORK_${other}_HEADERS)
      foreach(header IN LISTS otherHeaders)
        string(APPEND owners "set(\"NQ_OWNER_${header}\" ${other})\n")
      endforeach()
    endforeach()
    get_property(files GLOBAL PROPERTY NQ_FRAMEWORK_${name}_FILES)
    set(list ${CMAKE_BINARY_DIR}/layering/${name}.cmake)
    file(CONFIGURE OUTPUT ${list} CONTENT
"set(NQ_LIBRARY ${name})
set(NQ_LINKS \"${closure}\")
set(NQ_FILES \"${files}\")
set(NQ_ALLOWED \"${allowed}\")
${owners}")
    set(stamp ${CMAKE_BINARY_DIR}/layering/${name}.stamp)
    add_custom_command(OUTPUT ${stamp}
      COMMAND ${CMAKE_COMMAND} -DNQ_LIST=${list} -DNQ_STAMP=${stamp} -P ${NQ_LAYERING_SCRIPT}
      DEPENDS ${files} ${list} ${NQ_LAYERING_SCRIPT}
      COMMENT "Checking the includes of ${name}"
      VERBATIM)
    add_custom_target(${name}_layering DEPENDS ${stamp})
    add_dependencies(${name} ${name}_layering)
  endforeach()
endfunction()
