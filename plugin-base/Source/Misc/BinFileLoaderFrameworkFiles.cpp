/*
 * Registers the framework's two embedded logo images with a BinFileLoader under relative asset
 * paths, each given as a byte array and its size that the build links in.
 */
#include <PluginBase/Misc/BinFileLoader.h>

namespace nq {

namespace assets {
// Compiled from plugin-base/Assets by the build (cmake/nqbase/pluginbase.cmake).
extern const uint8_t kLogoDark[];
extern const uint32_t kLogoDarkSize;
extern const uint8_t kLogoLight[];
extern const uint32_t kLogoLightSize;
}  // namespace assets

void RegisterFrameworkEmbeddedBinFiles(BinFileLoader& loader) {
    loader.RegisterFrameworkFile(std::filesystem::path(u8"Assets/LogoDark.png"), assets::kLogoDark, assets::kLogoDarkSize);
    loader.RegisterFrameworkFile(std::filesystem::path(u8"Assets/LogoLight.png"), assets::kLogoLight,
                                 assets::kLogoLightSize);
}

}  // namespace nq
