# Plug-in base: the class chain, the embedded-file registries and the
# persistent settings.
target_sources(nqbase PRIVATE
  ${NQ_BASE_DIR}/Source/PluginBaseCommon.cpp
  ${NQ_BASE_DIR}/Source/AE/PluginBaseAE.cpp
  ${NQ_BASE_DIR}/Source/AE/PluginBaseAEParameters.cpp
  ${NQ_BASE_DIR}/Source/Misc/TextFileLoader.cpp
  ${NQ_BASE_DIR}/Source/Misc/BinFileLoader.cpp
  ${NQ_BASE_DIR}/Source/Misc/BinFileLoaderFrameworkFiles.cpp
  ${NQ_BASE_DIR}/Source/Misc/PersistentJsonData.cpp
  ${NQ_BASE_DIR}/Source/Misc/Linux/PersistentJsonDataFolder.cpp)

# The framework's assets are compiled into the library as byte arrays
# (nq::assets::k<Name>, nq::assets::k<Name>Size). The arrays are written at
# configure time; editing an asset re-runs the configuration.
function(nq_embed_assets out)
  set(text "// Generated from plugin-base/Assets; do not edit.\n#include <cstdint>\n\nnamespace nq::assets {\n")
  foreach(asset IN LISTS ARGN)
    set(path ${NQ_BASE_DIR}/Assets/${asset})
    set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${path})
    file(READ ${path} hex HEX)
    string(LENGTH "${hex}" hexLength)
    math(EXPR size "${hexLength} / 2")
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
    string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
    get_filename_component(symbol ${asset} NAME_WE)
    string(APPEND text "\nextern const uint8_t k${symbol}[] = {\n    ${bytes}\n};\nextern const uint32_t k${symbol}Size = ${size};\n")
  endforeach()
  string(APPEND text "\n}  // namespace nq::assets\n")
  file(CONFIGURE OUTPUT ${out} CONTENT "${text}" @ONLY)
endfunction()

set(nq_assets_source ${CMAKE_BINARY_DIR}/generated/nqbase/FrameworkAssets.cpp)
nq_embed_assets(${nq_assets_source} LogoDark.png LogoLight.png)
target_sources(nqbase PRIVATE ${nq_assets_source})

# For programs that link the framework without an effect (tools, tests): the
# effect's registrars of embedded files, registering nothing, one per object
# so that a program defining one of them still gets the other. They follow
# nqbase on every link line; a program's own definitions come first and win.
# The plug-in base makes the render, so such programs also need the render
# core's empty effect shader table.
add_library(nq_no_plugin_files STATIC
  ${NQ_BASE_DIR}/Source/Misc/TextFileLoaderNoPluginFiles.cpp
  ${NQ_BASE_DIR}/Source/Misc/BinFileLoaderNoPluginFiles.cpp)
target_include_directories(nq_no_plugin_files PRIVATE ${NQ_BASE_DIR}/Include)
nq_target_warnings(nq_no_plugin_files)
target_link_libraries(nqbase INTERFACE nq_no_plugin_files nq_no_plugin_shaders)
