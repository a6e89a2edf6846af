// gl_rotate.h - CGLRotate, the view's record of its three rotation angles.
// The angles are what the host set last or what the navigator showed at the last paint.
#pragma once

namespace kv {

class CGLRotate {
public:
    static constexpr int kNameSize = 128;

    CGLRotate() = default;

    // Stores the angles (degrees), each folded once: <= -180 gets 360 added, then > 180 gets
    // 360 taken off, so inputs in (-540, 540] end in (-180, 180].
    void update(double x, double y, double z);
    void get(double& x, double& y, double& z) const;

    const char* name() const { return name_; }
    // Copies at most kNameSize - 1 characters; null clears the name.
    void setName(const char* name);

private:
    double x_ = 0.0;
    double y_ = 0.0;
    double z_ = 0.0;
    char name_[kNameSize] = {};
};

}  // namespace kv
