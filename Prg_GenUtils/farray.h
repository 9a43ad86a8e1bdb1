#pragma once
// FArray<T, Rank>: the one array type of the shared data modules.
//
// Fortran conventions: every dimension has its own lower and upper bound (default lower bound 1),
// elements are stored in column order (the first index varies fastest), and an array is either
// allocated or not.  Element access is bounds-checked when KRV_BOUNDS_CHECK is defined (Debug and
// sanitizer builds); out-of-range access then aborts with the offending index.
//
//   FArray<double, 2> a;            // not allocated
//   a.allocate(3, 2001);            // bounds 1..3, 1..2001
//   a.allocate({0, 10}, {1, 5});    // bounds 0..10, 1..5
//   a(1, 7) = 2.0;
//   a.deallocate();
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <utility>
#include <vector>

namespace krv {

struct Bounds {
    long lo = 1;
    long hi = 0;
    Bounds() = default;
    Bounds(long upper) : lo(1), hi(upper) {}  // NOLINT: n means 1..n, as in Fortran
    Bounds(long lower, long upper) : lo(lower), hi(upper) {}
    long extent() const { return hi >= lo ? hi - lo + 1 : 0; }
};

[[noreturn]] inline void farray_bounds_fault(int dim, long index, long lo, long hi) {
    std::fprintf(stderr, "FArray: index %ld of dimension %d outside %ld..%ld\n", index, dim, lo, hi);
    std::abort();
}

template <class T, int Rank>
class FArray {
    static_assert(Rank >= 1 && Rank <= 4, "FArray supports ranks 1..4");

public:
    FArray() = default;
    template <class... B>
    explicit FArray(B... b) {
        allocate(b...);
    }

    template <class... B>
    void allocate(B... b) {
        static_assert(sizeof...(B) == Rank, "one Bounds per dimension");
        Bounds bs[Rank] = {Bounds(b)...};
        std::size_t total = 1;
        for (int d = 0; d < Rank; ++d) {
            lo_[d] = bs[d].lo;
            ext_[d] = bs[d].extent();
            total *= static_cast<std::size_t>(ext_[d]);
        }
        stride_[0] = 1;
        for (int d = 1; d < Rank; ++d) stride_[d] = stride_[d - 1] * ext_[d - 1];
        offset_ = 0;
        for (int d = 0; d < Rank; ++d) offset_ += lo_[d] * stride_[d];
        data_.assign(total, T{});
        allocated_ = true;
    }
    void deallocate() {
        std::vector<T>().swap(data_);
        allocated_ = false;
        ext_.fill(0);
    }
    bool allocated() const { return allocated_; }

    long lbound(int dim = 1) const { return lo_[dim - 1]; }
    long ubound(int dim = 1) const { return lo_[dim - 1] + ext_[dim - 1] - 1; }
    long extent(int dim) const { return ext_[dim - 1]; }
    std::size_t size() const { return data_.size(); }

    void fill(const T& v) { std::fill(data_.begin(), data_.end(), v); }
    T* data() { return data_.data(); }
    const T* data() const { return data_.data(); }
    std::vector<T>& storage() { return data_; }
    const std::vector<T>& storage() const { return data_; }

    template <class... I>
    T& operator()(I... idx) {
        return data_[index(idx...)];
    }
    template <class... I>
    const T& operator()(I... idx) const {
        return data_[index(idx...)];
    }
    // Address of an element, for routines that take a column (contiguous in the first index).
    template <class... I>
    T* ptr(I... idx) {
        return data_.data() + index(idx...);
    }
    template <class... I>
    const T* ptr(I... idx) const {
        return data_.data() + index(idx...);
    }

private:
    template <class... I>
    std::size_t index(I... idx) const {
        static_assert(sizeof...(I) == Rank, "one index per dimension");
        const long ix[Rank] = {static_cast<long>(idx)...};
        long lin = -offset_;
        for (int d = 0; d < Rank; ++d) {
#ifdef KRV_BOUNDS_CHECK
            if (!allocated_ || ix[d] < lo_[d] || ix[d] >= lo_[d] + ext_[d])
                farray_bounds_fault(d + 1, ix[d], lo_[d], lo_[d] + ext_[d] - 1);
#endif
            lin += ix[d] * stride_[d];
        }
        return static_cast<std::size_t>(lin);
    }

    std::vector<T> data_;
    std::array<long, Rank> lo_{};
    std::array<long, Rank> ext_{};
    std::array<long, Rank> stride_{};
    long offset_ = 0;
    bool allocated_ = false;
};

template <class T>
using FVec = FArray<T, 1>;
template <class T>
using FMat = FArray<T, 2>;

}  // namespace krv
