// The headless test context itself: a clear reaches the pixels read back.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include "support/gl_test_context.h"

TEST(GLTestContext, ClearColourIsReadBack) {
    kvtest::GLTestContext ctx(8, 4);
    KV_REQUIRE_GL(ctx);
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    auto px = ctx.readPixels();
    ASSERT_EQ(px.size(), 8u * 4u * 4u);
    EXPECT_EQ(px[0], 255);
    EXPECT_EQ(px[1], 0);
    EXPECT_EQ(px[2], 0);
}
