// The main of every test program: GoogleTest and GoogleMock, with the
// validation policy's listener.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ValidationPolicy.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleMock(&argc, argv);
    nq::test::InstallValidationPolicy();
    return RUN_ALL_TESTS();
}
