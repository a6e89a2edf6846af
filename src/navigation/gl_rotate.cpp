// gl_rotate.cpp - angle folding and the name of the rotation record.
#include "navigation/gl_rotate.h"

#include <cstring>

namespace kv {

namespace {

// Shifts by 360 at most once toward (-180, 180]: 270 gives -90, -180 gives 180, 600 gives 240.
double foldOnce(double angle) {
    if (angle <= -180.0) angle += 360.0;
    if (angle > 180.0) angle -= 360.0;
    return angle;
}

}  // namespace

void CGLRotate::update(double x, double y, double z) {
    x_ = foldOnce(x);
    y_ = foldOnce(y);
    z_ = foldOnce(z);
}

void CGLRotate::get(double& x, double& y, double& z) const {
    x = x_;
    y = y_;
    z = z_;
}

void CGLRotate::setName(const char* name) {
    if (!name) {
        name_[0] = '\0';
        return;
    }
    // Capped at kNameSize - 1 bytes, so a longer name is cut and the terminator still fits.
    const size_t n = strnlen(name, kNameSize - 1);
    std::memcpy(name_, name, n);
    name_[n] = '\0';
}

}  // namespace kv
