/*
 * Holds the defaults that a concrete getter for host values at a given time may keep. It has no
 * vector-path query of its own and builds the list of file paths from the single-path hook.
 */
#include <PluginBase/Parameters/ParameterTemporalValueGetter.h>

namespace nq {

ParameterTemporalValueGetter::ParameterTemporalValueGetter(const ParametersManagerBase& manager,
                                                           const SpatialValues& spatialValues)
    : ParameterDescriptionGetter(manager), mSpatialValues(spatialValues) {}

ParameterTemporalValueGetter::~ParameterTemporalValueGetter() = default;

// Returns null for every time; a host that can supply vector paths must override this.
VectorPath2DQueryPtr ParameterTemporalValueGetter::DoGetVectorPath2DQuery(const Time& /*time*/) { return nullptr; }

std::vector<std::u16string> ParameterTemporalValueGetter::DoGetFilePaths(const ParameterDescription& description,
                                                                         const Time& time, bool report) {
    // An empty path means no file is set, so the list comes back empty rather than holding one
    // empty string; for example "" gives {} and "a.png" gives {"a.png"}.
    std::u16string path = DoGetFilePath(description, time, report);
    if (path.empty()) {
        return {};
    }
    return {std::move(path)};
}

}  // namespace nq
