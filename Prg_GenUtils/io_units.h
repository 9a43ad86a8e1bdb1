#pragma once
// io_units: the run's unit numbers (set from the default unit table 5, 6, 7, 8, 9, 9 and the
// driver file).  t = max(iin, iout, isum, iba_fil, iwfin, iwfout); scratch units follow t.
namespace krv {
struct IoUnits {
    int iin = 5;        // input: the driver file, then the job's deck
    int iout = 6;       // listing
    int isum = 7;       // results file
    int iba_fil = 8;    // energy-expression file of the current level
    int iwfin = 9;      // input wavefunction file
    int iwfout = 9;     // output wavefunction file (may equal iwfin)
    int iscr_coul = 10; // t+1 Coulomb and one-electron pair coefficients
    int iscr_mag = 11;  // t+2 magnetic pair coefficients
    int iscr_ret = 12;  // t+3 retardation pair coefficients; J^2 eigenvector scratch file
    int iscr_det = 13;  // t+4 determinant-pair headers
    int iscr0 = 14;     // t+5 base of the per-level units
    int iscr_scfin = 0; // SCF-input file of the current level (iscr0 + 8 + level)
};
inline IoUnits io_units;
}  // namespace krv
