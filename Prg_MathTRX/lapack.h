#pragma once
// Prototypes of the few LAPACK routines the program and its tests call (Fortran interface,
// column order).  Character arguments carry a hidden length argument at the end of the list;
// the wrappers below pass it, so callers use the wrappers.
#include <cstddef>
#include <vector>

extern "C" {
void dsyev_(const char* jobz, const char* uplo, const int* n, double* a, const int* lda, double* w,
            double* work, const int* lwork, int* info, std::size_t jobz_len, std::size_t uplo_len);
void dsygvd_(const int* itype, const char* jobz, const char* uplo, const int* n, double* a,
             const int* lda, double* b, const int* ldb, double* w, double* work, const int* lwork,
             int* iwork, const int* liwork, int* info, std::size_t jobz_len, std::size_t uplo_len);
void dgesvd_(const char* jobu, const char* jobvt, const int* m, const int* n, double* a,
             const int* lda, double* s, double* u, const int* ldu, double* vt, const int* ldvt,
             double* work, const int* lwork, int* info, std::size_t jobu_len, std::size_t jobvt_len);
// OpenBLAS's thread count (absent from the reference BLAS: the weak reference is then null).
void openblas_set_num_threads(int n) __attribute__((weak));
void dsyevr_(const char* jobz, const char* range, const char* uplo, const int* n, double* a,
             const int* lda, const double* vl, const double* vu, const int* il, const int* iu,
             const double* abstol, int* m, double* w, double* z, const int* ldz, int* isuppz,
             double* work, const int* lwork, int* iwork, const int* liwork, int* info,
             std::size_t jobz_len, std::size_t range_len, std::size_t uplo_len);
}

namespace krv::lapack {

// The program is single-threaded and its matrices are small (order <= 120): a threaded BLAS only
// adds thread start-up and, on a busy machine, waits (OpenBLAS's threads made DSYGVD of order
// 120 take 50-200 ms instead of 2.5 ms).  Called by every wrapper; the first call does the work.
inline void single_thread() {
    static const bool done = [] {
        if (openblas_set_num_threads != nullptr)
            openblas_set_num_threads(1);
        return true;
    }();
    (void)done;
}

// Eigenvalues (ascending) in w and, with jobz 'V', eigenvectors in a.  Returns info.
inline int dsyev(char jobz, char uplo, int n, double* a, int lda, double* w) {
    single_thread();
    int info = 0, lwork = -1;
    double query = 0.0;
    dsyev_(&jobz, &uplo, &n, a, &lda, w, &query, &lwork, &info, 1, 1);
    if (info != 0) return info;
    lwork = static_cast<int>(query);
    std::vector<double> work(static_cast<std::size_t>(lwork > 1 ? lwork : 1));
    dsyev_(&jobz, &uplo, &n, a, &lda, w, work.data(), &lwork, &info, 1, 1);
    return info;
}

// Generalized problem A x = lambda B x (itype 1), B positive definite.  Returns info.
inline int dsygvd(int itype, char jobz, char uplo, int n, double* a, int lda, double* b, int ldb,
                  double* w) {
    single_thread();
    int info = 0, lwork = -1, liwork = -1, iquery = 0;
    double query = 0.0;
    dsygvd_(&itype, &jobz, &uplo, &n, a, &lda, b, &ldb, w, &query, &lwork, &iquery, &liwork, &info,
            1, 1);
    if (info != 0) return info;
    lwork = static_cast<int>(query);
    liwork = iquery;
    std::vector<double> work(static_cast<std::size_t>(lwork > 1 ? lwork : 1));
    std::vector<int> iwork(static_cast<std::size_t>(liwork > 1 ? liwork : 1));
    dsygvd_(&itype, &jobz, &uplo, &n, a, &lda, b, &ldb, w, work.data(), &lwork, iwork.data(),
            &liwork, &info, 1, 1);
    return info;
}

// Singular values s (descending) of the m x n matrix a; u and vt as jobu/jobvt ask.
inline int dgesvd(char jobu, char jobvt, int m, int n, double* a, int lda, double* s, double* u,
                  int ldu, double* vt, int ldvt) {
    single_thread();
    int info = 0, lwork = -1;
    double query = 0.0;
    dgesvd_(&jobu, &jobvt, &m, &n, a, &lda, s, u, &ldu, vt, &ldvt, &query, &lwork, &info, 1, 1);
    if (info != 0) return info;
    lwork = static_cast<int>(query);
    std::vector<double> work(static_cast<std::size_t>(lwork > 1 ? lwork : 1));
    dgesvd_(&jobu, &jobvt, &m, &n, a, &lda, s, u, &ldu, vt, &ldvt, work.data(), &lwork, &info, 1, 1);
    return info;
}

}  // namespace krv::lapack
