// Eigenstate selection and SCF input of a level, and the level's SCF-input scratch file.
#include "Prg_KWRVZOQ/run/scf_input.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/input_scanner.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/run_stop.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/orbital_labels.h"
#include "Prg_KWRVZOQ/modules/alloc_checks.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_KWRVZOQ/modules/mod_levloop.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/physical_constants.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/modules/scf_steps.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/modules/spl_options.h"
#include "Prg_KWRVZOQ/modules/state_pair.h"
#include "Prg_KWRVZOQ/run/run_files.h"
#include "Prg_KWRVZOQ/run/run_hooks.h"

namespace krv {

namespace {

constexpr int kEnerEal = 2;       // run_options.iener of the extended-average-level mode
constexpr int kEnerRci = 3;       // run_options.iener of configuration interaction
constexpr int kDefaultStepsMulti = 5;
constexpr int kDefaultStepIters = 50;
constexpr int kLastStepExponent = 6;  // the last default step converges to 1e-6
constexpr int kDefaultNsatMax = 40;
constexpr double kDefaultDEmax = 5.0e-06;
constexpr double kDefaultScale = 100.0;
constexpr double kDefaultWeight = 0.5;
constexpr double kEpsLagDefault = 9.999999747378752e-06;  // 1e-5 in single precision
constexpr int kLagcodeDefault = -2;
constexpr int kKindVirtual = 4;  // ido of a B-spline virtual orbital
constexpr int kMethBspline = 5;  // option digit 1 of the B-spline orbital solver
// Only the first six of the eight option columns hold digits; set_opt leaves the other two blank.
constexpr int kOptDigits = 6;
constexpr std::size_t kOptWidth = 8;
constexpr const char* kOptDefault = "100000";
// Spin-1/2 orbitals above the first configuration's n: method 4, single step, Rayleigh start,
// and Schmidt-orthogonalised in every iteration, since the multiplier alone does not keep such
// a correlation orbital from falling onto the occupied orbital of its symmetry.
constexpr const char* kOptHighN = "401110";
constexpr const char* kOptVirtual = "000000";

// ---- deck readers -------------------------------------------------------------------------

int read_int() {
    // v starts at 0, and at_end is dropped here, so only OptionalGroup lets a caller tell a
    // missing item from a typed 0.
    int v = 0, at_end = 0;
    REC_1I(v, 1, at_end);
    return v;
}

double read_real() {
    double v = 0.0;
    int nrep = 1, at_end = 0;
    REC_NR(v, nrep, 1, at_end);
    return v;
}

bool read_yn() {
    bool v = false;
    REC_LOG(v);
    return v;
}

// The items of an optional group are read while no list end has come.  at_end keeps the list
// end that closed the group (1 for ":", -1 for an "end" record).
struct OptionalGroup {
    int at_end = 0;
    bool open() const { return at_end == 0; }
    // The value is read into a copy and stored only when no list end came, so v keeps the default
    // its caller gave it. Once the group is closed, further calls return false without touching
    // the deck, so later items of a short group cannot swallow fields that belong to the next
    // record.
    bool get(int& v) {
        if (!open()) return false;
        int x = v;
        REC_1I(x, 0, at_end);
        if (at_end != 0) return false;
        v = x;
        return true;
    }
    bool get(double& v) {
        if (!open()) return false;
        double x = v;
        int nrep = 1;
        REC_NR(x, nrep, 0, at_end);
        if (at_end != 0) return false;
        v = x;
        return true;
    }
};

// The current field as an 8-column orbital label, placed as GET_LA places it: ending in column
// 7, or in column 8 when it ends with "*".
std::string field_as_label() {
    const std::string f = current_field();
    const bool star = !f.empty() && f.back() == '*';
    const std::size_t room = star ? kOrbLabelWidth : kOrbLabelWidth - 1;
    // The length is checked before room - f.size() is formed, because that unsigned difference
    // would wrap for a longer field. With 8 columns, "2p" has room 7 and fills columns 6 and 7;
    // "2p*" has room 8 and fills columns 6 to 8, so the n and l characters line up in both.
    if (f.size() > room)
        WR_ERL(true, true, "laboi", f, "Length of orbital label is too large");
    std::string lab(kOrbLabelWidth, ' ');
    lab.replace(room - f.size(), f.size(), f);
    return lab;
}

// The orbital whose jj label is lab, 0 when there is none.
int find_orbital(const std::string& lab) {
    // The comparison covers the full label width, blanks included, so lab must already be in the
    // padded column layout. The first match is returned.
    for (int i = 1; i <= Mod_deforbit.norb; ++i)
        if (Mod_deforbit.laborb_jj(i) == lab) return i;
    return 0;
}

// ---- helpers of the SCF input ------------------------------------------------------------

int norb() { return Mod_deforbit.norb; }

// Decides which reduced mass an orbital gets in set_orbital_defaults: redm_ex when this is true,
// redm_el otherwise. Either mark alone is enough.
bool exotic_orbital(int i) {
    const jjqnum_rec& q = Mod_deforbit.jjqnum(i);
    return q.dif == kDifExotic || q.kind != 0;
}

// 10^-k for k >= 0, exact to the last bit as a quotient of exact powers.
double ten_to_minus(int k) {
    // Powers of ten up to 10^22 are exact in a double, so only the final division rounds; repeated
    // multiplication by 0.1 would gather an error at each step.
    double p = 1.0;
    for (int i = 0; i < k; ++i) p *= 10.0;
    return 1.0 / p;
}

// digits must bring six characters. replace() swaps the first six columns for what it is given, so
// a shorter text would also shorten the string and shift the two blank columns.
void set_opt(int i, std::string_view digits) {
    std::string& o = scf_control.scf_opt(i);
    o.resize(kOptWidth, ' ');
    o.replace(0, static_cast<std::size_t>(kOptDigits), digits.substr(0, kOptDigits));
}

// Full: occupation 2|kappa| in every configuration state function.
void set_orbital_flags() {
    const int nconf = Mod_ConfigParam.nconf;
    for (int i = 1; i <= norb(); ++i) {
        // An orbital holds at most 2|kappa| electrons: 2 for kappa = -1 or 1, 4 for kappa = -2 or
        // 2.
        const int full = 2 * std::abs(Mod_deforbit.jjqnum(i).kappa);
        // Without configurations no orbital counts as full. One configuration with another
        // occupation is enough to clear the mark, and the loop then stops.
        bool always_full = nconf > 0;
        for (int k = 1; k <= nconf && always_full; ++k)
            if (Mod_CfgList.norcon(i, k) != full) always_full = false;
        Mod_ScfState.iorb_flag(i) = always_full ? -1 : 1;
        // The point count is cleared here for every orbital, so this has to run before
        // read_virtual_orbitals, which sets it to the grid size for the orbitals it takes over.
        Mod_OrbStore.wfpq(i).np = 0;
    }
    int iodl = 0;
    for (int i = 1; i <= norb(); ++i)
        for (int j = i + 1; j <= norb(); ++j) {
            const jjqnum_rec& a = Mod_deforbit.jjqnum(i);
            const jjqnum_rec& b = Mod_deforbit.jjqnum(j);
            // A pair counts when both orbitals share kind, kappa and dif, except when both are
            // full. With full 1s and 2s and an open 3s, the pair 1s-2s is skipped while 1s-3s and
            // 2s-3s count, giving iodl = 2.
            if (a.kind == b.kind && a.kappa == b.kappa && a.dif == b.dif &&
                (Mod_ScfState.iorb_flag(i) != -1 || Mod_ScfState.iorb_flag(j) != -1))
                ++iodl;
        }
    scf_control.iodl = iodl;
}

// Step table: either n default steps or nbstep steps from the deck.
void read_steps(int ndefault) {
    scf_control_t& c = scf_control;
    // Zero or a negative count asks for the default table, and the deck then holds no step items:
    // the function returns without reading further. A positive count must be followed by eight
    // values for each step.
    c.nbstep = read_int();
    const double z = static_cast<double>(nucleus_param.nz);
    if (c.nbstep <= 0) {
        c.nbstep = ndefault;
        for (int s = 1; s <= ndefault; ++s) {
            scf_step& st = scf_steps.step(s);
            st = scf_step{};
            st.meth_sw = 1;
            st.offd_sw = 1;
            st.iter_fac = kDefaultStepIters;
            st.zstep = z;
            // The thresholds tighten by a factor of ten per step and end at 1e-6. With five steps
            // the exponents are 6 + s - 5, so 1e-2, 1e-3, 1e-4, 1e-5 and 1e-6; with a single step
            // it is 1e-6 at once.
            st.thresh = ten_to_minus(kLastStepExponent + s - ndefault);
            st.cmix = 1.0;
            st.xscale_coul = 1.0;
            st.xscale_breit = 1.0;
        }
        return;
    }
    // The table has room for maxstep steps, so the count is tested before any step is indexed.
    if (c.nbstep > maxstep)
        WR_ERI(true, true, "nbstep", c.nbstep, "Value of NBSTEP too large");
    for (int s = 1; s <= c.nbstep; ++s) {
        scf_step& st = scf_steps.step(s);
        st.meth_sw = read_int();
        st.offd_sw = read_int();
        st.iter_fac = read_int();
        // The per-orbital limit is 8 |t3| solutions: 0 would stop the step before its first.
        if (st.iter_fac == 0)
            WR_ERI(true, true, "iter_fac", st.iter_fac,
                   "The iteration factor of an SCF step must not be 0");
        st.zstep = read_real();
        st.thresh = read_real();
        const double f1 = read_real(), f2 = read_real(), f3 = read_real();
        // A factor outside its range is replaced by 1 without a message. The mixing factor must be
        // above 0, while the two scale factors may be exactly 0.
        st.cmix = (f1 > 0.0 && f1 <= 1.0) ? f1 : 1.0;
        st.xscale_coul = (f2 >= 0.0 && f2 <= 1.0) ? f2 : 1.0;
        st.xscale_breit = (f3 >= 0.0 && f3 <= 1.0) ? f3 : 1.0;
    }
}

// Masses in electron masses; the reduced-mass factors and the ion masses in u.  The lines on
// unit 6 are written only when the input is read (first pass); later passes derive the level's
// own masses again without them, since the other level of the case may have left its own.
void set_masses(bool print = true) {
    nucleus_param_t& np = nucleus_param;
    // The atomic mass is given in u and turned into electron masses, so that one electron counts
    // as 1 in the sums below.
    const double m_atom = np.atmass * phys::me_per_u;
    const double z = static_cast<double>(np.nz);
    const int npart = level_state.npart_lev;
    double m_nuc = m_atom, m_core = m_atom;
    // A negative ipart_nuc takes atmass as the mass of the whole atom: the nucleus is that less z
    // electrons, and the core adds back all particles but one. For z = 2 and npart = 2 the nucleus
    // is m_atom - 2 and the core m_atom - 1. Otherwise atmass is used unchanged for both.
    if (np.ipart_nuc < 0) {
        m_nuc = m_atom - z;
        m_core = m_atom - z + static_cast<double>(npart - 1);
    }
    double m_el = m_core;
    np.redm_ex = 0.0;
    // With an exotic particle of mass m, the particle moves against the core, while an electron
    // moves against the core plus the particle less the electron itself, hence the - 1. If the
    // level holds no more than one particle there is no electron to treat, and m_el = 0 makes
    // redm_el 0 as well.
    if (np.iparti > 0) {
        const double m = particle_mass_ratio[np.iparti];
        np.redm_ex = m_core * m / (m_core + m);
        m_el = npart > 1 ? m_core + m - 1.0 : 0.0;
    }
    // The reduced mass M m / (M + m) with the electron mass m = 1.
    np.redm_el = m_el / (m_el + 1.0);
    np.amass = m_core * phys::electron_mass_u;
    np.amnuc = m_el * phys::electron_mass_u;
    if (!print) return;
    unit6_line((fmt::ListLine() << " amnuc=" << np.atmass).str());
    unit6_line((fmt::ListLine() << " amass=" << m_nuc).str());
    unit6_line((fmt::ListLine() << " b=" << m_core).str());
    unit6_line((fmt::ListLine() << " eb=" << m_el).str());
}

// Needs iscf, nlec and the reduced masses in place, so read_scf_block calls it after the control
// items and set_masses. The deck sections read afterwards overwrite single entries, so running it
// later would wipe what the user typed.
void set_orbital_defaults(FArray<int, 1>& ido, FArray<double, 1>& zhyd, int ido_def) {
    scf_control_t& c = scf_control;
    const double z = static_cast<double>(nucleus_param.nz);
    // These arrays are filled up to maxorb, not just norb, because the SCF-input file stores them
    // at full length.
    for (int i = 1; i <= maxorb; ++i) {
        // A zero or negative iscf is handed to every orbital as its frozen code. With a positive
        // iscf all start at 0 and read_frozen sets the named ones to -1.
        c.ifrozen(i) = c.iscf <= 0 ? c.iscf : 0;
        c.lecrun(i) = c.nlec;
        c.scf_opt(i) = std::string(kOptWidth, ' ');
        set_opt(i, kOptDefault);
    }
    for (int i = 1; i <= norb(); ++i) {
        const jjqnum_rec& q = Mod_deforbit.jjqnum(i);
        zhyd(i) = z;
        ido(i) = ido_def;
        Mod_ScfState.conv_orb(1, i) = kDefaultWeight;
        // Applies only to spin-1/2 orbitals above the largest n of the first configuration; an
        // orbital-options record for the same orbital still replaces it.
        if (q.spin == 1 && q.n > Mod_ConfigParam.nmax_cfg1) set_opt(i, kOptHighN);
        const double mred = exotic_orbital(i) ? nucleus_param.redm_ex : nucleus_param.redm_el;
        const double n = static_cast<double>(std::max(q.n, 1));  // named orbitals: n taken as 1
        // Start energy of a hydrogen-like level, -Z^2 mu / (2 n^2) in atomic units. For Z = 2 and
        // mu near 1 this gives about -2 for n = 1 and -0.5 for n = 2.
        Mod_OrbStore.wfpq(i).en = -z * z * mred / (2.0 * n * n);
    }
}

// Orbitals to freeze, until a list end.  A label typed without "*" names both j subshells of
// its n l (the columns before the "*" column agree); a label with "*" names that orbital only.
void read_frozen() {
    for (;;) {
        int at_end = 0, nlen = 0;
        FIN_CH(at_end, 0, nlen);
        if (at_end != 0) return;
        const std::string lab = field_as_label();
        scf_control.laboi = lab;
        const bool star = lab.back() == '*';
        int hits = 0;
        for (int i = 1; i <= norb(); ++i) {
            const std::string& l = Mod_deforbit.laborb_jj(i);
            // Without a star only the columns before the last are compared, so "2p" freezes both
            // 2p and 2p*, while "2p*" must match in full and freezes just that one.
            if (star ? l == lab : l.compare(0, kOrbLabelWidth - 1, lab, 0, kOrbLabelWidth - 1) == 0) {
                scf_control.ifrozen(i) = -1;
                ++hits;
            }
        }
        if (hits == 0) WR_ERL(true, true, "laboi", lab, "No orbitals with this label");
    }
}

// Per-orbital options, one record per orbital, until an "end" record.  Returns false when the
// label reader failed.
bool read_orbital_options(FArray<int, 1>& ido, FArray<double, 1>& zhyd) {
    scf_control_t& c = scf_control;
    const double z = static_cast<double>(nucleus_param.nz);
    for (;;) {
        // One label per turn. The items after it depend on the kind: kind 2 has a screening value
        // next, kind 3 a run number, the others nothing; then comes an optional group of six
        // digits, a root for the B-spline solver only, and the convergence weight.
        int istat = 0, ierr = 0;
        GET_LA(c.laboi, istat, ierr);
        if (ierr != 0) return false;
        if (istat != 0) return true;
        const int i = find_orbital(c.laboi);
        if (i == 0) WR_ERL(true, true, "laboi", c.laboi, "No orbital with this label");
        const int kind = read_int();
        // The kind is stored as at least 1, but the raw value is what the tests below look at.
        ido(i) = std::max(kind, 1);
        if (kind == 2) {
            const double s = read_real();
            // The typed value is a screening: z = 10 with s = 2.5 gives an effective charge of
            // 7.5. A result of zero or below is an error.
            zhyd(i) = z - s;
            if (zhyd(i) <= 0.0) WR_ERD(true, true, "zh", zhyd(i), "Hydrogenic nuclear charge is negative");
        } else if (kind == 3) {
            const int run = read_int();
            // A run number of zero or below falls back to nlec, the default of the whole level.
            c.lecrun(i) = run <= 0 ? c.nlec : run;
        }
        OptionalGroup g;
        int d[kOptDigits + 1] = {0, 0, 0, 0, 0, 0, 0};
        // Items are positional and the loop ends at the first one missing; the digits after it
        // stay 0. Typing "4 0 1" gives d[1] = 4 and d[3] = 1, which sets d[5] to 1 below, so the
        // stored text is "401010".
        for (int k = 1; k <= kOptDigits; ++k)
            if (!g.get(d[k])) break;
        if (d[1] < 1) d[1] = 1;
        if (d[1] == 4 && d[3] == 1) d[5] = 1;
        if (d[1] == kMethBspline) {
            // Counts the orbitals given to the B-spline solver. read_scf_block clears the counter
            // before this section, so the count belongs to one level.
            ++spl_options.nspl_scf;
            d[5] = 0;
            int root = 0;
            // The root comes after all six digits. If the group closed earlier, root stays 0 and
            // the first root is taken; the weight read below is then left at its default as well.
            g.get(root);
            spl_options.iasolv(i) = root <= 0 ? 1 : root;
        }
        std::string digits;
        // Clamping keeps each option to one character from '0' to '9', so the text is six columns
        // long whatever was typed.
        for (int k = 1; k <= kOptDigits; ++k)
            digits += static_cast<char>('0' + std::clamp(d[k], 0, 9));
        set_opt(i, digits);
        double w = Mod_ScfState.conv_orb(1, i);
        if (g.get(w)) Mod_ScfState.conv_orb(1, i) = w;
        if (g.at_end < 0) return true;  // the "end" record closed the last record's items
    }
}

// Changed off-diagonal multiplier codes: triples until an "end" record.
bool read_lagrange_codes() {
    scf_control_t& c = scf_control;
    // The multiplier threshold comes ahead of the label pairs and replaces the default that
    // read_scf_block set just before the call.
    c.eps_lag = read_real();
    for (;;) {
        int istat = 0, ierr = 0;
        GET_LA(c.laboi, istat, ierr);
        if (ierr != 0) return false;
        if (istat != 0) return true;
        const int a = find_orbital(c.laboi);
        if (a == 0)
            WR_ERL(true, true, "laboi", c.laboi, "Orbital label not found to modify Lagrange parameter");
        GET_LA(c.laboi, istat, ierr);
        if (ierr != 0) return false;
        if (istat != 0) return true;
        const int b = find_orbital(c.laboi);
        if (b == 0)
            WR_ERL(true, true, "laboi", c.laboi, "Orbital label not found to modify Lagrange parameter");
        // Only the ordered pair (a, b) is changed; the entry (b, a) needs a triple of its own. A
        // repeated pair keeps the last code.
        Mod_ScfState.lagcode(a, b) = read_int();
    }
}

// B-spline virtual orbitals of a configuration-interaction run.
bool read_virtual_orbitals(FArray<int, 1>& ido) {
    scf_control_t& c = scf_control;
    rci_basis.ns = read_int();
    unit6_line((fmt::ListLine() << " Number of BSplines:" << rci_basis.ns).str());
    rci_basis.nsk = read_int();
    unit6_line((fmt::ListLine() << " Spline order:" << rci_basis.nsk).str());
    // 0 marks an orbital outside the B-spline basis, so the numbers of an earlier level must be
    // cleared before new ones are given.
    rci_basis.niorb_ci.fill(0);
    int norrci = 0;
    for (;;) {
        std::string lab;
        int nq = 0, kappa = 0, jj2 = 0, ll2 = 0, dif = 0, ipos = 0, istat = 0, ierr = 0;
        GET_OQN(lab, nq, kappa, jj2, ll2, dif, ipos, istat, ierr);
        if (ierr != 0) return false;
        if (istat != 0) break;
        ++norrci;
        unit6_line((fmt::ListLine() << " i got a new orbital:" << lab << " kappa ="
                                                        << kappa << " n =" << nq << " norrci ="
                                                        << norrci)
                                           .str());
        for (int i = 1; i <= norb(); ++i) {
            const jjqnum_rec& q = Mod_deforbit.jjqnum(i);
            // One entry takes over all orbitals of its kappa from its n upwards: an entry 3s
            // claims 3s, 4s and 5s but leaves 2s. A later entry of the same kappa overrides the
            // earlier one, so adding 5s as second entry leaves 3s and 4s with number 1 and gives
            // 5s number 2.
            if (q.kappa != kappa || q.n < nq) continue;
            ido(i) = kKindVirtual;
            set_opt(i, kOptVirtual);
            // A virtual orbital is held frozen and is not read from an earlier run; its point
            // count is set to the full grid below.
            c.ifrozen(i) = -1;
            c.lecrun(i) = 0;
            Mod_OrbStore.wfpq(i).np = grid_param.npts;
            rci_basis.niorb_ci(i) = norrci;
        }
    }
    for (int i = 1; i <= norb(); ++i)
        unit6_line(
                        (fmt::ListLine() << " ior =" << i << " label =" << Mod_deforbit.laborb_jj(i)
                                         << " ido = " << ido(i) << " numfil =" << c.lecrun(i)
                                         << " wfpq%np =" << Mod_OrbStore.wfpq(i).np)
                            .str());
    return true;
}

// The body of IN4_KWRVZOQ; false when a label read failed (the file is then not written).
bool read_scf_block(FArray<int, 1>& ido, FArray<double, 1>& zhyd, int& ido_def) {
    scf_control_t& c = scf_control;
    const int nconf = Mod_ConfigParam.nconf;
    const int iener = run_options.iener;

    c.icmul = read_int();
    // The order of these tests matters, since the later ones win. A single configuration gives 0,
    // a typed value above 1 other than 3 becomes 1, and then the two energy modes set their own
    // value whatever was typed.
    if (nconf == 1) c.icmul = 0;
    if (c.icmul > 1 && c.icmul != 3) c.icmul = 1;
    if (iener == kEnerEal) c.icmul = -2;
    if (iener == kEnerRci) {
        c.icmul = 0;
        // Configuration interaction carries the eigenstate number as a negative value. IN3_KWRVZOQ
        // must have set neigv before this, and SCF_STAGE_INPUT applies the same sign on later
        // passes.
        Mod_ConfigParam.neigv = -std::abs(Mod_ConfigParam.neigv);
    }
    scf_misc.iprt_expr = 0;
    {
        OptionalGroup g;
        g.get(scf_misc.iprt_expr);
    }

    // Uses icmul after the corrections above. The extended-average-level mode has -2 by now and so
    // gets one step even with several configurations.
    const int ndefault = (nconf > 1 && c.icmul >= 0) ? kDefaultStepsMulti : 1;
    FArray<double, 1>& cw = level_state.cw;
    // Reallocated only when missing or too small, and then at maxncf. With one configuration its
    // weight is 1; with more, all weights start at 0.
    if (!cw.allocated() || static_cast<int>(cw.size()) < std::max(nconf, 1)) cw.allocate(maxncf);
    cw.fill(0.0);
    if (nconf == 1) cw(1) = 1.0;
    set_orbital_flags();

    // Defaults for the optional items below, set first because a group that ends early leaves its
    // remaining targets as they are.
    c.nlec = c.nec = c.sw_dw = c.sw_acc = 0;
    scf_misc.iprt_int = 0;
    c.DEmax = kDefaultDEmax;
    solver_state.isingle = 0;
    c.scale = kDefaultScale;

    c.iscf = read_int();
    // The typed iscf is still read, to keep the deck in step, and then overruled: -1 freezes every
    // orbital through set_orbital_defaults and skips read_frozen.
    if (iener == kEnerRci) c.iscf = -1;
    // ido_def and nsat_max get no default here: left out, they keep what the previous level (or
    // case) left; before the first level of the run that is 0 (made 1 below) and 40.
    {
        OptionalGroup g;
        // The && chain reads the items in this fixed order and stops at the first missing one. An
        // item can therefore be typed only if all those before it are typed too.
        g.get(ido_def) && g.get(c.nlec) && g.get(c.nec) && g.get(c.sw_dw) && g.get(c.nsat_max) &&
            g.get(scf_misc.iprt_int) && g.get(c.sw_acc);
    }
    if (ido_def <= 0) ido_def = 1;
    if (c.nsat_max <= 0) c.nsat_max = kDefaultNsatMax;
    solver_state.max_eadj = c.nsat_max;
    if (c.sw_acc != 0) c.sw_acc = 1;
    c.ido_def = ido_def;
    // A counted error pending here still lets the whole block be read and the SCF-input file be
    // written: the error fails the pass, and a later pass finds the file complete.

    read_steps(ndefault);
    c.lmag_opt = read_yn();
    if (read_yn()) {
        c.DEmax = read_real();
        OptionalGroup g;
        g.get(c.scale);
    }
    // The masses come first because the start energies in set_orbital_defaults use the reduced
    // masses.
    set_masses();
    set_orbital_defaults(ido, zhyd, ido_def);
    if (c.iscf > 0) read_frozen();

    spl_options.nspl_scf = 0;
    if (read_yn() && !read_orbital_options(ido, zhyd)) return false;

    // Index 5 is the sixth option digit. The flags are taken after the orbital-options section,
    // which may have changed that digit.
    for (int i = 1; i <= maxorb; ++i) c.l_opt5(i) = c.scf_opt(i)[5] != '0' ? 1 : 0;
    Mod_ScfState.epslag.fill(0.0);
    // Every pair starts with the default code, so read_lagrange_codes has to follow; it changes
    // only the pairs named in the deck.
    Mod_ScfState.lagcode.fill(kLagcodeDefault);
    c.eps_lag = kEpsLagDefault;
    if (read_yn() && !read_lagrange_codes()) return false;

    if (iener == kEnerRci && run_options.ispl_ci != 0 && !read_virtual_orbitals(ido)) return false;

    const int ios = fio::open(io_units.iscr_scfin, "", fio::Status::Scratch, fio::Form::Unformatted);
    if (ios != 0) WR_OPEN(io_units.iscr_scfin, ios);
    // Written last, once all sections have been read, so the file holds the corrected values and
    // not the typed ones; later passes of this level start from it.
    WRITE_SCF_INPUT(ido, zhyd);
    return true;
}

// ---- eigenstate selection -----------------------------------------------------------------

std::string right18(std::string_view s) {
    // Trims blanks on both sides, then cuts from the left if the text is still too long, so the
    // end of a label with its "#" and number survives. "  AB#2 " becomes 14 blanks followed by
    // "AB#2"; a blank text gives 18 blanks.
    std::size_t b = s.find_first_not_of(' ');
    std::size_t e = s.find_last_not_of(' ');
    std::string t = b == std::string_view::npos ? std::string() : std::string(s.substr(b, e - b + 1));
    if (t.size() > kLevLabelWidth) t = t.substr(t.size() - kLevLabelWidth);
    return std::string(kLevLabelWidth - t.size(), ' ') + t;
}

// The 18-character right-justified upper-case form of a typed label (its last 18 characters).
std::string level_label_key(const std::string& field) {
    std::string up = field;
    // The cast to unsigned char is needed because toupper is undefined for negative char values
    // other than EOF.
    for (char& ch : up) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return right18(up);
}

// The part of a label before its "#", right-justified in 18 characters; blank when the label
// has no "#" or nothing before it (such a name matches no level).
std::string level_label_name(const std::string& label) {
    const std::size_t h = label.find('#');
    if (h == std::string::npos) return std::string(kLevLabelWidth, ' ');
    return right18(std::string_view(label).substr(0, h));
}

// The running number after "#" (its leading digits; 0 when there are none).
int running_number(const std::string& label) {
    const std::size_t h = label.find('#');
    if (h == std::string::npos) return 0;
    long n = 0;
    for (std::size_t k = h + 1; k < label.size() && std::isdigit(static_cast<unsigned char>(label[k])); ++k) {
        n = n * 10 + (label[k] - '0');
        // Stops the sum from overflowing on a long digit string. The value is then above a
        // million, which select_by_label rejects as long as fewer states match.
        if (n > 1000000) break;
    }
    return static_cast<int>(n);
}

// Stores the selection under its level, because Mod_ConfigParam and neigvsel_ind are shared and
// the next level's input overwrites them. restore_selection is the counterpart used on later
// passes.
void keep_selection(int ilev) {
    Mod_LevLoop.nb_neigvsel_lev(ilev) = Mod_ConfigParam.nb_neigvsel;
    Mod_LevLoop.labsel_lev(ilev) = Mod_ConfigParam.labsel;
    Mod_LevLoop.labsel_base_lev(ilev) = Mod_ConfigParam.labsel_base;
    FArray<int, 1>& own = Mod_LevLoop.neigvsel_lev(ilev);
    // Reset first, so that a level without a label selection does not keep an index list from
    // before.
    own = FArray<int, 1>();
    if (Mod_ConfigParam.nb_neigvsel > 0) own = Mod_LevLoop.neigvsel_ind;
}

// Brings back the label, its base name and the index list of this level. It does not set neigv,
// which the caller handles separately. With no selected states neigvsel_ind is left unallocated.
void restore_selection(int ilev) {
    Mod_ConfigParam.nb_neigvsel = Mod_LevLoop.nb_neigvsel_lev(ilev);
    Mod_ConfigParam.labsel = Mod_LevLoop.labsel_lev(ilev);
    Mod_ConfigParam.labsel_base = Mod_LevLoop.labsel_base_lev(ilev);
    if (Mod_LevLoop.neigvsel_ind.allocated()) free_checked(Mod_LevLoop.neigvsel_ind, "neigvsel_ind");
    const int nb = Mod_ConfigParam.nb_neigvsel;
    if (nb > 0) {
        allocate_checked(Mod_LevLoop.neigvsel_ind, "neigvsel_ind", nb);
        for (int k = 1; k <= nb; ++k) Mod_LevLoop.neigvsel_ind(k) = Mod_LevLoop.neigvsel_lev(ilev)(k);
    }
}

// Lists which eigenstate each level follows in each pass, and is built only when some level asked
// for "ALL". Without that lneigv_ar is not set here and no table is allocated.
void build_pass_table(int ilev) {
    eig_loop_t& e = eig_loop;
    FArray<int, 2>& tab = Mod_LevLoop.neigv_ar;
    if (state_pair.nlev == 1) {
        // With one level the passes simply run through its nconf states: pass p follows state p.
        if (!e.lloop_lev(1)) return;
        e.npass = Mod_ConfigParam.nconf;
        allocate_checked(tab, "neigv_ar", 1, e.npass);
        for (int p = 1; p <= e.npass; ++p) tab(1, p) = p;
        e.lneigv_ar = true;
        return;
    }
    // With two levels the table needs the counts of both, so nothing is built until level 2 has
    // read its selection.
    if (ilev != 2 || !(e.lloop_lev(1) || e.lloop_lev(2))) return;
    // A level that does not loop has count 1. If level 1 loops over 3 states and level 2 stays on
    // state 2, there are 3 passes: (1,2), (2,2), (3,2). If they loop over 3 and 2 states there are
    // 6, with level 1 running fastest: (1,1), (2,1), (3,1), (1,2), (2,2), (3,2).
    e.npass = e.ncount_lev(1) * e.ncount_lev(2);
    allocate_checked(tab, "neigv_ar", 2, e.npass);
    int p = 0;
    for (int r = 1; r <= e.ncount_lev(2); ++r)
        for (int t = 1; t <= e.ncount_lev(1); ++t) {
            ++p;
            tab(1, p) = e.lloop_lev(1) ? t : e.neigv_lev(1);
            tab(2, p) = e.lloop_lev(2) ? r : e.neigv_lev(2);
        }
    e.lneigv_ar = true;
}

void select_by_label(int ilev) {
    Mod_ConfigParam_t& cp = Mod_ConfigParam;
    const std::string base = cp.labsel_base;
    // level_label_name returns blanks for a label without "#", so a blank base would match every
    // such level. This test makes a blank base match none.
    const bool named = base.find_first_not_of(' ') != std::string::npos;
    int nb = 0;
    for (int k = 1; k <= cp.nconf && named; ++k)
        if (level_label_name(Mod_JEigen.lablev(k)) == base) ++nb;
    if (nb == 0)
        WR_ERL(true, true, "labsel", cp.labsel, "Label of state selected for convergence does not exist");
    if (Mod_LevLoop.neigvsel_ind.allocated()) free_checked(Mod_LevLoop.neigvsel_ind, "neigvsel_ind");
    // The matches are counted first and collected in a second scan, so the list has exactly nb
    // entries, in ascending order of k.
    allocate_checked(Mod_LevLoop.neigvsel_ind, "neigvsel_ind", nb);
    int j = 0;
    for (int k = 1; k <= cp.nconf; ++k)
        if (level_label_name(Mod_JEigen.lablev(k)) == base) Mod_LevLoop.neigvsel_ind(++j) = k;
    cp.nb_neigvsel = nb;
    const int n = running_number(cp.labsel);
    if (n < 1 || n > nb)
        WR_ERL(true, true, "labsel", cp.labsel, "Selected energy position for convergence in error");
    // neigv becomes the position among the matching states, not the index among all nconf states.
    // For "AB#2" it is 2, and neigvsel_ind(2) holds the index of the second state whose name is
    // AB.
    cp.neigv = n;
    eig_loop.neigv_lev(ilev) = n;
}

}  // namespace

// Reads which eigenstate the level converges on. A nonzero number is taken directly; 0 announces a
// label, either "ALL" to loop over every state or a name with "#" and a running number. The level
// labels and nconf must be known by now, and for two levels the call for level 1 must precede that
// for level 2, since the pass table combines both.
void IN3_KWRVZOQ(int ilev) {
    NameGuard guard("in3_kwrvzoq");
    Mod_ConfigParam_t& cp = Mod_ConfigParam;
    eig_loop_t& e = eig_loop;
    const bool eal = run_options.iener == kEnerEal;

    cp.nb_neigvsel = 0;
    cp.labsel = std::string(kLevLabelWidth, ' ');
    cp.labsel_base = std::string(kLevLabelWidth, ' ');
    cp.neigv = read_int();
    if (eal && cp.neigv == 0)
        WR_ERM(true, true, "For EAL (Extended Average Level) mode neigv must not be zero");
    e.ncount_lev(ilev) = 1;
    e.lloop_lev(ilev) = 0;
    e.neigv_lev(ilev) = cp.neigv;

    if (cp.neigv == 0) {
        int at_end = 0, nlen = 0;
        FIN_CH(at_end, 0, nlen);
        if (at_end != 0)
            WR_ERM(true, true, "Unable to read state label for which convergence is to be achieved");
        cp.labsel = level_label_key(current_field());
        // The label is upper case by now, so "all" works too. The text is searched for anywhere in
        // the label, which means a name that merely contains ALL also starts the loop.
        if (cp.labsel.find("ALL") != std::string::npos) {
            e.lloop_lev(ilev) = 1;
            e.ncount_lev(ilev) = cp.nconf;
            e.neigv_lev(ilev) = 1;
            cp.neigv = 1;
        } else {
            cp.labsel_base = level_label_name(cp.labsel);
            select_by_label(ilev);
        }
    }
    build_pass_table(ilev);
    // The magnitude is tested because a negative number is a valid choice. The
    // extended-average-level mode is exempt and accepts larger values.
    if (!eal && std::abs(cp.neigv) > cp.nconf)
        WR_ERI(true, true, "neigv", cp.neigv, "Absolute value greater than nconf");
    keep_selection(ilev);
}

// Reads the rest of the level's SCF input and saves it on a scratch unit of its own. Must follow
// IN3_KWRVZOQ, whose neigv it may turn negative.
void IN4_KWRVZOQ(FArray<int, 1>& ido, FArray<double, 1>& zhyd, int& ido_def, int ilev) {
    NameGuard guard("in4_kwrvzoq");
    // The unit depends on ilev so that the files of two levels exist side by side. SCF_STAGE_INPUT
    // uses the same formula to find the file again.
    io_units.iscr_scfin = io_units.iscr0 + kScfInputUnitOffset + ilev;
    read_scf_block(ido, zhyd, ido_def);
    guard.release();  // popped by the SCF stage
}

// Writes four records whose item order and sizes READ_SCF_INPUT repeats exactly. A field added,
// moved or resized here needs the same change there, including the expected record length.
void WRITE_SCF_INPUT(const FArray<int, 1>& ido, const FArray<double, 1>& zhyd) {
    const scf_control_t& c = scf_control;
    const int unit = io_units.iscr_scfin;
    const int n = norb();
    fio::RecordWriter w(unit);
    w.i4(c.icmul).i4(scf_misc.iprt_expr).i4(c.iscf).i4(c.ido_def).i4(c.nlec).i4(c.nec).i4(c.sw_dw);
    w.i4(c.nsat_max).i4(scf_misc.iprt_int).i4(c.sw_acc).i4(c.nbstep).l4(c.lmag_opt);
    w.r8(c.DEmax).r8(c.scale).r8(c.eps_lag).i4(c.iodl);
    w.write();

    // All maxstep steps are written, not just nbstep, so the record length does not depend on the
    // deck.
    for (int s = 1; s <= maxstep; ++s) {
        const scf_step& st = scf_steps.step(s);
        w.r8(st.cmix).r8(st.xscale_coul).r8(st.xscale_breit);
    }
    for (int s = 1; s <= maxstep; ++s) w.r8(scf_steps.step(s).zstep).r8(scf_steps.step(s).thresh);
    for (int s = 1; s <= maxstep; ++s) {
        const scf_step& st = scf_steps.step(s);
        w.i4(st.meth_sw).i4(st.offd_sw).i4(st.iter_fac);
    }
    for (int i = 1; i <= maxorb; ++i) w.i4(c.ifrozen(i));
    for (int i = 1; i <= n; ++i) w.r8(zhyd(i));
    w.write();

    for (int i = 1; i <= n; ++i) w.i4(ido(i));
    for (int i = 1; i <= maxorb; ++i) w.i4(c.lecrun(i));
    for (int i = 1; i <= maxorb; ++i) w.chars(c.scf_opt(i), static_cast<int>(kOptWidth));
    for (int i = 1; i <= n; ++i)
        for (int r = 1; r <= 3; ++r) w.r8(Mod_ScfState.conv_orb(r, i));
    // The first index runs fastest here and in the read-back; swapping the loops on one side alone
    // would transpose the codes, which are not symmetric.
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) w.i4(Mod_ScfState.lagcode(i, j));
    for (int i = 1; i <= n; ++i) w.i4(Mod_ScfState.iorb_flag(i));
    for (int i = 1; i <= maxorb; ++i) w.l4(c.l_opt5(i) != 0);
    w.write();

    // Record 4: the B-spline solver's orbitals and roots and the configuration-interaction
    // basis, so that a later pass of the level keeps its own (the other level may have read
    // different ones meanwhile).
    w.i4(spl_options.nspl_scf);
    for (int i = 1; i <= maxorb; ++i) w.i4(spl_options.iasolv(i));
    w.i4(rci_basis.ns).i4(rci_basis.nsk);
    for (int i = 1; i <= maxorb; ++i) w.i4(rci_basis.niorb_ci(i));
    w.write();
}

// Restores what WRITE_SCF_INPUT saved for this level. The unit must already be set, the arrays
// allocated for norb orbitals, and norb the same as when the file was written, because the record
// lengths are computed from it.
void READ_SCF_INPUT(FArray<int, 1>& ido, FArray<double, 1>& zhyd) {
    scf_control_t& c = scf_control;
    const int unit = io_units.iscr_scfin;
    const int n = norb();
    // Eleven integers, one logical, three reals and one more integer: 44 + 4 + 24 + 4 = 76 bytes.
    constexpr std::size_t kRec1 = 11 * 4 + 4 + 3 * 8 + 4;
    const std::size_t rec2 = (3 + 2) * maxstep * 8 + 3 * maxstep * 4 + maxorb * 4 + n * 8;
    const std::size_t rec3 = n * 4 + maxorb * 4 + maxorb * kOptWidth + 3 * n * 8 + n * n * 4 +
                             n * 4 + maxorb * 4;
    constexpr std::size_t kRec4 = (1 + maxorb + 2 + maxorb) * 4;
    fio::rewind(unit);
    fio::RecordReader r(unit);
    // Fetches the next record and compares its length with the expected one before any field is
    // taken out, so a file of another layout is reported instead of being decoded into wrong
    // values.
    auto load = [&](std::size_t expected, int record) {
        if (r.read() != 0 || r.size() != expected)
            WR_ERI(true, true, "record", record, "SCF input of this level cannot be read back from its file");
    };
    load(kRec1, 1);
    c.icmul = r.i4();
    scf_misc.iprt_expr = r.i4();
    c.iscf = r.i4();
    c.ido_def = r.i4();
    c.nlec = r.i4();
    c.nec = r.i4();
    c.sw_dw = r.i4();
    c.nsat_max = r.i4();
    if (c.nsat_max <= 0) c.nsat_max = kDefaultNsatMax;
    // The solver's adjustment limit is not in the file, so it is derived again from nsat_max as in
    // read_scf_block.
    solver_state.max_eadj = c.nsat_max;
    scf_misc.iprt_int = r.i4();
    c.sw_acc = r.i4();
    c.nbstep = r.i4();
    c.lmag_opt = r.l4();
    c.DEmax = r.r8();
    c.scale = r.r8();
    c.eps_lag = r.r8();
    c.iodl = r.i4();

    load(rec2, 2);
    for (int s = 1; s <= maxstep; ++s) {
        scf_step& st = scf_steps.step(s);
        st.cmix = r.r8();
        st.xscale_coul = r.r8();
        st.xscale_breit = r.r8();
    }
    for (int s = 1; s <= maxstep; ++s) {
        scf_steps.step(s).zstep = r.r8();
        scf_steps.step(s).thresh = r.r8();
    }
    for (int s = 1; s <= maxstep; ++s) {
        scf_step& st = scf_steps.step(s);
        st.meth_sw = r.i4();
        st.offd_sw = r.i4();
        st.iter_fac = r.i4();
    }
    for (int i = 1; i <= maxorb; ++i) c.ifrozen(i) = r.i4();
    for (int i = 1; i <= n; ++i) zhyd(i) = r.r8();

    load(rec3, 3);
    for (int i = 1; i <= n; ++i) ido(i) = r.i4();
    for (int i = 1; i <= maxorb; ++i) c.lecrun(i) = r.i4();
    for (int i = 1; i <= maxorb; ++i) c.scf_opt(i) = r.chars(static_cast<int>(kOptWidth));
    for (int i = 1; i <= n; ++i)
        for (int k = 1; k <= 3; ++k) Mod_ScfState.conv_orb(k, i) = r.r8();
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) Mod_ScfState.lagcode(i, j) = r.i4();
    for (int i = 1; i <= n; ++i) Mod_ScfState.iorb_flag(i) = r.i4();
    for (int i = 1; i <= maxorb; ++i) c.l_opt5(i) = r.l4() ? 1 : 0;

    load(kRec4, 4);
    spl_options.nspl_scf = r.i4();
    for (int i = 1; i <= maxorb; ++i) spl_options.iasolv(i) = r.i4();
    rci_basis.ns = r.i4();
    rci_basis.nsk = r.i4();
    for (int i = 1; i <= maxorb; ++i) rci_basis.niorb_ci(i) = r.i4();
}

// Prepares everything the SCF stage of a level needs. The work arrays are sized for the current
// orbitals; then the first pass reads the deck through IN3_KWRVZOQ and IN4_KWRVZOQ, and later
// passes take the selection from Mod_LevLoop and the rest from the scratch file, since the deck
// has already been consumed.
void SCF_STAGE_INPUT(int ilev) {
    io_units.iscr_scfin = io_units.iscr0 + kScfInputUnitOffset + ilev;
    const int n = norb();
    Mod_ScfState_t& s = Mod_ScfState;
    // The arrays of the preceding level or pass are freed first, because norb may differ and the
    // allocations below expect unallocated arrays.
    SCF_STAGE_RELEASE();
    // One multiplier for each unordered pair of orbitals: 4 orbitals give 6, a single orbital
    // gives 0.
    s.nodl = n * (n - 1) / 2;
    allocate_checked(s.conv_orb, "conv_orb", 3, n);
    allocate_checked(s.lagcode, "lagcode", n, n);
    allocate_checked(s.iorb_flag, "iorb_flag", n);
    allocate_checked(s.epslag, "epslag", s.nodl);
    allocate_checked(s.ido, "ido", n);
    allocate_checked(s.zhyd, "zhyd", n);

    if (eig_loop.lfirst_lev(ilev)) {
        IN3_KWRVZOQ(ilev);
        IN4_KWRVZOQ(s.ido, s.zhyd, scf_control.ido_def, ilev);
        DEBUG_SUBNAM(false, "in4_kwrvzoq");
    } else {
        int& neigv = Mod_ConfigParam.neigv;
        // Table entries are positive, so the sign for configuration interaction is applied after
        // this line and not before.
        if (eig_loop.lneigv_ar) neigv = Mod_LevLoop.neigv_ar(ilev, eig_loop.ipass);
        // A configuration-interaction level follows its eigenstate with the sign the first pass
        // gave it.
        if (run_options.iener == kEnerRci) neigv = -std::abs(neigv);
        restore_selection(ilev);
        READ_SCF_INPUT(s.ido, s.zhyd);
        set_masses(false);
    }
    // Runs after both branches, because nlec and nec come from the deck on the first pass and from
    // the file later.
    INI_AT4(scf_control.nlec, scf_control.nec);
    // A harness that looks only at the input ends the run here.
    if (run_hooks.stop_after_scf_input) stop_run(kExitNormal);
}

// Each array is tested before it is freed, so the call is harmless when nothing is allocated or
// when it is repeated. It also drops the shared neigvsel_ind; the level's own list in neigvsel_lev
// stays, and restore_selection rebuilds the shared one from it.
void SCF_STAGE_RELEASE() {
    Mod_ScfState_t& s = Mod_ScfState;
    if (s.conv_orb.allocated()) free_checked(s.conv_orb, "conv_orb");
    if (s.lagcode.allocated()) free_checked(s.lagcode, "lagcode");
    if (s.iorb_flag.allocated()) free_checked(s.iorb_flag, "iorb_flag");
    if (s.epslag.allocated()) free_checked(s.epslag, "epslag");
    if (s.ido.allocated()) free_checked(s.ido, "ido");
    if (s.zhyd.allocated()) free_checked(s.zhyd, "zhyd");
    if (Mod_LevLoop.neigvsel_ind.allocated()) free_checked(Mod_LevLoop.neigvsel_ind, "neigvsel_ind");
}

}  // namespace krv
