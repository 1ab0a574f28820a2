// Offscreen draws read back on the CPU: orientation and culling as Direct3D
// 12 has them, depth, blending, wireframe, lines, an indexed indirect draw
// whose arguments a compute pass wrote, and a depth attachment with the
// depth test off.

#include "ExpectThrow.h"
#include "PipelineTestHelpers.h"

#include <PluginBase/Render/Vulkan/GraphicsCommandEncoderVulkan.h>

#include <gmock/gmock.h>

#include <array>

using namespace vktest;

namespace {

// Every target is 16 by 16 pixels. ClipX, ClipY and At all rely on this size, and the pixel
// indices in every test assume it.
constexpr int kSize = 16;

// A position with a fourth float the input layout does not name: the
// vertex stride (16) is larger than the last element's end (12), so a
// stride taken from the elements would read the padding as positions.
struct Vertex {
    float x, y, z;
    // Nonzero on purpose. If it were read as a coordinate, 99 would put the vertex far outside
    // clip space and wreck the triangle.
    float padding = 99.0f;
};

// The centre of pixel p along an axis, in clip space (y up, as Direct3D 12).
float ClipX(float pixel) { return (pixel + 0.5f) * 2.0f / kSize - 1.0f; }
// Worked example for pixel 2: ClipX gives 2.5 * 2 / 16 - 1 = -0.6875, and ClipY gives 1 - 0.3125 =
// 0.6875. So row 0 is at the top of clip space.
float ClipY(float pixel) { return 1.0f - (pixel + 0.5f) * 2.0f / kSize; }

// A right triangle with its right angle at the top left: pixels (2, 2),
// (13, 2), (2, 13). Direct3D 12 window coordinates run clockwise through
// them in this order, so Direct3D 12 calls it front-facing by default.
std::vector<Vertex> TopLeftTriangle(float z = 0.5f) {
    // The hypotenuse runs through the pixel centres where x + y = 15. Pixels with x + y below 15
    // (and x, y at least 2) are inside.
    return {{ClipX(2), ClipY(2), z}, {ClipX(13), ClipY(2), z}, {ClipX(2), ClipY(13), z}};
}

// Covers the whole target.
std::vector<Vertex> FullTriangle(float z) { return {{-1, 3, z}, {3, -1, z}, {-1, -1, z}}; }

// One colour per 256-byte slot, so the colour for draw i lies at byte offset i * 256. The tests
// pass that offset to SetRootConstantBufferView.
struct ColorSlot {
    std::array<float, 4> color{};
    uint8_t padding[240] = {};
};
// 16 bytes of colour plus 240 bytes of padding. If the slot size changed, the offsets computed as
// draw * sizeof(ColorSlot) would no longer match it.
static_assert(sizeof(ColorSlot) == 256);

// Fixture with one command queue that all its tests share. The helpers build a target, a pipeline
// and upload buffers, record one pass, and read the colour back.
class DrawVulkanTest : public VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        // On a skip or failure in the base setup, mQueue stays null. The test body then does not
        // run.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        mQueue = Device().CreateCommandQueue("draws");
    }

    void TearDown() override {
        // The queue is released before the base teardown runs.
        mQueue.reset();
        VulkanTest::TearDown();
    }

    // The colour pieces are always filled. The depth texture, heap and range stay null unless
    // MakeTarget was asked for depth.
    struct Target {
        UniquePtr<Texture> color;
        UniquePtr<Texture> depth;
        UniquePtr<DescriptorHeap> colorHeap;
        UniquePtr<DescriptorHeap> depthHeap;
        UniquePtr<DescriptorRange> colorRange;
        UniquePtr<DescriptorRange> depthRange;
        UniquePtr<RenderPass> pass;
    };

    // The colour texture starts in Common. The pass clears it and leaves it in CopySource, so
    // ReadPixels can copy from it with no extra barrier.
    Target MakeTarget(Format format, std::array<double, 4> clear, bool withDepth, double clearDepth = 1.0) {
        Target target;
        TextureDescription description;
        description.format = format;
        description.width = kSize;
        description.height = kSize;
        description.usage = TextureUsage::RenderTarget;
        target.color = Device().CreateTexture("color", description, HeapType::Default, TextureState::Common);
        target.colorHeap = Device().CreateDescriptorHeap("rtv", DescriptorHeapType::RenderTarget, 1);
        // The range holds one descriptor, and the view is written at index 0.
        target.colorRange = target.colorHeap->GetDescriptorRange(1);
        Device().CreateRenderTargetView(*target.colorRange, 0, *target.color);

        RenderPassDescription pass;
        pass.colorAttachmentCount = 1;
        // Format, load action, state on entry (Common), state on exit (CopySource), and the clear
        // colour.
        pass.colorAttachments[0] = {format, LoadAction::Clear, TextureState::Common, TextureState::CopySource, clear};
        if (withDepth) {
            // Copied from the colour description, so the depth texture has the same 16 by 16 size.
            TextureDescription depth = description;
            depth.format = Format::D32Float;
            depth.usage = TextureUsage::DepthStencil;
            target.depth = Device().CreateTexture("depth", depth, HeapType::Default, TextureState::Common);
            target.depthHeap = Device().CreateDescriptorHeap("dsv", DescriptorHeapType::DepthStencil, 1);
            target.depthRange = target.depthHeap->GetDescriptorRange(1);
            Device().CreateDepthStencilView(*target.depthRange, 0, *target.depth);
            // Depth ends the pass in DepthWrite, which DepthLessKeepsTheNearerOfTwo checks.
            // clearDepth defaults to 1.0.
            pass.depthAttachment = {Format::D32Float, LoadAction::Clear, TextureState::Common,
                                    TextureState::DepthWrite, clearDepth};
        }
        target.pass = Device().CreateRenderPass("pass", pass);
        return target;
    }

    struct Program {
        UniquePtr<RootSignature> root;
        UniquePtr<ShaderLibrary> library;
        UniquePtr<Shader> vertex;
        UniquePtr<Shader> pixel;
        UniquePtr<GraphicsPipelineState> state;
    };

    // tweak runs after the defaults are set and before creation. It can therefore override any
    // field or append input elements.
    Program MakeProgram(Target& target, const std::function<void(GraphicsPipelineStateDescription&)>& tweak = {}) {
        Program program;
        program.root = Device().CreateRootSignature("FlatColorRoot");
        // Root parameter 0 is a constant buffer seen by the pixel stage. The draws fill it with a
        // ColorSlot offset.
        program.root->AddConstantBufferView(0, 0, ShaderVisibility::Pixel);
        program.library = Device().CreateShaderLibraryFromEmbeddedData("FlatColor", {});
        program.vertex = program.library->GetShader(ShaderType::Vertex);
        program.pixel = program.library->GetShader(ShaderType::Pixel);
        GraphicsPipelineStateDescription description;
        // One position element at byte 0 of slot 0; it ends at byte 12. The draws pass
        // sizeof(Vertex), which is 16, as the stride of the vertex buffer view.
        description.inputElements = {{"POSITION", 0, Format::R32G32B32Float, 0, 0}};
        description.mRootSignature = program.root.get();
        description.mVertexShader = program.vertex.get();
        description.mPixelShader = program.pixel.get();
        description.mRenderPass = target.pass.get();
        if (tweak) {
            tweak(description);
        }
        program.state = Device().CreateGraphicsPipelineState("FlatColor", description);
        return program;
    }

    UniquePtr<Buffer> MakeColors(const std::vector<std::array<float, 4>>& colors) {
        // Slots are zero-initialised, so only the colour bytes vary.
        std::vector<ColorSlot> slots(colors.size());
        for (size_t i = 0; i < colors.size(); ++i) {
            slots[i].color = colors[i];
        }
        return MakeUploadOf(Device(), slots, {BufferUsage::Uniform}, "colors");
    }

    UniquePtr<Buffer> MakeVertices(const std::vector<Vertex>& vertices) {
        return MakeUploadOf(Device(), vertices, {BufferUsage::Vertex}, "vertices");
    }

    // One graphics encoder over the target with the program bound, the
    // whole target as viewport and scissor.
    void RecordPass(CommandList& list, Target& target, Program& program,
                    const std::function<void(GraphicsCommandEncoder&)>& record) {
        GraphicsCommandEncoderDescription description;
        description.mRenderPass = target.pass.get();
        description.width = kSize;
        description.height = kSize;
        description.mColorAttachments = target.colorRange.get();
        // Null for a target without depth, so the encoder gets no depth attachment.
        description.mDepthAttachment = target.depthRange.get();
        auto encoder = list.CreateGraphicsCommandEncoder(description);
        encoder->SetRootSignature(*program.root);
        encoder->SetPipelineState(*program.state);
        // The depth range is 0 to 1 and the origin is the top left, matching the pixel coordinates
        // used by At.
        encoder->SetViewport({0, 0, kSize, kSize, 0, 1});
        encoder->SetScissorRect({0, 0, kSize, kSize});
        // Runs between the encoder setup and EndEncoding, so whatever it records lands inside the
        // render pass.
        record(*encoder);
        encoder->EndEncoding();
    }

    // Draws vertices 0 to 2 in colour slot 0 as one submission on mQueue.
    void DrawOnce(Target& target, Program& program, Buffer& vertices, Buffer& colors) {
        Submit(*mQueue, [&](CommandList& list) {
            RecordPass(list, target, program, [&](GraphicsCommandEncoder& encoder) {
                encoder.SetRootConstantBufferView(0, colors, 0);
                encoder.SetVertexBuffer(vertices.GetVertexBufferView(sizeof(Vertex)), 0);
                encoder.Draw(0, 3);
            });
        });
    }

    // Red channels of an RGBA8 target, row by row.
    std::vector<uint8_t> Red(Target& target) {
        std::vector<uint8_t> red;
        for (uint32_t pixel : ReadPixels<uint32_t>(Device(), *mQueue, *target.color)) {
            // On a little-endian host the lowest byte of a packed R8G8B8A8 pixel is its first
            // byte, which is red.
            red.push_back(static_cast<uint8_t>(pixel & 0xff));
        }
        return red;
    }

    // Row-major: index = y * 16 + x. at() throws rather than reading past the 256 pixels.
    static uint8_t At(const std::vector<uint8_t>& red, int x, int y) { return red.at(size_t(y * kSize + x)); }

    UniquePtr<CommandQueue> mQueue;
};

TEST_F(DrawVulkanTest, AsymmetricTriangleLandsUpright) {
    Target target = MakeTarget(Format::R8G8B8A8Unorm, {0, 0, 0, 0}, false);
    Program program = MakeProgram(target);
    auto vertices = MakeVertices(TopLeftTriangle());
    auto colors = MakeColors({{1, 0, 0, 1}});
    DrawOnce(target, program, *vertices, *colors);

    const std::vector<uint8_t> red = Red(target);
    // (11, 3) has x + y = 14, so it is inside. If the image were flipped vertically, the right
    // angle would sit at the bottom left and this pixel would stay black.
    EXPECT_EQ(At(red, 11, 3), 255) << "near the top right corner of the triangle";
    EXPECT_EQ(At(red, 3, 11), 255) << "near the bottom left corner of the triangle";
    // x + y = 22 is beyond the hypotenuse.
    EXPECT_EQ(At(red, 11, 11), 0) << "below the hypotenuse";
    EXPECT_EQ(At(red, 0, 0), 0) << "outside";
    EXPECT_EQ(At(red, 15, 15), 0) << "outside";
}

// A layout may describe more of the vertex record than the vertex stage reads
// (passes over one record share it); the unread element must neither upset
// the draw nor raise a validation message.
TEST_F(DrawVulkanTest, ElementsTheVertexStageDoesNotReadAreLeftOut) {
    Target target = MakeTarget(Format::R8G8B8A8Unorm, {0, 0, 0, 0}, false);
    Program program = MakeProgram(target, [](GraphicsPipelineStateDescription& description) {
        // A one-float element at byte 8, which overlaps the position's z. The record is still 16
        // bytes.
        description.inputElements.push_back({"COLOR", 0, Format::R32Float, 0, 8});
    });
    auto vertices = MakeVertices(TopLeftTriangle());
    auto colors = MakeColors({{1, 0, 0, 1}});
    DrawOnce(target, program, *vertices, *colors);

    const std::vector<uint8_t> red = Red(target);
    EXPECT_EQ(At(red, 11, 3), 255);
    EXPECT_EQ(At(red, 3, 11), 255);
    EXPECT_EQ(At(red, 11, 11), 0);
}

struct CullCase {
    const char* name;
    CullMode cull;
    FrontFace front;
    // drawn is the expected result at pixel (4, 4).
    bool reversed;  // vertices in the other order
    bool drawn;
};

// The unreversed triangle runs clockwise in window coordinates. Each case follows from that
// winding: it is culled only when the culled face (front or back under the given front face) is
// the one the winding makes it.
TEST_F(DrawVulkanTest, CullModesMatchDirect3D12) {
    const CullCase cases[] = {
        {"back culled, clockwise front, clockwise triangle", CullMode::Back, FrontFace::Clockwise, false, true},
        {"front culled, clockwise front, clockwise triangle", CullMode::Front, FrontFace::Clockwise, false, false},
        {"back culled, clockwise front, counter-clockwise triangle", CullMode::Back, FrontFace::Clockwise, true, false},
        {"back culled, counter-clockwise front, counter-clockwise triangle", CullMode::Back,
         FrontFace::CounterClockwise, true, true},
        {"front culled, counter-clockwise front, clockwise triangle", CullMode::Front, FrontFace::CounterClockwise,
         false, true},
        {"nothing culled, counter-clockwise triangle", CullMode::None, FrontFace::Clockwise, true, true},
    };
    // Shared by all cases. Each case only reads slot 0.
    auto colors = MakeColors({{1, 0, 0, 1}});
    for (const CullCase& c : cases) {
        // A new target and pipeline for each case, because the cull mode and the front face are
        // part of the pipeline state.
        Target target = MakeTarget(Format::R8G8B8A8Unorm, {0, 0, 0, 0}, false);
        Program program = MakeProgram(target, [&](GraphicsPipelineStateDescription& description) {
            description.cullMode = c.cull;
            description.frontFace = c.front;
        });
        std::vector<Vertex> triangle = TopLeftTriangle();
        if (c.reversed) {
            // Swapping the second and third vertices reverses the winding and keeps the same
            // covered pixels.
            std::swap(triangle[1], triangle[2]);
        }
        auto vertices = MakeVertices(triangle);
        DrawOnce(target, program, *vertices, *colors);
        // (4, 4) lies well inside the triangle, so only culling can leave it black.
        EXPECT_EQ(At(Red(target), 4, 4), c.drawn ? 255 : 0) << c.name;
    }
}

TEST_F(DrawVulkanTest, DepthLessKeepsTheNearerOfTwo) {
    // Near red and far green, drawn in both orders; the colour changes
    // between the draws of one encoder.
    auto colors = MakeColors({{1, 0, 0, 1}, {0, 1, 0, 1}});
    // Worked example with the Less test and depth cleared to 1.0. Near first: red writes 0.25,
    // then green at 0.75 fails. Far first: green writes 0.75, then red at 0.25 passes. Both orders
    // end red.
    for (bool nearFirst : {true, false}) {
        Target target = MakeTarget(Format::R8G8B8A8Unorm, {0, 0, 0, 0}, true);
        Program program = MakeProgram(target, [](GraphicsPipelineStateDescription& description) {
            description.depthEnable = true;
            description.depthWriteEnable = true;
            description.depthFunc = ComparisonFunc::Less;
        });
        // Vertices 0 to 2 are the near triangle and 3 to 5 the far one. Each covers the whole
        // target.
        std::vector<Vertex> both = FullTriangle(0.25f);
        for (const Vertex& v : FullTriangle(0.75f)) {
            both.push_back(v);
        }
        auto vertices = MakeVertices(both);
        Submit(*mQueue, [&](CommandList& list) {
            RecordPass(list, target, program, [&](GraphicsCommandEncoder& encoder) {
                encoder.SetVertexBuffer(vertices->GetVertexBufferView(sizeof(Vertex)), 0);
                const uint32_t order[2][2] = {{0, 1}, {1, 0}};
                // The draw index chooses both the vertex range and the colour slot, so the near
                // triangle is always red.
                for (uint32_t draw : order[nearFirst ? 0 : 1]) {
                    // Offset 0 selects red and offset 256 selects green.
                    encoder.SetRootConstantBufferView(0, *colors, static_cast<int32_t>(draw * sizeof(ColorSlot)));
                    encoder.Draw(draw * 3, 3);
                }
            });
        });
        const auto pixels = ReadPixels<uint32_t>(Device(), *mQueue, *target.color);
        // As a little-endian uint32, 0xff0000ff means the bytes are R 255, G 0, B 0, A 255: opaque
        // red.
        EXPECT_EQ(pixels[8 * kSize + 8], 0xff0000ffu) << (nearFirst ? "near drawn first" : "far drawn first");
        // The pass's final depth state, applied when the encoder ends.
        EXPECT_EQ(target.depth->GetState(), TextureState::DepthWrite);
    }
}

TEST_F(DrawVulkanTest, AdditiveBlendOnRgba32Float) {
    // A float target, so blended sums above 1 are kept and not clamped.
    Target target = MakeTarget(Format::R32G32B32A32Float, {0.25, 0.5, 0.125, 1.0}, false);
    Program program = MakeProgram(target, [](GraphicsPipelineStateDescription& description) {
        description.blendEnable = true;
        description.srcBlend = BlendFactor::One;
        description.destBlend = BlendFactor::One;
        description.blendOp = BlendOp::Add;
        description.srcBlendAlpha = BlendFactor::One;
        description.destBlendAlpha = BlendFactor::One;
        description.blendOpAlpha = BlendOp::Add;
    });
    auto vertices = MakeVertices(TopLeftTriangle());
    auto colors = MakeColors({{0.5f, 0.25f, 1.0f, 0.5f}});
    Submit(*mQueue, [&](CommandList& list) {
        RecordPass(list, target, program, [&](GraphicsCommandEncoder& encoder) {
            encoder.SetRootConstantBufferView(0, *colors, 0);
            encoder.SetVertexBuffer(vertices->GetVertexBufferView(sizeof(Vertex)), 0);
            encoder.Draw(0, 3);
            // Worked example: two draws add the colour twice onto the clear. That gives 0.25 + 1 =
            // 1.25, 0.5 + 0.5 = 1.0, 0.125 + 2 = 2.125 and 1 + 1 = 2.0.
            encoder.Draw(0, 3);
        });
    });
    const auto pixels = ReadPixels<std::array<float, 4>>(Device(), *mQueue, *target.color);
    EXPECT_EQ(pixels[4 * kSize + 4], (std::array<float, 4>{1.25f, 1.0f, 2.125f, 2.0f})) << "covered twice";
    // (14, 14) has x + y = 28, outside the triangle, so it keeps the clear value.
    EXPECT_EQ(pixels[14 * kSize + 14], (std::array<float, 4>{0.25f, 0.5f, 0.125f, 1.0f})) << "only cleared";
}

TEST_F(DrawVulkanTest, WireframeDrawsTheEdgesOnly) {
    // Without that device feature a wireframe pipeline cannot be made, so the test skips instead
    // of failing.
    if (!Device().IsFillModeNonSolidEnabled()) {
        GTEST_SKIP() << "the device does not offer fillModeNonSolid";
    }
    auto colors = MakeColors({{1, 0, 0, 1}});
    auto vertices = MakeVertices(TopLeftTriangle());
    // The solid pass serves as a baseline: the same edge pixels must be red in both modes.
    for (FillMode fill : {FillMode::Solid, FillMode::Wireframe}) {
        Target target = MakeTarget(Format::R8G8B8A8Unorm, {0, 0, 0, 0}, false);
        Program program =
            MakeProgram(target, [&](GraphicsPipelineStateDescription& description) { description.fillMode = fill; });
        DrawOnce(target, program, *vertices, *colors);
        const std::vector<uint8_t> red = Red(target);
        // Row 2 holds the top edge and column 2 the left edge. (5, 5) is interior and is lit only
        // when the fill is solid.
        EXPECT_EQ(At(red, 8, 2), 255) << "top edge";
        EXPECT_EQ(At(red, 2, 8), 255) << "left edge";
        EXPECT_EQ(At(red, 5, 5), fill == FillMode::Solid ? 255 : 0) << "inside";
    }
}

TEST_F(DrawVulkanTest, LineListDrawsItsLinesWhereDirect3D12Does) {
    Target target = MakeTarget(Format::R8G8B8A8Unorm, {0, 0, 0, 0}, false);
    Program program = MakeProgram(target, [](GraphicsPipelineStateDescription& description) {
        description.primitiveTopology = PrimitiveTopology::LineList;
    });
    // A horizontal line through row 3 and a vertical one through column 12.
    auto vertices = MakeVertices({{ClipX(1), ClipY(3), 0.5f},
                                  {ClipX(9), ClipY(3), 0.5f},
                                  {ClipX(12), ClipY(6), 0.5f},
                                  {ClipX(12), ClipY(14), 0.5f}});
    auto colors = MakeColors({{1, 0, 0, 1}});
    Submit(*mQueue, [&](CommandList& list) {
        RecordPass(list, target, program, [&](GraphicsCommandEncoder& encoder) {
            encoder.SetRootConstantBufferView(0, *colors, 0);
            encoder.SetVertexBuffer(vertices->GetVertexBufferView(sizeof(Vertex)), 0);
            encoder.Draw(0, 4);
        });
    });
    const std::vector<uint8_t> red = Red(target);
    // Only the pixels strictly between the endpoints (1 and 9) are checked, leaving the endpoint
    // rules out. Row 12 is 15 - 3, where the line would land if y were flipped.
    for (int x = 2; x <= 8; ++x) {
        EXPECT_EQ(At(red, x, 3), 255) << "row 3, x " << x;
        EXPECT_EQ(At(red, x, 12), 0) << "row 12 (the line upside down), x " << x;
    }
    // Column 3 is 15 - 12, where the vertical line would land if x were mirrored. Rows 7 to 13 lie
    // strictly between its endpoints 6 and 14.
    for (int y = 7; y <= 13; ++y) {
        EXPECT_EQ(At(red, 12, y), 255) << "column 12, y " << y;
        EXPECT_EQ(At(red, 3, y), 0) << "column 3 (the line mirrored), y " << y;
    }
    // (8, 8) lies on neither line, so it shows that nothing else was drawn.
    EXPECT_EQ(At(red, 8, 8), 0);
}

TEST_F(DrawVulkanTest, IndexedIndirectDrawTakesArgumentsWrittenByACompute) {
    Target target = MakeTarget(Format::R8G8B8A8Unorm, {0, 0, 0, 0}, false);
    Program program = MakeProgram(target);
    auto vertices = MakeVertices(TopLeftTriangle());
    // Index 0, 1, 2 walks the triangle in its clockwise order.
    auto indices = MakeUploadOf(Device(), std::vector<uint32_t>{0, 1, 2}, {BufferUsage::Index}, "indices");
    auto colors = MakeColors({{1, 0, 0, 1}});

    auto writerRoot = Device().CreateRootSignature("WriteArgumentsRoot");
    writerRoot->AddConstantBufferView(0, 0, ShaderVisibility::All);
    writerRoot->AddUnorderedAccessBufferView(1, 1, ShaderVisibility::All);
    auto writerLibrary = Device().CreateShaderLibraryFromEmbeddedData("WriteArguments", {});
    auto writerShader = writerLibrary->GetShader(ShaderType::Compute);
    ComputePipelineStateDescription writerDescription{writerRoot.get(), writerShader.get()};
    auto writer = Device().CreateComputePipelineState("WriteArguments", writerDescription);
    auto writerConstants = MakeUploadOf(Device(), std::vector<uint32_t>{3, 1}, {BufferUsage::Uniform});
    // A default-heap buffer that the compute shader writes as storage, and that the draw then
    // reads as indirect arguments.
    auto arguments = Device().CreateBuffer("arguments", 64, HeapType::Default,
                                           {BufferUsage::Storage, BufferUsage::Indirect}, BufferState::Common,
                                           BufferFlags::AllowUnorderedAccess);

    Submit(*mQueue, [&](CommandList& list) {
        {
            auto compute = list.CreateComputeCommandEncoder();
            // Before the dispatch, the buffer moves into UnorderedAccess so the compute shader can
            // write it.
            compute->BufferTransitionBarrier(*arguments, BufferState::UnorderedAccess, PipelineStage::TopOfPipe,
                                             PipelineStage::ComputeShader);
            compute->SetRootSignature(*writerRoot);
            compute->SetPipelineState(*writer);
            compute->SetRootConstantBufferView(0, *writerConstants, 0);
            compute->SetRootUnorderedAccessBufferView(1, *arguments, 0);
            compute->Dispatch(1, 1, 1, 1, 1, 1);
            // After the dispatch, the buffer moves to IndirectArgument. The draw-indirect stage
            // then waits for the compute writes. Both barriers sit in the compute encoder, outside
            // any render pass.
            compute->BufferTransitionBarrier(*arguments, BufferState::IndirectArgument, PipelineStage::ComputeShader,
                                             PipelineStage::DrawIndirect);
            compute->EndEncoding();
        }
        RecordPass(list, target, program, [&](GraphicsCommandEncoder& encoder) {
            encoder.SetRootConstantBufferView(0, *colors, 0);
            encoder.SetVertexBuffer(vertices->GetVertexBufferView(sizeof(Vertex)), 0);
            encoder.SetIndexBuffer(indices->GetIndexBufferView(IndexFormat::Uint32));
            // Reads the arguments from byte 0 of the buffer that the compute pass wrote.
            encoder.DrawIndexedInstancedIndirect(*arguments, 0);
        });
    });

    const std::vector<uint8_t> red = Red(target);
    // (4, 4) is inside the triangle and (11, 11) is outside. So the written arguments must draw
    // exactly this triangle.
    EXPECT_EQ(At(red, 4, 4), 255);
    EXPECT_EQ(At(red, 11, 11), 0);
}

// lavapipe reads the depth-stencil state of any pipeline whose pass has a
// depth attachment; without one it crashed here.
TEST_F(DrawVulkanTest, DepthAttachmentWithDepthOffDraws) {
    // Depth cleared to 0: any depth test would reject the triangle.
    Target target = MakeTarget(Format::R8G8B8A8Unorm, {0, 0, 0, 0}, true, 0.0);
    // No tweak, so the depth test stays off even though the pass has a depth attachment.
    Program program = MakeProgram(target);
    auto vertices = MakeVertices(TopLeftTriangle(0.5f));
    auto colors = MakeColors({{1, 0, 0, 1}});
    DrawOnce(target, program, *vertices, *colors);
    // Red at (4, 4) proves that the cleared depth of 0 did not reject the fragment.
    EXPECT_EQ(At(Red(target), 4, 4), 255);
}

TEST_F(DrawVulkanTest, BarriersInsideTheRenderPassAreRefused) {
    Target target = MakeTarget(Format::R8G8B8A8Unorm, {0, 0, 0, 0}, false);
    auto list = mQueue->CreateCommandList("refused");
    // No depth range, so the encoder has a colour attachment only.
    GraphicsCommandEncoderDescription description{target.pass.get(), kSize, kSize, target.colorRange.get()};
    auto encoder = list->CreateGraphicsCommandEncoder(description);
    // A transition inside the pass must throw with this message instead of being recorded.
    EXPECT_TRUE(nq::test::Throws([&] { encoder->TextureTransitionBarrier(*target.color, TextureState::CopySource); },
                                 "Barriers cannot be recorded inside the render pass of a graphics encoder"))
        << "a barrier inside the pass";
    encoder->EndEncoding();
    // CopySource is the state the pass leaves the colour texture in once EndEncoding has run.
    EXPECT_EQ(target.color->GetState(), TextureState::CopySource) << "the pass's final state";
    // The list stays valid after the refused barrier, so it still executes and is waited on.
    auto event = mQueue->Execute(*list);
    event->Wait();
}

}  // namespace
