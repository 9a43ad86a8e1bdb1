// The SCF steps of a level and their listings.
#include "Prg_KWRVZOQ/scf/scf_iteration.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/timers.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/energy_expression/mixing_step.h"
#include "Prg_KWRVZOQ/modules/alloc_checks.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_defspline.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/mod_scfpot.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/modules/scf_steps.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/modules/spl_options.h"
#include "Prg_KWRVZOQ/radial/nucpot_bld.h"
#include "Prg_KWRVZOQ/radial/orbital_store.h"
#include "Prg_KWRVZOQ/radial/radial_integrals.h"
#include "Prg_KWRVZOQ/scf/exchange_terms.h"
#include "Prg_KWRVZOQ/scf/ortrdf.h"
#include "Prg_KWRVZOQ/scf/podkrv.h"
#include "Prg_KWRVZOQ/solvers/bspline_basis.h"
#include "Prg_KWRVZOQ/solvers/bspline_solver.h"
#include "Prg_KWRVZOQ/solvers/solvers.h"
#include "Prg_MathTRX/grid_calculus.h"

namespace krv {

namespace {

// Limit on conv_orb(3, i), the change of the radial functions: above it an orbital is solved with
// the coarse settings of the step, at or below it with the refined ones.
constexpr double kCloseChange = 0.009999999776482582;  // 0.01 in single precision
// Relative energy change above which the Rayleigh quotient is averaged with the old energy, to
// damp jumps while the orbital still moves.
constexpr double kRayleighAverage = 1.0e-4;
constexpr int kPerOrbitalFactor = 8;
constexpr int kSplineCount = 60;
constexpr int kSplineOrder = 11;
// Grid points added beyond the longest starting orbital, which give the orbitals some room to grow
// inside the spline box.
constexpr int kSplineMargin = 4;
constexpr int kSplineMethod = 5;

// What the steps keep across iterations (allocated once per call).
struct IterationState {
    std::vector<int> var;        // varied orbitals of the step
    std::vector<int> last_sol;   // per orbital: solution number of its last solution
    std::vector<int> count;      // per orbital: solutions in the step
    std::vector<int> mtp;        // per orbital: matching point of its last solution
    std::vector<double> w0;      // initial damping weights
    int nit = 0;
    int step = 0;                // step being run
    bool header = false;         // iteration-table heading due before the next row
    double cpu_total = 0.0;      // CPU seconds of all steps so far
    int nspl = 0, kspl = 0, nbox = 0;
    int idebug = 0;              // debug level of the iteration
};

// Positions count from 1 as in the option documentation of the columns, so digit("50100", 1) is 5.
// The string must hold at least pos characters; solve_orbital reads up to position 6.
int digit(const std::string& opt, int pos) {
    return static_cast<int>(opt[static_cast<std::size_t>(pos - 1)]) - static_cast<int>('0');
}

// ---- listings --------------------------------------------------------------------------------

void spline_box_lines(int maxnp, int nbox) {
    listing("");
    listing("");
    listing({" the bspline will have a size of ", fmt::I(kSplineCount, 4), " with ",
          fmt::I(kSplineOrder, 3), " collocation points"});
    listing({" maximum number of points for starting orbitals:", fmt::I(maxnp, 4)});
    listing({fmt::X(16), "radius of the spline box (a.u.):", fmt::F(Mod_RadMesh.r(nbox), 14, 6)});
    listing({fmt::X(16), "equivalent to ", fmt::I(nbox, 4), " grid points"});
    if (spl_options.iproj_op != 0) return;
    for (int k = 0; k < 3; ++k) listing("");
    const std::string stars = fmt::X(10) + std::string(35, '*');
    listing(stars);
    listing({fmt::X(10), "*", " No projection operator included", " ", "*"});
    listing(stars);
    for (int k = 0; k < 3; ++k) listing("");
}

// Vertical headings: word w's letter l on line l of the block, at column col(w).
std::vector<std::string> vertical(const std::vector<std::pair<std::string, int>>& words,
                                  int nlines, const std::vector<int>& first_line) {
    std::vector<std::string> out(static_cast<std::size_t>(nlines));
    for (std::size_t w = 0; w < words.size(); ++w) {
        const std::string& text = words[w].first;
        const int col = words[w].second;
        for (std::size_t l = 0; l < text.size(); ++l) {
            const int ln = first_line[w] + static_cast<int>(l);
            if (ln < 1 || ln > nlines) continue;
            std::string& s = out[static_cast<std::size_t>(ln - 1)];
            if (static_cast<int>(s.size()) < col) s.resize(static_cast<std::size_t>(col), ' ');
            s[static_cast<std::size_t>(col - 1)] = text[l];
        }
    }
    return out;
}

// The first five letters are printed vertically and the sixth stands in the heading line below
// them, which is why that line ends in "d r o g i x". A changed word needs its letter changed
// there as well, in both tables.
const char* const kStatusWords[6] = {"Method", "Deferr", "Nodeco", "Orthog", "Raylei", "Dampex"};

void iteration_heading() {
    std::vector<std::pair<std::string, int>> words = {{"Cycl", 3}, {"Ite", 8}};
    std::vector<int> first = {2, 3};
    for (int w = 0; w < 6; ++w) {
        // A row has 56 columns of numbers, a blank, the 8-character label, two blanks and one more
        // before the first status, which therefore stands in column 69; the others follow every 2
        // columns.
        words.push_back({std::string(kStatusWords[w]).substr(0, 5), 69 + 2 * w});
        first.push_back(1);
    }
    listing("");
    for (const std::string& s : vertical(words, 5, first)) listing(s);
    // The "e" in column 3 and the "r" in column 8 complete the vertical "Cycl" and "Ite".
    listing({"  e    r", fmt::A("DEmax", 10), fmt::A("DWmax", 10), fmt::A("Wn", 14), fmt::A("Wn+1", 14),
          fmt::X(2), "Orbital   d r o g i x"});
}

void iteration_row(IterationState& st, int i, double dw, double wn, double wn1) {
    WR_TITL(false);
    // WR_TITL has to come first because prt_ener is tested after it; st.header asks for the
    // heading once, when a step has printed something between the rows.
    if (listing_state.prt_ener || st.header) {
        iteration_heading();
        st.header = false;
    }
    std::string row = fmt::I(st.step, 3) + fmt::I(st.nit, 5) +
                      fmt::ES(Mod_ScfState.conv_orb(2, i), 10, 1) + fmt::ES(dw, 10, 1) +
                      fmt::PD(wn, 14, 5) + fmt::PD(wn1, 14, 5) + " " +
                      fmt::A(Mod_deforbit.laborb_jj(i), 8) + "  ";
    for (int c = 1; c <= 6; ++c) {
        row += ' ';
        row += Mod_ScfPot.scf_stat(c, i);
    }
    fio::write_line(io_units.iout, row);
}

void step_cpu_lines(int s, double tstep, double total) {
    const Mod_ScfPot_t& p = Mod_ScfPot;
    listing("");
    listing("");
    listing({" CPU time for exchange Coulomb potential                 ", fmt::F(p.tcpu_coul, 9, 2),
          "s. # of calls:", fmt::I(p.ncall_coul, 5)});
    if (run_options.lmag_scf) {
        listing({" CPU time for exchange Magnetic and Retardation potential", fmt::F(p.tcpu_mag, 9, 2),
              "s. # of calls:", fmt::I(p.ncall_mag, 5)});
        if (run_options.lret_scf)
            listing({" CPU time for exchange Truncated Retardation potential   ",
                  fmt::F(p.tcpu_ret, 9, 2), "s. # of calls:", fmt::I(p.ncall_ret, 5)});
    }
    listing("");
    listing({" total CPU time for cycle #", fmt::I(s, 3), " :  ", fmt::F(tstep, 9, 2), "s"});
    listing({" total CPU time for all cycles to date : ", fmt::F(total, 9, 2), "s"});
    listing("");
    listing("");
}

void results_table(const IterationState& st) {
    WR_TITL(true);
    listing_state.nline += 15;
    WR_TITL(false);
    const int out = io_units.iout;
    fio::write_line(out, " Results for cycle No." + fmt::I(st.step, 3) + fmt::X(5) + " and iterations:");
    std::vector<std::string> items;
    // The numbers are those of the last solution of each varied orbital, counted over all orbitals
    // of the step; 0 means that the orbital was not solved in it.
    for (int i : st.var) items.push_back(fmt::I(st.last_sol[static_cast<std::size_t>(i)], 4));
    for (const std::string& l : fmt::per_line(items, 20, " ")) fio::write_line(out, l);
    fio::write_line(out, "");
    std::vector<std::pair<std::string, int>> words;
    std::vector<int> first;
    for (int w = 0; w < 6; ++w) {
        // Here the numbers take 50 columns, and two blanks, the label and three more blanks put
        // the first status in column 64, with a spacing of 3.
        words.push_back({std::string(kStatusWords[w]).substr(0, 5), 64 + 3 * w});
        first.push_back(1);
    }
    for (const std::string& s : vertical(words, 5, first)) fio::write_line(out, s);
    fio::write_line(out, fmt::A("DEmax", 10) + fmt::A("DWmax", 10) + fmt::A("Wn", 15) +
                             fmt::A("Wn+1", 15) + fmt::X(3) + "Orbital   d  r  o  g  i  x");
    const Mod_ScfState_t& ss = Mod_ScfState;
    for (int i = 1; i <= Mod_deforbit.norb; ++i) {
        if (scf_control.ifrozen(i) != 0) continue;
        std::string row = fmt::ES(ss.conv_orb(2, i), 10, 1) + fmt::ES(ss.dwmax_orb(1, i), 10, 1) +
                          fmt::PD(ss.dwmax_orb(2, i), 15, 6) + fmt::PD(ss.dwmax_orb(3, i), 15, 6) +
                          "  " + fmt::A(Mod_deforbit.laborb_jj(i), 8) + " ";
        for (int c = 1; c <= 6; ++c) {
            row += "  ";
            row += Mod_ScfPot.scf_stat(c, i);
        }
        fio::write_line(out, row);
    }
}

// ---- the potential store ---------------------------------------------------------------------

void potential_store(bool allocate) {
    Mod_ScfPot_t& s = Mod_ScfPot;
    const int norb = std::max(Mod_deforbit.norb, 1), npts = grid_param.npts;
    struct Arr {
        FArray<double, 2>* a;
        const char* name;
        bool grid;
    };
    // One list serves both allocation and release, so the two cannot drift apart. It depends on
    // lmag_scf and lret_scf, which must therefore keep their values between the two calls. Series
    // arrays get nser rows and grid arrays npts.
    std::vector<Arr> arrays = {{&s.axps, "axps", false}, {&s.axqs, "axqs", false},
                               {&s.xps, "xps", true},    {&s.xqs, "xqs", true},
                               {&s.avs, "avs", false},   {&s.vs, "vs", true}};
    if (run_options.lmag_scf)
        arrays.insert(arrays.end(), {{&s.axpsm, "axpsm", false}, {&s.axqsm, "axqsm", false},
                                     {&s.xpsm, "xpsm", true}, {&s.xqsm, "xqsm", true}});
    if (run_options.lret_scf)
        arrays.insert(arrays.end(), {{&s.axpsr, "axpsr", false}, {&s.axqsr, "axqsr", false},
                                     {&s.xpsr, "xpsr", true}, {&s.xqsr, "xqsr", true}});
    for (const Arr& a : arrays) {
        if (allocate)
            allocate_checked(*a.a, a.name, a.grid ? npts : nser, norb);
        else if (a.a->allocated())
            free_checked(*a.a, a.name);
    }
    if (run_options.lret_scf) PORKRV_ALOC(allocate);
}

// ---- one orbital -----------------------------------------------------------------------------

// Rayleigh quotient of orbital i in the equation that POIKRV has set up, as the solver's start.
void rayleigh(int i, double e_old) {
    // Applies the Dirac operator of the equation to the stored orbital and integrates the result
    // with the orbital. The old functions go to sp and sq, their derivatives to hp and hq, and the
    // operator's result overwrites p and q, so the caller must load the orbital again afterwards.
    Mod_RadMesh_t& m = Mod_RadMesh;
    origin_series_t& os = origin_series;
    const grid_param_t& g = grid_param;
    const double alpha = solver_state.alpha;
    int np = 0;
    double gam = 0.0;
    WA1RDF(m.sp, os.ser_sp, m.sq, os.ser_sq, np, gam, i);
    DERIVA(m.sp, os.ser_sp, gam, m.hp, m.r, m.drt, g.hmesh, np, g.maxuse, nser, -1, 0);
    DERIVA(m.sq, os.ser_sq, gam, m.hq, m.r, m.drt, g.hmesh, np, g.maxuse, nser, -1, 0);
    const jjqnum_rec& o = Mod_deforbit.jjqnum(i);
    const double mass = o.dif == kDifExotic ? nucleus_param.redm_ex : nucleus_param.redm_el;
    // The equation is scaled by alpha, so the rest-energy gap 2 m c^2 appears as 2 m / alpha, and
    // the integral below is divided by alpha to give hartree.
    const double m2 = 2.0 / alpha * mass;
    const double kap = o.kappa;
    for (int k = 1; k <= np; ++k) {
        m.p(k) = m.v(k) * m.sp(k) - m.hq(k) + kap * m.sq(k) / m.r(k) - m.ep(k);
        m.q(k) = (m.v(k) - m2) * m.sq(k) + m.hp(k) + kap * m.sp(k) / m.r(k) - m.eq(k);
    }
    // Coefficient j of the result belongs to r^(gam+j-2), one power below the orbital's own. The
    // derivative brings down gam + j - 1, and the potential, which starts at 1/r, gives a
    // convolution: for j = 3 it is v1 p3 + v2 p2 + v3 p1. The mass term has no 1/r and so takes
    // coefficient j - 1.
    for (int j = 1; j <= nser; ++j) {
        const double gj = gam + j - 1;
        double sp = (kap - gj) * os.ser_sq(j), sq = (kap + gj) * os.ser_sp(j);
        for (int n = 1; n <= j; ++n) {
            sp += os.ser_v(n) * os.ser_sp(j + 1 - n);
            sq += os.ser_v(n) * os.ser_sq(j + 1 - n);
        }
        if (j > 1) sq -= m2 * os.ser_sq(j - 1);
        os.ser_p(j) = sp - os.ser_ep(j);
        os.ser_q(j) = sq - os.ser_eq(j);
    }
    double& e = Mod_OrbStore.wfpq(i).en;
    // The exponent is gam - 1 because the series just built starts one power of r lower than the
    // orbital.
    e = DSORDF(i, i, 0, 3, gam - 1.0) / alpha;
    if (std::abs(Mod_ScfState.conv_orb(2, i)) > kRayleighAverage) e = 0.5 * (e_old + e);
    // A bound state lies below 0 and above -2 c^2, about -37558 hartree. An estimate outside this
    // range would start the solver in a continuum, so the old energy is used again.
    if (e >= 0.0 || e <= -2.0 / (alpha * alpha)) {
        listing("");
        listing({" Rayleigh quotient=", fmt::D(e, 14, 7), " try with node counting ", "and E=",
              fmt::D(e_old, 14, 7)});
        listing(" " + std::string(76, '*'));
        e = e_old;
    }
}

// Go moves on to the next orbital, StepEnd leaves the present step but lets later steps run, and
// Stop ends the whole SCF.
enum class Next { Go, StepEnd, Stop };

// Solution of orbital i (step D).  Returns Stop for the conditions that end the SCF, StepEnd
// for the energy-converged condition (the step ends at once).
Next solve_orbital(IterationState& st, int i, const scf_step& step, int& code) {
    // The order is fixed: set up the equation, optionally improve the starting energy, solve,
    // measure the change against the stored orbital, mix old and new, normalise and store. The
    // returns before STWRDF leave the stored radial functions as they were.
    Mod_ScfState_t& ss = Mod_ScfState;
    Mod_RadMesh_t& m = Mod_RadMesh;
    origin_series_t& os = origin_series;
    solver_state_t& sv = solver_state;
    const std::size_t ix = static_cast<std::size_t>(i);
    const int n = std::abs(step.iter_fac);
    ++st.nit;
    // The limit is 8 |iter_fac| solutions of one orbital in a step, 40 for a factor of 5. With
    // iter_fac = 0 the first solution already exceeds it and the SCF ends with code 4.
    if (++st.count[ix] > kPerOrbitalFactor * n) {
        WR_ERM(false, true, "too many iterations for a given orbital");
        code = 4;
        return Next::Stop;
    }
    const std::string& opt = scf_control.scf_opt(i);
    const int d1 = digit(opt, 1), d2 = digit(opt, 2), d3 = digit(opt, 3), d5 = digit(opt, 5),
              d6 = digit(opt, 6);
    sv.isingle = d3;
    // A step with meth_sw = 0 forces method 0 on the orbital; otherwise its own first digit
    // decides, with 0 raised to 1.
    sv.meth = step.meth_sw == 0 ? 0 : (d1 > 0 ? d1 : 1);
    int mtp = 0;
    // Far from convergence the solver gets the tolerance of the step and no matching point. Once
    // the change is small, the tolerance is divided by scale, the matching point of the last
    // solution is passed on and the orbital's own second digit sets ino_defcor.
    if (std::abs(ss.conv_orb(3, i)) > kCloseChange) {
        sv.tol_e = step.thresh;
        sv.ino_defcor = scf_control.sw_acc;
    } else {
        sv.tol_e = step.thresh / scf_control.scale;
        mtp = st.mtp[ix];
        sv.ino_defcor = d2;
    }
    wfpq_rec& w = Mod_OrbStore.wfpq(i);
    const double e_old = w.en;
    // This must precede rayleigh, which reads the potential and the inhomogeneous terms that it
    // sets up.
    POIKRV(i, std::abs(step.meth_sw));
    if (d5 != 0) rayleigh(i, e_old);
    int np = 0;
    double gam = 0.0;
    // Loads the stored orbital after rayleigh has overwritten p and q; the leading series
    // coefficients become the solver's starting values at the origin.
    WA1RDF(m.p, os.ser_p, m.q, os.ser_q, np, gam, i);
    double p0 = os.ser_p(1), q0 = os.ser_q(1), anorm = 1.0;
    const jjqnum_rec& o = Mod_deforbit.jjqnum(i);
    if (sv.meth == kSplineMethod) {
        int npmax = 0;
        // The spline solution runs over the longest orbital's range, capped at nbox because the
        // knots were laid out once for that box. There is no matching point in this method, hence
        // the -1.
        for (int j = 1; j <= Mod_deforbit.norb; ++j) npmax = std::max(npmax, Mod_OrbStore.wfpq(j).np);
        npmax = std::min(npmax, st.nbox);
        SDISPL(w.en, gam, p0, q0, o.n, o.kappa, i, anorm, npmax, st.kspl, st.nspl, Mod_deforbit.norb);
        np = npmax;
        st.mtp[ix] = -1;
    } else {
        if (sv.isingle != 0) {
            NameGuard g("sds3bi");
            SDS3BI(w.en, gam, p0, q0, o.n, o.kappa, o.dif, np, anorm, mtp);
        } else if (o.spin == 1) {
            SDI3BI(w.en, gam, p0, q0, o.n, o.kappa, o.dif, np, anorm, mtp);
        } else {
            SKG3BI(w.en, gam, p0, q0, o.n, o.kappa, np, anorm, mtp);
        }
        st.mtp[ix] = mtp;
    }
    // Tested before anything is mixed or stored, so a failed solution does not replace the radial
    // functions of the orbital.
    if (Mod_TracErr.nerr != 0) {
        listing({" For orbital ", fmt::A(Mod_deforbit.laborb_jj(i), 8)});
        return Next::Stop;
    }
    ss.conv_orb(2, i) = std::abs((e_old - w.en) / w.en);
    int np_old = 0;
    double gam_old = 0.0;
    // The stored orbital goes to hp and hq, both for the comparison here and for the mixing
    // further down.
    WA1RDF(m.hp, os.ser_hp, m.hq, os.ser_hq, np_old, gam_old, i);
    const int npc = std::min(np_old, np);
    double dw = 0.0, wn = 0.0, wn1 = 0.0;
    {
        const double* P = m.p.data();
        const double* Q = m.q.data();
        const double* HP = m.hp.data();
        const double* HQ = m.hq.data();
        double adw = 0.0;
        // Finds the largest change over P and Q and keeps its sign and the two values. It is
        // relative where the new function exceeds 1 and absolute elsewhere, so small tails do not
        // dominate: 2.1 to 2.0 counts as 0.05, and 0.03 to 0.01 as 0.02.
        for (int k = 0; k < npc; ++k) {
            double d = HP[k] - P[k];
            if (std::abs(P[k]) > 1.0) d /= std::abs(P[k]);
            if (std::abs(d) > adw) {
                adw = std::abs(d);
                dw = d;
                wn = HP[k];
                wn1 = P[k];
            }
            d = HQ[k] - Q[k];
            if (std::abs(Q[k]) > 1.0) d /= std::abs(Q[k]);
            if (std::abs(d) > adw) {
                adw = std::abs(d);
                dw = d;
                wn = HQ[k];
                wn1 = Q[k];
            }
        }
    }
    // The scaling brings the new functions and their series to the solver's norm before they are
    // mixed with the old ones. The change above was taken from the unscaled values.
    if (sv.meth != 0) {
        for (int k = 1; k <= np; ++k) {
            m.p(k) *= anorm;
            m.q(k) *= anorm;
        }
        for (int k = 1; k <= nser; ++k) {
            os.ser_p(k) *= anorm;
            os.ser_q(k) *= anorm;
        }
    }
    // With a negative isingle the new functions are discarded: the stored ones, the listing values
    // and conv_orb(3, i) stay, and the pass goes on with the next orbital.
    if (sv.isingle < 0) return Next::Go;
    ss.dwmax_orb(1, i) = dw;
    ss.dwmax_orb(2, i) = wn;
    ss.dwmax_orb(3, i) = wn1;
    st.last_sol[ix] = st.nit;
    FArray<char, 2>& stat = Mod_ScfPot.scf_stat;
    // These show what this solution really used, which can differ from the options. Column 4 is
    // left alone because the orthogonalisation in SCF_ITERATE sets it.
    stat(1, i) = static_cast<char>('0' + sv.meth);
    stat(2, i) = sv.ino_defcor == 0 ? 'y' : 'n';
    stat(3, i) = sv.isingle == 0 ? 'y' : 'n';
    stat(5, i) = d5 != 0 ? 'y' : 'n';
    stat(6, i) = d6 != 0 ? 'y' : 'n';
    if (st.idebug != 0) iteration_row(st, i, dw, wn, wn1);
    // Detects a stalled orbital: the energy is stationary to DEmax cubed, 1e-9 for DEmax = 1e-3,
    // while the functions still change by more than thresh. The first solution of a step is
    // exempt.
    const double de3 = scf_control.DEmax * scf_control.DEmax * scf_control.DEmax;
    if (!(st.nit == 1 || ss.conv_orb(2, i) > de3 || std::abs(dw) <= step.thresh)) {
        WR_ERM(false, true, "energy has converged but not radial function");
        code = 1;
        return Next::StepEnd;
    }
    // A non-zero sw_dw clears the previous change, so COFCON chooses the weights without that
    // history.
    if (scf_control.sw_dw != 0) ss.conv_orb(3, i) = 0.0;
    double a = 0.0;
    COFCON(a, ss.conv_orb(1, i), dw, ss.conv_orb(3, i));
    const double wt = ss.conv_orb(1, i);
    // COFCON has returned the weight of the old function in a and that of the new one in
    // conv_orb(1, i). The series take the same weights, or they would no longer match the grid
    // values near the origin.
    for (int k = 1; k <= npc; ++k) {
        m.p(k) = wt * m.p(k) + a * m.hp(k);
        m.q(k) = wt * m.q(k) + a * m.hq(k);
    }
    for (int k = 1; k <= nser; ++k) {
        os.ser_p(k) = wt * os.ser_p(k) + a * os.ser_hp(k);
        os.ser_q(k) = wt * os.ser_q(k) + a * os.ser_hq(k);
    }
    // A mixture of two normalised functions is not normalised: equal weights 0.5 and an overlap of
    // 0.98 give a norm of 0.99, which f = 1.005 corrects.
    const double norm = DSORDF(i, np, 0, 4, gam);
    const double f = 1.0 / std::sqrt(norm);
    for (int k = 1; k <= np; ++k) {
        m.p(k) *= f;
        m.q(k) *= f;
    }
    for (int k = 1; k <= nser; ++k) {
        os.ser_p(k) *= f;
        os.ser_q(k) *= f;
    }
    STWRDF(m.p, os.ser_p, m.q, os.ser_q, np, np, i, i);
    return Next::Go;
}

// Status columns of every orbital from its option string (C1).
void status_from_options() {
    // Restores the columns to the requested options at the start of a pass; solve_orbital and the
    // orthogonalisation then overwrite them with what was done. Digits 2 and 3 are shown inverted,
    // 'y' standing for 0.
    FArray<char, 2>& stat = Mod_ScfPot.scf_stat;
    for (int i = 1; i <= Mod_deforbit.norb; ++i) {
        const std::string& opt = scf_control.scf_opt(i);
        stat(1, i) = opt[0];
        stat(2, i) = opt[1] == '0' ? 'y' : 'n';
        stat(3, i) = opt[2] == '0' ? 'y' : 'n';
        stat(4, i) = opt[3] != '0' ? 'y' : 'n';
        stat(5, i) = opt[4] != '0' ? 'y' : 'n';
        stat(6, i) = scf_control.l_opt5(i) != 0 ? 'y' : 'n';
    }
}

double largest_over_varied(int row) {
    // Frozen orbitals are left out, as their entries are not updated by the iterations. Without
    // varied orbitals the result is 0, which counts as converged.
    double m = 0.0;
    for (int i = 1; i <= Mod_deforbit.norb; ++i)
        if (scf_control.ifrozen(i) == 0) m = std::max(m, std::abs(Mod_ScfState.conv_orb(row, i)));
    return m;
}

// Fatal report for a varied orbital left without occupation by the mixing step.
void check_occupations() {
    for (int i = 1; i <= Mod_deforbit.norb; ++i)
        if (scf_control.ifrozen(i) == 0 && Mod_OrbStore.wfpq(i).occup <= kEmptyOccupation)
            WR_ERO(true, true, i,
                   "Generalised occupation of a varied orbital is 0: freeze it or change the "
                   "configuration list");
}

void spline_setup(IterationState& st) {
    st.nspl = kSplineCount;
    st.kspl = kSplineOrder;
    int maxnp = 0;
    for (int j = 1; j <= Mod_deforbit.norb; ++j) maxnp = std::max(maxnp, Mod_OrbStore.wfpq(j).np);
    // The box is four points longer than the longest orbital but cannot pass the end of the grid:
    // 396 points on a grid of 398 give nbox = 398.
    st.nbox = std::min(grid_param.npts, maxnp + kSplineMargin);
    Mod_defspline.nbox = st.nbox;
    Mod_defspline.kspl = st.kspl;
    spline_box_lines(maxnp, st.nbox);
    {
        NameGuard g("mkgrid");
        MKGRID(st.nspl, st.kspl, st.nbox, Mod_defspline.tknot.data());
    }
    // The flag is cleared because the knots are new and whatever was prepared from earlier ones no
    // longer applies; INISPL needs the knots that MKGRID has just written.
    Mod_defspline.spl_ready = 0;
    INISPL(Mod_defspline.tknot.data(), st.nspl, st.kspl);
}

}  // namespace

// Runs the steps in order. Each starts with a mixing step at fixed orbitals and then repeats
// passes that rebuild the potentials and solve the varied orbitals, until converged or out of
// iterations. On return code is 0, or 1 for a stalled orbital, 3 for too many iterations in the
// last step and 4 for too many of one orbital; odl_last tells whether the last step entered used
// off-diagonal multipliers.
void SCF_ITERATE(double thr_cw, double fac_cw, int ncw_read, int& code, int ilev, int idebug,
                 bool& odl_last) {
    const int norb = Mod_deforbit.norb;
    Mod_ScfState_t& ss = Mod_ScfState;
    Mod_ScfPot_t& sp = Mod_ScfPot;
    TraceState& t = Mod_TracErr;
    IterationState st;
    // Orbital numbers start at 1, so the vectors have one more slot and slot 0 stays unused.
    const std::size_t nslots = static_cast<std::size_t>(norb + 1);
    st.last_sol.assign(nslots, 0);
    st.count.assign(nslots, 0);
    st.mtp.assign(nslots, 0);
    st.w0.assign(nslots, 0.0);
    odl_last = false;
    code = 0;
    st.idebug = idebug;

    if (spl_options.nspl_scf > 0) spline_setup(st);
    WR_TITL(true);
    // COFCON changes the damping weights during the iterations; this copy lets each step begin
    // with the initial ones.
    for (int i = 1; i <= norb; ++i) st.w0[static_cast<std::size_t>(i)] = ss.conv_orb(1, i);
    potential_store(true);
    sp.ncall_coul = sp.ncall_mag = sp.ncall_ret = 0;
    sp.tcpu_coul = sp.tcpu_mag = sp.tcpu_ret = 0.0;

    bool stepped = false;  // at least one step reached its iterations
    for (int s = 1; s <= scf_control.nbstep; ++s) {
        const scf_step& step = scf_steps.step(s);
        st.step = s;
        // B1-B2
        sp.ncyc_mag = sp.ncyc_ret = 0;
        st.var.clear();
        for (int i = 1; i <= norb; ++i) {
            const std::size_t ix = static_cast<std::size_t>(i);
            ss.conv_orb(1, i) = st.w0[ix];
            if (scf_control.ifrozen(i) == 0) st.var.push_back(i);
            // A change of 1 lies above kCloseChange, so the first solution in the step uses the
            // coarse settings and no matching point from the step before.
            ss.conv_orb(3, i) = 1.0;
            st.last_sol[ix] = 0;
            st.count[ix] = 0;
        }
        if (idebug != 0) WR_TITL(true);
        const int odl = step.offd_sw * scf_control.iodl;
        odl_last = odl != 0;
        const int n = std::abs(step.iter_fac);
        const int nvar = static_cast<int>(st.var.size());
        // A step may have its own nuclear charge, so the nuclear potential must be rebuilt before
        // the mixing step and the solvers use it.
        solver_state.zsolv = nucleus_param.znuc = step.zstep;
        NUCPOT_BLD(solver_state.zsolv);
        st.header = false;
        if (idebug > 1) {
            OVERDF();
            listing("");
            st.header = true;
        }
        // The mixing step below works with the orbitals as they are, so they are orthogonalised
        // first.
        ORTRDF(0, true);
        HDIKRV(thr_cw, fac_cw, ncw_read, s - 1, scf_control.nbstep, ilev);
        // Leaving here in the first step keeps stepped false, and no results table is printed for
        // orbitals that were not iterated.
        if (t.nerr != 0) break;
        check_occupations();
        if (t.nerr != 0) break;
        stepped = true;
        double t0 = 0.0, t1 = 0.0;
        CPUSECON(t0);
        st.nit = 0;
        bool stop = false;
        for (;;) {
            // C1-C4
            status_from_options();
            // The sign of meth_sw selects the orthogonalisation: a negative value treats the
            // orbitals together in one call, otherwise those with a non-zero fourth digit are
            // treated one by one. This comes before the potentials, which must be built from the
            // orthogonalised orbitals.
            if (step.meth_sw < 0) {
                ORTRDF(0, true);
                for (int j : st.var) sp.scf_stat(4, j) = 'y';
            } else {
                for (int j : st.var)
                    if (scf_control.scf_opt(j)[3] != '0') {
                        ORTRDF(j, true);
                        sp.scf_stat(4, j) = 'y';
                    }
            }
            // PODKRV leaves the common part of the direct potential in v and ser_v. POEKRV and
            // ODLRDF must not disturb these two, because they are added to the columns only after
            // both calls.
            PODKRV(norb);
            POEKRV(step.xscale_coul, step.xscale_breit, norb);
            if (odl != 0) ODLRDF();
            {
                const int maxuse = grid_param.maxuse;
                const double* v = Mod_RadMesh.v.data();
                for (int i = 1; i <= norb; ++i) {
                    double* col = sp.vs.ptr(1, i);
                    for (int k = 0; k < maxuse; ++k) col[k] += v[k];
                    for (int k = 1; k <= nser; ++k) sp.avs(k, i) += origin_series.ser_v(k);
                }
            }
            // C5: D for each varied orbital
            Next next = Next::Go;
            // The direct potentials are fixed for the whole pass; an orbital stored here affects
            // those of the others from the next pass on.
            for (int i : st.var) {
                next = solve_orbital(st, i, step, code);
                if (next != Next::Go) break;
            }
            if (next == Next::Stop) {
                stop = true;
                break;
            }
            if (next == Next::StepEnd) break;
            // E
            if (st.nit > n * nvar) {
                if (s == scf_control.nbstep) {
                    WR_ERM(false, true, "too many iterations");
                    code = 3;
                    stop = true;
                }
                break;
            }
            // Earlier steps need only the radial functions to be converged to thresh. The last
            // step must pass the tests below as well, in this order.
            if (largest_over_varied(3) > step.thresh) continue;
            if (s < scf_control.nbstep) break;
            // Convergence is accepted with magnetic terms only at an odd ncyc_mag; otherwise both
            // counters restart from 0 and another pass follows.
            if (run_options.lmag_scf && sp.ncyc_mag % 2 == 0) {
                sp.ncyc_mag = sp.ncyc_ret = 0;
                continue;
            }
            // With retardation, ncyc_ret must leave a remainder of 1 on division by 4: 1 and 5 are
            // accepted, 2, 3 and 4 are not.
            if (run_options.lmag_scf && run_options.lret_scf && sp.ncyc_ret % 4 != 1) {
                sp.ncyc_mag = sp.ncyc_ret = 0;
                continue;
            }
            // The energies are tested last, against DEmax, since stationary functions alone do not
            // end the final step.
            if (largest_over_varied(2) > scf_control.DEmax) continue;
            break;
        }
        if (stop) break;
        // G
        CPUSECON(t1);
        st.cpu_total += t1 - t0;
        step_cpu_lines(s, t1 - t0, st.cpu_total);
    }

    // L1
    listing("");
    listing("");
    // The status columns are not in the list of released arrays, so the results table can still
    // read them.
    potential_store(false);
    if (stepped) results_table(st);
    // A failure that code already describes is handed to the caller through code alone: the error
    // count and the level's failure flag are cleared. With code 0 the errors stay counted.
    if (t.nerr != 0 && code != 0) {
        t.nerr = 0;
        t.lfail[static_cast<std::size_t>(std::clamp(ilev, 1, 2))] = false;
    }
}

void SCF_PAIR_CODES() {
    const int norb = Mod_deforbit.norb;
    listing("");
    listing({" For Lagrange parameters TESEP=", fmt::D(scf_control.eps_lag, 11, 4)});
    listing({fmt::X(20), "Method used"});
    for (int i = 1; i <= norb; ++i) {
        std::vector<std::string> items;
        // Row i lists the codes lagcode(j, i) over j; 26 codes of width 3 fill 78 columns before
        // the row wraps.
        for (int j = 1; j <= norb; ++j) items.push_back(fmt::I(Mod_ScfState.lagcode(j, i), 3));
        for (const std::string& l : fmt::per_line(items, 26)) listing(l);
    }
}

}  // namespace krv
