# Checks the includes of one framework library or effect library (see
# Framework.cmake):
#   cmake -DNQ_LIST=<library>.cmake -DNQ_STAMP=<stamp> -P CheckLayering.cmake
cmake_minimum_required(VERSION 3.25)
include(${NQ_LIST})
set(errors 0)
foreach(file IN LISTS NQ_FILES)
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]PluginBase/")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]PluginBase/([^>\"]+)[>\"].*$" "\\1" header "${line}")
    if(NOT header IN_LIST NQ_ALLOWED)
      set(owner "${NQ_OWNER_${header}}")
      if(NOT owner)
        set(owner "no framework library")
      endif()
      message(SEND_ERROR "${file}: error: ${NQ_LIBRARY} includes <PluginBase/${header}>, a header of ${owner}, "
                         "which ${NQ_LIBRARY} may not include (it sees the headers of: ${NQ_LINKS}). The dependency "
                         "would run the wrong way, close a cycle between areas or reach below a library that "
                         "keeps its links to itself.")
      math(EXPR errors "${errors} + 1")
    endif()
  endforeach()
endforeach()
if(errors GREATER 0)
  message(FATAL_ERROR "${NQ_LIBRARY}: ${errors} include(s) against the framework's layering")
endif()
file(TOUCH ${NQ_STAMP})
