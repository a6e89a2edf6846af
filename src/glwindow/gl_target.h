// gl_target.h - an off-screen GL target: a framebuffer object with colour and depth
// renderbuffers in the current context, and the read-back of its picture as 32-bit rows.
//
// Promises: create, destroy, bind and readInto run with the target's context current on the
// calling thread; a target that was never created, or whose creation failed, holds no GL
// names and binds the window's own framebuffer (0). The colour buffer has no alpha channel,
// so every pixel reads back opaque. With samples > 0 the picture is rendered multisampled
// and resolved into a single-sampled buffer before it is read.
// Does not: keep a context of its own, or survive the context it was made in (the names
// die with it; destroy is then only bookkeeping).
#pragma once

#include <cstdint>
#include <vector>

namespace kv {

class GLFramebufferTarget {
public:
    GLFramebufferTarget() = default;
    GLFramebufferTarget(const GLFramebufferTarget&) = delete;
    GLFramebufferTarget& operator=(const GLFramebufferTarget&) = delete;

    // A target of width x height pixels (each 1 .. the renderbuffer limit). Destroys the
    // previous one first. False, with a reason and no target, when GL refuses it.
    bool create(int width, int height, int samples = 0);
    void destroy();
    // Forgets the names without deleting them: their context is gone already.
    void abandon();

    bool exists() const { return framebuffer_ != 0; }
    int width() const { return width_; }
    int height() const { return height_; }
    // The framebuffer that frames draw into (0 without a target).
    uint32_t framebuffer() const { return framebuffer_; }

    // Reads the picture into rows top-down: 4 bytes a pixel in the order blue, green, red,
    // 255, `stride` bytes apart, starting at `rows`. One read-back into the target's own
    // buffer, then one copy that turns GL's bottom-up rows over. Leaves the target bound
    // for drawing. False without a target.
    bool readInto(uint8_t* rows, int stride);
    // Copies the picture, resolving its samples, into framebuffer `target` (0: the window's
    // own) at the same size, and leaves `target` bound. False without a target.
    bool resolveInto(uint32_t target);
    // The samples GL gave the target (0: single-sampled).
    int samples() const { return samples_; }

private:
    uint32_t framebuffer_ = 0, color_ = 0, depth_ = 0;
    uint32_t resolveFramebuffer_ = 0, resolveColor_ = 0;  // multisampled targets only
    int width_ = 0, height_ = 0, samples_ = 0;
    std::vector<uint8_t> readBack_;
};

}  // namespace kv
