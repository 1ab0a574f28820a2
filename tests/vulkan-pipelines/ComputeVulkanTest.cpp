// Compute pipelines, root parameters and descriptor pools on the device:
// direct and indirect dispatches give known values, root parameters written
// after a dispatch land in a fresh set, pools grow, uniform ranges are
// clamped, and a shader whose bindings disagree with its root signature is
// caught.

#include "ExpectThrow.h"
#include "PipelineTestHelpers.h"

#include <PluginBase/Render/Vulkan/DescriptorPoolVulkan.h>
#include <PluginBase/Render/Vulkan/PipelineStateVulkan.h>
#include <PluginBase/Render/Vulkan/RootSignatureVulkan.h>

#include <gmock/gmock.h>

#include <algorithm>
#include <cctype>

using namespace vktest;

namespace {

// The constant-buffer layout WriteValues reads: two 32-bit fields, 8 bytes per entry, with count
// first and base second.
struct WriteValuesConstants {
    uint32_t count = 0;
    uint32_t base = 0;
};

// Value i is base + 3 * i; for example, base 7 gives 7, 10, 13 and so on.
std::vector<uint32_t> Expected(uint32_t count, uint32_t base) {
    std::vector<uint32_t> values(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        values[i] = base + 3 * i;
    }
    return values;
}

// The first count values of a storage buffer; the rest were never written.
std::vector<uint32_t> Written(std::vector<uint32_t> values, uint32_t count) {
    values.resize(count);
    return values;
}

class ComputeVulkanTest : public VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        // The base fixture may skip the test, for example when no device is present; then no queue
        // is made and Device is not touched.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        mQueue = Device().CreateCommandQueue("compute");
    }

    void TearDown() override {
        // The queue is released before the base fixture's teardown runs.
        mQueue.reset();
        VulkanTest::TearDown();
    }

    // Constants at root 0, values at root 1, as WriteValues declares them.
    UniquePtr<RootSignature> MakeWriteValuesRoot() {
        auto root = Device().CreateRootSignature("WriteValuesRoot");
        root->AddConstantBufferView(0, 0, ShaderVisibility::All);
        root->AddUnorderedAccessBufferView(1, 1, ShaderVisibility::All);
        return root;
    }

    // Members are destroyed in reverse order, so the state goes first, then the shader, the
    // library and the root. The state's description holds raw pointers to the root and the shader,
    // so they must outlive it.
    struct Pipeline {
        UniquePtr<RootSignature> root;
        UniquePtr<ShaderLibrary> library;
        UniquePtr<Shader> shader;
        UniquePtr<ComputePipelineState> state;
    };

    // The shader name also names the pipeline state; the grown pool checked later is named after
    // it ("WriteValuesPool").
    Pipeline MakePipeline(const char* shaderName, UniquePtr<RootSignature> root) {
        Pipeline pipeline;
        pipeline.root = std::move(root);
        pipeline.library = Device().CreateShaderLibraryFromEmbeddedData(shaderName, {});
        pipeline.shader = pipeline.library->GetShader(ShaderType::Compute);
        ComputePipelineStateDescription description;
        description.mRootSignature = pipeline.root.get();
        description.mComputeShader = pipeline.shader.get();
        pipeline.state = Device().CreateComputePipelineState(shaderName, description);
        return pipeline;
    }

    UniquePtr<Buffer> MakeStorage(uint64_t bytes, const char* name = "values") {
        // Storage buffers start in Common and get the unordered-access flag; the pass helpers move
        // them to UnorderedAccess before any dispatch.
        return Device().CreateBuffer(name, bytes, HeapType::Default, {BufferUsage::Storage},
                                     BufferState::Common, BufferFlags::AllowUnorderedAccess);
    }

    // Makes `values` writable by the shader and binds the pipeline.
    static void BeginPass(ComputeCommandEncoder& encoder, const Pipeline& pipeline, Buffer& values) {
        // Without this barrier the buffer would still be in Common when the compute shader writes
        // to it.
        encoder.BufferTransitionBarrier(values, BufferState::UnorderedAccess, PipelineStage::TopOfPipe,
                                        PipelineStage::ComputeShader);
        encoder.SetRootSignature(*pipeline.root);
        encoder.SetPipelineState(*pipeline.state);
    }

    // The first `count` values the GPU wrote into `values`.
    std::vector<uint32_t> ReadWritten(Buffer& values, uint32_t count) {
        // Copies the buffer back through the fixture's queue, reads it as 32-bit values and keeps
        // only the first count.
        return Written(ReadAs<uint32_t>(*ReadBackBuffer(Device(), *mQueue, values)), count);
    }

    UniquePtr<CommandQueue> mQueue;
};

TEST_F(ComputeVulkanTest, DirectDispatchWritesKnownValues) {
    Pipeline pipeline = MakePipeline("WriteValues", MakeWriteValuesRoot());
    auto constants = MakeUploadOf(Device(), std::vector<WriteValuesConstants>{{100, 7}}, {BufferUsage::Uniform});
    auto values = MakeStorage(128 * 4);

    Submit(*mQueue, [&](CommandList& list) {
        auto encoder = list.CreateComputeCommandEncoder();
        BeginPass(*encoder, pipeline, *values);
        encoder->SetRootConstantBufferView(0, *constants, 0);
        encoder->SetRootUnorderedAccessBufferView(1, *values, 0);
        // Two groups of 64 threads make 128 threads, one per slot of the 128-value buffer; only
        // the first 100 values are compared.
        encoder->Dispatch(2, 1, 1, 64, 1, 1);
        encoder->EndEncoding();
    });

    EXPECT_EQ(ReadWritten(*values, 100), Expected(100, 7));
}

TEST_F(ComputeVulkanTest, IndirectDispatchTakesGroupCountsWrittenByTheGpu) {
    Pipeline writer = MakePipeline("WriteArguments", [&] {
        auto root = Device().CreateRootSignature("WriteArgumentsRoot");
        root->AddConstantBufferView(0, 0, ShaderVisibility::All);
        root->AddUnorderedAccessBufferView(1, 1, ShaderVisibility::All);
        return root;
    }());
    Pipeline values = MakePipeline("WriteValues", MakeWriteValuesRoot());
    // Three groups of 64 threads reach all 160 values; one group would not.
    auto argumentConstants = MakeUploadOf(Device(), std::vector<uint32_t>{3, 3}, {BufferUsage::Uniform});
    auto valueConstants = MakeUploadOf(Device(), std::vector<WriteValuesConstants>{{160, 1}}, {BufferUsage::Uniform});
    // The buffer carries both Storage and Indirect usage, because one shader writes it and the
    // later dispatch reads its arguments from it.
    auto arguments = Device().CreateBuffer("arguments", 64, HeapType::Default,
                                           {BufferUsage::Storage, BufferUsage::Indirect}, BufferState::Common,
                                           BufferFlags::AllowUnorderedAccess);
    // Three groups of 64 give 192 threads, so the buffer is sized for 192 values even though only
    // 160 are checked.
    auto output = MakeStorage(192 * 4);

    Submit(*mQueue, [&](CommandList& list) {
        auto encoder = list.CreateComputeCommandEncoder();
        encoder->BufferTransitionBarrier(*arguments, BufferState::UnorderedAccess, PipelineStage::TopOfPipe,
                                         PipelineStage::ComputeShader);
        encoder->BufferTransitionBarrier(*output, BufferState::UnorderedAccess, PipelineStage::TopOfPipe,
                                         PipelineStage::ComputeShader);
        encoder->SetRootSignature(*writer.root);
        encoder->SetPipelineState(*writer.state);
        encoder->SetRootConstantBufferView(0, *argumentConstants, 0);
        encoder->SetRootUnorderedAccessBufferView(1, *arguments, 0);
        encoder->Dispatch(1, 1, 1, 1, 1, 1);
        // Moves the arguments from compute writes to indirect reads; without it the second
        // dispatch could read the group counts before the writer finishes.
        encoder->BufferTransitionBarrier(*arguments, BufferState::IndirectArgument, PipelineStage::ComputeShader,
                                         PipelineStage::DrawIndirect);
        encoder->SetRootSignature(*values.root);
        encoder->SetPipelineState(*values.state);
        encoder->SetRootConstantBufferView(0, *valueConstants, 0);
        encoder->SetRootUnorderedAccessBufferView(1, *output, 0);
        encoder->DispatchIndirect(*arguments, 32, 64, 1, 1);
        encoder->EndEncoding();
    });

    EXPECT_EQ(ReadWritten(*output, 160), Expected(160, 1));
}

// Direct3D 12 root arguments persist across dispatches; a set the command
// buffer already refers to must not be written again.
TEST_F(ComputeVulkanTest, RootParametersAfterADispatchGoIntoAFreshSet) {
    Pipeline pipeline = MakePipeline("WriteValues", MakeWriteValuesRoot());
    auto constants = MakeUploadOf(Device(), std::vector<WriteValuesConstants>{{64, 10}}, {BufferUsage::Uniform});
    auto first = MakeStorage(64 * 4, "first");
    auto second = MakeStorage(64 * 4, "second");
    auto third = MakeStorage(64 * 4, "third");

    Submit(*mQueue, [&](CommandList& list) {
        auto encoder = list.CreateComputeCommandEncoder();
        // All three outputs go to UnorderedAccess up front, because barriers are not repeated
        // between the dispatches below.
        for (Buffer* buffer : {first.get(), second.get(), third.get()}) {
            encoder->BufferTransitionBarrier(*buffer, BufferState::UnorderedAccess, PipelineStage::TopOfPipe,
                                             PipelineStage::ComputeShader);
        }
        encoder->SetRootSignature(*pipeline.root);
        encoder->SetPipelineState(*pipeline.state);
        encoder->SetRootConstantBufferView(0, *constants, 0);
        encoder->SetRootUnorderedAccessBufferView(1, *first, 0);
        encoder->Dispatch(1, 1, 1, 64, 1, 1);
        // Only the output changes: the constants stay bound.
        encoder->SetRootUnorderedAccessBufferView(1, *second, 0);
        encoder->Dispatch(1, 1, 1, 64, 1, 1);
        encoder->SetRootUnorderedAccessBufferView(1, *third, 0);
        encoder->Dispatch(1, 1, 1, 64, 1, 1);
        encoder->EndEncoding();
    });

    // If a later root write had changed the set the first dispatch already used, the first or
    // second buffer would be missing its values; each buffer must hold the full sequence.
    for (Buffer* buffer : {first.get(), second.get(), third.get()}) {
        EXPECT_EQ(ReadWritten(*buffer, 64), Expected(64, 10))
            << buffer->GetName();
    }
}

TEST_F(ComputeVulkanTest, TwoDispatchesAfterOneSetReuseTheBinding) {
    Pipeline pipeline = MakePipeline("WriteValues", MakeWriteValuesRoot());
    auto constants = MakeUploadOf(Device(), std::vector<WriteValuesConstants>{{64, 5}}, {BufferUsage::Uniform});
    auto values = MakeStorage(64 * 4);
    // The cast reaches the Vulkan layout, whose descriptor pool counts the sets it has handed out.
    auto& vulkanPipeline = dynamic_cast<ComputePipelineStateVulkan&>(*pipeline.state);

    Submit(*mQueue, [&](CommandList& list) {
        auto encoder = list.CreateComputeCommandEncoder();
        BeginPass(*encoder, pipeline, *values);
        encoder->SetRootConstantBufferView(0, *constants, 0);
        encoder->SetRootUnorderedAccessBufferView(1, *values, 0);
        encoder->Dispatch(1, 1, 1, 64, 1, 1);
        // Orders the second dispatch's writes after the first's, since both write the same buffer.
        encoder->BufferUnorderedAccessBarrier(*values);
        encoder->Dispatch(1, 1, 1, 64, 1, 1);
        encoder->EndEncoding();
        // One set taken, bound once and handed to the list.
        EXPECT_EQ(vulkanPipeline.GetLayout().GetDescriptorPool()->GetLiveSets(), 1);
    });

    EXPECT_EQ(ReadWritten(*values, 64), Expected(64, 5));
    // Once Submit returns, the list has finished and returned its set to the pool.
    EXPECT_EQ(vulkanPipeline.GetLayout().GetDescriptorPool()->GetLiveSets(), 0) << "the list freed its set";
}

TEST_F(ComputeVulkanTest, FullPoolIsRetiredToTheListAndReplacedByOneTwiceAsLarge) {
    auto root = Device().CreateRootSignature("PoolRoot");
    root->AddConstantBufferView(0, 0, ShaderVisibility::All);
    // One constant buffer and a table of two sampled textures give a pool with two sizes.
    root->AddDescriptorTable({{DescriptorRangeType::ShaderResourceTexture, 2, 0, 1}}, ShaderVisibility::All);
    auto& vulkanRoot = dynamic_cast<RootSignatureVulkan&>(*root);
    DescriptorPoolVulkan first(Device(), "PoolRootPool", vulkanRoot, DescriptorPoolVulkan::kFirstMaxSets);
    EXPECT_EQ(first.GetMaxSets(), 16);
    ASSERT_EQ(first.GetPoolSizes().size(), 2u);
    EXPECT_EQ(first.GetPoolSizes()[0].type, VK_DESCRIPTOR_TYPE_SAMPLED_IMAGE);
    // The counts match one set's needs, 2 images and 1 uniform buffer, rather than 16 times that.
    EXPECT_EQ(first.GetPoolSizes()[0].descriptorCount, 2u);
    EXPECT_EQ(first.GetPoolSizes()[1].type, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER);
    EXPECT_EQ(first.GetPoolSizes()[1].descriptorCount, 1u);

    Pipeline pipeline = MakePipeline("WriteValues", MakeWriteValuesRoot());
    auto& layout = dynamic_cast<ComputePipelineStateVulkan&>(*pipeline.state).GetLayout();
    auto constants = MakeUploadOf(Device(), std::vector<WriteValuesConstants>{{64, 2}}, {BufferUsage::Uniform});
    auto values = MakeStorage(64 * 4);
    // Kept only for comparing pointers after the pool is replaced.
    const DescriptorPoolVulkan* firstPool = layout.GetDescriptorPool();
    ASSERT_NE(firstPool, nullptr);

    Submit(*mQueue, [&](CommandList& list) {
        auto encoder = list.CreateComputeCommandEncoder();
        encoder->BufferTransitionBarrier(*values, BufferState::UnorderedAccess, PipelineStage::TopOfPipe,
                                         PipelineStage::ComputeShader);
        encoder->SetRootSignature(*pipeline.root);
        // Seventeen rounds, each with its own dispatch and root writes, need more than the first
        // pool's 16 sets.
        for (int i = 0; i < 17; ++i) {
            encoder->SetPipelineState(*pipeline.state);
            if (i == 15) {
                // At round 15 the first pool reports all 16 sets live, so the set for the 17th
                // round cannot come from it.
                EXPECT_EQ(layout.GetDescriptorPool()->GetLiveSets(), 16);
                EXPECT_EQ(layout.GetDescriptorPool()->GetMaxSets(), 16);
            }
            encoder->SetRootConstantBufferView(0, *constants, 0);
            encoder->SetRootUnorderedAccessBufferView(1, *values, 0);
            encoder->Dispatch(1, 1, 1, 64, 1, 1);
            encoder->BufferUnorderedAccessBarrier(*values);
        }
        encoder->EndEncoding();
        const DescriptorPoolVulkan* grown = layout.GetDescriptorPool();
        // The layout now holds a different pool with twice the sets, and only one of them is live;
        // the full pool belongs to the list until it finishes.
        EXPECT_NE(grown, firstPool);
        EXPECT_EQ(grown->GetMaxSets(), 32);
        EXPECT_EQ(grown->GetLiveSets(), 1);
        EXPECT_EQ(grown->GetName(), "WriteValuesPool");
    });

    EXPECT_EQ(ReadWritten(*values, 64), Expected(64, 2));
    // After the list finishes, the grown pool has no live sets.
    EXPECT_EQ(layout.GetDescriptorPool()->GetLiveSets(), 0);
}

TEST_F(ComputeVulkanTest, UniformRangeIsClampedToTheDeviceLimit) {
    // maxUniformBufferRange is the largest uniform range the device can bind in one view.
    const uint32_t maxRange = Device().GetProperties().limits.maxUniformBufferRange;
    // Larger than any uniform range the device can bind, still small.
    if (maxRange > (1u << 20)) {
        GTEST_SKIP() << "maxUniformBufferRange " << maxRange << " makes the buffer too large for a fast test";
    }
    // (maxRange + 4096) / 8 entries is more than maxRange bytes. For example, maxRange 65536 gives
    // 8704 entries, or 69632 bytes.
    std::vector<WriteValuesConstants> constants((maxRange + 4096) / sizeof(WriteValuesConstants));
    // Only the first entry matters, because the shader reads its constants from offset 0.
    constants[0] = {64, 40};
    auto constantBuffer = MakeUploadOf(Device(), constants, {BufferUsage::Uniform});
    ASSERT_GT(constantBuffer->GetSize(), maxRange);
    Pipeline pipeline = MakePipeline("WriteValues", MakeWriteValuesRoot());
    auto values = MakeStorage(64 * 4);

    Submit(*mQueue, [&](CommandList& list) {
        auto encoder = list.CreateComputeCommandEncoder();
        BeginPass(*encoder, pipeline, *values);
        // Binds the whole oversized buffer at offset 0; the dispatch still produces the right
        // values only if the bound range is clamped to the device limit.
        encoder->SetRootConstantBufferView(0, *constantBuffer, 0);
        encoder->SetRootUnorderedAccessBufferView(1, *values, 0);
        encoder->Dispatch(1, 1, 1, 64, 1, 1);
        encoder->EndEncoding();
    });

    EXPECT_EQ(ReadWritten(*values, 64), Expected(64, 40));
}

TEST_F(ComputeVulkanTest, DescriptorTableWritesTheSlotsFromItsFirstIndex) {
    auto root = Device().CreateRootSignature("TableRoot");
    root->AddDescriptorTable({{DescriptorRangeType::ConstantBuffer, 1, 0, 0},
                              {DescriptorRangeType::UnorderedAccessBuffer, 1, 1, 1}},
                             ShaderVisibility::All);
    Pipeline pipeline = MakePipeline("WriteValues", std::move(root));
    auto heap = Device().CreateDescriptorHeap("heap", DescriptorHeapType::ConstantBufferShaderResourceUnorderedAccess,
                                              8);
    // The range has four slots; the table views below use slots 2 and 3.
    auto range = heap->GetDescriptorRange(4);
    auto constants = MakeUploadOf(Device(), std::vector<WriteValuesConstants>{{48, 9}}, {BufferUsage::Uniform});
    auto values = MakeStorage(64 * 4);
    // Slots 2 and 3 hold the table; slots 0 and 1 hold views that must not be read.
    Device().CreateUnorderedAccessBufferView(*range, 0, *values, 0, 0, 4);
    Device().CreateConstantBufferView(*range, 2, *constants, 0, 0);
    Device().CreateUnorderedAccessBufferView(*range, 3, *values, 0, 64, 4);

    Submit(*mQueue, [&](CommandList& list) {
        auto encoder = list.CreateComputeCommandEncoder();
        BeginPass(*encoder, pipeline, *values);
        // Root 0's table starts at slot 2 and root 1's at slot 3. If the start index were ignored,
        // root 0 would read slot 0, which is a storage view, not the constants.
        encoder->SetRootDescriptorTable(0, *range, 2);
        encoder->SetRootDescriptorTable(1, *range, 3);
        encoder->Dispatch(1, 1, 1, 64, 1, 1);
        encoder->EndEncoding();
    });

    // The constants ask for 48 values starting at 9.
    EXPECT_EQ(ReadWritten(*values, 48), Expected(48, 9));
}

TEST_F(ComputeVulkanTest, RootSignatureErrors) {
    auto root = Device().CreateRootSignature("Conflicts");
    // The same entry with two visibilities must merge into one layout binding whose stage flags
    // cover both stages, while still counting as two root parameters.
    root->AddConstantBufferView(0, 3, ShaderVisibility::Vertex);
    root->AddConstantBufferView(0, 3, ShaderVisibility::Pixel);
    auto& vulkanRoot = dynamic_cast<RootSignatureVulkan&>(*root);
    ASSERT_EQ(vulkanRoot.GetLayoutBindings().size(), 1u);
    EXPECT_EQ(vulkanRoot.GetLayoutBindings()[0].stageFlags, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT);
    EXPECT_EQ(vulkanRoot.GetRootParameters().size(), 2u);
    // firstBinding appears to index GetLayoutBindings: here both parameters share the one merged
    // entry at index 0.
    EXPECT_EQ(vulkanRoot.GetRootParameter(1).firstBinding, 0u);

    // A different descriptor type on an existing binding is rejected with this message.
    EXPECT_TRUE(nq::test::Throws([&] { root->AddShaderResourceBufferView(3, ShaderVisibility::All); },
                                 nq::test::TextPart("\"Conflicting Vulkan descriptor binding layout.\"")))
        << "a storage buffer on a uniform-buffer binding";
    EXPECT_TRUE(nq::test::Throws(
        [&] {
            root->AddDescriptorTable({{DescriptorRangeType::ShaderResourceTexture, 2, 2, std::nullopt}},
                                     ShaderVisibility::All);
        },
        nq::test::TextPart("\"Conflicting Vulkan descriptor binding layout.\"")))
        << "a table over binding 3";

    auto table = Device().CreateRootSignature("Table");
    // Three textures given binding 5 and one sampler given no binding, split into two root
    // parameters.
    table->AddDescriptorTable({{DescriptorRangeType::ShaderResourceTexture, 3, 0, 5},
                               {DescriptorRangeType::Sampler, 1, 0, std::nullopt}},
                              ShaderVisibility::Pixel);
    auto& vulkanTable = dynamic_cast<RootSignatureVulkan&>(*table);
    ASSERT_EQ(vulkanTable.GetRootParameters().size(), 2u);
    // This matches the sampler's position in GetLayoutBindings: it is the fourth entry, with
    // binding number 0, after the textures' 5, 6 and 7.
    EXPECT_EQ(vulkanTable.GetRootParameter(1).firstBinding, 3u);
    std::vector<uint32_t> numbers;
    for (const auto& binding : vulkanTable.GetLayoutBindings()) {
        numbers.push_back(binding.binding);
    }
    EXPECT_EQ(numbers, (std::vector<uint32_t>{5, 6, 7, 0}));
}

TEST_F(ComputeVulkanTest, EncoderErrorsNameWhatIsMissing) {
    Pipeline pipeline = MakePipeline("WriteValues", MakeWriteValuesRoot());
    auto values = MakeStorage(64 * 4);
    auto list = mQueue->CreateCommandList("errors");
    auto encoder = list->CreateComputeCommandEncoder();
    auto heap = Device().CreateDescriptorHeap("heap", DescriptorHeapType::ConstantBufferShaderResourceUnorderedAccess,
                                              2);
    auto range = heap->GetDescriptorRange(2);
    // Setting a table before any root signature is set must throw with this message.
    EXPECT_TRUE(nq::test::Throws([&] { encoder->SetRootDescriptorTable(0, *range, 0); },
                                 nq::test::TextPart("\"Root signature is not set\"")))
        << "a table without a root signature";
    encoder->SetRootSignature(*pipeline.root);
    encoder->SetPipelineState(*pipeline.state);
    // Root 0 is the constant buffer: a storage buffer does not fit it.
    EXPECT_TRUE(nq::test::Throws([&] { encoder->SetRootUnorderedAccessBufferView(0, *values, 0); },
                                 nq::test::TextPart("binding 0 of the root signature WriteValuesRoot")))
        << "a storage buffer on the uniform binding";
    // The root signature has only two parameters, so index 7 is out of range.
    EXPECT_THROW(encoder->SetRootUnorderedAccessBufferView(7, *values, 0), std::out_of_range);
    // The list is never submitted; ending the encoding only closes it.
    encoder->EndEncoding();
}

// The shader writes binding 1 as a storage buffer; this root signature has
// no binding 1. Validation (or the driver) must say so when the pipeline is
// built, instead of the dispatch writing nowhere.
TEST_F(ComputeVulkanTest, ShaderBindingsThatDisagreeWithTheRootSignatureAreReported) {
    // mLog is null when validation is off, and without it the test has nothing to inspect.
    if (!mLog) {
        GTEST_SKIP() << "Vulkan validation is off (NQ_VULKAN_VALIDATION is not 1)";
    }
    auto root = Device().CreateRootSignature("MismatchedRoot");
    root->AddConstantBufferView(0, 0, ShaderVisibility::All);
    root->AddUnorderedAccessBufferView(1, 2, ShaderVisibility::All);
    // Depending on the driver, the pipeline may be built or may throw; either outcome passes as
    // long as a message names the binding.
    try {
        MakePipeline("WriteValues", std::move(root));
    } catch (const nq::Exception&) {
        // A driver may refuse the pipeline outright; validation still spoke.
    }
    bool reported = false;
    for (const auto& message : mLog->GetMessages()) {
        std::string text = message.text;
        // Lowercasing lets "Binding" and "binding" both match.
        std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
        // Any error-level message that mentions a binding counts.
        reported = reported || (message.error && text.find("binding") != std::string::npos);
    }
    EXPECT_TRUE(reported) << "no validation error named the missing binding";
    // Clears the fixture's own log so these expected errors do not stay in it.
    mLog->Clear();
    // Taken from the validation policy as well: the messages were the point.
    EXPECT_FALSE(nq::test::TakeValidationMessages().empty()) << "the validation policy did not see the messages";
}

}  // namespace
