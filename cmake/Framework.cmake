# The framework's libraries: one static library per area, each listing its
# sources beside them (plugin-base/Source/<Area>/CMakeLists.txt), linked from
# the top down:
#
#   nq_host_bridge -> nq_plugin_base -> nq_params, nq_script, nq_gpu_utils,
#   nq_compute_cache -> nq_render -> nq_render_core -> nq_core -> platform
#
# (the full graph is in plugin-base/CMakeLists.txt). Every public header
# belongs to exactly one library (HEADERS, relative to
# plugin-base/Include/PluginBase). A library compiles against an include root
# of its own (build/include/<library>/PluginBase/..., links to the headers
# where they are) holding only its headers and those of the libraries it
# depends on, directly or not: an include that runs against the links (the
# render layer including the host bridge, a cycle between two areas) does not
# compile. Before the compiler runs, the same rule is checked over the
# library's sources and headers, naming the file, the header and its owner.
#
# A library listed under PRIVATE_DEPENDS is linked and its headers are seen
# by the library itself, but not by the libraries above it: nq_render links
# the two backends for Render::Create, and nothing above it sees a backend
# header.
#
#   nq_framework_library(<name> SOURCES <files> [HEADERS <headers or globs>]
#                        [DEPENDS <framework libraries>]
#                        [PRIVATE_DEPENDS <framework libraries>]
#                        [LIBS <other libraries>])
#
# The effect's libraries follow the same rule (nq_framework_user, called once
# every framework library is defined). Programs that link `nqbase` (tests,
# tools) see the whole of plugin-base/Include.

set(NQ_FRAMEWORK_INCLUDE ${PROJECT_SOURCE_DIR}/plugin-base/Include)
set(NQ_LAYERING_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/CheckLayering.cmake)

function(nq_framework_library name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;HEADERS;DEPENDS;PRIVATE_DEPENDS;LIBS")
  add_library(${name} STATIC ${ARG_SOURCES})
  # Same compile settings for every area (the platform and the third-party
  # headers); the framework's headers come from the library's own include
  # root, made by nq_framework_finish.
  target_link_libraries(${name} PUBLIC nq_framework_settings ${ARG_DEPENDS} ${ARG_LIBS}
                                PRIVATE nq_directx_headers ${ARG_PRIVATE_DEPENDS})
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
  set_property(GLOBAL PROPERTY NQ_FRAMEWORK_${name}_PRIVATE_DEPENDS ${ARG_PRIVATE_DEPENDS})
  set_property(GLOBAL PROPERTY NQ_FRAMEWORK_${name}_FILES ${files})
endfunction()

# The libraries `name` links, directly or not (private links included).
function(nq_framework_closure name out)
  set(result)
  set(pending ${name})
  while(pending)
    list(POP_FRONT pending current)
    get_property(depends GLOBAL PROPERTY NQ_FRAMEWORK_${current}_DEPENDS)
    get_property(privateDepends GLOBAL PROPERTY NQ_FRAMEWORK_${current}_PRIVATE_DEPENDS)
    foreach(dep IN LISTS depends privateDepends)
      if(NOT dep IN_LIST result)
        list(APPEND result ${dep})
        list(APPEND pending ${dep})
      endif()
    endforeach()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The libraries whose headers a user of `libraries` sees: those libraries and,
# below each, what it depends on publicly.
function(nq_framework_visible out)
  set(result)
  set(pending ${ARGN})
  while(pending)
    list(POP_FRONT pending current)
    if(NOT current IN_LIST result)
      list(APPEND result ${current})
      get_property(depends GLOBAL PROPERTY NQ_FRAMEWORK_${current}_DEPENDS)
      list(APPEND pending ${depends})
    endif()
  endwhile()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Makes `target`'s include root (build/include/<target>) with links to the
# headers of `visible` plus `ownHeaders`, and has `target` wait for the check
# of `files` against it. `scope` is how the root is added (PRIVATE for a
# framework library, whose users get their own; PUBLIC for the effect's
# libraries, whose headers their users include).
function(nq_framework_include_rule target scope files ownHeaders visible)
  set(allowed ${ownHeaders})
  foreach(dep IN LISTS visible)
    get_property(depHeaders GLOBAL PROPERTY NQ_FRAMEWORK_${dep}_HEADERS)
    list(APPEND allowed ${depHeaders})
  endforeach()
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  file(REMOVE_RECURSE ${root})
  foreach(header IN LISTS allowed)
    get_filename_component(directory ${root}/PluginBase/${header} DIRECTORY)
    file(MAKE_DIRECTORY ${directory})
    file(CREATE_LINK ${NQ_FRAMEWORK_INCLUDE}/PluginBase/${header} ${root}/PluginBase/${header} SYMBOLIC)
  endforeach()
  target_include_directories(${target} ${scope} ${root})
  set(owners)
  get_property(libraries GLOBAL PROPERTY NQ_FRAMEWORK_LIBRARIES)
  foreach(other IN LISTS libraries)
    get_property(otherHeaders GLOBAL PROPERTY NQ_FRAMEWORK_${other}_HEADERS)
    foreach(header IN LISTS otherHeaders)
      string(APPEND owners "set(\"NQ_OWNER_${header}\" ${other})\n")
    endforeach()
  endforeach()
  set(list ${CMAKE_BINARY_DIR}/layering/${target}.cmake)
  file(CONFIGURE OUTPUT ${list} CONTENT
"set(NQ_LIBRARY ${target})
set(NQ_LINKS \"${visible}\")
set(NQ_FILES \"${files}\")
set(NQ_ALLOWED \"${allowed}\")
${owners}")
  set(stamp ${CMAKE_BINARY_DIR}/layering/${target}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DNQ_LIST=${list} -DNQ_STAMP=${stamp} -P ${NQ_LAYERING_SCRIPT}
    DEPENDS ${files} ${list} ${NQ_LAYERING_SCRIPT}
    COMMENT "Checking the includes of ${target}"
    VERBATIM)
  add_custom_target(${target}_layering DEPENDS ${stamp})
  add_dependencies(${target} ${target}_layering)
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
    get_property(depends GLOBAL PROPERTY NQ_FRAMEWORK_${name}_DEPENDS)
    get_property(privateDepends GLOBAL PROPERTY NQ_FRAMEWORK_${name}_PRIVATE_DEPENDS)
    nq_framework_visible(visible ${depends} ${privateDepends})
    get_property(headers GLOBAL PROPERTY NQ_FRAMEWORK_${name}_HEADERS)
    get_property(files GLOBAL PROPERTY NQ_FRAMEWORK_${name}_FILES)
    nq_framework_include_rule(${name} PRIVATE "${files}" "${headers}" "${visible}")
  endforeach()
endfunction()

# A library of the effect (or another program part above the framework) under
# the same rule: it links the framework libraries `DEPENDS` and sees only
# their headers and those below them, through an include root it passes on to
# its users. The check covers its sources and every header in their folders
# (an effect library keeps its headers in its own folder, records and other
# header-only parts included).
#
#   nq_framework_user(<target> DEPENDS <framework libraries>)
function(nq_framework_user target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "DEPENDS")
  target_link_libraries(${target} PUBLIC nq_framework_settings ${ARG_DEPENDS})
  get_target_property(sources ${target} SOURCES)
  get_target_property(sourceDir ${target} SOURCE_DIR)
  set(files)
  foreach(source IN LISTS sources)
    get_filename_component(path ${source} ABSOLUTE BASE_DIR ${sourceDir})
    string(FIND "${path}" "${CMAKE_BINARY_DIR}/" inBuild)
    if(NOT path MATCHES "\\.(cpp|h)$" OR inBuild EQUAL 0)
      continue()
    endif()
    list(APPEND files ${path})
    get_filename_component(directory ${path} DIRECTORY)
    file(GLOB headers LIST_DIRECTORIES false CONFIGURE_DEPENDS ${directory}/*.h)
    list(APPEND files ${headers})
  endforeach()
  list(REMOVE_DUPLICATES files)
  nq_framework_visible(visible ${ARG_DEPENDS})
  nq_framework_include_rule(${target} PUBLIC "${files}" "" "${visible}")
endfunction()
