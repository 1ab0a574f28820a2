// A frame larger than the software device's largest buffer (128 MiB): a
// 32-bit 4096 x 2160 frame is 4096 x 2160 x 16 bytes. mirvo-render writes it
// whole, every pixel the test effect's pattern.

#include "RunFixture.h"

namespace {

using runfixture::RunTest;
using toolprocess::ToolRun;

TEST_F(RunTest, ADeepFrameLargerThanOneReadBackBufferIsWhole) {
    const ToolRun run = Render({"--source", "sphere", "--size", "4096x2160", "--bit-depth", "32", "--output", "out"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ExpectPattern(mFolder / "out" / "frame_0000.png", 4096, 2160, 16, 1.5 / 65535.0, 0.5, 2);
}

}  // namespace
