// IN1_KWRVZOQ: options, operator keyword and nucleus of a case.
#include "Prg_KWRVZOQ/run/case_input_1.h"

#include <array>
#include <string>
#include <string_view>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/input_scanner.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/operator_sel.h"
#include "Prg_KWRVZOQ/modules/physical_constants.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/modules/state_pair.h"
#include "Prg_KWRVZOQ/radial/nucpot_par.h"

namespace krv {

namespace {

// Unit of the free-format conversion lines (the listing under the default unit table).

// Title positions (0-based) of the energy option and of the point-nucleus mark.
constexpr std::size_t kTitleEnergyPos = 76;
constexpr std::size_t kTitleNucleusPos = 79;

// Grid defaults of a case (r(1) for Z = 1 and an electron).
constexpr double kDefaultH = 0.05;
constexpr double kDefaultR1 = 0.01;
constexpr double kDefaultB = 0.1;
constexpr double kDefaultTol = 1.0e-12;
constexpr int kDefaultQedPoints = 30;

// Operator indices this block treats specially.
constexpr int kEner = 0, kElec = 1, kMagn = 2, kHype = 3, kStar = 5, kScal = 6,
              kGm2p = 7, k2pho = 8, kLand = 9, kPhot = 11, kGene = 13, kSchi = 16;

struct OperatorKey {
    std::string_view key;  // first four characters of the keyword
    int nlev;              // states of the case (hype, gm2p: changed by their y/n answer)
    bool etrans;           // the transition-energy options follow
};
// Indexed by ivexpe.
constexpr std::array<OperatorKey, 17> kOperators = {{
    {"ener", 1, false}, {"elec", 2, true},  {"magn", 2, true},  {"hype", 1, false},
    {"pnca", 1, false}, {"star", 2, true},  {"scal", 2, false}, {"gm2p", 1, false},
    {"2pho", 2, false}, {"land", 1, false}, {"born", 2, true},  {"phot", 2, true},
    {"auge", 2, true},  {"gene", 1, false}, {"shak", 2, false}, {"radi", 2, true},
    {"schi", 2, true},
}};

struct ExoticParticle {
    std::string_view key;
    int iparti;
    int ispin2;  // twice the spin: 1 Dirac, 0 Klein-Gordon
};
constexpr std::array<ExoticParticle, 7> kParticles = {{
    {"muon", 1, 1}, {"pbar", 2, 1}, {"kaon", 3, 0}, {"pion", 4, 0},
    {"sigm", 5, 1}, {"tstf", 6, 1}, {"tstb", 7, 0},
}};

// The next field, at least nmin characters, list ends passed over; returns its first n
// characters (n <= nmin).
std::string keyword(int nmin) {
    int at_end = 0;
    int nlen = nmin;
    FIN_CH(at_end, 1, nlen);
    return current_field().substr(0, static_cast<std::size_t>(nmin));
}

bool read_yn() {
    bool value = false;
    REC_LOG(value);
    return value;
}

double read_real() {
    double value = 0.0;
    int nrep = 1, at_end = 0;
    REC_NR(value, nrep, 1, at_end);
    return value;
}

int read_int() {
    int value = 0, at_end = 0;
    REC_1I(value, 1, at_end);
    return value;
}

// Converts an energy given in the unit of the next field to hartree.  A wavelength in nm
// writes the photon energy in eV and then in hartree on the conversion unit, as "name value".
double energy_in_hartree(double value, std::string_view name) {
    const std::string unit = keyword(2);
    auto wavelength = [&](double angstrom) {
        if (angstrom <= 0.0)
            WR_ERD(true, true, name, value, "A wavelength must be larger than 0");
        return phys::hc_ev_angstrom / angstrom;
    };
    if (unit == "au") return value;
    if (unit == "ev") return value * phys::hartree_per_ev;
    if (unit == "cm") return value * phys::hartree_per_cm;
    if (unit == "mh") return value * phys::hartree_per_mhz;
    if (unit == "nm") {
        const double ev = wavelength(10.0 * value);
        unit6_line((fmt::ListLine() << name << ev).str());
        const double au = ev * phys::hartree_per_ev;
        unit6_line((fmt::ListLine() << name << au).str());
        return au;
    }
    if (unit == "an") return wavelength(value) * phys::hartree_per_ev;
    WR_ERM(false, true, "unknown keyword for energy units");
    FIN_PL();
}

// Operator keyword, number of states, the operator's own parameters, the transition-energy and
// offset answers and, for two states, the relaxation answer.
void read_operator(bool eal_mode) {
    operator_sel_t& op = operator_sel;
    const std::string key = keyword(4);
    int ivexpe = -1;
    for (std::size_t i = 0; i < kOperators.size(); ++i)
        if (kOperators[i].key == key) ivexpe = static_cast<int>(i);
    if (ivexpe < 0)
        WR_ERM(false, true, "Unknown keyword for expectation value");
    else if (ivexpe == k2pho || ivexpe == kGene)
        WR_ERM(false, true, "Option not yet implemented");
    if (ivexpe >= 0 && eal_mode && ivexpe != kEner)
        WR_ERM(true, true,
               "Calculation in EAL (Extended Average Level) mode is compatible only with keyword "
               "energy");
    if (Mod_TracErr.nerr != 0) FIN_PL();

    op.ivexpe = ivexpe;
    int& nlev = state_pair.nlev;
    nlev = kOperators[static_cast<std::size_t>(ivexpe)].nlev;
    run_options.imbpt_2pho = 0;
    op.mulpol = 0;
    // Nuclear spin and moment, then y/n: n makes the case two-state.
    auto nuclear_moment = [&] {
        op.ispin_nuc = read_int();
        op.xmom_nuc = read_real();
        nlev = read_yn() ? 1 : 2;
    };
    switch (ivexpe) {
        case kElec:
        case kMagn:
            op.mulpol = read_int();
            break;
        case kHype:
            op.mulpol = read_int();
            if (op.mulpol != 1 && op.mulpol != 2)
                WR_ERI(true, true, "mulpol", op.mulpol,
                       "Multipole not implemented for hyperfine structure");
            nuclear_moment();
            break;
        case kGm2p:
            op.mulpol = 1;
            nuclear_moment();
            break;
        case kStar:
        case kLand:
        case kSchi:
            op.mulpol = 1;
            break;
        case kPhot: {
            const double value = read_real();
            op.en_photon = energy_in_hartree(value, "en_photon");
            break;
        }
        default:  // pnca, scal and the operators without parameters
            break;
    }

    // Transition energy, then the offset of "elec" and "magn".
    op.use_etheo = true;
    op.opt_offset = false;
    if (kOperators[static_cast<std::size_t>(ivexpe)].etrans) {
        op.use_etheo = read_yn();
        if (!op.use_etheo) {
            const double value = read_real();
            op.etrans = energy_in_hartree(value, "etrans");
        }
    }
    if (ivexpe == kElec || ivexpe == kMagn) {
        op.opt_offset = read_yn();
        op.offset = 0.0;
        if (op.opt_offset) op.offset = read_real();
    }
    if (nlev == 2) {
        op.opt_relax = read_yn();
        if (ivexpe == kScal && !op.opt_relax)
            WR_ERM(false, true, "opt_relax should rather be y when computing scalar product");
    }
}

// Grid record: h, then optionally r(1), b and the QED table length, each only while no list
// end has come.
void read_grid() {
    grid_param_t& g = grid_param;
    run_options_t& ro = run_options;
    g.hmesh = kDefaultH;
    g.r1_mesh = kDefaultR1;
    g.bmesh = kDefaultB;
    g.tmesh = kDefaultTol;
    ro.nqed_tab = kDefaultQedPoints;
    if (!read_yn()) return;
    g.hmesh = read_real();
    // A grid needs a positive step and first radius and a t(r) that grows with r (b >= 0);
    // anything else would give a degenerate or decreasing grid without a word.
    if (g.hmesh <= 0.0)
        WR_ERD(true, true, "hmesh", g.hmesh, " The step of the radial grid must be > 0");
    int nrep = 1, at_end = 0;
    REC_NR(g.r1_mesh, nrep, 0, at_end);
    if (at_end != 0) return;
    if (g.r1_mesh <= 0.0)
        WR_ERD(true, true, "r(1)", g.r1_mesh, " The first radius of the radial grid must be > 0");
    REC_NR(g.bmesh, nrep, 0, at_end);
    if (at_end != 0) return;
    if (g.bmesh < 0.0)
        WR_ERD(true, true, "bmesh", g.bmesh,
               " The linear coefficient of the radial grid must not be negative");
    REC_1I(ro.nqed_tab, 0, at_end);
}

}  // namespace

void IN1_KWRVZOQ(int& nbreit) {
    NameGuard guard("in1_kwrvzoq");
    run_options_t& ro = run_options;
    nucleus_param_t& nuc = nucleus_param;

    // Debug list, allocation count of the case, LS orbital records.
    Mod_TracErr.nerr = 0;
    DEBUG_PRG();
    Mod_TracErr.track_alloc = 0;
    KRVZOQ_ALOC("lsqnur", true, maxorb);
    solver_state.alpha = phys::alpha;

    // Velocity of light.
    if (read_yn()) {
        const double cmux = read_real();
        if (cmux <= 0.0)
            WR_ERD(true, true, "cmux", cmux,
                   " The multiplicator for velocity of light must be > 0");
        solver_state.alpha /= cmux;
    }

    // Atomic number.
    nuc.nz = read_int();
    if (nuc.nz <= 0) WR_ERI(true, true, "nz", nuc.nz, "atomic number lower or equal zero");
    nuc.znuc = nuc.nz;

    // Energy option; its word goes to the title.
    const std::string ener = keyword(3);
    if (ener == "krv")
        ro.iener = 1;
    else if (ener == "eal")
        ro.iener = 2;
    else if (ener == "rci")
        ro.iener = 3;
    else {
        WR_ERM(false, true, "unknown keyword for energy option");
        FIN_PL();
    }
    std::string& title = listing_state.title;
    title.replace(kTitleEnergyPos, 3, ener);
    title[kTitleNucleusPos] = ' ';
    ro.ispl_ci = 0;

    // Energy-expression file and SCF switches.
    const bool eal_mode = ro.iener == 2;
    if (eal_mode) {
        ro.ldoscf = true;
    } else {
        ro.lcompute = read_yn();
        ro.lkeep = read_yn();
        ro.lunform = read_yn();
        ro.ldoscf = read_yn();
        if (!ro.lkeep && !ro.ldoscf)
            WR_ERM(true, true,
                   "not willing to do scf part and not keeping energy expression are you "
                   "serious  !!!");
        if (ro.iener == 3) {
            bool lyn = false;
            REC_YN(ro.ispl_ci, lyn);
        }
    }

    // Breit option.
    const std::string breit = keyword(3);
    if (breit == "neg")
        nbreit = -1;
    else if (breit == "ave")
        nbreit = 0;
    else if (breit == "ful")
        nbreit = 1;
    else {
        WR_ERM(false, true, "unknown keyword for breit operator option");
        FIN_PL();
    }

    // Breit terms inside the SCF and the full-Breit diagonalisation after it.
    ro.lkeep_scfw = true;
    ro.lmag_scf = false;
    ro.lret_scf = false;
    ro.lbreit_ci = false;
    if (nbreit >= 0) {
        ro.lmag_scf = read_yn();
        if (ro.lmag_scf) ro.lret_scf = read_yn();
        if (!(ro.lmag_scf && ro.lret_scf)) ro.lbreit_ci = read_yn();
        if (ro.lbreit_ci) ro.lkeep_scfw = read_yn();
    }

    // Vacuum polarisation inside the SCF.
    ro.lvp_scf = read_yn();

    // Operator and its options.
    read_operator(eal_mode);

    // Retardation table and QED options.
    scf_misc.lret_tab = read_yn();
    ro.lqed_opt = read_yn();
    ro.nqed_r = kDefaultQedPoints;
    int at_end = 0;
    REC_1I(ro.nqed_r, 0, at_end);

    // Grid.
    read_grid();

    // Orbiting exotic particle.
    nuc.iparti = -1;
    ro.multi_orbset = read_yn();
    if (ro.multi_orbset) {
        const std::string name = keyword(4);
        const ExoticParticle* found = nullptr;
        for (const ExoticParticle& p : kParticles)
            if (p.key == name) found = &p;
        if (found) {
            nuc.iparti = found->iparti;
            exo_opts.name = std::string(found->key);
            exo_opts.ispin2 = found->ispin2;
        } else {
            WR_ERL(true, true, "particle", name, "Unknown exotic particle name");
        }
    }

    // Nucleus and grid.
    NUCPOT_PAR();
    if (nuc.nuc <= 1) title[kTitleNucleusPos] = '.';

    guard.release();
}

}  // namespace krv
