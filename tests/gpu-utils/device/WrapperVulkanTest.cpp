// The shader wrappers on the Vulkan device: the position transform against
// the CPU, a draw through the render wrapper read back upright, and constant
// slots recycled once the GPU is done with them and grown when they run out.

#include <PluginBase/RenderUtils/CommandListWrapper.h>
#include <PluginBase/RenderUtils/DynamicConstantsBuffer.h>
#include <PluginBase/RenderUtils/RenderShaderWrapperBase.h>
#include <PluginBase/RenderUtils/TransformPosition.h>

#include <gtest/gtest.h>

#include <array>

#include "TextureCopyFixture.h"

namespace texturetest {
namespace {

using nq::CommandListWrapper;

using Matrix = std::array<float, 16>;  // four columns of four floats

// Column-major, as the Matrix alias says: the translation is the fourth column, elements 12 to 14.
Matrix Translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

// CPU reference: component row sums each column's entry in that row times (x, y, z, 1). So
// Translation(1.5, -2, 4) maps (1, 1, 1) to (2.5, -1, 5, 1).
std::array<float, 4> Transform(const Matrix& m, float x, float y, float z) {
    std::array<float, 4> result{};
    for (size_t row = 0; row < 4; ++row) {
        result[row] = m[row] * x + m[4 + row] * y + m[8 + row] * z + m[12 + row];
    }
    return result;
}

// Gives the wrapper tests storage buffers filled from bytes and a way to read them back as floats.
class WrapperVulkanTest : public TextureCopyTest {
protected:
    // A storage buffer holding the bytes, left in CopyDest; the wrappers move
    // it into the state each pass needs.
    UniquePtr<Buffer> MakeStorage(const std::vector<uint8_t>& bytes) {
        // Starts in Common with unordered access allowed, as the compute transform writes into it.
        auto buffer = Device().CreateBuffer("positions", bytes.size(), HeapType::Default, {BufferUsage::Storage},
                                            BufferState::Common, BufferFlags::AllowUnorderedAccess);
        auto upload = vktest::MakeUpload(Device(), bytes);
        Submit([&](CommandList& list) {
            auto copy = list.CreateCopyCommandEncoder();
            copy->BufferTransitionBarrier(*buffer, BufferState::CopyDest, PipelineStage::TopOfPipe,
                                          PipelineStage::Transfer);
            copy->CopyBuffer(*buffer, *upload);
            copy->EndEncoding();
        });
        return buffer;
    }

    std::vector<float> ReadFloats(Buffer& buffer) {
        // Reads back the buffer's full size; any trailing bytes short of a whole float are dropped
        // by the division by 4.
        auto readback = vktest::MakeReadback(Device(), buffer.GetSize());
        Submit([&](CommandList& list) {
            auto copy = list.CreateCopyCommandEncoder();
            // AllCommands as the source stage makes the copy wait for any earlier work on the
            // buffer, dispatch or copy alike.
            copy->BufferTransitionBarrier(buffer, BufferState::CopySource, PipelineStage::AllCommands,
                                          PipelineStage::Transfer);
            vktest::BeginReadback(*copy, *readback);
            copy->CopyBuffer(*readback, buffer);
            vktest::EndReadback(*copy, *readback);
            copy->EndEncoding();
        });
        const std::vector<uint8_t> bytes = vktest::Read(*readback);
        std::vector<float> values(bytes.size() / 4);
        std::memcpy(values.data(), bytes.data(), values.size() * 4);
        return values;
    }

    // Builds the constants the transform reads: the matrix, how many records to change, and the
    // byte stride between records.
    static TransformPositionConstants Constants(const Matrix& matrix, int32_t count, int32_t stride) {
        TransformPositionConstants constants{};
        std::memcpy(constants.mTransform, matrix.data(), sizeof(constants.mTransform));
        constants.mCount = count;
        constants.mStructSizeBytes = stride;
        return constants;
    }
};

TEST_F(WrapperVulkanTest, PositionTransformMatchesTheCpu) {
    const Matrix general = {0.5f, 1.0f, 0.0f, 0.0f, -1.0f, 0.25f, 2.0f, 0.0f,
                            0.0f, 3.0f, 1.0f, 0.0f, 7.0f,  -2.0f, 0.5f, 1.0f};
    struct Case {
        const char* what;
        Matrix matrix;
        int32_t stride;
        bool inPlace;
    };
    const Case cases[] = {
        {"identity", Translation(0, 0, 0), 16, false},
        {"translation", Translation(1.5f, -2.0f, 4.0f), 16, false},
        {"general matrix, 20-byte records", general, 20, false},
        {"translation in place", Translation(-3.0f, 0.25f, 10.0f), 16, true},
        {"general matrix in place, 24-byte records", general, 24, true},
    };
    // More than one group of 256, and one record past the count that must
    // stay as it was.
    constexpr int32_t kCount = 300;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Strides of 16, 20 and 24 bytes give 4, 5 and 6 floats per record; the first four floats
        // are the position the shader rewrites.
        const int32_t floatsPerRecord = test.stride / 4;
        std::vector<float> records(static_cast<size_t>((kCount + 1) * floatsPerRecord));
        for (size_t i = 0; i < records.size(); ++i) {
            // Values are (i * 37 % 101 - 50) / 8, between -6.25 and 6.25 in steps of 0.125; all
            // are exact in float and they vary from record to record.
            records[i] = static_cast<float>(static_cast<int>(i * 37 % 101) - 50) * 0.125f;
        }
        std::vector<uint8_t> bytes(records.size() * 4);
        std::memcpy(bytes.data(), records.data(), bytes.size());
        auto input = MakeStorage(bytes);
        // Input and output start with the same bytes, so whatever the dispatch must leave alone
        // still equals records afterwards.
        auto output = MakeStorage(bytes);

        TransformPosition transform(Device());
        transform.SetConstants(Constants(test.matrix, kCount, test.stride));
        transform.mInPlace = test.inPlace;
        // In place, only the read-write buffer is set, and the output buffer is both read and
        // written. Otherwise input is read and output written, both from offset 0.
        if (test.inPlace) {
            transform.mReadWriteBuffer = output.get();
        } else {
            transform.SetInputBuffer(input.get(), 0);
            transform.SetOutputBuffer(output.get(), 0);
        }
        Submit([&](CommandList& list) {
            CommandListWrapper wrapper(list);
            transform.Dispatch(wrapper, kCount, 1, 1);
        });

        const std::vector<float> result = ReadFloats(*output);
        for (int32_t i = 0; i <= kCount; ++i) {
            const size_t base = static_cast<size_t>(i * floatsPerRecord);
            std::array<float, 4> expected;
            if (i < kCount) {
                // Only x, y and z are read; the fourth float is expected to become w, which is 1
                // for every translation.
                expected = Transform(test.matrix, records[base], records[base + 1], records[base + 2]);
            } else {
                // Record kCount is past the count and must still hold its original four floats.
                expected = {records[base], records[base + 1], records[base + 2], records[base + 3]};
            }
            for (size_t c = 0; c < 4; ++c) {
                EXPECT_FLOAT_EQ(result[base + c], expected[c]) << "record " << i << " component " << c;
            }
            // For 20- and 24-byte records, the floats after the position must be left as they
            // were.
            for (size_t c = 4; c < static_cast<size_t>(floatsPerRecord); ++c) {
                EXPECT_EQ(result[base + c], records[base + c]) << "bytes past the position of record " << i;
            }
        }
    }
}

// Rectangles of one colour each, given in pixels of the target.
class TintedVertices : public nq::RenderShaderWrapperBase {
public:
    // 24 bytes: position at offset 0 and colour at offset 8, matching the offsets of the input
    // layout set in the constructor.
    struct Vertex {
        float position[2];
        float color[4];
    };

    explicit TintedVertices(Device& device)
        : RenderShaderWrapperBase(device, "TintedVertices"), mConstants(device, "TintedVerticesConstants", 256, 16) {
        mInputLayout = {{"POSITION", 0, Format::R32G32Float, 0, 0}, {"COLOR", 0, Format::R32G32B32A32Float, 0, 8}};
    }

    DefineSet GetDefines() override { return {}; }
    void DefineRootSignature(RootSignature& signature) override {
        signature.AddConstantBufferView(0, 0, ShaderVisibility::All);
    }
    void DeclareParametersUsing(ParametersUsing&) override {}
    void SetRootParameters(GraphicsAndComputeCommandEncoderBase& encoder) override {
        // The test expects every drawn colour to come out multiplied, channel by channel, by
        // mTint.
        nq::SetRootConstant(encoder, mConstants, 0, mTint);
    }
    // sizeof(Vertex), 24 bytes between vertices.
    int32_t GetVertexStride() override { return sizeof(Vertex); }

    std::array<float, 4> mTint = {1, 1, 1, 1};
    nq::DynamicConstantsBuffer mConstants;
};

TEST_F(WrapperVulkanTest, ADrawThroughTheRenderWrapperReadsBackUpright) {
    constexpr int32_t kWidth = 8;
    constexpr int32_t kHeight = 6;
    struct Rect {
        int32_t left, top, right, bottom;  // pixels, top row 0
        std::array<float, 4> color;
    };
    // An L of two rectangles: the picture has no symmetry that a flip or a
    // mirror would keep.
    const Rect rects[] = {{0, 0, 5, 2, {1.0f, 0.0f, 0.0f, 1.0f}}, {0, 2, 2, 5, {0.0f, 1.0f, 0.0f, 1.0f}}};
    const std::array<float, 4> tint = {1.0f, 0.5f, 1.0f, 1.0f};

    std::vector<TintedVertices::Vertex> vertices;
    for (const Rect& rect : rects) {
        // Pixel edges map to clip space: x 0 gives -1 and x 8 gives 1, while y 0 gives +1 and y 6
        // gives -1, so pixel row 0 is the top. For example, right edge 5 gives -1 + 10 / 8 = 0.25.
        auto x = [](int32_t pixel) { return -1.0f + 2.0f * static_cast<float>(pixel) / kWidth; };
        auto y = [](int32_t pixel) { return 1.0f - 2.0f * static_cast<float>(pixel) / kHeight; };
        const TintedVertices::Vertex corners[4] = {
            {{x(rect.left), y(rect.top)}, {rect.color[0], rect.color[1], rect.color[2], rect.color[3]}},
            {{x(rect.right), y(rect.top)}, {rect.color[0], rect.color[1], rect.color[2], rect.color[3]}},
            {{x(rect.left), y(rect.bottom)}, {rect.color[0], rect.color[1], rect.color[2], rect.color[3]}},
            {{x(rect.right), y(rect.bottom)}, {rect.color[0], rect.color[1], rect.color[2], rect.color[3]}},
        };
        // Two triangles per rectangle, corners 0-1-2 and 2-1-3, so 12 vertices in all.
        for (int index : {0, 1, 2, 2, 1, 3}) {
            vertices.push_back(corners[index]);
        }
    }
    std::vector<uint8_t> vertexBytes(vertices.size() * sizeof(TintedVertices::Vertex));
    std::memcpy(vertexBytes.data(), vertices.data(), vertexBytes.size());
    // An upload-heap buffer written through Map needs no copy before the draw.
    auto vertexBuffer = Device().CreateBuffer("vertices", vertexBytes.size(), HeapType::Upload,
                                              {BufferUsage::Vertex}, BufferState::GenericRead, BufferFlags::None);
    std::memcpy(vertexBuffer->Map(0, 0), vertexBytes.data(), vertexBytes.size());
    vertexBuffer->Unmap();

    TextureDescription description;
    description.format = Format::R32G32B32A32Float;
    description.width = kWidth;
    description.height = kHeight;
    description.usage = TextureUsage::RenderTarget;
    // The clear colour is what every pixel outside both rectangles must read back.
    description.clearColor = {0.0, 0.0, 1.0, 0.5};
    auto target = Device().CreateTexture("target", description, HeapType::Default, TextureState::Common);

    TintedVertices draw(Device());
    draw.mTint = tint;
    draw.mVertexBuffer = vertexBuffer.get();
    // Cleared on load and drawn in the RenderTarget state.
    draw.mColorAttachments.push_back({target.get(), static_cast<int32_t>(LoadAction::Clear),
                                      static_cast<int32_t>(TextureState::RenderTarget)});
    draw.mViewport = {0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight), 0.0f, 1.0f};
    draw.mScissorRect = {0, 0, kWidth, kHeight};
    Submit([&](CommandList& list) {
        CommandListWrapper wrapper(list);
        draw.Draw(wrapper, 0, static_cast<uint32_t>(vertices.size()));
    });

    // The readback row pitch comes from the footprint and can exceed 8 pixels of 16 bytes, so
    // pixels are addressed through it.
    const SubresourceFootprint footprint = target->GetSubresourceFootprint({0, 0});
    auto readback = vktest::MakeReadback(Device(), static_cast<uint64_t>(footprint.totalBytes));
    Submit([&](CommandList& list) {
        auto copy = list.CreateCopyCommandEncoder();
        copy->TextureTransitionBarrier(*target, TextureState::CopySource);
        vktest::BeginReadback(*copy, *readback);
        copy->CopyToBufferFromTexture(*readback, 0, *target, {0, 0});
        vktest::EndReadback(*copy, *readback);
        copy->EndEncoding();
    });
    const std::vector<uint8_t> bytes = vktest::Read(*readback);
    for (int32_t py = 0; py < kHeight; ++py) {
        for (int32_t px = 0; px < kWidth; ++px) {
            std::array<float, 4> expected = {0.0f, 0.0f, 1.0f, 0.5f};
            for (const Rect& rect : rects) {
                if (px >= rect.left && px < rect.right && py >= rect.top && py < rect.bottom) {
                    for (size_t c = 0; c < 4; ++c) {
                        // Red (1, 0, 0, 1) stays (1, 0, 0, 1) under the tint, and green (0, 1, 0,
                        // 1) becomes (0, 0.5, 0, 1). All are exact floats, so EXPECT_EQ is used.
                        expected[c] = rect.color[c] * tint[c];
                    }
                }
            }
            float actual[4];
            std::memcpy(actual, bytes.data() + py * footprint.rowPitch + px * 16, 16);
            for (size_t c = 0; c < 4; ++c) {
                EXPECT_EQ(actual[c], expected[c]) << "pixel " << px << ", " << py << " channel " << c;
            }
        }
    }
}

TEST_F(WrapperVulkanTest, ConstantSlotsReturnOnceTheGpuIsDoneAndGrowWhenAllAreInFlight) {
    // Each dispatch translates one position by its own x, writing into its own
    // 256-byte block, so every slot's record is seen in the result.
    constexpr int32_t kBlocks = 17;
    // 17 blocks of 256 bytes, 64 floats each. With zero positions, translating by x gives (x, 0,
    // 0, 1), so float 0 of a block holds that dispatch's x.
    std::vector<uint8_t> zeros(static_cast<size_t>(kBlocks) * 256, 0);
    auto positions = MakeStorage(zeros);
    auto output = MakeStorage(zeros);
    TransformPosition transform(Device());
    // A reference into the transform's own constants buffer, so its slot state can be watched as
    // dispatches are recorded.
    nq::DynamicConstantsBuffer& slots = transform.GetConstantsBuffer();
    transform.SetInputBuffer(positions.get(), 0);

    auto dispatch = [&](CommandListWrapper& wrapper, int32_t block, float x) {
        // Each dispatch records its own constants and output offset and takes its own slot, so all
        // 17 values can differ.
        transform.SetConstants(Constants(Translation(x, 0, 0), 1, 16));
        transform.SetOutputBuffer(output.get(), block * 256);
        transform.Dispatch(wrapper, 1, 1, 1);
    };
    auto resultOf = [](const std::vector<float>& values, int32_t block) {
        return values[static_cast<size_t>(block * 64)];
    };

    // Made by hand so the list can be destroyed at a chosen point.
    auto first = NewList();
    {
        // The braces end the wrapper before the list is executed.
        CommandListWrapper wrapper(*first);
        for (int32_t block = 0; block < 3; ++block) {
            dispatch(wrapper, block, 10.0f + static_cast<float>(block));
        }
    }
    // The three dispatches took new slots 0, 1 and 2.
    EXPECT_EQ(slots.GetNextNewSlot(), 3);
    EXPECT_TRUE(slots.GetFreeSlots().empty()) << "slots stay in flight until the list has finished";
    Context().mCommandQueue->Execute(*first)->Wait();
    EXPECT_TRUE(slots.GetFreeSlots().empty()) << "the wait gave slots back before the list was destroyed";
    first.reset();
    // Only destroying the list returns its slots; the wait alone does not.
    EXPECT_EQ(slots.GetFreeSlots(), (std::set<int32_t>{0, 1, 2}));

    // The next list takes the returned slots, lowest first, before new ones.
    Submit([&](CommandList& list) {
        CommandListWrapper wrapper(list);
        for (int32_t block = 3; block < 5; ++block) {
            dispatch(wrapper, block, 10.0f + static_cast<float>(block));
        }
        // Blocks 3 and 4 took returned slots 0 and 1, leaving 2, and no new slot was needed.
        EXPECT_EQ(slots.GetFreeSlots(), (std::set<int32_t>{2}));
        EXPECT_EQ(slots.GetNextNewSlot(), 3);
    });
    // Blocks 0 to 2 still hold the first list's 10 to 12, so the values of both lists are read: 10
    // to 14.
    std::vector<float> values = ReadFloats(*output);
    for (int32_t block = 0; block < 5; ++block) {
        EXPECT_EQ(resultOf(values, block), 10.0f + static_cast<float>(block)) << "block " << block;
    }

    // Seventeen dispatches in one list: sixteen slots in flight at once, then
    // the buffer doubles and the seventeenth takes the new buffer's slot 0.
    Submit([&](CommandList& list) {
        CommandListWrapper wrapper(list);
        for (int32_t block = 0; block < kBlocks; ++block) {
            dispatch(wrapper, block, 100.0f + static_cast<float>(block));
            if (block == 15) {
                // At block 15, sixteen slots are in flight and the buffer still has 16.
                EXPECT_EQ(slots.GetSlotCount(), 16);
            }
        }
        // The 17th dispatch found no free slot, so the buffer doubled to 32, with the count in its
        // name, and gave out its slot 0, leaving 1 as the next new slot.
        EXPECT_EQ(slots.GetSlotCount(), 32);
        EXPECT_EQ(slots.GetBuffer()->GetName(), "TransformPositionConstants32");
        EXPECT_EQ(slots.GetNextNewSlot(), 1);
    });
    // Only the new buffer's slot comes back; the old buffer's do not.
    EXPECT_EQ(slots.GetFreeSlots(), (std::set<int32_t>{0}));
    values = ReadFloats(*output);
    // Each of the 17 dispatches, in the old buffer and the new one, wrote its own x.
    for (int32_t block = 0; block < kBlocks; ++block) {
        EXPECT_EQ(resultOf(values, block), 100.0f + static_cast<float>(block)) << "block " << block;
    }
}

}  // namespace
}  // namespace texturetest
