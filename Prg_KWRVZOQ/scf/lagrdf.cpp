// Lagrange multipliers of the orbital pairs from the energy expression (no SCF potentials).
#include "Prg_KWRVZOQ/scf/lagrdf.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Prg_KWRVZOQ/energy_expression/average_level.h"
#include "Prg_KWRVZOQ/energy_expression/scf_lists.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/radial/one_electron.h"
#include "Prg_KWRVZOQ/radial/slater_integrals.h"

namespace krv {

namespace {

// Coefficients and denominators up to this size count as zero; for coefficients this also saves
// computing the radial integral.
constexpr double kThreshold = 1.0e-40;
constexpr int kCodeSpline = 5;

double mag(int p, int q, int r, int t, int k) { return RKIMAG(p, q, r, t, k, 1); }

// Average-level terms of the pair (a, b) with orbital c.
void average_terms(int a, int b, int c, int sigma, double& sa, double& sb) {
    // Adds the terms of the equation of a to sa and those of b to sb. For sigma < 0 only the
    // difference of the equations is wanted, and as both Coulomb terms contain the same integral,
    // the whole difference goes into sa: fa = 3, fb = 1 and an integral of 0.5 add 1.0. For sigma
    // > 0 they stay apart (1.5 and 0.5), because codes from 2 up use sa alone.
    const FArray<jjqnum_rec, 1>& qn = Mod_deforbit.jjqnum;
    const int ja2 = qn(a).jj2, jc2 = qn(c).jj2;
    for (int k = 0; k <= std::min(ja2, jc2); k += 2) {
        const double fa = CFGHDF(a, c, k, 0), fb = CFGHDF(b, c, k, 0);
        if (sigma < 0) {
            if (std::abs(fa - fb) > kThreshold) sa += RKIRDF(c, c, a, b, k) * (fa - fb);
        } else if (std::abs(fa) > kThreshold || std::abs(fb) > kThreshold) {
            const double r = RKIRDF(c, c, a, b, k);
            sa += fa * r;
            sb += fb * r;
        }
    }
    // jj2 is twice j, so half the difference is the lowest multipole the triangle rule allows.
    // Opposite signs of kappa shift it by one to keep the parity right, and steps of 2 preserve
    // it. For jj2 = 1 and 3 with opposite signs, kmin goes from 1 to 2 and k = 2 is the only term.
    int kmin = std::abs(ja2 - jc2) / 2;
    if (static_cast<long>(qn(a).kappa) * qn(c).kappa < 0) ++kmin;
    for (int k = kmin; k <= (ja2 + jc2) / 2; k += 2) {
        const double ga = CFGHDF(a, c, k, 1), gb = CFGHDF(b, c, k, 1);
        if (sigma < 0) {
            if (std::abs(ga - gb) > kThreshold) sa -= RKIRDF(a, c, b, c, k) * (ga - gb);
        } else if (std::abs(ga) > kThreshold || std::abs(gb) > kThreshold) {
            const double r = RKIRDF(a, c, b, c, k);
            sa -= ga * r;
            sb -= gb * r;
        }
    }
    if (!run_options.lmag_scf || qn(a).kind != qn(c).kind) return;
    // The preset range is empty, so the loop does nothing unless ACKMAK sets limits.
    int kb0 = 0, kb1 = -1;
    ACKMAK(a, c, kb0, kb1);
    for (int k = kb0; k <= kb1; k += 2) {
        double b1 = 0, b2 = 0, b3 = 0, a1 = 0, a2 = 0, a3 = 0;
        ACKBRE(b, c, k, b1, b2, b3);
        ACKBRE(a, c, k, a1, a2, a3);
        double i1 = 0, i2 = 0, i3 = 0, j1 = 0, j2 = 0, j3 = 0;
        // Each ordering of the arguments is integrated separately, and the middle coefficient
        // takes the mean of two orderings. Unlike the Coulomb terms, a and b are not merged for
        // sigma < 0: the sign is put on sb, so that sa + sb becomes the difference.
        if (std::abs(b1) > kThreshold) i1 = mag(c, b, c, a, k);
        if (std::abs(b2) > kThreshold) i2 = 0.5 * (mag(c, b, a, c, k) + mag(b, c, c, a, k));
        if (std::abs(b3) > kThreshold) i3 = mag(b, c, a, c, k);
        if (std::abs(a1) > kThreshold) j1 = mag(c, a, c, b, k);
        if (std::abs(a2) > kThreshold) j2 = 0.5 * (mag(c, a, b, c, k) + mag(a, c, c, b, k));
        if (std::abs(a3) > kThreshold) j3 = mag(a, c, b, c, k);
        sa += a1 * j1 + a2 * j2 + a3 * j3;
        sb += sigma * (b1 * i1 + b2 * i2 + b3 * i3);
    }
}

// One scan of an extra-entry list: both orbitals of the pair walk it with their own position.
template <class Term>
void scan(int n, int a, int b, int sigma, double& sa, double& sb, Term term) {
    // The terms take their position by reference and hand it to the coefficient routines, which
    // can move it on. The two orbitals may therefore advance at different speeds, and the loop
    // runs until both are past n.
    int pa = 1, pb = 1;
    while (pa <= n || pb <= n) {
        if (pa <= n) sa += term(a, b, pa);
        if (pb <= n) sb += sigma * term(b, a, pb);
        ++pa;
        ++pb;
    }
}

// R^k entries for orbital o, u the other orbital of the pair.
double rk_term(int o, int u, int& pos) {
    if (std::abs(Mod_ScfState.iorb_flag(o)) == 1) return 0.0;
    double w = 0.0;
    int io = o, x = 0, y = 0, z = 0, k = 0;
    CRKHDF(w, io, x, y, z, k, pos);
    if (!(std::abs(w) > kThreshold)) return 0.0;
    // The term follows from putting u in place of o, once for each place o occupies. If x is also
    // o, two places give the same integral, hence the factor 2. With x = y = z = o this line and
    // the next block give 2 each, in total 4 w R(o,o;o,u).
    double v = w * RKIRDF(y, z, x, u, k) * (x == o ? 2.0 : 1.0);
    if (y == o || z == o) {
        // Moves the partner of o into z. If y and z were both o, z is still o afterwards and the
        // factor 2 applies.
        if (z == o) z = y;
        v += w * RKIRDF(o, x, z, u, k) * (z == o ? 2.0 : 1.0);
    }
    return v;
}

double oei_term(int o, int u, int& pos) {
    double w = 0.0;
    int io = o, x = 0;
    COEHDF(w, io, x, pos);
    if (!(std::abs(w) > kThreshold)) return 0.0;
    return w * AMORDF(x, u);
}

double mag_term(int o, int u, int& pos) {
    double w1 = 0.0, w2 = 0.0;
    int io = o, x = 0, y = 0, z = 0, k = 0, s = 0;
    CRKBRE(w1, w2, io, x, y, z, k, pos, s);
    if (!(std::abs(w1) > kThreshold)) return 0.0;
    double v = 0.0;
    // The order inside a pair matters for these integrals, so a doubled orbital is handled by
    // adding both placements of u instead of a factor 2. Otherwise s tells the place of o in its
    // pair: first for 0, second for other values.
    if (x == o)
        v = mag(y, z, u, x, k) + mag(y, z, x, u, k);
    else
        v = s == 0 ? mag(y, z, u, x, k) : mag(y, z, x, u, k);
    if (y == o || z == o) {
        const int p = s == 0 ? o : x, q = s == 0 ? x : o;
        if (y == z)
            v += mag(p, q, u, z, k) + mag(p, q, y, u, k);
        else if (y == o)
            v += mag(p, q, u, z, k);
        else
            v += mag(p, q, y, u, k);
    }
    return w1 * v;
}

double divided(double num, double den) { return std::abs(den) > kThreshold ? num / den : 0.0; }

}  // namespace

void LAGRDF(int a0, int nbmag) {
    const int norb = Mod_deforbit.norb;
    Mod_ScfState_t& st = Mod_ScfState;
    const cofang_counts_t& n = cofang_counts;
    const int alo = a0 >= 1 ? a0 : 1;
    const int ahi = a0 >= 1 ? a0 : norb - 1;
    for (int a = alo; a <= ahi; ++a) {
        for (int b = a0 >= 1 ? 1 : a + 1; b <= norb; ++b) {
            if (b == a) continue;
            const int code = st.lagcode(a, b);
            if (code == 0 || code == kCodeSpline) continue;
            // From here on sigma = -1 makes sa + sb the difference of the two equations, sigma = 1
            // their sum.
            const int sigma = code >= 1 ? 1 : -1;
            double sa = 0.0, sb = 0.0;
            for (int c = 1; c <= norb; ++c) average_terms(a, b, c, sigma, sa, sb);
            scan(n.nb_rk, a, b, sigma, sa, sb, rk_term);
            scan(n.nb_cofoei, a, b, sigma, sa, sb, oei_term);
            if (run_options.lmag_scf) scan(nbmag, a, b, sigma, sa, sb, mag_term);
            const double qa = Mod_OrbStore.wfpq(a).occup, qb = Mod_OrbStore.wfpq(b).occup;
            double eps = 0.0;
            if (sigma < 0) {
                // The one-electron integral between a and b appears in both equations and cancels
                // in the difference, so it is not computed.
                eps = divided(sa + sb, qb - qa);
            } else {
                const double t = AMORDF(a, b);
                if (code == 1)
                    eps = divided(sa + sb + 2.0 * t, qa + qb);
                else
                    eps = qb <= 0.0 ? 0.0 : (sa + t) / qb;
            }
            const int mx = std::max(a, b), mn = std::min(a, b);
            // The packed index does not depend on the order of a and b: (2,1) goes to 1, (3,1) to
            // 2, (3,2) to 3 and (4,1) to 4.
            st.epslag((mx - 2) * (mx - 1) / 2 + mn) = eps;
        }
    }
}

}  // namespace krv
