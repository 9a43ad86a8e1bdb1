#pragma once
// Allocation checks and the allocation log.
//
// Every allocation of a shared array is followed by WR_EAL with the array's name, the status and
// the requested extents, every release by WR_DEAL.  A success is counted in
// Mod_TracErr.track_alloc (-1: counting off); with "alloc" in the case's debug list each event is
// also written as one line of the allocation log <base>.tra on unit 100 (at level "max" followed
// by the full calling sequence).
//
// A failure is reported on the listing and never returns to the caller: outside eigenstate
// looping it ends the run, in looping mode it abandons the state (StateFailure), so no caller
// goes on with an array that does not exist.
//
// allocate_checked / free_checked wrap an FArray allocation or release with its check:
//     allocate_checked(Mod_CofAng.afgk, "afgk", maxcoa);
//     allocate_checked(Mod_CofAng.amag, "amag", 3, maxbra);
//     free_checked(Mod_CofAng.afgk, "afgk");
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "Prg_GenUtils/farray.h"

namespace krv {

constexpr int kAllocLogUnit = 100;
// Status codes of the platform's allocate / deallocate (the failure texts are chosen by 1, 2, 3;
// the run-time library reports an allocation of an allocated array as 5014 and the release of a
// free one as 1).
constexpr int kStatAllocOk = 0;
constexpr int kStatNoMemory = 1;
constexpr int kStatAlreadyAllocated = 5014;
constexpr int kStatNotAllocated = 1;

// Checks one allocation.  extent2 < 0 means "not given" (a one-dimensional array).
void WR_EAL(std::string_view name, int status, bool allocated, int extent1, int extent2 = -1);
// Checks one release.
void WR_DEAL(int status, std::string_view name);

// The allocation log's file name: the deck's name fn_job(1) with the three characters after its
// first "." replaced by "tra" (a name without "." gets ".tra" appended).
std::string alloc_log_name(std::string_view deck_name);

// The fixed texts, blank-padded to their widths.
std::string alloc_reason(int status);    // 45 characters
std::string dealloc_reason(int status);  // 60 characters
std::string wr_alloc_reason(int status); // 45 characters, the open-array report's wording

namespace detail {
inline int extent_of(const Bounds& b) { return static_cast<int>(b.extent()); }
template <class T, int Rank, std::size_t... I>
void allocate_from(FArray<T, Rank>& a, const Bounds* bs, std::index_sequence<I...>) {
    a.allocate(bs[I]...);
}
}  // namespace detail

// Allocates `a` with the given bounds (one Bounds per dimension) and checks it.  The extents
// reported are the first and second extent for rank 2, the size otherwise.
template <class T, int Rank, class... B>
void allocate_checked(FArray<T, Rank>& a, std::string_view name, B... bounds) {
    static_assert(sizeof...(B) == Rank, "one Bounds per dimension");
    const Bounds bs[Rank] = {Bounds(bounds)...};
    long total = 1;
    for (int d = 0; d < Rank; ++d) total *= bs[d].extent();
    const int e1 = Rank == 2 ? detail::extent_of(bs[0]) : static_cast<int>(total);
    const int e2 = Rank == 2 ? detail::extent_of(bs[Rank - 1]) : -1;
    if (a.allocated()) {
        WR_EAL(name, kStatAlreadyAllocated, true, e1, e2);
        return;
    }
    int status = kStatAllocOk;
    try {
        detail::allocate_from(a, bs, std::make_index_sequence<Rank>{});
    } catch (const std::bad_alloc&) {
        status = kStatNoMemory;
    } catch (const std::length_error&) {
        status = kStatNoMemory;
    }
    WR_EAL(name, status, false, e1, e2);
}

// Releases `a` and checks it (releasing an unallocated array is a failure).
template <class T, int Rank>
void free_checked(FArray<T, Rank>& a, std::string_view name) {
    if (!a.allocated()) {
        WR_DEAL(kStatNotAllocated, name);
        return;
    }
    a.deallocate();
    WR_DEAL(kStatAllocOk, name);
}

}  // namespace krv
