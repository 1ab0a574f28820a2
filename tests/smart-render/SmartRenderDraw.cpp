// The test effect's draw: the pattern of shaders/Pattern.hlsl over the whole
// target when asked for, else nothing (the base then clears the tile). Every
// call records what the tile's context said.

#include "SmartRenderPlugin.h"

#include "PatternDraw.h"

namespace smartrender {

void SmartRenderPlugin::Draw(nq::render::UniquePtr<nq::render::CommandList>& list, nq::render::Device& device,
                             nq::DrawContext& context, nq::render::Texture& target) {
    TileRecord record;
    record.output = context.mOutputInfo;
    record.msaa = context.mMSAA;
    record.targetWidth = target.GetDescription().width;
    record.targetHeight = target.GetDescription().height;
    record.targetFormat = target.GetDescription().format;
    record.clips.insert(context.mClipsTextures.begin(), context.mClipsTextures.end());
    record.inputContents = context.mInputContents ? context.mInputContents->size() : 0;
    RecordTile(std::move(record));
    if (!Get().drawPattern) {
        return;
    }

    const int32_t constants[4] = {context.mOutputInfo.mPivotX, context.mOutputInfo.mPivotY, context.mMSAA ? 2 : 1,
                                  0};
    nq::test::DrawPattern(list, device, target, "Pattern", constants);
}

}  // namespace smartrender
