/*
 * Turns the nucleus input, or defaults by atomic number, into the shared nucleus parameters and
 * the radial mesh on which NUCPOT_BLD later builds the potential. NUCPOT_PAR reads the values from
 * the input records and NUCPOT_PAR_SET takes them from its caller; both hand a NucleusInput to
 * derive, which does the rest. derive settles mass and radius, chooses between point, uniform
 * sphere and Fermi models, and then refits the first mesh point so that the nuclear radius falls
 * on a grid point. Results go into nucleus_param, grid_param and Mod_RadMesh, so the charge, the
 * particle and the mesh constants must be set beforehand.
 */
#include "Prg_KWRVZOQ/radial/nucpot_par.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

#include "Prg_GenUtils/input_scanner.h"
#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/radial/ame2003_table.h"
#include "Prg_KWRVZOQ/radial/mesh_build.h"
#include "Prg_MathTRX/bessel_gamma.h"

namespace krv {

// Default atomic masses in u, indexed directly by nz; entry 0 only keeps index and Z equal.
// Rounding an entry gives the default mass number, for example 34.969 at index 17 gives A = 35.
const double default_mass_table[n_default_tables + 1] = {
    0.0,           1.0078250316,  4.0026,       7.016,         9.0122,        11.009, 12.0,
    14.003074004,  15.9949146195, 18.998,       19.9924401754, 22.9897692807, 23.985, 26.982,
    27.9769265324, 30.974,        31.972,       34.969,        39.962383122,  38.964, 39.963,
    44.956,        47.948,        50.944,       51.941,        54.938,        55.935, 58.933,
    57.935,        62.93,         63.929,       68.93,         72.921,        74.922, 79.917,
    78.918,        83.912,        84.911789732, 87.906,        88.905,        89.904, 92.906,
    97.906,        97.0,          103.91,       102.91,        105.9,         106.9,  113.9,
    114.9,         119.9,         120.9,        129.9,         126.9,         131.9,  132.905451931,
    137.9,         138.9,         139.9,        140.91,        141.91,        145.0,  151.92,
    152.92,        157.92,        159.93,       163.93,        164.93,        165.93, 168.93,
    173.94,        174.94,        179.95,       180.95,        183.95,        186.96, 191.96,
    192.96,        194.96,        196.97,       201.97,        204.97,        207.97, 208.98,
    208.98,        210.0,         222.02,       223.02,        226.03,        227.03, 232.04,
    231.04,        238.05,        237.05,       242.06,        243.06,        247.0,  247.07,
    251.0,         252.08,        253.0,        258.0,         259.0,         260.0,  261.0,
    262.0,
};

// Default rms charge radii in fm, parallel to default_mass_table. Each belongs to the mass number
// of that table's entry, so derive shifts it when another isotope is chosen.
const double default_rms_radius_table[n_default_tables + 1] = {
    0.0,    0.862,  1.673,  2.393,  2.519,  2.397,  2.455,  2.549,  2.711,  2.9,    3.024,  2.986,
    3.054,  3.041,  3.107,  3.197,  3.247,  3.335,  3.428,  3.4367, 3.4827, 3.542,  3.599,  3.602,
    3.655,  3.705,  3.736,  3.782,  3.7879, 3.898,  3.955,  3.998,  4.079,  4.104,  4.171,  4.156,
    4.1919, 4.245,  4.2036, 4.244,  4.2733, 4.318,  4.4001, 4.41,   4.5012, 4.502,  4.4874, 4.5443,
    4.6241, 4.6357, 4.652,  4.704,  4.804,  4.752,  4.782,  4.8,    4.8343, 4.861,  4.8773, 4.893,
    4.9145, 4.962,  5.0865, 5.1197, 5.1562, 5.099,  5.2206, 5.2053, 5.2449, 5.2256, 5.3084, 5.3777,
    5.3454, 5.299,  5.3714, 5.351,  5.4153, 5.401,  5.3747, 5.4357, 5.4614, 5.4804, 5.5071, 5.531,
    5.539,  5.578,  5.632,  5.64,   5.663,  5.67,   5.8024, 5.811,  5.8604, 5.856,  5.8765, 5.903,
    5.9273, 5.9273, 5.9555, 5.9625, 5.9695, 6.0041, 6.0109, 6.0178, 6.0246, 6.0314,
};

const char *const element_symbols[119] = {
    "n ", "H ", "He", "Li", "Be", "B ", "C ", "N ", "O ", "F ", "Ne", "Na", "Mg", "Al", "Si",
    "P ", "S ", "Cl", "Ar", "K ", "Ca", "Sc", "Ti", "V ", "Cr", "Mn", "Fe", "Co", "Ni", "Cu",
    "Zn", "Ga", "Ge", "As", "Se", "Br", "Kr", "Rb", "Sr", "Y ", "Zr", "Nb", "Mo", "Tc", "Ru",
    "Rh", "Pd", "Ag", "Cd", "In", "Sn", "Sb", "Te", "I ", "Xe", "Cs", "Ba", "La", "Ce", "Pr",
    "Nd", "Pm", "Sm", "Eu", "Gd", "Tb", "Dy", "Ho", "Er", "Tm", "Yb", "Lu", "Hf", "Ta", "W ",
    "Re", "Os", "Ir", "Pt", "Au", "Hg", "Tl", "Pb", "Bi", "Po", "At", "Rn", "Fr", "Ra", "Ac",
    "Th", "Pa", "U ", "Np", "Pu", "Am", "Cm", "Bk", "Cf", "Es", "Fm", "Md", "No", "Lr", "Rf",
    "Db", "Sg", "Bh", "Hs", "Mt", "Ea", "Eb", "Ec", "Ed", "Ee", "Ef", "Eg", "Eh", "Ei"};

namespace {

constexpr int z_max_table = 118;
constexpr double thick_default_heavy = 2.3; // fm, default surface thickness for Z > 45
constexpr int z_thick_limit = 45;
constexpr double radius_shift_coef = 0.836;   // fm per A^(1/3)
// exp(-36) is about 2.3e-16, near the relative precision of a double, so the terms dropped beyond
// this limit cannot change a sum close to 1.
constexpr double fermi_series_x_limit = 36.0; // beyond it exp(-x) terms are negligible
constexpr double fermi_lo_floor = 1.0e-6;     // smallest c / rms tried for the bracket
constexpr int fermi_hi_doublings = 60;

// Particles that can take the place of the nucleus (ipart_nuc 1..3).
struct ParticleNucleus {
    // First four letters of the input keyword; particle_nucleus_index compares just these.
    const char *key;
    // In electron masses; derive multiplies by electron_mass_u to get u.
    double mass_me;
    // In fm; 0 leads to the point model, while the pion's 0.672 gives a uniform sphere.
    double rms;
    const char *symbol;
};
constexpr ParticleNucleus particle_nuclei[4] = {{"", 0.0, 0.0, "  "},
                                                {"posi", 1.0, 0.0, "e+"},
                                                {"muon", 206.7682838, 0.0, "mu"},
                                                {"pion", 273.13196479985766, 0.672, "pi"}};

// Both "positron" and "posi" give 1. The comparison is case-sensitive, and 0 means no match, which
// is why entry 0 of the table is a filler.
int particle_nucleus_index(const std::string &key) {
    const std::string k4 = key.substr(0, 4);
    for (int i = 1; i <= 3; ++i)
        if (k4 == particle_nuclei[i].key)
            return i;
    return 0;
}

void check_particle_key(const std::string &key) {
    if (particle_nucleus_index(key) == 0)
        WR_ERL(true, true, "nuckey", key.substr(0, 4),
               "unknown particle to use for nucleus, must be positron, muon, pion");
}

int nint(double x) { return static_cast<int>(std::lround(x)); }

constexpr double kRmsWarnFm = 20.0;  // larger than any nucleus: probably a unit slip

// A warning line on the listing naming the value; the run goes on.
void nucleus_warning(const std::string& text) {
    listing("");
    listing(" Warning (nucpot_par): " + text);
}

std::string value_text(double v) {
    const std::string t = fmt::G(v, 15, 6);
    const std::size_t a = t.find_first_not_of(' ');
    const std::size_t b = t.find_last_not_of(' ');
    return a == std::string::npos ? t : t.substr(a, b - a + 1);
}

// Start index of every Z's list in the AME2003 table (rows sorted by Z, then A).
struct AmeIndex {
    // Rows of Z are the half-open range start[z] to start[z + 1]. The two extra elements make
    // start[z + 1] valid for the last Z as well, and a Z without rows gets an empty range.
    int start[z_max_table + 2] = {};
    AmeIndex() {
        int row = 0;
        for (int z = 0; z <= z_max_table + 1; ++z) {
            start[z] = row;
            while (row < kAme2003Count && kAme2003[row].z == z)
                ++row;
        }
    }
};
const AmeIndex &ame_index() {
    // Built once, on the first lookup, and shared by later ones.
    static const AmeIndex index;
    return index;
}

// The order matters: defaults come first, input overrides them, the isotope table then refines the
// mass, and the final rms and thickness decide the charge model and the mesh. Lengths from the
// input and tables are in fm until ferc and aferm are converted to bohr.
void derive(const NucleusInput &in) {
    auto &nuc = nucleus_param;
    auto &grid = grid_param;
    auto &mesh = Mod_RadMesh;
    const double z = nuc.znuc;

    // Scaled first point.
    double r1 = grid.r1_mesh / z;
    // Orbits shrink in proportion to 1/(mass Z), so a heavier orbiting particle needs a first
    // point closer to the origin.
    if (nuc.iparti > 0)
        r1 /= particle_mass_ratio[nuc.iparti];

    // A thickness of 0 selects the uniform sphere, so without input the Fermi model is used just
    // for Z > 45.
    double thick = z > z_thick_limit ? thick_default_heavy : 0.0;
    nuc.nuc = nuc_default;

    // Defaults by atomic number.
    if (nuc.nz <= n_default_tables) {
        nuc.atmass = default_mass_table[nuc.nz];
        nuc.rms = default_rms_radius_table[nuc.nz];
    } else {
        const double zz = nuc.nz;
        // Beyond the tables the mass is a smooth function of Z. For nz = 110 it is 143 + 88.693 +
        // 63.6 = 295.293, hence A = 295, and the radius formula below gives about 6.14 fm.
        nuc.atmass = 1.3 * zz + 0.00733 * zz * zz + 63.6;
        nuc.rms = radius_shift_coef * std::cbrt(nuc.atmass) + 0.57;
    }
    nuc.anuc = nint(nuc.atmass);

    // Nucleus records.
    nuc.ipart_nuc = -1;
    if (in.data_given) {
        const double m = in.mass;
        // A negative rms radius or thickness has no meaning (0 is the point nucleus, resp. the
        // uniform sphere): refused rather than read as a point nucleus.
        if (in.rms_read && in.rms < 0.0)
            WR_ERD(true, true, "rms", in.rms, " The nuclear rms radius (fm) must not be negative");
        if (in.thick_read && in.thick < 0.0)
            WR_ERD(true, true, "thick", in.thick,
                   " The surface thickness of the nucleus (fm) must not be negative");
        if (m < 0.0)
            nucleus_warning("the nuclear mass given, " + value_text(m) +
                            ", is negative: the default mass of this Z is used");
        bool isotope_chosen = false;
        int a_chosen = 0;
        // Taken before atmass is overwritten, because the radius shift below needs the mass number
        // that the default rms belongs to.
        const int a_def = nint(nuc.atmass);
        // The mass also selects the case: above 0 and up to 400 it is an isotope mass in u, above
        // 400 it means an infinitely heavy nucleus, and exactly 0 means a particle named by its
        // keyword. A negative value leaves the defaults in place.
        if (m > 0.0 && m <= 400.0) {
            isotope_chosen = true;
            a_chosen = nint(m);
            nuc.anuc = a_chosen;
            nuc.atmass = m;
        } else if (m > 400.0) {
            nuc.atmass = infinite_mass;
            // Keeping the default mass number lets the isotope lookup below still find the element
            // symbol.
            nuc.anuc = a_def;
        } else if (m == 0.0) {
            check_particle_key(in.particle);
            const int ip = particle_nucleus_index(in.particle);
            const ParticleNucleus &pn = particle_nuclei[ip];
            nuc.ipart_nuc = ip;
            nuc.anuc = 0;
            nuc.rms = pn.rms;
            thick = 0.0;
            nuc.elem_symbol = pn.symbol;
            nuc.atmass = pn.mass_me * electron_mass_u;
            nuc.atmass_err = 0.0;
        }
        // Runs after the particle branch, so an explicit radius, like the thickness below, also
        // overrides the particle's own value.
        if (in.rms_read) {
            nuc.rms = in.rms;
            if (nuc.rms > kRmsWarnFm)
                nucleus_warning("the nuclear rms radius given, " + value_text(nuc.rms) +
                                " fm, is larger than 20 fm");
        } else if (isotope_chosen && a_chosen != a_def) {
            // The radius follows A^(1/3). For oxygen (default A = 16, 2.711 fm) a given mass of
            // 17.999 means A = 18, and the shift is 0.836 (2.6207 - 2.5198) = 0.084, giving 2.795
            // fm.
            nuc.rms += radius_shift_coef * (std::cbrt(double(a_chosen)) - std::cbrt(double(a_def)));
        }
        if (in.thick_read)
            thick = in.thick;
        if (in.nuc_read) {
            // For an extended nucleus this is a minimum, not the final index: the mesh fit below
            // may raise it. A point nucleus resets it to 1.
            nuc.nuc = in.nuc;
            if (nuc.nuc > grid.npts)
                WR_ERI(true, true, "nuc", nuc.nuc,
                       " Index of nuclear radius larger than number of tabulation points");
        }
    }

    // Ordinary nucleus: mass from the isotope table when it has the isotope.
    if (nuc.ipart_nuc < 0) {
        double mass = 0.0;
        // ATM_MASS2003 leaves err untouched when it finds no isotope, so this zero then becomes
        // atmass_err.
        double err = 0.0;
        ATM_MASS2003(mass, nuc.elem_symbol, err, nuc.anuc, static_cast<int>(z));
        nuc.atmass_err = err;
        // A given isotope mass serves to pick A; when the table has that isotope, its mass
        // replaces the given one. The limit of 400 protects the infinite mass.
        if (nuc.atmass < 400.0 && nuc.elem_symbol != "--")
            nuc.atmass = mass;
        if (in.data_given && in.mass > 0.0 && in.mass <= 400.0 && nuc.elem_symbol == "--")
            nucleus_warning("the table of atomic masses has no isotope A = " +
                            std::to_string(nuc.anuc) + " of Z = " +
                            std::to_string(static_cast<int>(z)) + ": the mass given, " +
                            value_text(in.mass) + " u, is used");
    }

    // Charge model.
    nuc.aferm = 0.0;
    if (nuc.rms <= point_rms_limit) {
        nuc.nuc = 1;
        nuc.ferc = 0.0;
        if (run_options.lvp_scf)
            WR_ERM(true, true, " Cannot compute self-consist. vac. pol. for point nucleus");
    } else {
        // A uniform sphere of radius R has rms^2 = 3/5 R^2. For lead, 5.5071 fm gives R = 7.110
        // fm.
        nuc.ferc = sqrt_5_3 * nuc.rms;
        const double a = fermi_a_per_t * thick;
        if (a > point_rms_limit) {
            // A positive aferm is what tells NUCPOT_BLD to use the Fermi distribution. It is
            // stored in bohr here, whereas ferc stays in fm until the common conversion below.
            nuc.aferm = a * fm_to_bohr;
            nuc.ferc = fermi_half_density_radius(nuc.rms, a, thick);
        }
    }
    nuc.ferc *= fm_to_bohr;
    grid.npnuc = 0;

    const int npts = grid.npts;
    if (nuc.ferc > 0.0) {
        // Put the nuclear radius on an odd grid point and refit r(1) to it.
        mesh.r(1) = r1;
        // A trial mesh from the unfitted r1, needed just to find which point first reaches the
        // nuclear radius; it is rebuilt after the fit.
        MESH_BUILD(mesh.r, mesh.drt, npts, grid.hmesh, grid.bmesh, grid.tmesh);
        int ifirst = 0;
        for (int i = 1; i <= npts; ++i) {
            if (mesh.r(i) >= nuc.ferc) {
                ifirst = i;
                break;
            }
        }
        if (ifirst == 0)
            WR_ERD(true, true, "ferc", nuc.ferc,
                   " Nuclear radius larger than last tabulation point");
        // Taking the larger index keeps at least the requested number of points inside the
        // nucleus; r(1) then moves inwards to make room for them.
        nuc.nuc = std::max(ifirst, nuc.nuc);
        // An odd index leaves an even number of intervals between point 1 and the radius. An index
        // of 40 becomes 41, which can pass the end of the mesh, hence the check against npts
        // below.
        if (nuc.nuc % 2 == 0)
            nuc.nuc += 1;
        if (nuc.nuc < 3)
            WR_ERI(true, true, "nuc", nuc.nuc,
                   " Index of nuclear radius must be at least 3 for an extended nucleus");
        if (nuc.nuc > npts)
            WR_ERI(true, true, "nuc", nuc.nuc,
                   " Index of nuclear radius larger than number of tabulation points");

        const double b = grid.bmesh;
        const double fc = nuc.ferc;
        const double dt = (nuc.nuc - 1) * grid.hmesh;
        // Exact when b = 0, as the mesh is then purely exponential: with dt = 1, r1 = 0.3679 fc.
        // For b > 0 it lies below the solution.
        r1 = fc * std::exp(-dt);
        bool converged = false;
        for (int it = 0; it < radius_refit_max_iter; ++it) {
            // Newton step for g(r1) = dt - b (fc - r1) - ln(fc / r1) = 0, the condition that point
            // nuc lies at fc on a mesh uniform in ln r + b r. The leading factor is 1/g', since g'
            // = b + 1/r1.
            const double delta = -(r1 / (b * r1 + 1.0)) * (dt - b * (fc - r1) - std::log(fc / r1));
            r1 += delta;
            if (std::fabs(delta / r1) <= grid.tmesh) {
                converged = true;
                break;
            }
        }
        if (!converged)
            WR_ERD(true, true, "tmesh", grid.tmesh,
                   " First grid point could not be fitted to the nuclear radius");
    }

    // Saved after the refit, so grid_saved(4) holds the fitted first point and nuc_save the
    // matching index.
    grid.grid_saved(1) = grid.tmesh;
    grid.grid_saved(2) = grid.bmesh;
    grid.grid_saved(3) = grid.hmesh;
    grid.grid_saved(4) = r1;
    nuc.nuc_save = nuc.nuc;
    mesh.r(1) = r1;
    // The final mesh. For an extended nucleus r(nuc) now reproduces ferc to the fit's accuracy,
    // and NUCPOT_BLD takes the radius from there.
    MESH_BUILD(mesh.r, mesh.drt, npts, grid.hmesh, grid.bmesh, grid.tmesh);
}

} // namespace

// Converts micro-u to u by moving the decimal point six places in the text, so the only rounding
// is that of strtod. "15994914.61956" becomes "15.99491461956"; a blank text gives 0.
double micro_u_text_to_u(const char *text) {
    std::string s(text);
    const std::size_t first = s.find_first_not_of(' ');
    s = first == std::string::npos ? std::string("0") : s.substr(first);
    std::string ip = s, fp;
    const std::size_t dot = s.find('.');
    if (dot != std::string::npos) {
        ip = s.substr(0, dot);
        fp = s.substr(dot + 1);
    }
    // Seven digits leave one before the new point: "0.16" is padded to "0000000" and ends as
    // "0.00000016".
    if (ip.size() < 7)
        ip.insert(0, 7 - ip.size(), '0');
    const std::string shifted = ip.substr(0, ip.size() - 6) + "." + ip.substr(ip.size() - 6) + fp;
    return std::strtod(shifted.c_str(), nullptr);
}

// A miss is reported by mass = -1 and symbol "--", set before the search, so callers must test the
// symbol before using the mass.
void ATM_MASS2003(double &mass, std::string &symbol, double &err, int a, int z) {
    mass = -1.0;
    symbol = "--";
    if (z < 0 || z > z_max_table)
        return;
    const AmeIndex &index = ame_index();
    for (int row = index.start[z]; row < index.start[z + 1]; ++row) {
        if (kAme2003[row].a == a) {
            mass = micro_u_text_to_u(kAme2003[row].mass);
            err = micro_u_text_to_u(kAme2003[row].unc);
            symbol = element_symbols[z];
            return;
        }
    }
}

// Closed form of the rms radius for half-density radius c and diffuseness a, in the same length
// unit. The powers of d = (pi a / c)^2 correct the sharp sphere, to which the result reduces, c
// sqrt(3/5), as a goes to 0; s3 and s5 add the exponentially small part due to the lower limit r =
// 0.
double fermi_rms(double c, double a) {
    const double x = c / a;
    const double d = (std::numbers::pi / x) * (std::numbers::pi / x);
    double s3 = 0.0, s5 = 0.0;
    if (x < fermi_series_x_limit) {
        const double e = std::exp(-x);
        s3 = AITSUM(e, 3);
        s5 = AITSUM(e, 5);
    }
    const double x3 = x * x * x;
    const double num = 1.0 + (10.0 / 3.0) * d + (7.0 / 3.0) * d * d + 120.0 * s5 / (x3 * x * x);
    const double den = 1.0 + d + 6.0 * s3 / x3;
    return c * std::sqrt(3.0 * num / (5.0 * den));
}

// Inverts fermi_rms for c by bisection at fixed a, all in fm. For rms = 5.5071 and a = 0.5234 the
// bracket is 5.5071 to 7.110 and the root is about 6.65.
double fermi_half_density_radius(double rms, double a, double thick) {
    // The bracket [rms, sqrt(5/3) rms] holds the root for thin surfaces; widen it when it does
    // not (a thick surface moves c below rms), and give up when even c -> 0 is too wide.
    double lo = rms, hi = sqrt_5_3 * rms;
    while (fermi_rms(lo, a) > rms) {
        lo *= 0.5;
        if (lo < fermi_lo_floor * rms)
            WR_ERD(true, true, "thick", thick,
                   " Surface thickness too large for the rms radius: no Fermi distribution fits");
    }
    for (int i = 0; fermi_rms(hi, a) < rms; ++i) {
        if (i == fermi_hi_doublings)
            WR_ERD(true, true, "rms", rms, " No Fermi distribution fits this rms radius");
        hi *= 2.0;
    }
    // Throughout, lo has an rms radius not above the target and hi one not below it. The test is
    // on the rms radius reached, not on the width of the bracket.
    for (int it = 0; it < fermi_fit_max_iter; ++it) {
        const double c = 0.5 * (lo + hi);
        const double rc = fermi_rms(c, a);
        if (std::fabs(rc - rms) < fermi_rms_tolerance)
            return c;
        if (rc < rms)
            lo = c;
        else
            hi = c;
    }
    WR_ERD(true, true, "rms", rms, " Fermi half-density radius not found to the required accuracy");
    return 0.5 * (lo + hi);
}

// Runs the same derivation as NUCPOT_PAR on values supplied by the caller, without reading
// records.
void NUCPOT_PAR_SET(const NucleusInput &in) {
    NameGuard guard("nucpot_par");
    derive(in);
}

void NUCPOT_PAR() {
    NameGuard guard("nucpot_par");
    NucleusInput in;
    REC_LOG(in.data_given);
    if (in.data_given) {
        int nrep = 1, at_end = 0;
        REC_NR(in.mass, nrep, 1, at_end);
        // A zero mass makes the next field a particle keyword, so it must be consumed before the
        // optional numbers. derive repeats the key check for input that comes through
        // NUCPOT_PAR_SET.
        if (in.mass == 0.0) {
            int nlen = 4;
            FIN_CH(at_end, 1, nlen);
            in.particle = current_field().substr(0, 4);
            check_particle_key(in.particle);
        }
        double value = 0.0;
        // The optional fields are positional: rms radius, thickness, index. The first absent one
        // ends the reading, so a thickness can be given only after a radius. The flags tell an
        // explicit 0, such as a point nucleus, from a missing value.
        REC_NR(value, nrep, 0, at_end);
        if (at_end == 0) {
            in.rms_read = true;
            in.rms = value;
            REC_NR(value, nrep, 0, at_end);
            if (at_end == 0) {
                in.thick_read = true;
                in.thick = value;
                int ivalue = 0;
                REC_1I(ivalue, 0, at_end);
                if (at_end == 0) {
                    in.nuc_read = true;
                    in.nuc = ivalue;
                }
            }
        }
    }
    derive(in);
}

} // namespace krv
