# Builds the project of this folder with the shader rules and checks that:
# variants are registered with their define maps and entry points; an edit of
# an included file rebuilds every variant that includes it; a shader that
# does not compile fails the build and leaves no module behind; vertex
# stages are compiled with Y inverted; build folders sharing a shader cache
# take kept modules only while every file a variant read and every option
# the compiler is given are unchanged.
#
# Arguments: -DSOURCE_DIR -DWORK_DIR -DNQ_SHADERS_CMAKE -DNQ_INCLUDE_DIR
#            -DNQ_GLSLANG -DNQ_SPIRV_VAL

# check(<message> <condition>...): fails with the message unless the condition holds.
function(check message)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "${message}")
  endif()
endfunction()

function(build_folder folder expect_success out_output)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/${folder} --target shader_outputs
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expect_success AND NOT result EQUAL 0)
    message(FATAL_ERROR "build failed:\n${output}")
  elseif(NOT expect_success AND result EQUAL 0)
    message(FATAL_ERROR "build succeeded although a shader is broken:\n${output}")
  endif()
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()
function(build expect_success out_output)
  build_folder(build ${expect_success} output)
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

function(configure folder)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/source -B ${WORK_DIR}/${folder} -G Ninja
                          -DNQ_SHADERS_CMAKE=${NQ_SHADERS_CMAKE} -DNQ_INCLUDE_DIR=${NQ_INCLUDE_DIR}
                          -DNQ_GLSLANG=${NQ_GLSLANG} -DNQ_SPIRV_VAL=${NQ_SPIRV_VAL} -DNQ_DXC= ${ARGN}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  check("configure of ${folder} failed:\n${output}" result EQUAL 0)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/source)
file(COPY ${SOURCE_DIR}/CMakeLists.txt ${SOURCE_DIR}/Fill.hlsl ${SOURCE_DIR}/Quad.hlsl DESTINATION ${WORK_DIR}/source)
file(WRITE ${WORK_DIR}/source/Common.hlsli "#define FILL_VALUE 7u\n")

configure(build)
build(TRUE output)

set(out ${WORK_DIR}/build/shaders/check)
file(READ ${out}/Register.cpp registration)
foreach(expected
    [[variants[0].mDefines = {};]]
    [[variants[1].mDefines = {{"NQ_TWICE", "1"}, };]]
    [[variants[1].mStages[2] = {"CSFill",]]
    [[variants[0].mStages[0] = {"VSMain",]]
    [[variants[0].mStages[1] = {"PSMain",]]
    [[render.SetEmbeddedShaderData("Fill", variants);]]
    [[render.SetEmbeddedShaderData("Quad", variants);]])
  string(FIND "${registration}" "${expected}" at)
  check("Register.cpp lacks ${expected}:\n${registration}" NOT at EQUAL -1)
endforeach()

# Y inverted in the vertex stage: glslang negates gl_Position.y, which shows
# as an OpFNegate in the module.
execute_process(COMMAND spirv-dis ${out}/Quad/v0.vert.spv OUTPUT_VARIABLE vertex RESULT_VARIABLE result)
if(result EQUAL 0)
  string(FIND "${vertex}" "OpFNegate" negate)
  check("the vertex stage is not compiled with Y inverted" NOT negate EQUAL -1)
endif()

# An edit of the included file rebuilds both variants of Fill, not Quad.
file(READ ${out}/Fill/v0.comp.cpp plain_before)
file(READ ${out}/Fill/v1.comp.cpp twice_before)
file(WRITE ${WORK_DIR}/source/Common.hlsli "#define FILL_VALUE 9u\n")
build(TRUE output)
file(READ ${out}/Fill/v0.comp.cpp plain_after)
file(READ ${out}/Fill/v1.comp.cpp twice_after)
check("the plain variant was not rebuilt after its include changed" NOT plain_before STREQUAL plain_after)
check("the NQ_TWICE variant was not rebuilt after its include changed" NOT twice_before STREQUAL twice_after)
string(FIND "${output}" "Compiling shader Quad" quad)
check("Quad was rebuilt although nothing it uses changed:\n${output}" quad EQUAL -1)

# A broken include fails the build and leaves no module that looks current.
file(WRITE ${WORK_DIR}/source/Common.hlsli "#define FILL_VALUE 9u +\n")
build(FALSE output)
string(FIND "${output}" "glslangValidator failed" reported)
check("the failure does not name the compiler:\n${output}" NOT reported EQUAL -1)
check("a failed variant left its module behind" NOT EXISTS ${out}/Fill/v0.comp.spv)

# Mended, it builds again.
file(WRITE ${WORK_DIR}/source/Common.hlsli "#define FILL_VALUE 11u\n")
build(TRUE output)
check("the mended variant has no module" EXISTS ${out}/Fill/v0.comp.spv)

# Two build folders sharing a shader cache. The first compiles and keeps every
# variant; its modules equal those of the build without a cache.
set(cache ${WORK_DIR}/shader-cache)
configure(cached-first -DNQ_SHADER_CACHE=${cache})
configure(cached-second -DNQ_SHADER_CACHE=${cache})
build_folder(cached-first TRUE output)
foreach(module Fill/v0.comp Fill/v1.comp Quad/v0.vert Quad/v0.frag)
  file(READ ${out}/${module}.spv expected HEX)
  file(READ ${WORK_DIR}/cached-first/shaders/check/${module}.spv actual HEX)
  check("${module} compiled for the cache differs from the module built without it" expected STREQUAL actual)
endforeach()

# The second folder takes the kept modules: a marker put into the kept
# embedding of Fill's plain variant shows up in its generated source.
file(GLOB manifests ${cache}/*.deps)
set(marked none)
foreach(manifest IN LISTS manifests)
  file(STRINGS ${manifest} lines)
  string(FIND "${lines}" "<source>/Fill.hlsl" is_fill)
  set(plain FALSE)
  foreach(line IN LISTS lines)
    if(line MATCHES "^module ([0-9a-f]+) ")
      set(module ${CMAKE_MATCH_1})
    endif()
  endforeach()
  file(READ ${WORK_DIR}/cached-first/shaders/check/Fill/v0.comp.spv plain_module HEX)
  string(SHA256 plain_hash "${plain_module}")
  if(NOT is_fill EQUAL -1 AND module STREQUAL plain_hash)
    file(APPEND ${cache}/${module}.words " /* kept */")
    set(marked ${module})
  endif()
endforeach()
check("no kept entry names the plain variant of Fill" DEFINED marked AND NOT "${marked}" STREQUAL "none")
build_folder(cached-second TRUE output)
file(READ ${WORK_DIR}/cached-second/shaders/check/Fill/v0.comp.cpp second_plain)
string(FIND "${second_plain}" "/* kept */" kept)
check("the second folder compiled Fill again instead of taking the kept module" NOT kept EQUAL -1)
check("the kept module's file is missing" EXISTS ${WORK_DIR}/cached-second/shaders/check/Fill/v0.comp.spv)
check("the kept module's depfile is missing" EXISTS ${WORK_DIR}/cached-second/shaders/check/Fill/v0.comp.d)

# An edit of the included file: the second folder rebuilds Fill (its depfile
# names the include) and the cache does not serve the old module.
file(WRITE ${WORK_DIR}/source/Common.hlsli "#define FILL_VALUE 13u\n")
build_folder(cached-second TRUE output)
file(READ ${WORK_DIR}/cached-second/shaders/check/Fill/v0.comp.cpp second_plain)
string(FIND "${second_plain}" "/* kept */" kept)
check("the cache served a module made from the old include" kept EQUAL -1)
build(TRUE output)
foreach(module Fill/v0.comp Fill/v1.comp)
  file(READ ${out}/${module}.spv expected HEX)
  file(READ ${WORK_DIR}/cached-second/shaders/check/${module}.spv actual HEX)
  check("${module} after the include changed differs from the module built without the cache" expected STREQUAL actual)
endforeach()

# A changed compiler option misses the cache: a copy of the shader rules
# targeting Vulkan 1.0 compiles every variant anew (SPIR-V 1.0, where the
# kept modules are 1.3) and leaves the kept modules of the unchanged rules in
# place, which a fresh folder with those rules then takes.
function(spirv_version module out)
  file(READ ${module} header LIMIT 8 HEX)
  string(SUBSTRING "${header}" 8 8 version)
  set(${out} ${version} PARENT_SCOPE)
endfunction()
set(modules Fill/v0.comp Fill/v1.comp Quad/v0.vert Quad/v0.frag)
file(READ ${NQ_SHADERS_CMAKE} rules)
string(REPLACE "vulkan1.1" "vulkan1.0" changed_rules "${rules}")
check("the shader rules name no vulkan1.1 target to change" NOT changed_rules STREQUAL rules)
file(WRITE ${WORK_DIR}/changed-rules/Shaders.cmake "${changed_rules}")
file(GLOB words_files ${cache}/*.words)
foreach(words_file IN LISTS words_files)
  file(APPEND ${words_file} " /* kept */")
endforeach()
configure(cached-changed -DNQ_SHADER_CACHE=${cache} -DNQ_SHADERS_CMAKE=${WORK_DIR}/changed-rules/Shaders.cmake)
build_folder(cached-changed TRUE output)
foreach(module IN LISTS modules)
  spirv_version(${WORK_DIR}/cached-changed/shaders/check/${module}.spv version)
  check("${module} built with the target changed to vulkan1.0 is not SPIR-V 1.0 (version word ${version})"
        version STREQUAL "00000100")
  file(READ ${WORK_DIR}/cached-changed/shaders/check/${module}.cpp embedding)
  string(FIND "${embedding}" "/* kept */" kept)
  check("${module} built with the target changed to vulkan1.0 took a kept embedding" kept EQUAL -1)
endforeach()
configure(cached-unchanged -DNQ_SHADER_CACHE=${cache})
build_folder(cached-unchanged TRUE output)
foreach(module IN LISTS modules)
  file(READ ${WORK_DIR}/cached-unchanged/shaders/check/${module}.cpp embedding)
  string(FIND "${embedding}" "/* kept */" kept)
  check("${module} with unchanged rules was compiled again instead of taken from the cache" NOT kept EQUAL -1)
  file(READ ${out}/${module}.spv expected HEX)
  file(READ ${WORK_DIR}/cached-unchanged/shaders/check/${module}.spv actual HEX)
  check("${module} taken from the cache with unchanged rules differs from the module built without it"
        expected STREQUAL actual)
endforeach()
