/*
 * Registers every project suite family with the registry by calling each family's registration
 * function in turn. The ProjectModel constructor calls RegisterProjectSuites once the model is
 * current.
 */
#include "ProjectSuitesImpl.h"

namespace nq::host {

// One registration function per suite family, each in its own file.
void RegisterInterfaceSuites(SuiteRegistry& suites);
void RegisterItemSuites(SuiteRegistry& suites);
void RegisterLayerSuites(SuiteRegistry& suites);
void RegisterFootageSuites(SuiteRegistry& suites);
void RegisterStreamSuites(SuiteRegistry& suites);
void RegisterMemoryEffectAppSuites(SuiteRegistry& suites);
void RegisterMaskPathSuites(SuiteRegistry& suites);

void RegisterProjectSuites(SuiteRegistry& suites) {
    RegisterInterfaceSuites(suites);
    RegisterItemSuites(suites);
    RegisterLayerSuites(suites);
    RegisterFootageSuites(suites);
    RegisterStreamSuites(suites);
    RegisterMemoryEffectAppSuites(suites);
    RegisterMaskPathSuites(suites);
}

}  // namespace nq::host
