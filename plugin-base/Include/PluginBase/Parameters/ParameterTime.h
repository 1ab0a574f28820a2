#pragma once

namespace nq {

// A host time: the time value, the frame duration and the time scale.
struct Time {
    int mTime = 0;
    int mTimeStep = 0;
    unsigned int mTimeScale = 1;
};

}  // namespace nq
