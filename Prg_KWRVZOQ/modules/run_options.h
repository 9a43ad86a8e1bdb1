#pragma once
// run_options: options of the case (IN1_KWRVZOQ) and the run's coupling switch.
namespace krv {

struct run_options_t {
    int iener = 1;          // energy option: 1 "krv" multiconfiguration, 2 "eal" extended
                            // average level, 3 "rci" configuration interaction
    int icoupl = 2;         // coupling switch, 2 in every run
    // Energy-expression file logicals (read for every case).
    bool lcompute = false;  // compute the angular part
    bool lkeep = false;     // keep the file
    bool lunform = false;   // unformatted file
    bool ldoscf = false;    // run the SCF (false ends the run after the first energy expression)
    int nbreit = 0;         // Breit option: -1 "neg", 0 "ave", 1 "ful"
    bool lmag_scf = false;  // magnetic Breit terms inside the SCF
    bool lret_scf = false;  // retardation terms inside the SCF (asked only with lmag_scf)
    bool lbreit_ci = false; // full-Breit diagonalisation after the SCF
    bool lkeep_scfw = true; // after it keep the SCF's mixing coefficients (also called lkeep_cw)
    bool lvp_scf = false;   // vacuum-polarisation potential inside the SCF
    bool multi_orbset = false;  // an exotic particle is present (more than one orbital set)
    int ispl_ci = 0;        // B-spline virtual orbitals for configuration interaction ("rci")
    int imbpt_2pho = 0;     // two-photon many-body flag
    bool lsj_wanted = true; // the LSJ transformation runs (set per level by SWLSTOJJ)
    // QED options read with the case options; their meaning is the QED step's:
    bool lqed_opt = false;  // add the Uehling energy of the electron density (also lvp_elden)
    int nqed_r = 30;        // radius of the density-ratio integral in hundredths of the reduced
                            // Compton wavelength (alpha bohr) (also irho_scr)
    int nqed_tab = 30;      // Gauss-Legendre points between 0 and r(1) for the vacuum-
                            // polarisation integrals (also ngauss_r1)
};
inline run_options_t run_options;

}  // namespace krv
