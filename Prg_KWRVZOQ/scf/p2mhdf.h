#pragma once
// The SCF set-up report of a level.
#include "Prg_GenUtils/farray.h"

namespace krv {

// Prints what the SCF of the level is about to do: the orbital table (starting energies, point
// counts, option digits, origin "T.F.", "Hydr", "File", "BSpl"; frozen orbitals flagged ****),
// the CSFs with their open-shell parts, core and empty shells, the make-up of the energy
// expression, the level followed, the SCF steps, grid and accuracy, the nuclear model, the
// physics switches and, with iprt_expr > 0, the energy expression entry by entry.
// Sets maxuse (largest point count + 10), icmul in two boundary cases and zsolv (step 1's
// charge).  An orbital without points is a counted error.  On return ido(i) is nconf - 1 for an
// orbital with the same occupation in every CSF (nconf > 1), 0 otherwise.
void P2MHDF(FArray<int, 1>& ido, int ndep);

}  // namespace krv
