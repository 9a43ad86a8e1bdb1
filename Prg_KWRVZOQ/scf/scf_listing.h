#pragma once
// Listing rows of the SCF-stage tables: each row is counted by WR_TITL, so that a table that
// runs past the page end continues on a new page (the caller repeats its heading when
// listing_state.prt_ener says a page was started).
#include <string_view>

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"

namespace krv {

// One row: counted, then written.  Returns true when the row begins a new page.
inline bool table_row(std::string_view line) {
    WR_TITL(false);
    const bool new_page = listing_state.prt_ener;
    fio::write_line(io_units.iout, line);
    return new_page;
}

// One row of a table whose heading is repeated at the top of every new page.
inline void table_row(std::string_view line, std::string_view heading) {
    WR_TITL(false);
    if (listing_state.prt_ener) fio::write_line(io_units.iout, heading);
    fio::write_line(io_units.iout, line);
}

// Starts a new page when fewer than `lines` rows are left on the current one.
inline void keep_on_page(int lines) {
    if (listing_state.nline + lines >= listing_state.nline0) listing_state.nline = listing_state.nline0;
}

}  // namespace krv
