#pragma once
// Nuclear parameters of a case and the radial grid tied to them: mass and mass number (isotope
// table or defaults), rms charge radius, charge model (point, uniform sphere, Fermi
// distribution), nuclear radius ferc on the odd grid point nuc, and the grid itself.
#include <string>

namespace krv {

constexpr double fm_to_bohr = 1.889726125e-05;
constexpr double electron_mass_u = 0.0005485799109334434;
constexpr double infinite_mass = 1.0e38;              // atmass of an infinitely heavy nucleus
constexpr double sqrt_5_3 = 1.2909944487358056;       // uniform-sphere R / rms
constexpr double fermi_a_per_t = 0.22755980665670933; // 1 / (4 ln 3): diffuseness / thickness
constexpr double point_rms_limit = 1.0e-7;            // fm: a smaller rms is a point nucleus
constexpr double fermi_rms_tolerance = 1.0e-7;        // fm: accuracy of the half-density radius fit
constexpr int fermi_fit_max_iter = 200;               // bisection steps of the fit
constexpr int radius_refit_max_iter = 100;            // Newton steps of the first-point refit
constexpr int nuc_default = 41;                       // lowest grid index of the nuclear radius
constexpr int n_default_tables = 105;                 // Z covered by the default mass/radius tables

// Default atomic mass (u) and rms charge radius (fm) for Z = 1..105 (index Z; entry 0 unused).
extern const double default_mass_table[n_default_tables + 1];
extern const double default_rms_radius_table[n_default_tables + 1];
// Two-character element codes for Z = 0..118 ("n " the neutron, "Ea".."Ei" for Z = 110..118).
extern const char *const element_symbols[119];

// The nucleus records of the deck, as read.  *_read false: the list ended before that field.
struct NucleusInput {
    bool data_given = false; // answer of the yes/no field: nucleus data follow
    double mass = -1.0;      // mass field m: > 400 infinitely heavy, 0 a particle, < 0 default
    std::string particle;    // for m = 0: first 4 characters ("posi", "muon", "pion")
    bool rms_read = false;
    double rms = 0.0; // fm
    bool thick_read = false;
    double thick = 0.0; // 90 %-10 % surface thickness, fm
    bool nuc_read = false;
    int nuc = 0;
};

// Reads the nucleus records from the deck and derives the nucleus and the grid (nucleus_param,
// Mod_RadMesh r and drt, grid_param grid_saved and npnuc).  Needs znuc, nz, iparti, the grid
// parameters and r1_mesh (r(1) for Z = 1 and an electron) already set.
void NUCPOT_PAR();
// The same derivation for nucleus records already read.
void NUCPOT_PAR_SET(const NucleusInput &in);

// rms radius (fm) of the Fermi distribution 1/(1 + exp((r - c)/a)), c and a in fm.
double fermi_rms(double c, double a);
// Half-density radius c (fm) of the Fermi distribution of diffuseness a (fm) with the given rms
// radius (fm); fatal report when no such distribution exists (surface too thick).
double fermi_half_density_radius(double rms, double a, double thick);

// Isotope lookup in the AME2003 table: found: mass and err in u, symbol the element code;
// not found (Z outside 0..118 or no such A): mass = -1, symbol "--", err unchanged.
void ATM_MASS2003(double &mass, std::string &symbol, double &err, int a, int z);
// Converts a decimal text in micro-u to u by moving the decimal point (exact to the last digit).
double micro_u_text_to_u(const char *text);

} // namespace krv
