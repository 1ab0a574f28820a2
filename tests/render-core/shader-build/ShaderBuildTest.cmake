# Builds the project of this folder with the shader rules and checks that:
# variants are registered with their define maps and entry points; an edit of
# an included file rebuilds every variant that includes it; a shader that
# does not compile fails the build and leaves no module behind; vertex
# stages are compiled with Y inverted.
#
# Arguments: -DSOURCE_DIR -DWORK_DIR -DNQ_SHADERS_CMAKE -DNQ_INCLUDE_DIR
#            -DNQ_GLSLANG -DNQ_SPIRV_VAL

# check(<message> <condition>...): fails with the message unless the condition holds.
function(check message)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "${message}")
  endif()
endfunction()

function(build expect_success out_output)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build --target shader_outputs
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(expect_success AND NOT result EQUAL 0)
    message(FATAL_ERROR "build failed:\n${output}")
  elseif(NOT expect_success AND result EQUAL 0)
    message(FATAL_ERROR "build succeeded although a shader is broken:\n${output}")
  endif()
  set(${out_output} "${output}" PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/source)
file(COPY ${SOURCE_DIR}/CMakeLists.txt ${SOURCE_DIR}/Fill.hlsl ${SOURCE_DIR}/Quad.hlsl DESTINATION ${WORK_DIR}/source)
file(WRITE ${WORK_DIR}/source/Common.hlsli "#define FILL_VALUE 7u\n")

execute_process(COMMAND ${CMAKE_COMMAND} -S ${WORK_DIR}/source -B ${WORK_DIR}/build -G Ninja
                        -DNQ_SHADERS_CMAKE=${NQ_SHADERS_CMAKE} -DNQ_INCLUDE_DIR=${NQ_INCLUDE_DIR}
                        -DNQ_GLSLANG=${NQ_GLSLANG} -DNQ_SPIRV_VAL=${NQ_SPIRV_VAL} -DNQ_DXC=
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
check("configure failed:\n${output}" result EQUAL 0)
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
