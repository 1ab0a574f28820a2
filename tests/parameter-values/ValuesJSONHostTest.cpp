// Parameter values as JSON through EffectMain: file paths and custom values
// are exported, reset to their defaults and imported back through the host
// getter and setter.

#include "ParamsHostFixture.h"

#include <PluginBase/Parameters/AE/ParameterCurrentValueGetterAE.h>
#include <PluginBase/Exception.h>
#include <PluginBase/JsonText.h>
#include <PluginBase/Parameters/AE/ParameterValueSetterAE.h>

namespace params4 {
namespace {

class ValuesJSONHostTest : public ParamsHostTest {
protected:
    // Runs body with the host getter and setter of one user change.
    void Change(const std::function<void(nq::ParameterCurrentValueGetter&, nq::ParameterValueSetter&)>& body) {
        const auto result = Run(PF_Cmd_USER_CHANGED_PARAM, 0, [&](PF_ParamDef** params) {
            nq::ParameterCurrentValueGetterAE getter(*mManager, mComposition, params);
            nq::ParameterValueSetterAE setter(*mManager, mComposition, params);
            body(getter, setter);
        });
        ASSERT_EQ(result.err, PF_Err_NONE) << result.message;
        EXPECT_EQ(result.message, "");
    }

    json Values() {
        json values;
        Change([&](nq::ParameterCurrentValueGetter& getter, nq::ParameterValueSetter&) {
            values = mManager->GetValuesJSON(getter, -1);
        });
        return values;
    }

    static json ValueOf(const json& values, int uniqueID) {
        for (const json& element : values) {
            if (element.at("id") == uniqueID) {
                return element.at("value");
            }
        }
        return nullptr;
    }
};

TEST_F(ValuesJSONHostTest, FilePathsAndCustomValuesRoundTrip) {
    const nq::Ramp ramp =
        [] {
            nq::Ramp value(0, 1.0f, 1.0f);
            value.FromJSON(R"({"interpolation":3,"keys":[[0,0.5],[0.5,1],[1,0]],"type":0})");
            return value;
        }();
    Change([&](nq::ParameterCurrentValueGetter&, nq::ParameterValueSetter& setter) {
        setter.SetFilePath(kModel, u"/footage/source.png");
        setter.SetCustomValue(kWidth, ramp);
    });
    ASSERT_EQ(StreamLayer(kModelHost), mLayer->id);

    const json exported = Values();
    EXPECT_EQ(ValueOf(exported, 2), "/footage/source.png");
    EXPECT_EQ(ValueOf(exported, 6), json::parse(ramp.ToJSON()));
    EXPECT_EQ(ValueOf(exported, 7), json::parse(kGradientDefault));
    // A parameter of another host has no value here.
    EXPECT_TRUE(ValueOf(exported, 10).is_null());

    Change([&](nq::ParameterCurrentValueGetter&, nq::ParameterValueSetter& setter) {
        mManager->ResetToDefaults(setter, -1);
    });
    EXPECT_EQ(StreamLayer(kModelHost), 0);
    const json reset = Values();
    EXPECT_TRUE(ValueOf(reset, 2).is_null());
    EXPECT_EQ(ValueOf(reset, 6), json::parse(kRampDefault));

    Change([&](nq::ParameterCurrentValueGetter&, nq::ParameterValueSetter& setter) {
        mManager->SetValuesFromJSON(setter, exported);
    });
    EXPECT_EQ(StreamLayer(kModelHost), mLayer->id);
    EXPECT_EQ(Values(), exported);
}

// Values read from outside may nest up to the limit: a gradient whose
// selection holds 509 levels (512 in the values document) is set, stored by
// the host and exported again. One level more is refused before anything is
// set, as is the document nested 200000 levels deep that ran the import's
// copies out of stack.
TEST_F(ValuesJSONHostTest, ValuesNestedToTheLimitRoundTripAndDeeperOnesChangeNothing) {
    const auto gradientValues = [](size_t selectionLevels) {
        return R"([{"id": 7, "value": {"interactInfo": )" + std::string(selectionLevels, '[') +
               std::string(selectionLevels, ']') + R"(, "keys": [[0.5, {"color": [1, 0, 0], "type": 0}]]}}])";
    };
    const json atLimit = nq::ParseJson(gradientValues(509));
    Change([&](nq::ParameterCurrentValueGetter&, nq::ParameterValueSetter& setter) {
        mManager->SetValuesFromJSON(setter, atLimit);
    });
    const json exported = Values();
    EXPECT_EQ(ValueOf(exported, 7), atLimit[0]["value"]);

    EXPECT_THROW(nq::ParseJson(gradientValues(510)), nq::JsonDepthError);
    for (const size_t levels : {size_t(510), size_t(200000)}) {
        // Read by the library's own parse, as a caller might.
        const json deeper = json::parse(gradientValues(levels));
        Change([&](nq::ParameterCurrentValueGetter&, nq::ParameterValueSetter& setter) {
            try {
                mManager->SetValuesFromJSON(setter, deeper);
                ADD_FAILURE() << levels << " levels were set";
            } catch (const nq::Exception& e) {
                EXPECT_NE(std::string(e.what()).find("Parameter values nest arrays and objects deeper than 512 levels"),
                          std::string::npos)
                    << e.what();
            }
        });
        EXPECT_EQ(Values(), exported) << levels;
    }
}

}  // namespace
}  // namespace params4
