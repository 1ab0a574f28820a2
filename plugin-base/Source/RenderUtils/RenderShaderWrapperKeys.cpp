/*
 * Builds the text keys that RenderShaderWrapperBase uses to cache render passes and pipelines.
 * Only fields that differ from a default are written, with enums as integers and pieces joined by
 * ", ". Equal descriptions therefore give equal keys, and an all-default description gives an
 * empty string.
 */
#include <PluginBase/RenderUtils/RenderShaderWrapperBase.h>

#include <fmt/format.h>

namespace nq {

namespace {

// Enums and other values are printed as int32 numbers, so a key depends on the enum values, not
// their names.
int32_t Number(auto value) { return static_cast<int32_t>(value); }

// Puts ", " between pieces and adds nothing before the first one.
std::string Join(const std::vector<std::string>& pieces) {
    std::string text;
    for (const auto& piece : pieces) {
        if (!text.empty()) {
            text += ", ";
        }
        text += piece;
    }
    return text;
}

}  // namespace

// Omits an Unknown format, DontCare load, Common initial state and UnorderedAccess final state. An
// attachment using all four gives an empty string.
std::string GetAttachmentText(render::Format format, render::LoadAction loadAction, render::TextureState initialState,
                              render::TextureState finalState) {
    std::vector<std::string> pieces;
    if (format != render::Format::Unknown) {
        pieces.push_back(fmt::format("format={}", Number(format)));
    }
    if (loadAction != render::LoadAction::DontCare) {
        pieces.push_back(fmt::format("loadAction={}", Number(loadAction)));
    }
    if (initialState != render::TextureState::Common) {
        pieces.push_back(fmt::format("initialState={}", Number(initialState)));
    }
    if (finalState != render::TextureState::UnorderedAccess) {
        pieces.push_back(fmt::format("finalState={}", Number(finalState)));
    }
    return Join(pieces);
}

std::string GetRenderPassDescriptionText(const render::RenderPassDescription& description) {
    std::vector<std::string> pieces;
    // Stops at kMaxColorAttachments even if the count is larger. A color attachment with empty
    // text is left out altogether, clear color included, and its index does not appear in the key.
    for (int32_t i = 0; i < description.colorAttachmentCount && i < render::kMaxColorAttachments; ++i) {
        const auto& attachment = description.colorAttachments[static_cast<size_t>(i)];
        std::string text = GetAttachmentText(attachment.format, attachment.loadAction, attachment.initialState,
                                             attachment.finalState);
        if (text.empty()) {
            continue;
        }
        if (attachment.loadAction == render::LoadAction::Clear) {
            const auto& c = attachment.clearColor;
            text += fmt::format(", clearColor=[{}, {}, {}, {}]", c[0], c[1], c[2], c[3]);
        }
        pieces.push_back(fmt::format("color{}={{{}}}", i, text));
    }
    // Depth and stencil are described only when their format is set. Their clear value is added
    // only for a Clear load action.
    const auto& depth = description.depthAttachment;
    if (depth.format != render::Format::Unknown) {
        std::string text = GetAttachmentText(depth.format, depth.loadAction, depth.initialState, depth.finalState);
        if (!text.empty()) {
            if (depth.loadAction == render::LoadAction::Clear) {
                text += fmt::format(", clearDepth={}", depth.clearDepth);
            }
            pieces.push_back(fmt::format("depth={{{}}}", text));
        }
    }
    const auto& stencil = description.stencilAttachment;
    if (stencil.format != render::Format::Unknown) {
        std::string text =
            GetAttachmentText(stencil.format, stencil.loadAction, stencil.initialState, stencil.finalState);
        if (!text.empty()) {
            if (stencil.loadAction == render::LoadAction::Clear) {
                text += fmt::format(", clearStencil={}", static_cast<uint32_t>(stencil.clearStencil));
            }
            pieces.push_back(fmt::format("stencil={{{}}}", text));
        }
    }
    // A single sample at quality 0 adds nothing to the key.
    if (description.sampleCount != 1) {
        pieces.push_back(fmt::format("sampleCount={}", description.sampleCount));
    }
    if (description.sampleQuality != 0) {
        pieces.push_back(fmt::format("sampleQuality={}", description.sampleQuality));
    }
    return Join(pieces);
}

// Compares against a default-constructed description. Boolean flags are written only when true,
// and blend and depth fields are grouped in braces only when at least one of them is present.
std::string GetPipelineDescriptionText(const render::GraphicsPipelineStateDescription& d) {
    const render::GraphicsPipelineStateDescription defaults;
    std::vector<std::string> pieces;
    std::vector<std::string> blend;
    if (d.blendEnable) {
        blend.push_back("blendEnable=true");
    }
    // Adds name=value only when the value differs from its default, for example "cullMode=2" when
    // cullMode is not the default.
    const auto addIf = [](std::vector<std::string>& to, const char* name, auto value, auto defaultValue) {
        if (value != defaultValue) {
            to.push_back(fmt::format("{}={}", name, Number(value)));
        }
    };
    addIf(blend, "srcBlend", d.srcBlend, defaults.srcBlend);
    addIf(blend, "destBlend", d.destBlend, defaults.destBlend);
    addIf(blend, "blendOp", d.blendOp, defaults.blendOp);
    addIf(blend, "srcBlendAlpha", d.srcBlendAlpha, defaults.srcBlendAlpha);
    addIf(blend, "destBlendAlpha", d.destBlendAlpha, defaults.destBlendAlpha);
    addIf(blend, "blendOpAlpha", d.blendOpAlpha, defaults.blendOpAlpha);
    if (!blend.empty()) {
        pieces.push_back("blend={" + Join(blend) + "}");
    }
    addIf(pieces, "fillMode", d.fillMode, defaults.fillMode);
    addIf(pieces, "cullMode", d.cullMode, defaults.cullMode);
    addIf(pieces, "frontFace", d.frontFace, defaults.frontFace);
    std::vector<std::string> depth;
    if (d.depthEnable) {
        depth.push_back("depthEnable=true");
    }
    if (d.depthWriteEnable) {
        depth.push_back("depthWriteEnable=true");
    }
    addIf(depth, "depthFunc", d.depthFunc, defaults.depthFunc);
    if (!depth.empty()) {
        pieces.push_back("depthStencil={" + Join(depth) + "}");
    }
    addIf(pieces, "primitiveTopology", d.primitiveTopology, defaults.primitiveTopology);
    return Join(pieces);
}

}  // namespace nq
