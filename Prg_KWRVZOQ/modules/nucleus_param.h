#pragma once
// nucleus_param: the nucleus of the case and the orbiting particle (NUCPOT_PAR, NUCPOT_BLD,
// IN1_KWRVZOQ, the SCF input for the masses); exo_opts: the orbiting exotic particle's options.
#include <string>

#include "Prg_GenUtils/farray.h"
#include "Prg_KWRVZOQ/modules/capacities.h"

namespace krv {

struct nucleus_param_t {
    int nz = 0;              // atomic number; IN1_KWRVZOQ; indexes the default mass/radius tables
    double znuc = 0.0;       // nuclear charge Z as a real (= nz); IN1_KWRVZOQ
    int iparti = -1;         // orbiting particle: -1 electrons only; 1 muon, 2 antiproton, 3 kaon,
                             // 4 pion, 5 Sigma, 6 spin-1/2 test particle, 7 spin-0 test particle
    int anuc = 0;            // mass number A (0 for a particle nucleus); NUCPOT_PAR
    double atmass = 0.0;     // atomic mass (u); 1e38 = infinitely heavy nucleus; NUCPOT_PAR
    double atmass_err = 0.0; // uncertainty of atmass (u), isotope table
    std::string elem_symbol = "  ";  // 2 characters: symbol from the isotope table, "--" unknown,
                                     // "e+", "mu", "pi" for a particle nucleus
    double rms = 0.0;        // rms nuclear charge radius (fm)
    double aferm = 0.0;      // Fermi diffuseness a (bohr); 0 when not a Fermi distribution
    double ferc = 0.0;       // nuclear radius (bohr): uniform-sphere R or Fermi half-density c;
                             // 0 for a point nucleus; = r(nuc) for an extended nucleus
    int nuc = 41;            // odd grid index with r(nuc) = ferc; 1 for a point nucleus
    int nuc_save = 0;        // copy of nuc, restored by the continuum phase after its own mesh
    int ipart_nuc = -1;      // -1 ordinary nucleus; 1 positron, 2 muon, 3 pion as the "nucleus"
    // Masses and reduced-mass factors, set by the SCF input (IN4_KWRVZOQ) per level.
    double amass = 0.0;      // mass of the ion for the exotic particle's reduced mass (u)
    double amnuc = 0.0;      // mass of the ion for the electrons' reduced mass (u)
    double redm_el = 1.0;    // electron reduced-mass factor (a.u.)
    double redm_ex = 1.0;    // exotic-particle reduced-mass factor (a.u.)
    // Nuclear potential and density series, NUCPOT_BLD.
    FArray<double, 1> ser_vnuc = FArray<double, 1>(nser);   // vnuc(r) = sum_k ser_vnuc(k) r^(k-2)
    FArray<double, 1> ser_vnuc2 = FArray<double, 1>(nser);  // cdnuc(r) = sum_k ser_vnuc2(k) r^(k+1)
    double gam_cdnuc = 2.0;  // leading power of the density series (always 2)
    int nser_nuc = 0;        // grid points that carry the density (nuc, or the Fermi cut-off)
};
inline nucleus_param_t nucleus_param;

struct exo_opts_t {
    std::string name = "    ";  // 4 characters: "muon", "pbar", "kaon", "pion", "sigm", "tstf", "tstb"
    int ispin2 = 1;             // twice the particle's spin: 1 Dirac equation, 0 Klein-Gordon
    int lpart_size = 0;         // 1: finite size of the orbiting hadron (iparti 2..5) in the nuclear
                                // potential and the energy correction.  Also called
                                // finite_size_opt (one switch under both names; use lpart_size)
};
inline exo_opts_t exo_opts;

// Orbiting particle's mass in electron masses, indexed by iparti (1..7).
inline constexpr double particle_mass_ratio[8] = {
    0.0, 206.7682838, 1836.15267261, 966.1015625723155, 273.13196479985766, 2343.3486875034823,
    1.0, 1.0};

}  // namespace krv
