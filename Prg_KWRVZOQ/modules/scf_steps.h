#pragma once
// scf_steps: the table of SCF steps of the level, one scf_step per slot (maxstep = 20 slots).
#include "Prg_GenUtils/farray.h"
#include "Prg_KWRVZOQ/modules/capacities.h"

namespace krv {

struct scf_step {
    // Integer triple (SCF-input record 2 keeps the 20 triples together).
    int meth_sw = 0;   // t1: 0 all orbitals method 0 without exchange; < 0 also orthogonalise
                       // every iteration; |t1| goes to the equation-term builder
    int offd_sw = 0;   // t2: t2 * iodl != 0 switches the off-diagonal multipliers on
    int iter_fac = 0;  // t3: |t3| = n, the iteration factor
    // Real pair.
    double zstep = 0.0;    // nuclear charge of the step
    double thresh = 0.0;   // threshold on the maximum orbital change
    // Real triple.
    double cmix = 0.0;          // weight of the new eigenvector in the following mixing step
    double xscale_coul = 1.0;   // Coulomb exchange scale factor of flagged orbitals
    double xscale_breit = 1.0;  // Breit exchange scale factor of flagged orbitals
};

struct scf_steps_t {
    FArray<scf_step, 1> step = FArray<scf_step, 1>(maxstep);  // step(1..20)
};
inline scf_steps_t scf_steps;

}  // namespace krv
