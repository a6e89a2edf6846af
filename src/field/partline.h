// partline.h - one straight piece of a contour line, in data units, and the list the view
// keeps them in. The surface mesher appends these while it cuts cells into colour bands; the
// "PartLines" layer maps them to scene units. Both ends lie on the surface, at the height of
// the level.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

namespace kv {

struct partline {
    double x1, y1, z1;
    double x2, y2, z2;
};

// The contour segments of a view. Segments are stored by value in fixed blocks: a large
// field with many bands yields millions of them, and one allocation per segment (or one
// growing array copied again and again) would cost more than the meshing itself. Pointers
// handed out stay valid until the list is cleared.
class PartLineList {
public:
    static constexpr int kBlock = 16384;

    int count() const { return count_; }
    bool empty() const { return count_ == 0; }
    const partline* operator[](int i) const {
        return (i >= 0 && i < count_) ? &blocks_[static_cast<size_t>(i / kBlock)][i % kBlock] : nullptr;
    }

    // Appends a copy; false (nothing stored) when memory runs out.
    bool append(const partline& segment) {
        if (count_ % kBlock == 0 && static_cast<size_t>(count_ / kBlock) == blocks_.size()) {
            if (count_ > kMaxCount - kBlock) return false;
            std::unique_ptr<partline[]> block(new (std::nothrow) partline[kBlock]);
            if (!block) return false;
            try {
                blocks_.push_back(std::move(block));
            } catch (const std::bad_alloc&) {
                return false;
            }
        }
        blocks_[static_cast<size_t>(count_ / kBlock)][count_ % kBlock] = segment;
        ++count_;
        return true;
    }

    // Empties the list and gives its memory back.
    void clear() {
        blocks_.clear();
        blocks_.shrink_to_fit();
        count_ = 0;
    }

    // Bytes held, for benchmarks.
    size_t bytes() const { return blocks_.size() * kBlock * sizeof(partline); }

    class const_iterator {
    public:
        const_iterator(const PartLineList* list, int i) : list_(list), i_(i) {}
        const partline* operator*() const { return (*list_)[i_]; }
        const_iterator& operator++() {
            ++i_;
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return i_ != o.i_; }

    private:
        const PartLineList* list_;
        int i_;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count_}; }

private:
    static constexpr int kMaxCount = 0x7FFFFFFF;
    std::vector<std::unique_ptr<partline[]>> blocks_;
    int count_ = 0;
};

}  // namespace kv
