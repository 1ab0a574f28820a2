#pragma once

// A command list as the plug-in's own are made: on the context's queue, with
// the context's descriptor heaps set. Free of the test framework, for test
// plug-ins loaded as libraries too.

#include <PluginBase/Render/CommandList.h>
#include <PluginBase/Render/CommandQueue.h>
#include <PluginBase/Render/Device.h>

#include <string>

namespace nq::test {

inline nq::render::UniquePtr<nq::render::CommandList> NewContextList(nq::render::ThreadContext& context,
                                                                      const std::string& name) {
    auto list = context.mCommandQueue->CreateCommandList(name);
    list->SetDescriptorHeaps(
        context.GetDescriptorHeap(nq::render::DescriptorHeapType::ConstantBufferShaderResourceUnorderedAccess),
        &context.GetDescriptorHeap(nq::render::DescriptorHeapType::Sampler));
    return list;
}

}  // namespace nq::test
