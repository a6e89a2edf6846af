// gtarray.h - the owning pointer array and the growable value arrays used across the library.
// GTArray deletes what it holds, last to first; the value arrays grow by a fixed step and
// report a failed growth instead of throwing, so readers can drop an element and go on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace kv {

// Owning, growable array of pointers to objects of one class.
template <class T>
class GTArray {
public:
    explicit GTArray(int growBy = 1000) : growBy_(growBy > 0 ? growBy : 1) {}
    ~GTArray() { clear(); }
    GTArray(const GTArray&) = delete;
    GTArray& operator=(const GTArray&) = delete;

    int count() const { return count_; }
    int capacity() const { return capacity_; }
    bool empty() const { return count_ == 0; }
    T* operator[](int i) const { return (i >= 0 && i < count_) ? items_[i] : nullptr; }
    T* at(int i) const { return (*this)[i]; }

    // Appends; on a failed growth the object is deleted and false returned.
    bool add(T* item) {
        if (count_ == capacity_ && !grow()) {
            delete item;
            return false;
        }
        items_[count_++] = item;
        return true;
    }

    // Puts item at index i, deleting what was there.
    void replace(int i, T* item) {
        if (i < 0 || i >= count_) return;
        delete items_[i];
        items_[i] = item;
    }

    // Drops the entry without deleting the object; keeps the order of the rest.
    T* detach(int i) {
        if (i < 0 || i >= count_) return nullptr;
        T* item = items_[i];
        std::memmove(items_ + i, items_ + i + 1, sizeof(T*) * static_cast<size_t>(count_ - i - 1));
        --count_;
        return item;
    }

    // Index of the entry holding this pointer, searched from the last entry down.
    int indexOf(const T* item) const {
        for (int i = count_ - 1; i >= 0; --i)
            if (items_[i] == item) return i;
        return -1;
    }

    void removeAndDelete(int i) { delete detach(i); }

    // Deletes every object from the last to the first and frees the array.
    void clear() {
        while (count_ > 0) delete items_[--count_];
        std::free(items_);
        items_ = nullptr;
        capacity_ = 0;
    }

    T** begin() { return items_; }
    T** end() { return items_ + count_; }
    T* const* begin() const { return items_; }
    T* const* end() const { return items_ + count_; }

private:
    bool grow() {
        const long long wanted = static_cast<long long>(capacity_) + growBy_;
        if (wanted > (1LL << 30)) return false;
        void* p = std::realloc(items_, sizeof(T*) * static_cast<size_t>(wanted));
        if (!p) return false;
        items_ = static_cast<T**>(p);
        capacity_ = static_cast<int>(wanted);
        return true;
    }

    T** items_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
    int growBy_;
};

// Growable array of plain values (double, int, float) with a grow-by step.
template <class T>
class GTArrayConstant {
    static_assert(std::is_trivially_copyable_v<T>, "plain values only");

public:
    explicit GTArrayConstant(int growBy = 1000) : growBy_(growBy > 0 ? growBy : 1) {}
    ~GTArrayConstant() { std::free(items_); }
    GTArrayConstant(const GTArrayConstant&) = delete;
    GTArrayConstant& operator=(const GTArrayConstant&) = delete;

    int count() const { return count_; }
    int capacity() const { return capacity_; }
    const T* data() const { return items_; }
    T* data() { return items_; }
    T operator[](int i) const { return items_[i]; }
    T& operator[](int i) { return items_[i]; }
    void setGrowBy(int growBy) { growBy_ = growBy > 0 ? growBy : 1; }
    int growBy() const { return growBy_; }

    // Appends; false (and nothing stored) when the array cannot grow.
    bool add(T value) {
        if (count_ == capacity_ && !grow()) return false;
        items_[count_++] = value;
        return true;
    }
    // Appends all n values or, when the array cannot grow enough, none (false).
    bool addAll(const T* values, int n) {
        if (n <= 0) return n == 0;
        while (capacity_ - count_ < n)
            if (!grow()) return false;
        std::memcpy(items_ + count_, values, sizeof(T) * static_cast<size_t>(n));
        count_ += n;
        return true;
    }
    void clear() { count_ = 0; }
    void release() {
        std::free(items_);
        items_ = nullptr;
        count_ = capacity_ = 0;
    }

private:
    bool grow() {
        const long long wanted = static_cast<long long>(capacity_) + growBy_;
        if (wanted > (1LL << 31) - 1 || static_cast<unsigned long long>(wanted) > (SIZE_MAX / sizeof(T)))
            return false;
        void* p = std::realloc(items_, sizeof(T) * static_cast<size_t>(wanted));
        if (!p) return false;
        items_ = static_cast<T*>(p);
        capacity_ = static_cast<int>(wanted);
        return true;
    }

    T* items_ = nullptr;
    int count_ = 0;
    int capacity_ = 0;
    int growBy_;
};

using DoubleArray = GTArrayConstant<double>;

}  // namespace kv
