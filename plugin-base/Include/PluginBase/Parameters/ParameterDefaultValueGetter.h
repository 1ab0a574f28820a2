#pragma once

// A value getter that answers every question with the parameter's default
// from the description, so code that reads live values can run on defaults
// (parameter definition, resets, the initial UI state). Its spatial values
// are the identity. Tables are keyed by description position; sub-
// descriptions of split 3-D controls answer from their parent's entry.

#include <PluginBase/Parameters/ParameterCurrentValueGetter.h>

#include <string>
#include <unordered_map>

namespace nq {

class ParameterDefaultValueGetter : public ParameterCurrentValueGetter {
public:
    explicit ParameterDefaultValueGetter(const ParametersManagerBase& manager);
    ~ParameterDefaultValueGetter() override;

    void SetInt(int32_t index, int value) { mInts[index] = value; }
    void SetDouble(int32_t index, double value) { mDoubles[index] = value; }
    void SetBool(int32_t index, bool value) { mBools[index] = value; }
    void SetVec2(int32_t index, const glm::vec2& value) { mVec2s[index] = value; }
    void SetVec3(int32_t index, const glm::vec3& value) { mVec3s[index] = value; }
    void SetPopup(int32_t index, int choice) { mPopups[index] = choice; }
    void SetCustom(int32_t index, std::string json) { mCustoms[index] = std::move(json); }

protected:
    VectorPath2DQueryPtr DoGetVectorPath2DQuery() override;
    int DoGetInt(const ParameterDescription& description) override;
    double DoGetDouble(const ParameterDescription& description) override;
    glm::vec2 DoGetVec2(const ParameterDescription& description) override;
    glm::vec3 DoGetVec3(const ParameterDescription& description) override;
    bool DoGetBool(const ParameterDescription& description) override;
    std::u16string DoGetFilePath(const ParameterDescription& description, bool report) override;
    std::vector<std::u16string> DoGetFilePaths(const ParameterDescription& description, bool report) override;
    std::u16string DoGetClipPath(const ParameterDescription& description) override;
    bool DoHasClip(const ParameterDescription& description) override;
    int DoGetPopup(const ParameterDescription& description) override;
    std::string DoGetCustom(const ParameterDescription& description) override;

private:
    std::unordered_map<int32_t, int> mInts;
    std::unordered_map<int32_t, double> mDoubles;
    std::unordered_map<int32_t, bool> mBools;
    std::unordered_map<int32_t, glm::vec2> mVec2s;
    std::unordered_map<int32_t, glm::vec3> mVec3s;
    std::unordered_map<int32_t, int> mPopups;
    std::unordered_map<int32_t, std::string> mCustoms;
};

}  // namespace nq
