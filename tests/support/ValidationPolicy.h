#pragma once

// One validation policy for every test program: when Vulkan validation is on
// (NQ_VULKAN_VALIDATION=1, set for every `gpu` test), every message at
// warning level or above that any render of the process recorded during a
// test fails that test: the test's own renders, a plug-in's render, a second
// render, and those of a plug-in library the test loaded. Messages of the
// driver or the layer itself that no code of ours can avoid are named, with
// the reason, in the suppression list of ValidationPolicy.cpp.
//
// A test that provokes messages on purpose takes them, which checks them
// and keeps them from failing the test.

#include <string>
#include <vector>

namespace nq::test {

struct ValidationMessage {
    bool error = false;  // error severity; warning otherwise
    std::string id;
    std::string text;
};

// The messages recorded since the last take (or the test's start), without
// the suppressed ones; they no longer fail the test.
std::vector<ValidationMessage> TakeValidationMessages();

// Installs the policy's listener; the test programs' main does it.
void InstallValidationPolicy();

}  // namespace nq::test
