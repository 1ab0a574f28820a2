/*
 * Creates the Direct3D 12 renderer for a mode behind the generic Render interface.
 */
#include <PluginBase/Render/DX12/RenderDX12Factory.h>

#include <PluginBase/Render/DX12/RenderDX12.h>

namespace nq::render {

UniquePtr<Render> CreateRenderDX12(int32_t mode) { return MakeUnique<Render, RenderDX12>(mode); }

}  // namespace nq::render
