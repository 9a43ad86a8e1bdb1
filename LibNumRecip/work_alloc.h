#pragma once
// Work arrays of the textbook routines: allocated on entry, released on return.  A failed
// allocation names the routine and the arrays and ends the run.
#include <new>
#include <string_view>
#include <vector>

#include "Prg_GenUtils/trace.h"

namespace krv {

template <class T>
void alloc_work(std::vector<T>& v, int n, std::string_view routine, std::string_view names) {
    try {
        v.assign(static_cast<std::size_t>(n > 0 ? n : 0), T{});
    } catch (const std::bad_alloc&) {
        NameGuard guard(routine);
        WR_ALLOC(names, 1);
    }
}

}  // namespace krv
