#pragma once
// Non-owning 1-based views of caller storage, for routines that take Fortran-style array
// arguments (a start address, an order n and a leading dimension).  Column order, first index
// fastest.  Bounds are checked when KRV_BOUNDS_CHECK is defined.
#include "Prg_GenUtils/farray.h"

namespace krv {

template <class T>
class Vec1 {
public:
    Vec1(T* p, long n) : p_(p), n_(n) {}
    T& operator()(long i) const {
#ifdef KRV_BOUNDS_CHECK
        if (i < 1 || i > n_) farray_bounds_fault(1, i, 1, n_);
#endif
        return p_[i - 1];
    }
    long size() const { return n_; }

private:
    T* p_;
    long n_;
};

template <class T>
class Mat1 {
public:
    Mat1(T* p, long ld, long ncol) : p_(p), ld_(ld), ncol_(ncol) {}
    T& operator()(long i, long j) const {
#ifdef KRV_BOUNDS_CHECK
        if (i < 1 || i > ld_) farray_bounds_fault(1, i, 1, ld_);
        if (j < 1 || j > ncol_) farray_bounds_fault(2, j, 1, ncol_);
#endif
        return p_[(i - 1) + (j - 1) * ld_];
    }
    // Start of column j (contiguous over the rows).
    T* col(long j) const { return p_ + (j - 1) * ld_; }
    long ld() const { return ld_; }

private:
    T* p_;
    long ld_;
    long ncol_;
};

}  // namespace krv
