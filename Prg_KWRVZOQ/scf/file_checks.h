#pragma once
// Write checks of the files the SCF stage writes.
#include <string>

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/trace.h"

namespace krv {

// After a block of records on `unit`: the block is flushed, so that a failed write (disk full,
// read-only file, ...) ends the run here, with the file layer's report naming the file, and
// nothing is taken as written that is not on the disk.
inline void check_written(int unit) {
    fio::flush(unit);
    if (fio::write_failed(unit))
        WR_ERL(true, true, "file", fio::inquire_name(unit), " Writing on this file failed");
}

}  // namespace krv
