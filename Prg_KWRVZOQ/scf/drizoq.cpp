// The SCF stage of a level: input, canonical order, starting or file orbitals, the energy
// expression, the set-up report, the SCF, the post-SCF tables, the corrections, the total-energy
// table and the requested radial output.
#include "Prg_KWRVZOQ/scf/drizoq.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/run_stop.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/energy_expression/mixing_step.h"
#include "Prg_KWRVZOQ/energy_expression/scf_lists.h"
#include "Prg_KWRVZOQ/modules/alloc_checks.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/energy_table.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_KWRVZOQ/modules/mod_levloop.h"
#include "Prg_KWRVZOQ/modules/mod_orbsort.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/physical_constants.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/modules/scf_steps.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/modules/spl_options.h"
#include "Prg_KWRVZOQ/qed/level_corrections.h"
#include "Prg_KWRVZOQ/radial/nucpot_bld.h"
#include "Prg_KWRVZOQ/radial/orbital_store.h"
#include "Prg_KWRVZOQ/radial/radial_integrals.h"
#include "Prg_KWRVZOQ/radial/wavefile.h"
#include "Prg_KWRVZOQ/run/run_files.h"
#include "Prg_KWRVZOQ/run/scf_input.h"
#include "Prg_KWRVZOQ/scf/file_checks.h"
#include "Prg_KWRVZOQ/scf/iwfrdf.h"
#include "Prg_KWRVZOQ/scf/lagrdf.h"
#include "Prg_KWRVZOQ/scf/p2mhdf.h"
#include "Prg_KWRVZOQ/scf/resrdf.h"
#include "Prg_KWRVZOQ/scf/scfkrv.h"
#include "Prg_KWRVZOQ/scf/sorrdf.h"
#include "Prg_KWRVZOQ/scf/tabkrv.h"
#include "Prg_KWRVZOQ/scf/uwfrdf.h"

namespace krv {

namespace {

// Takes one level from its input to its total energy, with DRIZOQ driving the helpers above it as
// stages. Input and file reading fill shared module state (orbital store, mixing coefficients,
// multipliers), the iteration works on that state, and post_scf turns it into the rows of
// energy_table, which are printed and go with the wavefunction run. g_state carries values between
// these stages and from one call to the next. The error count nerr is tested before the set-up,
// before the iteration and after it, so a level with an error skips the later stages but still
// goes through the clean-up.
constexpr int kIscfNoIterations = -2;  // iscf at or below it: nothing after the set-up report
constexpr int kEnerEal = 2;
constexpr int kEnerRci = 3;
constexpr int kVirtualSetsNone = 0;
constexpr double hartree_per_ev = phys::hartree_per_ev;
constexpr double kRydberg = 109737.31568525;
constexpr int kConstantsYear = 2004;
constexpr double kPi = 3.14159265358979323846;

// The values kept from one call to the next: the mixing-coefficient rule read with the energy
// expression and what the file run gave.
struct DriverState {
    // INKWRV receives thr_cw and fac_cw and SCFKRV uses them. DRIZOQ does not reset them, so a
    // later pass starts with the values of the pass before.
    double thr_cw = 0.0;
    double fac_cw = 0.0;
    int ncw_read = 0;
    // Outcome of SCFKRV, set to 0 at the start of DRIZOQ. 0 prints no warning, 1 and 3 have their
    // own text in warning_banner, and other values share the per-orbital text.
    int code = 0;
    // Results of HYDQED, indexed from 0, while the table rows count from 1. post_scf converts them
    // to hartree as it copies them.
    std::array<double, 14> h{};
    bool no_realqed = true;
    double e_res = 0.0;
};
DriverState g_state;

ScfIterationFn g_iteration = nullptr;

double& row(int k) { return energy_table.value(k); }

bool exotic(int j) { return Mod_deforbit.jjqnum(j).dif == kDifExotic; }

// Mass in electron masses. A particle code outside 1 to 7 gives 1, which also keeps the table
// lookup in range.
double particle_mass() {
    const int ip = nucleus_param.iparti;
    return ip >= 1 && ip <= 7 ? particle_mass_ratio[ip] : 1.0;
}

// Later passes of the level: the store is empty, the multipliers start from 0 and the mixing
// coefficients from the input's.
void restart_pass() {
    // Setting np to 0 empties an orbital while its arrays stay allocated.
    for (int i = 1; i <= Mod_deforbit.norb; ++i) Mod_OrbStore.wfpq(i).np = 0;
    Mod_ScfState.epslag.fill(0.0);
    FArray<double, 1>& cw = level_state.cw;
    if (!cw.allocated()) cw.allocate(maxncf);
    cw.fill(0.0);
    // A single configuration has the trivial expansion, so its coefficient is 1 from the start.
    if (Mod_ConfigParam.nconf == 1) cw(1) = 1.0;
}

// The wavefunction runs of a two-level case: the second level always goes to a run after the
// one that holds the first level's orbitals.
void number_runs(int ilev, int nlev) {
    scf_control_t& c = scf_control;
    // irun_lev1 remembers where the first level's orbitals are: the output run nec if one is asked
    // for, otherwise the input run nlec. With neither given, output to run 1 is switched on so
    // that the second level has a run to follow.
    if (ilev == 1 && nlev == 2) {
        if (c.nec > 0) {
            c.irun_lev1 = c.nec;
        } else if (c.nlec > 0) {
            c.irun_lev1 = c.nlec;
        } else {
            c.nec = 1;
            c.irun_lev1 = 1;
        }
    } else if (ilev > 1 && c.nec <= c.irun_lev1) {
        // With irun_lev1 = 3, a second level asking for run 0 or 2 is moved to run 4, while a
        // request for run 5 stays as it is.
        c.nec = c.irun_lev1 + 1;
    }
}

// Orbitals and mixing coefficients from the input wavefunction file.
void file_orbitals() {
    Mod_RadMesh_t& M = Mod_RadMesh;
    origin_series_t& S = origin_series;
    const int nconf = Mod_ConfigParam.nconf;
    FILBRE(scf_control.nlec, Mod_deforbit.norb, M.p, S.ser_p, M.q, S.ser_q, grid_param.npts, nser,
           &Mod_ScfState.ido, &Mod_ScfState.cfread);
    double e_file = 0.0;
    int& ncw = g_state.ncw_read;
    // ncw refers to g_state.ncw_read, so the count read here also reaches SCFKRV later.
    FILBRM(ncw, nconf, e_file);
    const int icmul = scf_control.icmul;
    // When ido_def is above 4 the file's count must equal the level's, and on a mismatch no
    // coefficient is copied.
    if (scf_control.ido_def > 4 && ncw != nconf) {
        WR_ERI(true, true, "ncfcwo", ncw, "Number of configurations read on file not correct for ndep=4");
    } else {
        // More coefficients than configurations are accepted only for the other icmul values. With
        // icmul = 0, ncw = 5 and nconf = 3, the first three are copied and two are dropped. With
        // ncw = 2 and nconf = 3, the third keeps the value it had before the call.
        if (ncw > nconf && std::abs(icmul) == 1)
            WR_ERI(true, true, "ncfcwo", ncw,
                   " too many coefficients read for ABS(icmul)=1. Use icmul=0 to rediagonalize");
        if (ncw > nconf && icmul >= 4)
            WR_ERI(true, true, "ncfcwo", ncw,
                   " too many coefficients read for icmul=4. USe of threshold value cannot work");
        // Positionally, and never past the level's own CSFs.
        for (int c = 1; c <= std::min(ncw, nconf); ++c) level_state.cw(c) = Mod_ScfState.cwread(c);
    }
    if (Mod_ScfState.cwread.allocated()) free_checked(Mod_ScfState.cwread, "cwread");
}

bool ci_basis_requested() {
    // The virtual basis matters only if splines are enabled for the CI and the RCI energy is
    // chosen. One orbital with a nonzero niorb_ci is then enough.
    if (run_options.ispl_ci == 0 || run_options.iener != kEnerRci) return false;
    for (int i = 1; i <= Mod_deforbit.norb; ++i)
        if (rci_basis.niorb_ci(i) != kVirtualSetsNone) return true;
    return false;
}

void warning_banner(int code) {
    const char* cause = code == 1   ? " **********     energy has converged but not radial wavefunction *********"
                        : code == 3 ? " **********     Too many iterations in the last cycle            *********"
                                    : " **********     Too many iterations for a given orbital          *********";
    // The five banner lines are added to the line count before WR_TITL is called, so the page
    // check already includes them.
    listing_state.nline += 5;
    WR_TITL(false);
    for (const char* t : {" **********     WARNING *** WARNING *** WARNING *** WARNING      **********",
                          " **********     A non-fatal error condition has been detected    **********", cause,
                          " **********               CHECK ACCURACY OF RESULT               *********",
                          " **********     WARNING *** WARNING *** WARNING *** WARNING      *********"})
        listing(std::string(" ") + t);
}

// Rows 15-19: anomalous moment, recoil, relativistic recoil and the particle's size.
void corrections() {
    const nucleus_param_t& nuc = nucleus_param;
    const int norb = Mod_deforbit.norb;
    const int ip = nuc.iparti;
    const double mp = particle_mass();

    row(15) = 0.0;
    // GM2PBA is summed over the exotic orbitals, weighted by occupation. For other particle codes
    // the row stays 0 and energy_table_print leaves it out.
    if (ip == 2 || ip == 5)
        for (int j = 1; j <= norb; ++j)
            if (exotic(j)) row(15) += GM2PBA(j, mp, ip) * Mod_OrbStore.wfpq(j).occup;

    // Converts the mass from atomic mass units to electron masses. When ipart_nuc is negative the
    // nz electrons are taken off, which leaves the nuclear mass without a binding correction.
    double big_m = nuc.atmass * phys::me_per_u;
    if (nuc.ipart_nuc < 0) big_m -= nuc.nz;
    const double alpha = solver_state.alpha;
    const double c2 = 1.0 / (alpha * alpha);
    const double z = solver_state.zsolv;
    row(16) = 0.0;
    row(17) = 0.0;
    row(18) = 0.0;
    TraceState& t = Mod_TracErr;
    const int nerr_saved = t.nerr;  // a Bethe-logarithm notice must not end the run
    for (int j = 1; j <= norb; ++j) {
        const wfpq_rec& w = Mod_OrbStore.wfpq(j);
        const jjqnum_rec& q = Mod_deforbit.jjqnum(j);
        // An exotic orbital uses the particle's mass and reduced mass, an electron orbital the
        // electron's, so both kinds can be summed in one loop.
        const double mj = exotic(j) ? mp : 1.0;
        const double mu = exotic(j) ? nuc.redm_ex : nuc.redm_el;
        // The lower bound of 1 keeps the divisions by n cubed finite.
        const double n = std::max(q.n, 1);
        row(16) -= w.occup * w.en * w.en / (2.0 * (big_m + mj) * c2);
        // This term is left out for s orbitals. The bracket changes sign within a doublet: for
        // p1/2 (jj2 = 1, l = 1) it is 1/2 - 1/3 = 1/6, for p3/2 it is 1/4 - 1/3 = -1/12.
        if (q.l >= 1)
            row(17) += w.occup * mu * mu * mu * std::pow(z, 4) * phys::alpha2 *
                       (1.0 / (q.jj2 + 1.0) - 1.0 / (2.0 * q.l + 1.0)) / (big_m * big_m * n * n * n);
        // tl holds the part that exists only for l = 0: the logarithm of Z alpha, the constant and
        // the mass logarithms. For higher l the Bethe logarithm and AFUNC remain.
        double tl = 0.0;
        if (q.l == 0) {
            const double m2 = big_m * big_m;
            tl = std::log(1.0 / ((z * alpha) * (z * alpha))) / 3.0 - 1.0 / 9.0 -
                 2.0 * (m2 * std::log(mj / mu) - mj * mj * std::log(big_m / mu)) / (m2 - mj * mj);
        }
        bool found = false;
        const double beta = BETHELOG(q.n, q.l, found);
        // Only this orbital's share of row 18 is dropped; its shares of rows 16 and 17 are already
        // added and the other orbitals still count.
        if (!found) {
            listing("  warning: no bethe log to calculate Relativistic Recoil for orbital" + fmt::I(j, 4) +
                    ", corr. set to 0");
            continue;
        }
        row(18) += w.occup * std::pow(alpha, 3) * std::pow(z, 5) * mu * mu * mu *
                   (tl - (7.0 * AFUNC(q.n, q.l) + 8.0 * beta) / 3.0) / (kPi * big_m * mj * n * n * n);
    }
    t.nerr = nerr_saved;

    row(19) = 0.0;
    // The size correction needs a particle code from 2 to 5, a nuclear model nuc of at least 2 and
    // lpart_size equal to 0. Otherwise the row stays 0.
    if (ip >= 2 && ip <= 5 && exo_opts.lpart_size == 0 && nuc.nuc >= 2) {
        Mod_RadMesh_t& M = Mod_RadMesh;
        TFPPV_SERIES(origin_series.ser_sp);
        for (int k = 1; k <= grid_param.maxuse; ++k) M.sp(k) = TFPPV(M.r(k));
        // sp is a shared work array, so the points past maxuse are cleared to remove what an
        // earlier step left there.
        for (int k = grid_param.maxuse + 1; k <= grid_param.npts; ++k) M.sp(k) = 0.0;
        for (int j = 1; j <= norb; ++j)
            if (exotic(j)) row(19) += Mod_OrbStore.wfpq(j).occup * DSORDF(j, j, 0, -1, -1.0);
    }
}

std::string energy_row(const char* label, double v) {
    // v must be in hartree; the other two columns are conversions of it. A value of 1 prints about
    // 27.2114 eV and 219474.63 cm-1.
    return " " + fmt::A(label, 12) + "= " + fmt::PE(v, 17, 10) + " au" +
           fmt::F(v * phys::ev_per_hartree, 17, 5) + " eV" + "  " +
           fmt::PE(v * phys::cm_per_hartree, 17, 10) + " cm-1";
}

void energy_table_print() {
    const int ip = nucleus_param.iparti;
    const bool vp = run_options.lvp_scf;
    const std::string hyphens = " " + std::string(78, '-');
    // Rows that do not apply to this run are skipped before separators and headings are handled,
    // so the remaining rows keep their fixed numbers.
    for (int k = 1; k <= n_energy_rows; ++k) {
        if (k == 7 && vp) continue;
        if (k == 15 && ip != 2 && ip != 5) continue;
        if (k == 19 && (exo_opts.lpart_size != 0 || ip < 2 || ip > 5)) continue;
        if ((k == 26 || k == 27) && g_state.no_realqed) continue;
        if (k == 20) listing(hyphens);
        // Row 20 is the total, so rules are drawn before it and before row 21. The rows after that
        // are alternatives to the total, not further parts of it.
        if (k == 21) {
            listing(hyphens);
            listing("");
            listing("");
        }
        if (k == 26) {
            listing("");
            listing("  For ions with principal quantum numbers from all shells <3");
            listing("  Self-energy screening from QED (screening values of the QED tables)");
        }
        listing(energy_row(k == 1 && vp ? "E(Coul+VP11)" : energy_labels[k], row(k)));
    }
    // Magnetic and retardation energies count here only if they took part in the SCF; otherwise
    // they are perturbative and appear just in their own rows.
    double e_scf = row(1);
    if (run_options.lmag_scf) e_scf += row(2);
    if (run_options.lret_scf) e_scf += row(3);
    listing(hyphens);
    listing(" " + fmt::A(" Sum of all self-consistent contributions", 72));
    listing(energy_row("E(SUM_SCF)__", e_scf));
    listing(hyphens);

    const nucleus_param_t& nuc = nucleus_param;
    auto v = [](double x) { return fmt::PE(x, 17, 10); };
    listing("");
    listing("");
    listing(" Rydberg =" + v(kRydberg) + " cm-1" + fmt::X(7) + "red. Rydberg(el)=" + v(kRydberg * nuc.redm_el));
    if (ip < 1) {
        listing(" one amu =" + v(phys::me_per_u) + " e mass" + fmt::X(9) + "atomic mass =" + v(nuc.atmass));
    } else {
        listing(" one amu =" + v(phys::me_per_u) + fmt::X(12) + "red. Rydberg(ex)=" + v(kRydberg * nuc.redm_ex));
        listing(" ex mass =" + v(particle_mass()) + " e mass" + fmt::X(9) + "atomic mass =" + v(nuc.atmass));
    }
    listing(" one a.u.=" + v(phys::ev_per_hartree) + " eV" + fmt::X(9) + " speed of light =" +
            v(1.0 / solver_state.alpha));
    const std::string stars(17, '*');
    listing(" " + stars + " Fundamental Constants from year " + fmt::I(kConstantsYear, 4) + " " + stars);
    listing(" " + std::string(72, '*'));
}

// Everything after a successful SCF: multipliers, tables, corrections, the energy table and the
// mixing block of the wavefunction run.  Returns the level's total energy.
double post_scf() {
    Mod_ScfState_t& s = Mod_ScfState;
    FArray<double, 1>& e = s.ecomp;
    if (g_state.code != 0) warning_banner(g_state.code);
    // DRIZOQ lets only iscf above -2 reach this point, so the test means iscf = -1.
    if (scf_control.iscf < 0) LAGRDF(0, cofang_counts.nbmag_st);
    if (run_options.lbreit_ci) HDIPCI();
    TABKRV();

    const bool mag = run_options.lmag_scf, ret = run_options.lret_scf;
    // e(7) collects what the SCF included and e(6) what was added afterwards. Each Breit part goes
    // to exactly one of them, so e(6) + e(7) is the same sum whatever the two flags are.
    e(7) = e(8) + e(9) + e(10) + (mag ? e(12) : 0.0) + (ret ? e(13) : 0.0);
    e(6) = (mag ? 0.0 : e(12)) + (ret ? 0.0 : e(13)) + e(15);
    {
        NameGuard g("resrdf");
        RESRDF(scf_control.iodl, g_state.e_res);
    }
    energy_table.value.fill(0.0);
    // The Breit parts are taken out of the RESRDF energy and listed in rows 2 to 4, so rows 1 to 4
    // add up to e_res again.
    row(1) = g_state.e_res - (e(12) + e(13) + e(15));
    row(2) = e(12);
    row(3) = e(13);
    row(4) = e(15);

    // The Hamiltonian is freed once RESRDF is done with it. clean_up tests the allocation again,
    // so releasing it here does no harm there.
    if (Mod_JEigen.hh.allocated()) KRVZOQ_ALOC("hh", false);
    if (run_options.iener != kEnerEal && run_options.lsj_wanted && Mod_JEigen.hjjls.allocated())
        KRVZOQ_ALOC("hjjls", false);
    {
        NameGuard g("hydqed");
        HYDQED(solver_state.zsolv, g_state.h, run_options.nbreit < 0, g_state.no_realqed);
    }
    Mod_TracErr.nerr = 0;
    SCF_LISTS_RELEASE();
    const std::array<double, 14>& h = g_state.h;
    const double c = hartree_per_ev;
    // h[12] is part of row 5 and is also kept alone in row 23, so that it can be taken out again
    // for the alternative totals below.
    row(5) = (h[0] + h[12]) * c;
    row(6) = h[10] * c;
    row(7) = h[3] * c;
    row(8) = h[6] * c;
    row(9) = h[11] * c;
    row(10) = h[4] * c;
    row(11) = h[5] * c;
    row(12) = h[7] * c;
    row(13) = h[8] * c;
    row(14) = h[9] * c;
    corrections();
    row(21) = h[2] * c;
    row(22) = h[1] * c;
    row(23) = h[12] * c;
    row(26) = h[13] * c;
    WR_TITL(true);
    row(20) = 0.0;
    // Row 20 must be summed after corrections() has filled rows 15 to 19. Row 23 lies outside the
    // sum because row 5 already contains it.
    for (int k = 1; k <= 19; ++k) row(20) += row(k);
    // x is the total without h[10] (row 6) and h[12] (inside row 5). Rows 24, 25 and 27 each add a
    // different screening value in their place: with row 20 = -100, row 6 = 0.2, row 23 = 0.1 and
    // row 21 = 0.25, x is -100.3 and row 24 is -100.05.
    const double x = row(20) - row(6) - row(23);
    row(24) = x + row(21);
    row(25) = x + row(22);
    row(27) = x + row(26);
    energy_table_print();

    // The mixing block stores the total energy with the coefficients, so it is written after row
    // 20 is complete, and only if an output run was requested.
    if (scf_control.nec > 0) {
        FILBWM(level_state.cw, Mod_ConfigParam.nconf, row(20));
        check_written(io_units.iwfout);
    }
    return row(20);
}

void clean_up() {
    Mod_ScfState_t& s = Mod_ScfState;
    // Every direct release tests the allocation first, because an input error or iscf <= -2 leaves
    // some of these arrays unallocated.
    if (s.dwmax_orb.allocated()) free_checked(s.dwmax_orb, "dwmax_orb");
    if (s.cfread.allocated()) free_checked(s.cfread, "cfread");
    SCF_LISTS_RELEASE();
    if (Mod_JEigen.hjjls.allocated()) KRVZOQ_ALOC("hjjls", false);
    if (Mod_JEigen.hh.allocated()) KRVZOQ_ALOC("hh", false);
    if (Mod_OrbSort.icnb_typ.allocated()) Mod_OrbSort.icnb_typ.deallocate();
    SCF_STAGE_RELEASE();
}

}  // namespace

// A null pointer makes DRIZOQ call SCFKRV. With a replacement step the outcome code stays 0, so
// post_scf prints no warning banner.
void set_scf_iteration(ScfIterationFn fn) { g_iteration = fn; }

void DRIZOQ(double& etot_lev, int ilev, int nlev) {
    NameGuard guard("drizoq");
    etot_lev = 0.0;
    TraceState& t = Mod_TracErr;
    Mod_ScfState_t& s = Mod_ScfState;
    const int norb = Mod_deforbit.norb;
    const int nconf = Mod_ConfigParam.nconf;
    const bool first = eig_loop.lfirst_lev(ilev) != 0;
    io_units.iscr_scfin = io_units.iscr0 + kScfInputUnitOffset + ilev;
    g_state.code = 0;
    // Cleared so that SCFKRV sees 0 coefficients read when no input run is used.
    g_state.ncw_read = 0;

    SCF_STAGE_INPUT(ilev);
    allocate_checked(s.dwmax_orb, "dwmax_orb", 3, std::max(norb, 1));
    // Comes before file_orbitals, which would otherwise have its orbitals and coefficients wiped.
    if (!first) restart_pass();
    // Fixes the run numbers before INI_AT4 receives them.
    number_runs(ilev, nlev);
    INI_AT4(scf_control.nlec, scf_control.nec);
    CLWRDF(Mod_RadMesh.work, norb);

    if (t.nerr == 0) {
        SORRDF(s.ido, s.zhyd);
        AVEKRV_ALOC(true);
        IWFRDF(s.ido, s.zhyd);
        allocate_checked(s.cfread, "cfread", std::max(nconf, 1));
        // The -1 entries mark configurations for which the file run has set nothing, so the fill
        // must come before file_orbitals.
        s.cfread.fill(-1);
        if (scf_control.nlec > 0) file_orbitals();
        INKWRV(g_state.thr_cw, g_state.fac_cw, scf_control.icmul, first);
        if (ci_basis_requested()) IWFRCI(s.ido);
    }
    // Called even with an error pending. For iscf <= -2 the level's computation ends after this
    // report and etot_lev stays 0.
    P2MHDF(s.ido, scf_control.ido_def);
    free_checked(s.ido, "ido");

    if (t.nerr == 0 && scf_control.iscf > kIscfNoIterations) {
        // The matrix has nconf squared elements, a million for 1000 configurations, so its size is
        // checked before it is allocated.
        check_dense_block("CSF Hamiltonian of " + fmt::I(nconf, 0) + " configurations", nconf);
        KRVZOQ_ALOC("hh", true, nconf, nconf);
        if (run_options.iener != kEnerEal && run_options.lsj_wanted && !Mod_JEigen.hjjls.allocated())
            WR_ERM(true, true, " hjjls should have been allocated in els2am!");
        // Looping on either level sets the flag, even if the current level does not loop itself.
        t.lloop = eig_loop.lloop_lev(1) != 0 || eig_loop.lloop_lev(2) != 0;
        try {
            if (g_iteration != nullptr)
                g_iteration(ilev);
            else
                SCFKRV(g_state.thr_cw, g_state.fac_cw, g_state.ncw_read, g_state.code, ilev);
        } catch (const StateFailure&) {
            // The reporter has counted the error and marked the state failed; the other
            // eigenstates are still computed.
        }
        if (s.cfread.allocated()) free_checked(s.cfread, "cfread");
        t.lloop = false;
        // A StateFailure has already raised nerr, so a failed state skips the tables and returns 0
        // as its energy.
        if (t.nerr == 0) etot_lev = post_scf();
    }

    clean_up();
    {
        NameGuard g("uwfrdf");
        UWFRDF(first);
    }
    AVEKRV_ALOC(false);  // the radial output's potentials use the average tables
    // Marks the deck input of this level as consumed; the next call restarts from the SCF-input
    // file.
    eig_loop.lfirst_lev(ilev) = 0;
    guard.release();
}

}  // namespace krv
