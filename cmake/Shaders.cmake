# Embedded shaders.
#
# Every variant (shader name, define set, stage, entry point) of an HLSL file
# is compiled when its library is built: to SPIR-V by glslangValidator
# (target vulkan1.1, vertex stages with Y inverted so that both backends draw
# the same image), checked by spirv-val, and embedded as 32-bit words in
# generated C++. A generated registration function hands the names, define
# maps, entry points and modules to nq::render::Render::SetEmbeddedShaderData
# in the order the shaders were added. Each variant is one build step that
# depends on its HLSL file and everything it includes (glslang's depfile), so
# variants compile in parallel and rebuild when a header changes. Where dxc
# exists, DXIL is compiled for every variant too.
#
# Usage, in the directory that creates the library target:
#   nq_shader_table(<table> TARGET <target> FUNCTION <C++ function> SOURCE_DIR <dir>
#                   [INCLUDE_DIRS <dir>...] [DEPENDS <file or target>...])
#   nq_embedded_shader(<table> <name> FILE <file.hlsl>
#                      {COMPUTE <entry> | VERTEX <entry> PIXEL <entry>}
#                      [VARIANTS <defines>...])
#   nq_finish_shader_table(<table>)
# A variant is a comma-separated define list ("NQ_SRGB=1,NQ_ARGB=1"); a define
# without "=" means the value 1; "" is the variant without defines, and a
# shader without VARIANTS has only that one. Adding a shader or a variant is a
# one-line change. INCLUDE_DIRS are searched by #include after the source's
# own folder; DEPENDS names generated headers (or the targets making them)
# that every variant of the table waits for.
#
# Run with -P, this file is the build step of one variant (see the end).

if(NOT CMAKE_SCRIPT_MODE_FILE)

set(NQ_SHADERS_SCRIPT ${CMAKE_CURRENT_LIST_FILE})

# Compiled variants can be kept in a folder shared by build folders (the test
# script's four builds compile the same few hundred variants): a variant whose
# source, include files, compiler and validator arguments (defines, stage,
# entry point and the fixed options), compiler versions and build step (this
# file) all match a kept one takes its module instead of compiling it again.
# Off unless NQ_SHADER_CACHE names the folder.
set(NQ_SHADER_CACHE "" CACHE PATH "Folder keeping compiled shader modules for other build folders (empty: none)")
set(NQ_SHADER_TOOLS_KEY "")
if(NQ_SHADER_CACHE)
  execute_process(COMMAND ${NQ_GLSLANG} --version OUTPUT_VARIABLE glslang_version ERROR_QUIET)
  execute_process(COMMAND ${NQ_SPIRV_VAL} --version OUTPUT_VARIABLE spirv_val_version ERROR_QUIET)
  if(glslang_version STREQUAL "" OR spirv_val_version STREQUAL "")
    message(FATAL_ERROR "NQ_SHADER_CACHE: cannot read the versions of ${NQ_GLSLANG} and ${NQ_SPIRV_VAL}")
  endif()
  # The build step's own text (how it compiles, validates and embeds) is part
  # of the key; hashed here once rather than by every variant. An edit of this
  # file configures again.
  file(SHA256 ${NQ_SHADERS_SCRIPT} script_hash)
  string(SHA256 NQ_SHADER_TOOLS_KEY
    "${NQ_GLSLANG}|${glslang_version}|${NQ_SPIRV_VAL}|${spirv_val_version}|${script_hash}")
endif()

function(nq_shader_table table)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "TARGET;FUNCTION;SOURCE_DIR" "INCLUDE_DIRS;DEPENDS")
  foreach(required TARGET FUNCTION SOURCE_DIR)
    if(NOT ARG_${required})
      message(FATAL_ERROR "nq_shader_table(${table}): ${required} is required")
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_TARGET ${ARG_TARGET})
  set_property(GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_FUNCTION ${ARG_FUNCTION})
  set_property(GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_SOURCE_DIR ${ARG_SOURCE_DIR})
  set_property(GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_INCLUDE_DIRS "${ARG_INCLUDE_DIRS}")
  set_property(GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_DEPENDS "${ARG_DEPENDS}")
  set_property(GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_NAMES "")
  set_property(GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_SOURCES "")
  set_property(GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_DXIL "")
  set_property(GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_CODE "")
  set_property(GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_DECLARATIONS "")
endfunction()

# Splits "A=1,B" into the C++ initialiser of a define map ({"A", "1"}, {"B", "1"})
# and the list of glslang/dxc define arguments.
function(_nq_shader_defines variant out_map out_args)
  set(map "")
  set(args "")
  set(keys "")
  if(NOT variant STREQUAL "")
    string(REPLACE "," ";" defines "${variant}")
    list(SORT defines)
    foreach(define IN LISTS defines)
      string(FIND "${define}" "=" equals)
      if(equals EQUAL -1)
        set(key "${define}")
        set(value "1")
      else()
        string(SUBSTRING "${define}" 0 ${equals} key)
        math(EXPR start "${equals} + 1")
        string(SUBSTRING "${define}" ${start} -1 value)
      endif()
      if(NOT key MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
        message(FATAL_ERROR "Invalid shader define \"${define}\" in variant \"${variant}\"")
      endif()
      if(";${keys};" MATCHES ";${key};")
        message(FATAL_ERROR "Shader define \"${key}\" is given twice in variant \"${variant}\"")
      endif()
      list(APPEND keys ${key})
      string(APPEND map "{\"${key}\", \"${value}\"}, ")
      list(APPEND args "${key}=${value}")
    endforeach()
  endif()
  set(${out_map} "${map}" PARENT_SCOPE)
  set(${out_args} "${args}" PARENT_SCOPE)
endfunction()

function(nq_embedded_shader table name)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "FILE;COMPUTE;VERTEX;PIXEL" "VARIANTS")
  get_property(target GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_TARGET)
  get_property(source_dir GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_SOURCE_DIR)
  get_property(names GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_NAMES)
  get_property(include_dirs GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_INCLUDE_DIRS)
  get_property(extra_depends GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_DEPENDS)
  string(REPLACE ";" "|" include_text "${include_dirs}")
  if(NOT target)
    message(FATAL_ERROR "nq_embedded_shader(${table} ${name}): unknown table")
  endif()
  if(name IN_LIST names)
    message(FATAL_ERROR "nq_embedded_shader(${table} ${name}): the name is added twice")
  endif()
  if(NOT ARG_FILE)
    message(FATAL_ERROR "nq_embedded_shader(${table} ${name}): FILE is required")
  endif()
  if(ARG_COMPUTE AND (ARG_VERTEX OR ARG_PIXEL))
    message(FATAL_ERROR "nq_embedded_shader(${table} ${name}): a shader is compute or render, not both")
  endif()
  if(NOT ARG_COMPUTE AND NOT (ARG_VERTEX AND ARG_PIXEL))
    message(FATAL_ERROR "nq_embedded_shader(${table} ${name}): give COMPUTE, or VERTEX and PIXEL")
  endif()
  # An empty list (no VARIANTS, or VARIANTS "") is the one plain variant.
  list(LENGTH ARG_VARIANTS variant_count)
  if(variant_count EQUAL 0)
    set(variant_count 1)
    set(ARG_VARIANTS "<plain>")
  endif()

  set(source ${source_dir}/${ARG_FILE})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/shaders/${table}/${name})
  file(MAKE_DIRECTORY ${out_dir})

  # Stage index (ShaderType), glslang stage and dxc target of each stage.
  if(ARG_COMPUTE)
    set(stages "2|comp|cs_6_0|${ARG_COMPUTE}")
  else()
    set(stages "0|vert|vs_6_0|${ARG_VERTEX}" "1|frag|ps_6_0|${ARG_PIXEL}")
  endif()

  get_property(sources GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_SOURCES)
  get_property(dxil GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_DXIL)
  get_property(code GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_CODE)
  get_property(declarations GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_DECLARATIONS)
  string(MAKE_C_IDENTIFIER "${table}_${name}" prefix)

  string(APPEND code "    {\n        std::vector<EmbeddedShaderData> variants(${variant_count});\n")
  set(index 0)
  set(seen_define_maps "")
  foreach(variant IN LISTS ARG_VARIANTS)
    if(variant STREQUAL "<plain>")
      set(variant "")
    endif()
    _nq_shader_defines("${variant}" define_map define_args)
    # Lookups compare define maps, so two variants of one name must differ.
    string(REPLACE ";" "," define_key "${define_args}")
    if("[${define_key}]" IN_LIST seen_define_maps)
      message(FATAL_ERROR "nq_embedded_shader(${table} ${name}): variant \"${variant}\" is listed twice")
    endif()
    list(APPEND seen_define_maps "[${define_key}]")
    string(APPEND code "        variants[${index}].mDefines = {${define_map}};\n")
    foreach(stage_record IN LISTS stages)
      string(REPLACE "|" ";" stage_fields "${stage_record}")
      list(GET stage_fields 0 stage_index)
      list(GET stage_fields 1 stage)
      list(GET stage_fields 2 dxc_target)
      list(GET stage_fields 3 entry)
      set(base ${out_dir}/v${index}.${stage})
      set(symbol k${prefix}_v${index}_${stage})
      set(invert_y OFF)
      if(stage STREQUAL "vert")
        set(invert_y ON)
      endif()
      string(REPLACE ";" "," define_text "${define_args}")
      add_custom_command(
        OUTPUT ${base}.spv ${base}.cpp
        COMMAND ${CMAKE_COMMAND}
                -DGLSLANG=${NQ_GLSLANG} -DSPIRV_VAL=${NQ_SPIRV_VAL}
                -DSOURCE=${source} -DSTAGE=${stage} -DENTRY=${entry}
                -DDEFINES=${define_text} -DINVERT_Y=${invert_y} -DINCLUDES=${include_text}
                -DSPV=${base}.spv -DCPP=${base}.cpp -DDEPFILE=${base}.d -DSYMBOL=${symbol}
                -DCACHE=${NQ_SHADER_CACHE} -DTOOLS_KEY=${NQ_SHADER_TOOLS_KEY}
                -DSOURCE_ROOT=${PROJECT_SOURCE_DIR} -DBINARY_ROOT=${CMAKE_BINARY_DIR}
                -P ${NQ_SHADERS_SCRIPT}
        DEPENDS ${source} ${NQ_SHADERS_SCRIPT} ${extra_depends}
        DEPFILE ${base}.d
        COMMENT "Compiling shader ${name} [${define_text}] ${stage} ${entry}"
        VERBATIM)
      list(APPEND sources ${base}.cpp)
      string(APPEND declarations "extern const uint32_t ${symbol}[];\nextern const uint32_t ${symbol}Words;\n")
      string(APPEND code "        variants[${index}].mStages[${stage_index}] = {\"${entry}\", ${symbol}Words * 4u, ${symbol}};\n")

      if(NQ_DXC)
        set(dxc_args "")
        foreach(define IN LISTS define_args)
          list(APPEND dxc_args "-D${define}")
        endforeach()
        foreach(dir IN LISTS include_dirs)
          list(APPEND dxc_args "-I" "${dir}")
        endforeach()
        add_custom_command(
          OUTPUT ${base}.dxil
          COMMAND ${NQ_DXC} -nologo -T ${dxc_target} -E ${entry} ${dxc_args} -Fo ${base}.dxil ${source}
          DEPENDS ${source} ${extra_depends}
          COMMENT "Compiling DXIL ${name} [${define_text}] ${stage} ${entry}"
          VERBATIM)
        list(APPEND dxil ${base}.dxil)
      endif()
    endforeach()
    math(EXPR index "${index} + 1")
  endforeach()
  string(APPEND code "        render.SetEmbeddedShaderData(\"${name}\", variants);\n    }\n")

  list(APPEND names ${name})
  set_property(GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_NAMES "${names}")
  set_property(GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_SOURCES "${sources}")
  set_property(GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_DXIL "${dxil}")
  set_property(GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_CODE "${code}")
  set_property(GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_DECLARATIONS "${declarations}")
endfunction()

function(nq_finish_shader_table table)
  get_property(target GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_TARGET)
  get_property(function GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_FUNCTION)
  get_property(sources GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_SOURCES)
  get_property(dxil GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_DXIL)
  get_property(code GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_CODE)
  get_property(declarations GLOBAL PROPERTY NQ_SHADER_TABLE_${table}_DECLARATIONS)
  set(registration ${CMAKE_CURRENT_BINARY_DIR}/shaders/${table}/Register.cpp)
  file(CONFIGURE OUTPUT ${registration} CONTENT [=[
// Generated from the shader list of table @table@; do not edit.
#include <cstdint>
#include <vector>

#include <PluginBase/Render/EmbeddedShaders.h>
#include <PluginBase/Render/Render.h>

@declarations@
void @function@(nq::render::Render& render) {
    using nq::render::EmbeddedShaderData;
@code@}
]=] @ONLY)
  target_sources(${target} PRIVATE ${sources} ${registration})
  if(dxil)
    add_custom_target(${table}_dxil ALL DEPENDS ${dxil})
  endif()
endfunction()

else()

# Build step of one variant: compile, validate, embed. The module is removed
# again when validation fails, so a failed step never leaves an output that
# looks up to date.

# Paths kept in the shader cache are relative to the source and build roots,
# so that every build folder (and every checkout) can use an entry.
function(_nq_cache_path path out)
  string(REPLACE "${BINARY_ROOT}/" "<build>/" path "${path}")
  string(REPLACE "${SOURCE_ROOT}/" "<source>/" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()
function(_nq_real_path path out)
  string(REPLACE "<build>/" "${BINARY_ROOT}/" path "${path}")
  string(REPLACE "<source>/" "${SOURCE_ROOT}/" path "${path}")
  set(${out} "${path}" PARENT_SCOPE)
endfunction()

# Writes the C++ file that embeds the module's words.
function(_nq_write_embedding body words)
  file(WRITE ${CPP}.tmp
    "// Generated from ${SOURCE} (${STAGE} ${ENTRY} [${DEFINES}]); do not edit.\n"
    "#include <cstdint>\n\n"
    "extern const uint32_t ${SYMBOL}[];\n"
    "extern const uint32_t ${SYMBOL}Words;\n"
    "alignas(4) const uint32_t ${SYMBOL}[] = {\n    ${body}\n};\n"
    "const uint32_t ${SYMBOL}Words = ${words};\n")
  file(RENAME ${CPP}.tmp ${CPP})
endfunction()

# The arguments that decide the module: everything given to the compiler but
# where it writes (the module and depfile paths), and everything given to the
# validator but the module. Both runs and the cache key use these lists.
string(REPLACE "," ";" define_list "${DEFINES}")
set(compile_args -D -V --target-env vulkan1.1 -S ${STAGE} -e ${ENTRY})
foreach(define IN LISTS define_list)
  list(APPEND compile_args "-D${define}")
endforeach()
string(REPLACE "|" ";" include_list "${INCLUDES}")
foreach(dir IN LISTS include_list)
  list(APPEND compile_args "-I${dir}")
endforeach()
if(INVERT_Y)
  list(APPEND compile_args --invert-y)
endif()
list(APPEND compile_args ${SOURCE})
set(validate_args --target-env vulkan1.1)

# The shader cache: <key>.deps names every file the compile read (as the
# depfile lists them) with its hash, and the content-named module and
# embedding it made; a hit needs every listed file unchanged. Entries are
# written to a temporary name and renamed into place, so builds running at the
# same time read either the old entry or the new one whole.
set(cache_manifest "")
if(CACHE)
  _nq_cache_path("${compile_args}" cache_compile_args)
  file(SHA256 ${SOURCE} source_hash)
  string(SHA256 cache_key "${TOOLS_KEY}|${cache_compile_args}|${validate_args}|${source_hash}")
  set(cache_manifest ${CACHE}/${cache_key}.deps)
  if(EXISTS ${cache_manifest})
    file(STRINGS ${cache_manifest} cache_lines)
    set(hit TRUE)
    set(deps "")
    set(module "")
    foreach(line IN LISTS cache_lines)
      if(line MATCHES "^module ([0-9a-f]+) ([0-9]+)$")
        set(module ${CMAKE_MATCH_1})
        set(words ${CMAKE_MATCH_2})
      elseif(line MATCHES "^file ([0-9a-f]+) (.+)$")
        _nq_real_path("${CMAKE_MATCH_2}" dep)
        set(expected ${CMAKE_MATCH_1})
        if(NOT EXISTS "${dep}")
          set(hit FALSE)
          break()
        endif()
        file(SHA256 "${dep}" actual)
        if(NOT actual STREQUAL expected)
          set(hit FALSE)
          break()
        endif()
        list(APPEND deps "${dep}")
      endif()
    endforeach()
    if(hit AND module AND EXISTS ${CACHE}/${module}.spv AND EXISTS ${CACHE}/${module}.words)
      file(COPY_FILE ${CACHE}/${module}.spv ${SPV})
      file(READ ${CACHE}/${module}.words body)
      list(JOIN deps " " dep_text)
      file(WRITE ${DEPFILE} "${SPV}: ${dep_text}\n")
      _nq_write_embedding("${body}" ${words})
      return()
    endif()
  endif()
endif()

execute_process(COMMAND ${GLSLANG} --depfile ${DEPFILE} -o ${SPV} ${compile_args}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  file(REMOVE ${SPV} ${CPP})
  message(FATAL_ERROR "glslangValidator failed for ${SOURCE} (${STAGE} ${ENTRY} [${DEFINES}]):\n${output}")
endif()
execute_process(COMMAND ${SPIRV_VAL} ${validate_args} ${SPV}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  file(REMOVE ${SPV} ${CPP})
  message(FATAL_ERROR "spirv-val rejected ${SOURCE} (${STAGE} ${ENTRY} [${DEFINES}]):\n${output}")
endif()

file(READ ${SPV} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR remainder "${hex_length} % 8")
if(hex_length EQUAL 0 OR NOT remainder EQUAL 0)
  file(REMOVE ${SPV} ${CPP})
  message(FATAL_ERROR "${SPV} is not a whole number of 32-bit words (${hex_length} hex digits)")
endif()
math(EXPR words "${hex_length} / 8")
# SPIR-V words are little-endian in the file.
string(REGEX REPLACE "([0-9a-f][0-9a-f])([0-9a-f][0-9a-f])([0-9a-f][0-9a-f])([0-9a-f][0-9a-f])"
       "0x\\4\\3\\2\\1u," body "${hex}")
string(REGEX REPLACE "((0x[0-9a-f]+u,){8})" "\\1\n    " body "${body}")
_nq_write_embedding("${body}" ${words})

if(cache_manifest)
  # The depfile is one rule: "<module>: <file> <file> ...", as glslang writes it.
  file(READ ${DEPFILE} depfile_text)
  string(FIND "${depfile_text}" ": " colon)
  math(EXPR colon "${colon} + 2")
  string(SUBSTRING "${depfile_text}" ${colon} -1 dep_text)
  string(STRIP "${dep_text}" dep_text)
  string(REPLACE " " ";" dep_list "${dep_text}")
  set(manifest "")
  foreach(dep IN LISTS dep_list)
    if(NOT EXISTS "${dep}")
      # A path the depfile does not list plainly (one with spaces): the module
      # is not kept rather than kept with a file it does not check.
      set(cache_manifest "")
      break()
    endif()
    file(SHA256 "${dep}" dep_hash)
    _nq_cache_path("${dep}" cached_dep)
    string(APPEND manifest "file ${dep_hash} ${cached_dep}\n")
  endforeach()
endif()
if(cache_manifest)
  string(SHA256 module "${hex}")
  string(RANDOM LENGTH 12 token)
  file(MAKE_DIRECTORY ${CACHE})
  foreach(kind spv words)
    if(NOT EXISTS ${CACHE}/${module}.${kind})
      if(kind STREQUAL "spv")
        file(COPY_FILE ${SPV} ${CACHE}/${module}.${kind}.${token})
      else()
        file(WRITE ${CACHE}/${module}.${kind}.${token} "${body}")
      endif()
      file(RENAME ${CACHE}/${module}.${kind}.${token} ${CACHE}/${module}.${kind})
    endif()
  endforeach()
  file(WRITE ${cache_manifest}.${token} "${manifest}module ${module} ${words}\n")
  file(RENAME ${cache_manifest}.${token} ${cache_manifest})
endif()

endif()
