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
    ReportExceptionsAE([] {
        AEFX_ReleaseSuite(nq::InData(), nq::OutData(), kPFWorldSuite, kPFWorldSuiteVersion2,
                          "Failed to release the AEFX world suite.");
    });
}

}  // namespace nq::AEFX
