// Stream wrappers: effect parameters (names, flags, values, expressions) and
// layer transform streams, each stream and value released exactly once.

#include "ProjectFixture.h"

#include <PluginBase/AE/AEGPStreams.h>

#include <cstring>

namespace {

using StreamsTest = ProjectTest;

TEST_F(StreamsTest, EffectParameterNameFlagsAndExpression) {
    // The model's effect record is looked up before the block, so its params can be checked after
    // the wrappers inside the block are gone.
    nq::host::ProjectEffect& effect = *mModel.FindEffect(mEffect.GetEffectRef());
    {
        Call call(*this);
        nq::AEGP::Suites suites;
        const nq::AEGP::Effect aegpEffect = suites.GetEffect();
        const nq::AEGP::Stream stream = aegpEffect.GetNewEffectStreamByIndex(2);
        EXPECT_EQ(stream.GetStreamName(), "Param 2");
        // A multi-byte UTF-8 sequence checks that non-ASCII text survives the round trip through
        // the host's name calls.
        stream.SetStreamName("Wire \xE2\x80\x93 Width");
        EXPECT_EQ(stream.GetStreamName(), "Wire \xE2\x80\x93 Width");
        // The arguments are flag, undoable and set. The flag is set without undo and then cleared,
        // which leaves no flags.
        stream.SetDynamicStreamFlag(AEGP_DynStreamFlag_HIDDEN, false, true);
        EXPECT_EQ(stream.GetDynamicStreamFlags(), AEGP_DynStreamFlag_HIDDEN);
        stream.SetDynamicStreamFlag(AEGP_DynStreamFlag_HIDDEN, false, false);
        EXPECT_EQ(stream.GetDynamicStreamFlags(), 0);
        stream.SetExpression("thisComp.layer(\"Null\").transform.position");
        // The expression is switched off explicitly after being set, so the model's
        // expressionEnabled must read false afterwards.
        stream.SetExpressionState(false);
    }
    EXPECT_EQ(effect.params[2].name, "Wire \xE2\x80\x93 Width");
    EXPECT_EQ(effect.params[2].expression, "thisComp.layer(\"Null\").transform.position");
    EXPECT_FALSE(effect.params[2].expressionEnabled);
    // One stream was made, so there is one dispose. The names read came back in memory handles,
    // and every one of them must have been released.
    EXPECT_EQ(mHost.Calls().Count("AEGP_DisposeStream"), 1);
    EXPECT_EQ(mModel.LiveMemHandles(), 0);
}

TEST_F(StreamsTest, ValuesReadBeforeAndAfterExpressions) {
    // The parameter gets a plain value of 3 and, with its expression on, an evaluated value of 9,
    // so the two reads can be told apart.
    nq::host::ProjectStream& param = mModel.FindEffect(mEffect.GetEffectRef())->params[1];
    param.value.one_d = 3.0;
    AEGP_StreamVal2 after{};
    after.one_d = 9.0;
    param.expressionValue = after;
    param.expressionEnabled = true;
    Call call(*this);
    nq::AEGP::Suites suites;
    const nq::AEGP::Effect effect = suites.GetEffect();
    const nq::AEGP::Stream stream = effect.GetNewEffectStreamByIndex(1);
    // Time 0 on a scale of 25.
    const A_Time time{0, 25};
    {
        // The last argument selects the pre-expression value: true gives 3.0, and false gives the
        // expression's 9.0.
        const nq::AEGP::StreamValue before = stream.GetNewStreamValue(AEGP_LTimeMode_CompTime, time, true);
        EXPECT_EQ(before.GetValue().val.one_d, 3.0);
        const nq::AEGP::StreamValue evaluated = stream.GetNewStreamValue(AEGP_LTimeMode_CompTime, time, false);
        EXPECT_EQ(evaluated.GetValue().val.one_d, 9.0);
    }
    // Both values were released when the inner block ended.
    EXPECT_EQ(mHost.Calls().Count("AEGP_DisposeStreamValue"), 2);
}

TEST_F(StreamsTest, TransformCopiedIntoANullThroughBareValues) {
    // A new null layer in the fixture's comp receives the copied position.
    nq::host::ProjectLayer& null = mModel.AddLayer(*mComp, nullptr, "Null");
    {
        Call call(*this);
        nq::AEGP::Suites suites;
        const nq::AEGP::Effect effect = suites.GetEffect();
        const nq::AEGP::Stream source = effect.GetEffectLayer().GetNewLayerStream(AEGP_LayerStream_POSITION);
        const nq::AEGP::Layer target = effect.GetEffectLayer().GetLayerParentComp().GetLayerFromLayerID(null.id);
        const nq::AEGP::Stream targetPosition = target.GetNewLayerStream(AEGP_LayerStream_POSITION);
        AEGP_StreamVal2 val;
        {
            const nq::AEGP::StreamValue value = source.GetNewStreamValue(AEGP_LTimeMode_CompTime, {0, 25}, true);
            val = value.GetValue().val;
        }
        val.three_d.z = -50.0;
        targetPosition.SetStreamVal(val);
        const AEGP_StreamVal2 read =
            target.GetLayerStreamValue(AEGP_LayerStream_POSITION, AEGP_LTimeMode_CompTime, {0, 25}, false);
        // x and y come from the effect layer's position in the fixture; only z was changed.
        EXPECT_EQ(read.three_d.x, 960.0);
        EXPECT_EQ(read.three_d.y, 540.0);
        EXPECT_EQ(read.three_d.z, -50.0);
        EXPECT_EQ(targetPosition.GetStreamName(), "Position");
    }
    // The write reached the model's stream record for the null, even after every wrapper was gone.
    EXPECT_EQ(null.streams.at(AEGP_LayerStream_POSITION).three_d.z, -50.0);
}

TEST_F(StreamsTest, SetStreamValuePassesTheRecordBack) {
    nq::host::ProjectStream& param = mModel.FindEffect(mEffect.GetEffectRef())->params[0];
    param.value.one_d = 1.5;
    {
        Call call(*this);
        nq::AEGP::Suites suites;
        const nq::AEGP::Effect effect = suites.GetEffect();
        const nq::AEGP::Stream from = effect.GetNewEffectStreamByIndex(0);
        const nq::AEGP::Stream to = effect.GetNewEffectStreamByIndex(3);
        const nq::AEGP::StreamValue value = from.GetNewStreamValue(AEGP_LTimeMode_LayerTime, {0, 25}, true);
        // SetStreamValue hands the whole record read from parameter 0 on to parameter 3.
        to.SetStreamValue(value);
    }
    EXPECT_EQ(mModel.FindEffect(mEffect.GetEffectRef())->params[3].value.one_d, 1.5);
}

TEST_F(StreamsTest, ValueWithoutStreamOrOwnershipReleasesNothing) {
    {
        Call call(*this);
        nq::AEGP::Suites suites;
        AEGP_StreamValue2 record;
        std::memset(&record, 0, sizeof(record));
        // A value built with 1 and a zeroed record, which refers to no stream, must release
        // nothing.
        const nq::AEGP::StreamValue bare(&suites, 1, record);
        const nq::AEGP::Effect effect = suites.GetEffect();
        const nq::AEGP::Stream stream = effect.GetNewEffectStreamByIndex(0);
        nq::AEGP::StreamValue owned = stream.GetNewStreamValue(AEGP_LTimeMode_LayerTime, {0, 25}, true);
        AEGP_StreamValue2 borrowedRecord = owned.GetValue();
        // Wrapping a record taken from another value, with 0 as the second argument, must release
        // nothing either.
        const nq::AEGP::StreamValue borrowed(&suites, 0, borrowedRecord);
        // After the move only the moved-to value releases, so the value read from the stream is
        // disposed exactly once.
        const nq::AEGP::StreamValue moved = std::move(owned);
    }
    EXPECT_EQ(mHost.Calls().Count("AEGP_DisposeStreamValue"), 1);
}

}  // namespace
