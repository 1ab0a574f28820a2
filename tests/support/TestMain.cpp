// The main of every test program: GoogleTest and GoogleMock, with the
// validation policy's listener.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ValidationPolicy.h"

// Test programs that link the framework without a plug-in of their own still
// reach code that names the plug-in (the Vulkan application name, the
// settings folder); they get this name. A program that defines its own
// GetPluginName (a test plug-in, the effect) overrides it, this definition
// being weak. It sits beside main so that it is always linked in.
const char* GetPluginName();
__attribute__((weak)) const char* GetPluginName() {
    return "Mirvo Test";
}

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    nq::test::InstallValidationPolicy();
    return RUN_ALL_TESTS();
}
