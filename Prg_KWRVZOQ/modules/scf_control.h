#pragma once
// scf_control: the SCF input of the level (IN4_KWRVZOQ; saved in and read back from the level's
// SCF-input file), and scf_misc: print switches and the post-SCF retardation table switch.
//
// The SCF-input record is read again by the SCF driver under other names; one name per datum is
// used here, the other name is given beside each field.
#include <string>

#include "Prg_GenUtils/farray.h"
#include "Prg_KWRVZOQ/modules/capacities.h"

namespace krv {

struct scf_control_t {
    // Record 1 of the SCF-input file holds icmul, iprt_expr, iscf, ido_def, nlec, nec, sw_dw,
    // nsat_max, iprt_int, sw_acc, nbstep, lmag_opt, DEmax, scale, eps_lag, iodl in this order.
    int icmul = 0;      // mixing-coefficient option
    int iscf = 0;       // SCF mode (< 0: no SCF steps, <= -2 skips the iterations)
    int ido_def = 0;    // default kind of starting orbital (also called ndep)
    int nlec = 0;       // wavefunction file switch for reading
    int nec = 0;        // wavefunction file switch for writing (> 0 writes the converged run)
    int sw_dw = 0;      // scf_sw: first switch (also called ifcwf)
    int nsat_max = 40;  // step limit of the solver's energy adjustment (also called max_eadj)
    int sw_acc = 0;     // scf_sw: second switch (also called idfbeg)
    int nbstep = 0;     // number of SCF steps (<= maxstep)
    bool lmag_opt = false;  // regularisation option of the magnetic interaction, copied into
                            // regul_mag for the magnetic Y^k calls (also called lregmag_inp)
    double DEmax = 5.0e-06;  // default 5e-6
    double scale = 100.0;    // accuracy divisor, default 100
    double eps_lag = 9.999999747378752e-06;  // off-diagonal multiplier threshold, single-precision
                                             // 1e-5 (also called tesep)
    int iodl = 0;       // number of off-diagonal multiplier pairs
    int irun_lev1 = 0;  // wavefunction run holding level 1's orbitals in a two-level case (set
                        // by the SCF stage of level 1, read for level 2 and the matrix elements)
    // Per orbital (1..maxorb).
    FArray<int, 1> ifrozen = FArray<int, 1>(maxorb);  // frozen flag / iscf when iscf <= 0
    FArray<int, 1> lecrun = FArray<int, 1>(maxorb);   // wavefunction run to read it from (<= 0 none)
    FArray<std::string, 1> scf_opt = label_table(maxorb, 8);  // 8-character option
                                                                      // strings, 1-6 used
    FArray<int, 1> l_opt5 = FArray<int, 1>(maxorb);  // 1 when option digit 6 is not 0, else 0
                                                     // (also called scf_flag)
    std::string laboi = std::string(8, ' ');  // work label
};
inline scf_control_t scf_control;

struct scf_misc_t {
    int iprt_expr = 0;  // > 0: print the energy expression before the SCF (also iprint_expr)
    int iprt_int = 0;   // != 0: print the integral tables after the SCF (also iprint_tab)
    bool lret_tab = false;  // retardation integrals enter the energy tables after the SCF
                            // (also called lfull_ret)
};
inline scf_misc_t scf_misc;

}  // namespace krv
