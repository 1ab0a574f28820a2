#include "ParametersManager.h"

#include "Parameters/ParametersEmbedded.h"

std::string ParametersManager::GetParametersJSON() {
    return std::string(GetParametersDescriptionText());
}
