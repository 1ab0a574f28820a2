// Smart pre-render through EffectMain: the output rectangles of the effect's
// answers, the checkouts of its clip requests with their ids, and the
// failures of the host's checkout.

#include "ExpectThrow.h"
#include "SmartRenderFixture.h"

#include <PluginBase/AE/PreRenderDataAE.h>
#include <PluginBase/Parameters/AE/ClipInfoGetterAE.h>
#include <PluginBase/Parameters/ParametersManagerBase.h>
#include <PluginBase/PluginBase.h>

#include <algorithm>
#include <set>

namespace {

using smartrender::Get;

// Field-by-field equality for PF_LRect, so EXPECT_TRUE can compare host rectangles; Text prints
// them when a check fails.
bool operator==(const PF_LRect& a, const PF_LRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

std::string Text(const PF_LRect& r) {
    return fmt::format("({}, {}, {}, {})", r.left, r.top, r.right, r.bottom);
}

// Copies the pre-render data that reaches the render.
nq::PreRenderDataAE gSeen;
// The data is copied during the render, because the host deletes it once the render returns.
void KeepPreRenderData(smartrender::SmartRenderPlugin&, PF_SmartRenderExtra* extra) {
    gSeen = *static_cast<const nq::PreRenderDataAE*>(extra->input->pre_render_data);
}

TEST_F(SmartRenderTest, OutputRectanglesOfTheEffectsAnswers) {
    mRender.SetLayer(0, Gradient(40, 30));
    // An empty render: these cases look only at pre-render's output.
    Get().smartRender = [](smartrender::SmartRenderPlugin&, PF_SmartRenderExtra*) {};
    const struct {
        // The answer's first value is the mode; in mode 2 the next four are x, y, width and
        // height, so {2, 10, 20, 30, 40} gives the rectangle {10, 20, 40, 60}.
        nq::OutputRectRequest answer;
        // Applied to both axes; every case has numerator 1, so the messages show only the
        // denominator.
        PF_RationalScale downsample;
        PF_LRect request;
        // maxResult is the effect's full rectangle; result is that rectangle cut by the request,
        // or all zeros when they do not meet.
        PF_LRect maxResult;
        PF_LRect result;
    } cases[] = {
        // The source layer's own rectangle (at half resolution 20 x 15).
        {{0}, {1, 1}, {0, 0, 100, 100}, {0, 0, 40, 30}, {0, 0, 40, 30}},
        {{0}, {1, 2}, {0, 0, 100, 100}, {0, 0, 20, 15}, {0, 0, 20, 15}},
        // The whole layer frame, 64 x 48 from in_data, scaled and truncated.
        {{1}, {1, 1}, {-10, -10, 100, 100}, {0, 0, 64, 48}, {0, 0, 64, 48}},
        {{1}, {1, 2}, {0, 0, 100, 100}, {0, 0, 32, 24}, {0, 0, 32, 24}},
        {{1}, {1, 3}, {5, 6, 100, 100}, {0, 0, 21, 16}, {5, 6, 21, 16}},
        // The given rectangle, cut by the request.
        {{2, 10, 20, 30, 40}, {1, 1}, {0, 0, 25, 50}, {10, 20, 40, 60}, {10, 20, 25, 50}},
        // A request that does not meet the effect's rectangle.
        {{2, 10, 20, 30, 40}, {1, 1}, {100, 100, 200, 200}, {10, 20, 40, 60}, {0, 0, 0, 0}},
        // Any other mode draws nothing.
        {{7, 1, 2, 3, 4}, {1, 1}, {0, 0, 100, 100}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    // Mode 1 at 1/3: 64 / 3 = 21.33 truncates to 21 and 48 / 3 = 16, giving {0, 0, 21, 16}; the
    // request's corner (5, 6) then cuts the result to {5, 6, 21, 16}.
    for (const auto& c : cases) {
        Get().outputRect = c.answer;
        mEffect.InDataSettings().downsample_x = c.downsample;
        mEffect.InDataSettings().downsample_y = c.downsample;
        nq::host::SmartRenderRequest request;
        request.rect = c.request;
        const auto result = mRender.Render(request);
        const std::string where = fmt::format("mode {} at 1/{}", c.answer.mode, c.downsample.den);
        ASSERT_EQ(result.preRender.err, PF_Err_NONE) << where << ": " << result.preRender.message;
        EXPECT_TRUE(result.preRenderOutput.max_result_rect == c.maxResult)
            << where << ": " << Text(result.preRenderOutput.max_result_rect);
        EXPECT_TRUE(result.preRenderOutput.result_rect == c.result)
            << where << ": " << Text(result.preRenderOutput.result_rect);
        // Pre-render's data is released by the host after every render, whatever the mode.
        EXPECT_TRUE(result.preRenderDataDeleted) << where;
        // The effect sees the downsample as 1 / den, for example 0.5 at 1/2.
        EXPECT_EQ(Get().downsample.x, 1.0 / c.downsample.den) << where;
    }
}

TEST_F(SmartRenderTest, HooksSeeThePreDrawDataOfTheCurrentValues) {
    // Level set to 0.75 so the hooks' log shows the current value rather than the default 0.5.
    mStore.SetValue(smartrender::kLevelPosition + 0, [] {
        PF_ParamDefUnion value{};
        value.fs_d.value = 0.75;
        return value;
    }());
    mEffect.InDataSettings().downsample_x = {1, 4};
    mEffect.InDataSettings().downsample_y = {1, 2};
    Get().smartRender = [](smartrender::SmartRenderPlugin&, PF_SmartRenderExtra*) {};
    const auto result = mRender.Render({});
    ASSERT_EQ(result.preRender.err, PF_Err_NONE) << result.preRender.message;
    // The hooks run in this order, and GetOutputRectRequest receives the pre-draw JSON built from
    // the same level.
    EXPECT_EQ(Get().log, (std::vector<std::string>{"GetPreDrawData level 0.75",
                                                   "GetOutputRectRequest {\"Level\":0.75,\"Name\":\"Pr\u00e9\"}",
                                                   "GetClipRequests"}));
    // Downsample 1/4 in x and 1/2 in y reach the effect as (0.25, 0.5).
    EXPECT_EQ(Get().downsample, glm::dvec2(0.25, 0.5));
}

TEST_F(SmartRenderTest, ClipRequestsAreCheckedOutUnderOneCounter) {
    mRender.SetLayer(0, Gradient(40, 30));
    // Requests with no frame list take this time, 3.
    mEffect.InDataSettings().current_time = 3;
    // Mode 2 with an 8 x 8 rectangle at the origin, the size of the host's request.
    Get().outputRect = {2, 0, 0, 8, 8};
    // Request 2, with true as its last argument, ends up Empty with two -1 ids; request 3 is
    // custom content and is not checked out; request 4 has its own rectangle and frames at 5 and
    // 10.
    Get().clipRequests = {
        Request(smartrender::kSourcePosition, 0),
        Request(smartrender::kTexturePosition, 0),  // no layer: empty
        Request(smartrender::kSourcePosition, 0, 0, {}, {{0, 1, 25}, {1, 1, 25}}, true),
        Request(smartrender::kSourcePosition, 1),   // custom content: not checked out
        Request(smartrender::kSourcePosition, 2, 1, {1, 2, 3, 4}, {{5, 1, 25}, {10, 1, 25}}),
    };
    Get().smartRender = &KeepPreRenderData;
    // Reset so a stale copy from an earlier test cannot pass the checks.
    gSeen = {};
    nq::host::SmartRenderRequest request;
    request.rect = {0, 0, 8, 8};
    const auto result = mRender.Render(request);
    ASSERT_EQ(result.preRender.err, PF_Err_NONE) << result.preRender.message;
    ASSERT_EQ(result.render.err, PF_Err_NONE) << result.render.message;
    EXPECT_TRUE(result.preRenderDataDeleted);

    const auto& requests = gSeen.mRequests;
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_FALSE(requests[0].Empty);
    EXPECT_EQ(requests[0].Rect, (nq::ClipRect{0, 0, 40, 30}));
    EXPECT_TRUE(requests[1].Empty);
    EXPECT_EQ(requests[1].Rect, nq::ClipRect{});
    EXPECT_TRUE(requests[2].Empty);
    EXPECT_FALSE(requests[3].Empty) << "custom content is not asked about";
    EXPECT_EQ(requests[4].Rect, (nq::ClipRect{1, 2, 3, 4})) << "a given rectangle stays";
    for (const nq::ClipRequest& r : requests) {
        ASSERT_FALSE(r.Frames.empty());
    }
    EXPECT_EQ(requests[0].Frames[0].mTime, 3) << "an empty frame list reads the current time";
    EXPECT_EQ(requests[3].Frames.size(), 1u);
    EXPECT_EQ(requests[3].Frames[0].mTime, 3);

    // Every checkout of the frame, queries included, has its own id from 1 on.
    std::vector<A_long> hostIds;
    // Ids run 1, 2, 3 and so on in the order the host saw the checkouts, with queries and stored
    // checkouts sharing one counter.
    for (const auto& checkout : result.checkouts) {
        hostIds.push_back(checkout.id);
    }
    for (size_t i = 0; i < hostIds.size(); ++i) {
        EXPECT_EQ(hostIds[i], A_long(i + 1));
    }

    ASSERT_EQ(gSeen.mCheckoutIds.size(), 5u);
    // -1 stands for a frame with nothing checked out: one for the layerless texture, two for
    // request 2's two frames, while custom content gets no ids at all.
    EXPECT_EQ(gSeen.mCheckoutIds[1], std::vector<int32_t>{-1});
    EXPECT_EQ(gSeen.mCheckoutIds[2], (std::vector<int32_t>{-1, -1}));
    EXPECT_TRUE(gSeen.mCheckoutIds[3].empty());
    ASSERT_EQ(gSeen.mCheckoutIds[0].size(), 1u);
    ASSERT_EQ(gSeen.mCheckoutIds[4].size(), 2u);
    // The three real checkouts: request 0's one frame and request 4's two.
    const std::vector<int32_t> stored = {gSeen.mCheckoutIds[0][0], gSeen.mCheckoutIds[4][0], gSeen.mCheckoutIds[4][1]};
    // Sorted and distinct: the ids grow in request order and no two stored checkouts share one.
    EXPECT_TRUE(std::is_sorted(stored.begin(), stored.end()));
    EXPECT_EQ(std::set<int32_t>(stored.begin(), stored.end()).size(), 3u);

    // The stored checkouts: all channels, RGB of zero alpha kept, the
    // request's rectangle and time.
    const struct {
        int32_t id;
        PF_LRect rect;
        A_long time;
    } expected[] = {{stored[0], {0, 0, 40, 30}, 3}, {stored[1], {1, 2, 4, 6}, 5}, {stored[2], {1, 2, 4, 6}, 10}};
    for (const auto& e : expected) {
        const auto found = std::find_if(result.checkouts.begin(), result.checkouts.end(),
                                        [&](const auto& c) { return c.id == e.id; });
        ASSERT_NE(found, result.checkouts.end()) << e.id;
        EXPECT_EQ(found->index, 0);
        EXPECT_EQ(found->request.channel_mask, PF_ChannelMask_ARGB);
        EXPECT_EQ(found->request.preserve_rgb_of_zero_alpha, 1);
        EXPECT_TRUE(found->request.rect == e.rect) << Text(found->request.rect);
        EXPECT_EQ(found->time, e.time);
        EXPECT_EQ(found->timeScale, 25u);
    }
    // The queries ask for the layer's extent with an empty rectangle.
    for (const auto& checkout : result.checkouts) {
        // Any id not among the stored ones is a query.
        if (std::find(stored.begin(), stored.end(), checkout.id) == stored.end()) {
            EXPECT_TRUE(checkout.request.rect == (PF_LRect{0, 0, 0, 0})) << checkout.id;
        }
    }
}

TEST_F(SmartRenderTest, FailedCheckoutEndsThePreRenderWithTheHostsCode) {
    mRender.SetLayer(0, Gradient(8, 8));
    Get().outputRect = {2, 0, 0, 8, 8};
    // Given rectangle: one query in FillClipRequests, one before the
    // checkout, then the checkout itself.
    Get().clipRequests = {Request(smartrender::kSourcePosition, 0, 1, {0, 0, 4, 4})};
    nq::host::SmartRenderRequest request;
    request.rect = {0, 0, 8, 8};
    // Fails the third checkout_layer call, the checkout itself rather than either query.
    request.failCheckoutLayerCall = 3;
    request.failCode = PF_Err_OUT_OF_MEMORY;
    const auto result = mRender.Render(request);
    // Pre-render ends with the host's own code, not a generic error.
    EXPECT_EQ(result.preRender.err, PF_Err_OUT_OF_MEMORY);
    EXPECT_THAT(result.preRender.message,
                ::testing::HasSubstr("Throw in function nq::PluginBaseAE::PreRender() with message \"Failed to call "
                                     "extra->cb->checkout_layer(in_data->effect_ref, aeInd, "
                                     "static_cast<A_long>(requestId), &req,"));
    EXPECT_FALSE(result.rendered);
    // With no data handed out, the host has nothing to delete, hence preRenderDataDeleted stays
    // false.
    EXPECT_EQ(result.preRenderOutput.pre_render_data, nullptr) << "nothing is handed to the host on failure";
    EXPECT_FALSE(result.preRenderDataDeleted);
}

// A checkout_layer callback that fails every call with PF_Err_BAD_CALLBACK_PARAM.
PF_Err FailingCheckout(PF_ProgPtr, PF_ParamIndex, A_long, const PF_RenderRequest*, A_long, A_long, A_u_long,
                       PF_CheckoutResult*) {
    return PF_Err_BAD_CALLBACK_PARAM;
}

TEST_F(SmartRenderTest, ClipQueriesFailWithTheHostsCode) {
    // Bare host structures: the getter is driven directly, with no render around it.
    PF_PreRenderInput input{};
    PF_PreRenderOutput output{};
    PF_PreRenderCallbacks callbacks{};
    callbacks.checkout_layer = &FailingCheckout;
    PF_PreRenderExtra extra{&input, &output, &callbacks};
    // The getter's messages use in_data's effect_ref and time fields, so its calls are made within
    // this call's scope.
    Call call(*this, PF_Cmd_SMART_PRE_RENDER);
    // The getter advances this counter with each query, as the last test measures.
    int32_t requestId = 1;
    nq::ClipInfoGetterAE getter(*nq::GetPlugin()->GetParametersManager(), extra, requestId);
    EXPECT_NQ_THROW(getter.GetRect(smartrender::kTexturePosition), "nq::ClipInfoGetterAE::GetRect",
                    "Failed to call mExtra->cb->checkout_layer(in_data->effect_ref, desc.mParameterIndex, "
                    "static_cast<A_long>(mRequestId), &req, in_data->current_time, in_data->time_step, "
                    "in_data->time_scale, &result)",
                    PF_Err_BAD_CALLBACK_PARAM);
    EXPECT_NQ_THROW(getter.GetSourceRect(), "nq::ClipInfoGetterAE::GetSourceRect",
                    "Failed to call mExtra->cb->checkout_layer(in_data->effect_ref, 0, "
                    "static_cast<A_long>(mRequestId), &req, in_data->current_time, in_data->time_step, "
                    "in_data->time_scale, &result)",
                    PF_Err_BAD_CALLBACK_PARAM);
    // HasSourceContent fails inside GetSourceRect, so both report the same function and call.
    EXPECT_NQ_THROW(getter.HasSourceContent(), "nq::ClipInfoGetterAE::GetSourceRect",
                    "Failed to call mExtra->cb->checkout_layer(in_data->effect_ref, 0, "
                    "static_cast<A_long>(mRequestId), &req, in_data->current_time, in_data->time_step, "
                    "in_data->time_scale, &result)",
                    PF_Err_BAD_CALLBACK_PARAM);
    // An index with no parameter throws std::out_of_range rather than the host's error.
    EXPECT_THROW(getter.GetRect(99), std::out_of_range);
}

TEST_F(SmartRenderTest, FillClipRequestsCompletesTheList) {
    PF_PreRenderInput input{};
    PF_PreRenderOutput output{};
    PF_PreRenderCallbacks callbacks{};
    // A layer 5 x 7 at (2, 3) for the source, none for the texture.
    callbacks.checkout_layer = [](PF_ProgPtr, PF_ParamIndex index, A_long, const PF_RenderRequest*, A_long, A_long,
                                  A_u_long, PF_CheckoutResult* result) -> PF_Err {
        *result = PF_CheckoutResult{};
        if (index == 0) {
            result->max_result_rect = {2, 3, 7, 10};
        }
        return PF_Err_NONE;
    };
    PF_PreRenderExtra extra{&input, &output, &callbacks};
    mEffect.InDataSettings().current_time = 9;
    Call call(*this, PF_Cmd_SMART_PRE_RENDER);
    int32_t requestId = 1;
    nq::ClipInfoGetterAE getter(*nq::GetPlugin()->GetParametersManager(), extra, requestId);
    EXPECT_TRUE(getter.HasSourceContent());
    // max_result_rect {2, 3, 7, 10} comes back as x 2, y 3, width 7 - 2 = 5 and height 10 - 3 = 7.
    EXPECT_EQ(getter.GetSourceRect(), (nq::ClipRect{2, 3, 5, 7}));

    std::vector<nq::ClipRequest> requests = {
        Request(smartrender::kSourcePosition, 0),
        Request(smartrender::kSourcePosition, 0, 1, {1, 1, 2, 2}),
        Request(smartrender::kTexturePosition, 0, 0, {4, 4, 4, 4}),
        Request(smartrender::kTexturePosition, 1),
        Request(smartrender::kSourcePosition, 2, 0, {}, {{1, 1, 25}, {2, 1, 25}}),
    };
    // Kept to count the queries FillClipRequests makes through the getter.
    const int32_t before = requestId;
    nq::FillClipRequests(requests, getter);
    EXPECT_EQ(requests[0].Rect, (nq::ClipRect{2, 3, 5, 7}));
    EXPECT_EQ(requests[1].Rect, (nq::ClipRect{1, 1, 2, 2})) << "a request with its own rectangle keeps it";
    EXPECT_TRUE(requests[2].Empty);
    EXPECT_EQ(requests[2].Rect, (nq::ClipRect{4, 4, 4, 4})) << "an empty clip keeps its rectangle";
    EXPECT_FALSE(requests[3].Empty) << "custom content is not asked about";
    EXPECT_EQ(requests[3].Rect, nq::ClipRect{});
    EXPECT_EQ(requests[4].Frames.size(), 2u);
    // Requests 0 to 3 had no frame list and get one frame at the current time 9; request 4 keeps
    // its two.
    for (size_t i = 0; i < 4; ++i) {
        ASSERT_EQ(requests[i].Frames.size(), 1u) << i;
        EXPECT_EQ(requests[i].Frames[0].mTime, 9) << i;
    }
    // One query per request with content question, one more per rectangle.
    EXPECT_EQ(requestId - before, 4 + 2);
}

}  // namespace
