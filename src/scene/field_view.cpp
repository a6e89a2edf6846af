// field_view.cpp - the field view object.
#include "scene/field_view.h"

namespace kv {

OpenGL3DOdivaView::OpenGL3DOdivaView() {
    // The final overrides of the construction: the box starts hidden and the base picture
    // a tenth of the box below it.
    titleShown = 1;
    axesShown = 0;
    boxShown = 0;
    basePictureOffset = 0.1;
    fontsPending = 1;
    labelsEnabled = 1;
    yStretch = 1.0;
    baseScale = 1.0;
}

OpenGL3DOdivaView::~OpenGL3DOdivaView() = default;

void OpenGL3DOdivaView::rebuildMessage() { redrawRequest(); }

void OpenGL3DOdivaView::saveImageMessage() {}

void OpenGL3DOdivaView::releaseGLResources() { deleteContext(); }

void OpenGL3DOdivaView::addUser() {
    std::lock_guard<std::mutex> lock(usersMutex_);
    ++users_;
}

void OpenGL3DOdivaView::dropUser() {
    std::lock_guard<std::mutex> lock(usersMutex_);
    if (--users_ == 0) usersDone_.notify_all();
}

void OpenGL3DOdivaView::waitForUsers() {
    std::unique_lock<std::mutex> lock(usersMutex_);
    usersDone_.wait(lock, [this] { return users_ == 0; });
}

}  // namespace kv
