// Energy adjustment of the bound-state solvers: the bracket from the effective potential
// (SATPOT), node counting with scaling and bisection (SATNOD), and the size-limited, bracketed,
// secant-assisted correction step (SATENE).
#include <cmath>
#include <cstdlib>

#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/solvers/solvers.h"

namespace krv {

namespace {

constexpr int kModeFreeze = 11;           // mode_req that freezes the matching and end points
constexpr double kTiny = 1.0e-30;         // a correction this small is no correction
constexpr double kNoRecord = 0.5;         // e_pos / e_neg before a correction was recorded
// Thresholds on |dE/E|, as single-precision constants.
constexpr double kFreezeRatio = static_cast<double>(0.1f);
constexpr double kMaxRatio = static_cast<double>(0.2f);
constexpr double kScaleDown = 0.8;        // too few nodes, no upper bound yet
constexpr double kScaleUp = 1.2;          // too many nodes, no lower bound yet
constexpr double kUndoScaleUp = 0.8333333333333334;

}  // namespace

// Scans the effective potential once for its minimum, then sets the energy limits and resets the
// state that SATNOD and SATENE carry from pass to pass, so it must run before either of them.
void SATPOT(const FArray<double, 1>& V, double m, double& en, int n, int kappa, int& imin_pot) {
    NameGuard guard("satpot");
    solver_state_t& s = solver_state;
    energy_bracket_t& eb = energy_bracket;
    const int maxuse = grid_param.maxuse;
    const double* r = Mod_RadMesh.r.data();
    const double* vp = V.data();

    // For example, kappa = -1 gives l = 0 and kappa = 1 gives l = 1. With n = 2 they require 2 and
    // 1, which matches SATNOD, whose count starts at 1.
    const int l = kappa >= 0 ? kappa : -kappa - 1;
    s.nodes_req = std::abs(n) - l;
    // (l + 1/2)^2 stands in place of l(l + 1), so the centrifugal term stays repulsive near the
    // origin even for l = 0.
    const double c = (l + 0.5) * (l + 0.5) / (2.0 * m);
    // Starting from zero means only a negative minimum is recorded; otherwise imin_pot stays 0.
    eb.vmin = 0.0;
    imin_pot = 0;
    double veff = 0.0;
    for (int i = 1; i <= maxuse; ++i) {
        const double ri = r[i - 1];
        veff = c / (ri * ri) + vp[i - 1];
        if (veff < eb.vmin) {
            eb.vmin = veff;
            imin_pot = i;
        }
    }
    eb.etry = veff;

    if (s.meth != 0) {
        // With zsolv = m = n = 1 this gives -4, well below the hydrogenic -0.5. This branch leaves
        // en as the caller set it.
        eb.vmin = -4.0 * s.zsolv * s.zsolv * m / (static_cast<double>(n) * n);
        eb.emin = s.tol_e + eb.vmin;
    } else {
        if (eb.vmin >= 0.0) {
            WR_ERM(false, true, "The effective potential is everywhere positive");
            return;
        }
        // A minimum on the last point has no outer neighbour; the positive marker makes the test
        // below fall back to vmin + tol_e.
        if (imin_pot >= maxuse) {
            eb.emin = kNoRecord;
        } else {
            // The zero-based index imin_pot is the point just outside the minimum.
            const double ri = r[imin_pot];
            eb.emin = c / (ri * ri) + vp[imin_pot];
        }
        if (eb.emin >= 0.0) eb.emin = eb.vmin + s.tol_e;
        // Energies are negative, so halving raises them: emin = -10 gives en = -5.
        if (en <= eb.emin) en = eb.emin / 2.0;
        if (eb.etry >= 0.0) eb.etry = -s.tol_e;
        if (en >= eb.etry) en = (eb.etry + eb.emin) / 2.0;
    }
    // einf starts no higher than emin, and SATNOD reads einf > emin as the sign that a real lower
    // bound has been found.
    eb.einf = eb.vmin;
    s.nstep_e = 0;
    s.mode_req = 0;
    s.isecant = 0;
    s.nodes = 0;
    // A tiny positive value means no upper bound yet; SATNOD bisects from above only once esup is
    // negative, while SATENE still keeps the energy below zero with it.
    eb.esup = s.tol_e * 1.0e-30;
    eb.e_pos = eb.e_neg = kNoRecord;
}

void SATNOD(const FArray<double, 1>& p, int& np, int& mtp, double& en, int& flag) {
    solver_state_t& s = solver_state;
    energy_bracket_t& eb = energy_bracket;
    if (s.isingle > 0) {
        s.nodes = s.nodes_req;
        return;
    }
    NameGuard guard("satnod");
    const double* P = p.data();

    int imax = 0;
    if (np > mtp) {
        double big = -1.0;
        for (int i = 1; i <= np; ++i) {
            const double p2 = P[i - 1] * P[i - 1];
            if (p2 > big) {
                big = p2;
                imax = i;
            }
        }
        // The largest amplitude lies outside the matching point, so that point moves out to it.
        // The count of -1 differs from the required one and makes the caller integrate again at
        // the same energy.
        if (flag == 0 && imax > mtp) {
            flag = 1;
            if (imax % 2 == 0) ++imax;
            mtp = std::min(imax, grid_param.maxuse - 10);
            np = std::max(mtp + 10, np);
            s.nodes = -1;
            s.mode_req = kModeFreeze;
            return;
        }
    }
    // Counting stops at the outer of the largest amplitude and mtp, so sign changes in the far
    // tail are ignored.
    const int kend = std::max(imax, mtp);
    int nodes = 1;
    for (int k = 1; k < kend; ++k) {
        // A zero closes a crossing but never opens one: 1, 0, -1 adds one node, not two.
        const double a = P[k - 1], b = P[k];
        if (a > 0.0 ? b <= 0.0 : (a < 0.0 && b >= 0.0)) ++nodes;
    }
    s.nodes = nodes;
    if (nodes == s.nodes_req || s.isingle < 0) return;

    bool bisect = false;
    if (nodes < s.nodes_req) {
        // Too few nodes: the energy is too low.
        eb.einf = en;
        if (eb.esup < 0.0) {
            bisect = true;
        } else {
            // Scaling a negative energy by 0.8 raises it, e.g. -10 to -8; the factor 1.2 below
            // lowers it to -12.
            en *= kScaleDown;
            if (std::fabs(en) <= s.tol_e) {
                WR_ERD(false, true, "en", en, "Energy is practically zero");
                return;
            }
        }
    } else {
        // Too many nodes: the energy is too high.
        eb.esup = en;
        if (eb.einf > eb.emin) {
            bisect = true;
        } else {
            en *= kScaleUp;
            if (en <= eb.emin) {
                // Undoes the scaling and goes halfway to vmin instead. With en = -10, emin = -11
                // and vmin = -11.5, -12 is too low and -10.75 is accepted.
                en = (en * kUndoScaleUp + eb.vmin) * 0.5;
                if (en <= eb.emin) {
                    WR_ERD(false, true, "en", en, "Energy is too low");
                    return;
                }
            }
        }
    }
    if (bisect) {
        if (std::fabs(eb.einf - eb.esup) <= s.tol_e) {
            WR_ERM(false, true, "Maximum and minimum values for energy are the same");
            return;
        }
        en = (eb.einf + eb.esup) / 2.0;
    }
    ++s.nesnod;
    if (s.nesnod > s.max_eadj)
        WR_ERI(false, true, "nesnod", s.nesnod, "Too many steps to find the right number of nodes");
}

// Turns the proposed correction delte into an accepted step, changing en only after both bounds
// are satisfied. A positive isecant lasts until the next call, which makes it negative and so
// switches the secant off.
void SATENE(double& en, double& delte) {
    NameGuard guard("satene");
    solver_state_t& s = solver_state;
    energy_bracket_t& eb = energy_bracket;
    if (s.isecant > 0) s.isecant = -s.isecant;

    if (s.isecant == 0 && std::fabs(delte) > kTiny) {
        if (delte >= 0.0) {
            eb.e_pos = en;
            eb.de_pos = delte;
        } else {
            eb.e_neg = en;
            eb.de_neg = delte;
        }
        // Both signs have been recorded, so the step leads to the zero of the line through them.
        // Corrections 0.3 at -2 and -0.1 at -1 give -1.25.
        if (eb.e_pos < 0.0 && eb.e_neg < 0.0 && std::fabs(eb.de_pos - eb.de_neg) >= kTiny)
            delte = (eb.e_neg - en) - (eb.e_pos - eb.e_neg) * eb.de_neg / (eb.de_pos - eb.de_neg);
    }

    double rho = std::fabs(delte / en);
    // Judged on the correction before any halving, so a large proposal cut down below does not
    // freeze the points.
    s.mode_req = rho < kFreezeRatio ? kModeFreeze : 0;
    // rho is halved along with delte to stay its relative size: 0.5 becomes 0.25, then 0.125.
    while (rho >= kMaxRatio) {
        delte *= 0.5;
        rho *= 0.5;
    }

    bool halved = false;
    while (en + delte >= eb.esup) {
        delte *= 0.5;
        rho *= 0.5;
        halved = true;
        if (std::fabs(delte) <= kTiny) {
            WR_ERD(false, true, "delte", delte, "Variation of energy is going to zero (checking max)");
            break;
        }
    }
    // A step that had to shrink below the tolerance means the energy is pinned against the bound;
    // en is left unchanged.
    if (halved && rho <= s.tol_e) {
        WR_ERD(false, true, "esup", eb.esup, " Energy greater than the maximum value");
        return;
    }

    halved = false;
    while (en + delte <= eb.einf) {
        delte *= 0.5;
        rho *= 0.5;
        halved = true;
        if (std::fabs(delte) <= kTiny) {
            WR_ERD(true, true, " delte", delte, "Variation of energy is going to zero (checking min)");
            break;
        }
    }
    if (halved && rho <= s.tol_e) {
        WR_ERD(false, true, "einf", eb.einf, "Energy lower than the minimum value");
        return;
    }

    en += delte;
    ++s.nstep_e;
    if (s.nstep_e > s.max_eadj) {
        // The first exhaustion requests a restart, on which kg_solve restores its starting energy;
        // a second one, with the secant already off, is an error.
        if (s.isecant != 0) {
            WR_ERM(false, true, "Too many steps for adjusting the energy");
        } else {
            s.isecant = 1;
            s.nstep_e = 0;
            s.mode_req = 0;
        }
    }
}

}  // namespace krv
