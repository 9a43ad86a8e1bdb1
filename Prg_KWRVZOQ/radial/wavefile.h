#pragma once
// The wavefunction file: a sequential unformatted file of numbered runs, each one complete
// orbital set with its grid, the occupation table of its configuration state functions, and the
// level's mixing coefficients and total energy.  Runs are counted 1, 2, 3 ... from the start of
// the file; the file has no index, so every positioning rewinds and reads the earlier runs again.
//
// One run, record by record (payload bytes in brackets; I4/I2 little-endian integers, R8 IEEE
// doubles, characters blank-padded):
//   H   Z, r(1), h, b, eps, a (R8); norb, ndev (always 10), nuc, nconf (I4); title (80)  [144]
//   per orbital k = 1 .. norb:
//     O1  energy (R8), np (I4), jj label (8), origin power gam (R8)                     [28]
//     O2  norcon(k, 1 .. nconf) (I2)                                             [2 nconf]
//     O3  origin series of P (10 R8)  O4  P(1 .. np)  O5  series of Q  O6  Q(1 .. np)
//   mixing block: M1 nbconf (I4) [4]; M2 coefficients (nbconf R8, only when nbconf >= 1);
//                 M3 total energy (R8) [8]
//
// The output unit is io_units.iwfout and the input unit io_units.iwfin (both opened by the file
// set-up of the SCF stage); when they are equal one file serves both.  Reading past the last run,
// a damaged record and every count out of range end the run with a fatal report.
#include "Prg_GenUtils/farray.h"

namespace krv {

// Origin-series coefficients per component that the writer puts on the file.
constexpr int kWaveSeriesOnFile = 10;
// Grid parameters h and b of a run count as equal to the current ones within this margin.
constexpr double kWaveGridMatch = 1.0e-40;

// Rewinds `unit` and passes whole runs, checking every header and orbital record: with
// before_mix false runs 1 .. nrec-1 (the unit stands at the start of run nrec), with before_mix
// true also the header and orbital records of run nrec (the unit stands before its mixing
// block).  scratch(1 .. nscratch) receives the records passed.
void FILMOV(int nrec, int unit, FArray<double, 1>& scratch, int nscratch, bool before_mix);

// Writes header and orbital records of run irec on iwfout from wfpq(1 .. norb); the runs after
// irec are no longer part of the file.  The run is complete only after FILBWM.
void FILBWR(FArray<double, 1>& scratch, int nscratch, int norb, int irec);

// Appends the mixing block (nbconf coefficients coef(1 .. nbconf) and the total energy) directly
// after the records FILBWR wrote.
void FILBWM(const FArray<double, 1>& coef, int nbconf, double etot);

// Loads the store orbitals i = 1 .. norb with wfpq(i).np = 0 from run lecrun(i) (scf_control):
// a file orbital goes to the first such orbital with the same 8-character label that asks for
// the run being read.  Runs on another grid (h or b) are interpolated onto the current one.
// cfread (when given) receives, per configuration state function of the level, the matching
// configuration of the run; ido (when given) appears in the lines of missing orbitals.  The
// input unit is left in front of run nmix's mixing block.  p, q (ndim_p points) and pser, qser
// (ndim_ap) are work vectors.
void FILBRE(int nmix, int norb, FArray<double, 1>& p, FArray<double, 1>& pser,
            FArray<double, 1>& q, FArray<double, 1>& qser, int ndim_p, int ndim_ap,
            const FArray<int, 1>* ido = nullptr, FArray<int, 1>* cfread = nullptr);

// Reads the mixing block in front of which FILBRE left iwfin: nbconf, the coefficients into
// Mod_ScfState.cwread (allocated here with max(nmax, nbconf) elements, released by the caller)
// and the total energy.
void FILBRM(int& nbconf, int nmax, double& etot);

// Converts the orbitals of wfpq flagged in flags(1 .. norb) (non-zero: loaded from a run of
// another grid, stored as they stood on the file) onto the current grid: origin series at and
// below the fourth old point, seven-point Lagrange interpolation on the rebuilt old grid above,
// then an odd point count and unit norm.  error is set, and nothing changed, when the old
// orbitals reach beyond the last point of the current grid.
void INTERPOL_WFREL(const FArray<char, 1>& flags, int norb, double h_old, double b_old,
                    double eps_old, double r1_old, bool& error);

}  // namespace krv
