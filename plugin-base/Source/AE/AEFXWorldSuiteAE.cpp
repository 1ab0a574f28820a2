/*
 * Wraps the host's PF world suite, version 2. The constructor acquires it through the thread's
 * InData() and OutData() and throws with the host's error code if that fails. The destructor
 * releases the same version. Between the two, GetPixelFormat asks the suite for a world's pixel
 * format.
 */
#include <PluginBase/AE/AEFXWorldSuiteAE.h>

#include <PluginBase/AE/ErrorReportAE.h>
#include <PluginBase/AE/ThreadContextAE.h>
#include <PluginBase/Exception.h>

#include <AEFX_SuiteHelper.h>

namespace nq::AEFX {

WorldSuiteAE::WorldSuiteAE() {
    const PF_Err err = AEFX_AcquireSuite(nq::InData(), nq::OutData(), kPFWorldSuite, kPFWorldSuiteVersion2,
                                         "Failed to load the AEFX world suite.",
                                         reinterpret_cast<void**>(&mWorldSuite));
    if (err != PF_Err_NONE) {
        NQ_THROW_CODE(err,
                      "Failed to call AEFX_AcquireSuite(nq::InData(), nq::OutData(), kPFWorldSuite, "
                      "kPFWorldSuiteVersion2, \"Failed to load the AEFX world suite.\", "
                      "reinterpret_cast<void**>(&mWorldSuite))");
    }
}

WorldSuiteAE::~WorldSuiteAE() {
    // The release call's result is not checked, so a failed release is not reported as an error
    // code.
    ReportExceptionsAE([] {
        AEFX_ReleaseSuite(nq::InData(), nq::OutData(), kPFWorldSuite, kPFWorldSuiteVersion2,
                          "Failed to release the AEFX world suite.");
    });
}

PF_PixelFormat WorldSuiteAE::GetPixelFormat(const PF_EffectWorld* worldP) const {
    // A host error throws rather than returning this starting value.
    PF_PixelFormat format = PF_PixelFormat_INVALID;
    const PF_Err err = mWorldSuite->PF_GetPixelFormat(worldP, &format);
    if (err != PF_Err_NONE) {
        NQ_THROW_CODE(err, "Failed to call mWorldSuite->PF_GetPixelFormat(worldP, &format)");
    }
    return format;
}

}  // namespace nq::AEFX
