// Average-level coefficient tables and orbital-pair method codes.
#include "Prg_KWRVZOQ/energy_expression/average_level.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/energy_expression/angular_kernels.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_MathTRX/wigner.h"

namespace krv {

namespace {

// Averages the two-particle interaction over the CSFs, weighted by cw squared, and keeps the
// result as tables per orbital pair and multipole. AVEKRV settles the pair codes, fills afgk, amag
// and, with lret_scf on, aret, and last adds the list entries that couple particular CSFs. CFGHDF
// and ACKBRE read these tables back, so they need an earlier AVEKRV run for the current cw and
// occupations. A table position is a stored offset plus k / 2; the F and G offsets in nplfg are
// read here but not set, so they must be in place beforehand.
constexpr double kTiny = 1.0e-40;
constexpr char kMethBspline = '5';

const jjqnum_rec& orb(int i) { return Mod_deforbit.jjqnum(i); }
bool excluded(int c) { return (Mod_CfgList.avoid_cfg(c) & 1) != 0; }
int pair_index(int a, int b) {
    const int lo = std::min(a, b), hi = std::max(a, b);
    // Position in a triangle counted from 1, the same for either order: (1,1), (1,2), (2,2), (1,3)
    // give 1, 2, 3, 4.
    return lo + hi * (hi - 1) / 2;
}
double occupation(int i) { return Mod_OrbStore.wfpq(i).occup; }
double per_orbital(double v, int i) {
    const double occ = occupation(i);
    return std::fabs(occ) <= kTiny ? 0.0 : v / occ;
}

// Retardation (and G^k) multipole range of a pair.
void retardation_range(int a, int b, int& kmin, int& kmax) {
    kmin = std::abs(orb(a).jj2 - orb(b).jj2) / 2;
    // Parity needs l_a + l_b + k even. kmax is not adjusted, so callers must step by 2 from kmin.
    if ((orb(a).l + orb(b).l + kmin) % 2 != 0) ++kmin;
    kmax = (orb(a).jj2 + orb(b).jj2) / 2;
}

// S(i, j) = sum over the CSFs taking part of cw^2 q_i q_j, for all pairs at once: each CSF adds
// to the pairs of its occupied orbitals only.  Column-major n x n.
std::vector<double> occupation_products(int n) {
    std::vector<double> s(static_cast<std::size_t>(n) * n, 0.0);
    const int nconf = Mod_ConfigParam.nconf;
    const FArray<double, 1>& cw = level_state.cw;
    std::vector<int> occ;
    occ.reserve(static_cast<std::size_t>(n));
    for (int c = 1; c <= nconf; ++c) {
        if (excluded(c)) continue;
        const double w2 = cw(c) * cw(c);
        // A CSF without weight adds nothing, so the scan of its occupations is saved.
        if (w2 == 0.0) continue;
        occ.clear();
        for (int o = 1; o <= n; ++o)
            if (Mod_CfgList.norcon(o, c) != 0) occ.push_back(o);
        for (int a : occ) {
            const double wa = w2 * Mod_CfgList.norcon(a, c);
            for (int b : occ)
                s[static_cast<std::size_t>(a - 1) + static_cast<std::size_t>(b - 1) * n] +=
                    wa * Mod_CfgList.norcon(b, c);
        }
    }
    return s;
}

// AMCRDF from the sum of cw^2 q_i q_j and the sum of cw^2 q_i.
double averaged_product(int i, int j, int iflag, double sij, double si) {
    if (i != j) return sij;
    // For one orbital this is the sum of cw^2 q (q - 1), the ordered pairs of distinct particles
    // in the shell.
    double s = sij - si;
    if (iflag % 2 != 0) {
        if (orb(i).spin == 1) {
            // Turns the pair count of a full shell into q squared: p3/2 with q = 4 gives 12 * 4 /
            // 3 = 16. The test above is for nonzero remainder, so iflag = -1 counts as odd.
            s *= static_cast<double>(orb(i).jj2 + 1) / orb(i).jj2;
        } else if (std::fabs(s) > kTiny) {
            NameGuard guard("amcrdf");
            WR_ERM(true, true, " amcrdf not ready to handle systems with many bosons");
        }
    }
    return s;
}

void pair_codes(int n) {
    FArray<int, 2>& code = Mod_ScfState.lagcode;
    const scf_control_t& sc = scf_control;
    // Done before the main loop, which then passes over these rows because 0 is not negative.
    for (int a = 1; a <= n; ++a)
        if (sc.ifrozen(a) != 0)
            for (int b = 1; b <= n; ++b) code(a, b) = 0;
    for (int a = 1; a <= n; ++a) {
        for (int b = 1; b <= n; ++b) {
            // A code of 1, 2 or 5 set in an earlier call therefore stays, while -1 is worked out
            // afresh from the new occupations.
            if (code(a, b) >= 0) continue;
            // The default for each early exit below.
            code(a, b) = 0;
            const jjqnum_rec& qa = orb(a);
            const jjqnum_rec& qb = orb(b);
            if (a == b || qa.kind != qb.kind || qa.kappa != qb.kappa || qa.dif != qb.dif) continue;
            // The spline solver keeps its orbital orthogonal to the others of its symmetry only
            // through these constraints, so they are set for full orbitals too: without them the
            // lowest root of the norm function is the lowest orbital of the symmetry.
            if (sc.scf_opt(a)[0] == kMethBspline || sc.scf_opt(b)[0] == kMethBspline) {
                code(a, b) = 5;
            } else if (Mod_ScfState.iorb_flag(a) < 0) {
                continue;
            } else if (sc.ifrozen(b) != 0) {
                // Not symmetric: code(a, b) becomes 2 while the loop above has put 0 in code(b,
                // a).
                code(a, b) = 2;
            } else {
                const double oa = occupation(a), ob = occupation(b);
                // Without this exit the quotient below would be 0 / 0.
                if (std::fabs(oa) <= kTiny && std::fabs(ob) <= kTiny) continue;  // two empty orbitals
                // Compares the relative difference of the occupations with eps_lag: 2 and 2 give
                // 0, 2 and 1 give 1/3.
                code(a, b) = std::fabs((oa - ob) / (oa + ob)) < sc.eps_lag ? 1 : -1;
            }
        }
    }
}

}  // namespace

// The bounds combine the large component's l of one orbital with the small component's 2j - l of
// the other, and l_i + l_j + k must be odd. Two s1/2 orbitals give 1..1, p3/2 with s1/2 gives
// 0..2. Both ends have the right parity, so (kmax - kmin) / 2 + 1 counts the multipoles.
void ACKMAK(int i, int j, int& kmin, int& kmax) {
    const int li = orb(i).l, lj = orb(j).l;
    const int lbi = orb(i).jj2 - li, lbj = orb(j).jj2 - lj;
    kmin = std::min(std::abs(lbi - lj), std::abs(li - lbj));
    if ((li + lj + kmin) % 2 == 0) ++kmin;
    kmax = std::max(lbj + li, lbi + lj);
}

// Sums over the CSFs for a single pair. AVEKRV gets the same numbers for all pairs from one sweep,
// and both finish in averaged_product so that the rules for i = j agree.
double AMCRDF(int i, int j, int iflag) {
    const int nconf = Mod_ConfigParam.nconf;
    const FArray<double, 1>& cw = level_state.cw;
    double sij = 0.0, si = 0.0;
    for (int c = 1; c <= nconf; ++c) {
        if (excluded(c)) continue;
        const double w2 = cw(c) * cw(c);
        const double qi = Mod_CfgList.norcon(i, c);
        sij += w2 * qi * Mod_CfgList.norcon(j, c);
        si += w2 * qi;
    }
    return averaged_product(i, j, iflag, sij, si);
}

void BTMRDF(int i, int j, int k, double c[3], double d[3]) {
    NameGuard guard("btmrdf");
    // Cleared first, so a pair of different kinds or an empty nu range returns zeros.
    for (int m = 0; m < 3; ++m) c[m] = d[m] = 0.0;
    const jjqnum_rec& qi = orb(i);
    const jjqnum_rec& qj = orb(j);
    if (qi.kind != qj.kind) {
        WR_ERM(true, true, " i and j must be for same type of particle in btmrdf");
        return;
    }
    const int jsum = (qi.jj2 + qj.jj2) / 2;
    const int numin = std::max(std::abs(k - 1), std::abs(qi.jj2 - qj.jj2) / 2);
    const int numax = std::min(k + 1, jsum);
    const int s = qi.spin;
    for (int nu = numin; nu <= numax; ++nu) {
        const double t = CWIG3J(qi.jj2, qj.jj2, 2 * nu, -s, s, 2);
        double w = t * t;
        if ((k + nu + jsum) % 2 != 0) w = -w;
        const double z1 = ZETBKA(qi.kappa, -qj.kappa, k, nu);
        const double z2 = ZETBKA(-qi.kappa, qj.kappa, k, nu);
        const double z3 = ZETBKA(qj.kappa, -qi.kappa, k, nu);
        const double z4 = ZETBKA(-qj.kappa, qi.kappa, k, nu);
        // P and R change places when i and j are swapped, while Q stays the same; ACKBRE relies on
        // this.
        const double P = w * z2 * z3, Q = w * (z1 * z3 + z2 * z4), R = w * z1 * z4;
        c[0] += P;
        c[1] -= Q;
        c[2] += R;
        // The d factors exist only for two different orbitals and nu = k - 1 or k + 1, with the
        // sign opposite to c. For k = 1, nu = 0 has weight 1 and nu = 2 has weight 2/5.
        if (i != j && nu != k) {
            const double f = nu < k ? (nu + 1.0) / (2.0 * nu + 1.0) : nu / (2.0 * nu + 1.0);
            d[0] -= P * f;
            d[1] += Q * f;
            d[2] -= R * f;
        }
    }
}

void BTRRDF(int i, int j, int k, double r[4]) {
    const jjqnum_rec& qi = orb(i);
    const jjqnum_rec& qj = orb(j);
    if (run_options.multi_orbset && (qi.spin == 0 || qi.kind != qj.kind)) {
        WR_ERX(true, true, "btrrdf", " Both orbitals should be for the same type of fermion particle");
        return;
    }
    const double t = CWIG3J(qi.jj2, qj.jj2, 2 * k, -1, 1, 2);
    const double kk = k;
    // Zero at k = 0 through the factor kk, so the factors then vanish.
    double r0 = 2.0 * std::sqrt(kk * (kk + 1.0) * (2.0 * kk - 1.0) * (2.0 * kk + 3.0)) * t * t /
                ((2.0 * kk + 1.0) * (2.0 * kk + 1.0));
    if (((qi.jj2 + qj.jj2) / 2) % 2 != 0) r0 = -r0;
    const double z1 = ZETBKA(qi.kappa, -qj.kappa, k - 1, k);
    const double z2 = ZETBKA(-qi.kappa, qj.kappa, k - 1, k);
    const double z3 = ZETBKA(qj.kappa, -qi.kappa, k + 1, k);
    const double z4 = ZETBKA(-qj.kappa, qi.kappa, k + 1, k);
    r[0] = r0 * z1 * z3;
    r[1] = r0 * z2 * z4;
    r[2] = -r0 * z2 * z3;
    r[3] = -r0 * z1 * z4;
}

double CFGHDF(int i, int j, int k, int s) {
    const Mod_CofAng_t& m = Mod_CofAng;
    if (s % 2 == 0) {
        // F is stored under (smaller, larger) and G under (larger, smaller), so the two share one
        // offset table.
        const double v = m.afgk(m.nplfg(std::min(i, j), std::max(i, j)) + k / 2);
        if (s == 0) return per_orbital(v, i);
        // The table counts each pair within a shell twice, so the energy form halves it; the
        // per-orbital form above does not.
        return i == j ? 0.5 * v : v;
    }
    // For i = j both index orders name the same offset, which belongs to F, so there is no
    // separate G to return.
    if (i == j) return 0.0;
    const double v = m.afgk(m.nplfg(std::max(i, j), std::min(i, j)) + k / 2);
    return s == 1 ? per_orbital(v, i) : v;
}

void ACKBRE(int i, int j, int k, double& c1, double& c2, double& c3) {
    const Mod_CofAng_t& m = Mod_CofAng;
    const int col = m.nplmag(pair_index(i, j)) + k / 2;
    c2 = per_orbital(m.amag(2, col), i);
    const double outer_lo = per_orbital(m.amag(1, col), i);
    const double outer_hi = per_orbital(m.amag(3, col), i);
    // AVEKRV builds the rows with the larger orbital number first. For i < j the outer rows
    // therefore trade places; for i = j they are equal.
    if (i <= j) {
        c1 = outer_hi;
        c3 = outer_lo;
    } else {
        c1 = outer_lo;
        c3 = outer_hi;
    }
}

void AVEKRV(int n) {
    NameGuard guard("avekrv");
    Mod_CofAng_t& m = Mod_CofAng;
    pair_codes(n);
    // Needed because the last loop adds to its slots, some of which the averages may not have set.
    std::fill(m.afgk.data(), m.afgk.data() + m.afgk.size(), 0.0);
    if (n <= 0) return;

    // Average F and G.
    const std::vector<double> s = occupation_products(n);
    auto S = [&](int a, int b) { return s[static_cast<std::size_t>(a - 1) + static_cast<std::size_t>(b - 1) * n]; };
    std::vector<double> qsum(static_cast<std::size_t>(n) + 1, 0.0);  // sum of cw^2 q_a
    {
        const int nconf = Mod_ConfigParam.nconf;
        const FArray<double, 1>& cw = level_state.cw;
        for (int c = 1; c <= nconf; ++c) {
            if (excluded(c)) continue;
            const double w2 = cw(c) * cw(c);
            for (int o = 1; o <= n; ++o) qsum[static_cast<std::size_t>(o)] += w2 * Mod_CfgList.norcon(o, c);
        }
    }
    auto amcrdf = [&](int a, int b, int iflag) {
        return averaged_product(a, b, iflag, S(a, b), qsum[static_cast<std::size_t>(a)]);
    };
    for (int a = 1; a <= n; ++a) {
        for (int b = 1; b <= a; ++b) {
            // The k = 0 term of F, stored for pairs of different kinds too; the exchange part that
            // follows is for equal kinds only.
            m.afgk(m.nplfg(b, a)) = amcrdf(a, b, 0);
            if (orb(a).kind != orb(b).kind) continue;
            double A = 0.0;
            // Starting values for a = b: k = 2 and up leaves the k = 0 slot just written alone,
            // and an s1/2 shell has kmax = 1 and adds nothing.
            int kmin = 2, kmax = (orb(a).jj2 + orb(b).jj2) / 2;
            if (a == b) {
                // Within a shell exchange lowers F^k, hence the minus sign. Between different
                // orbitals the table holds G with a positive sign.
                A = -amcrdf(a, a, -1);
            } else {
                A = amcrdf(a, b, 0);
                retardation_range(a, b, kmin, kmax);
            }
            const int sp = orb(a).spin;
            for (int k = kmin; k <= kmax; k += 2) {
                const double w = CWIG3J(orb(a).jj2, 2 * k, orb(b).jj2, sp, 0, 2);
                m.afgk(m.nplfg(a, b) + k / 2) = A * w * w;
            }
        }
    }

    // Magnetic and retardation tables.
    const bool lret = run_options.lret_scf;
    std::fill(m.amag.data(), m.amag.data() + m.amag.size(), 0.0);
    if (lret) {
        if (!m.aret.allocated()) WR_ERM(true, true, " aret is being used, but not allocated");
        std::fill(m.aret.data(), m.aret.data() + m.aret.size(), 0.0);
    }
    int col = 1, rcol = 1;
    for (int a = 1; a <= n; ++a) {
        for (int b = 1; b <= a; ++b) {
            if (orb(a).kind != orb(b).kind) continue;
            const double A = amcrdf(a, b, -1);
            const int p = pair_index(a, b);
            int kmin = 0, kmax = 0;
            ACKMAK(a, b, kmin, kmax);
            // First free column after this pair. With col = 5 and k = 1..3 the pair takes columns
            // 5 and 6, and next is 7.
            const int next = col + (kmax - kmin) / 2 + 1;
            if (next > m.maxbra) WR_ERH(true, "maxbra", "Mod_CofAng", "Too many Breit magnetic integrals");
            // Shifted so that offset plus k / 2 lands on col at k = kmin, whether kmin is even or
            // odd.
            m.nplmag(p) = col - kmin / 2;
            // The columns stay reserved, filled with zeros, when the average vanishes, so the
            // layout does not depend on cw.
            if (std::fabs(A) > kTiny) {
                for (int k = kmin; k <= kmax; k += 2) {
                    double c[3], d[3];
                    BTMRDF(a, b, k, c, d);
                    const int at = m.nplmag(p) + k / 2;
                    // With retardation on, the d part is folded into the same three rows; ACKBRE
                    // then needs no switch of its own.
                    for (int r = 0; r < 3; ++r) m.amag(r + 1, at) = A * (lret ? c[r] + d[r] : c[r]);
                }
            }
            col = next;
            // Retardation columns are counted apart in rcol, and a single orbital has none.
            if (a == b || !lret) continue;
            int rmin = 0, rmax = 0;
            retardation_range(a, b, rmin, rmax);
            const int rnext = rcol + (rmax - rmin) / 2 + 1;
            if (rnext > m.maxret) WR_ERH(true, "maxret", "Mod_CofAng", "Too many Breit Retardation trunctated integrals");
            if (p > m.mxbrai) WR_ERI(true, true, "n", p, " is larger than dimension of nplret (mxbrai)");
            m.nplret(p) = rcol - rmin / 2;
            if (std::fabs(A) > kTiny) {
                for (int k = rmin; k <= rmax; k += 2) {
                    const int t = m.nplret(p) + k / 2;
                    double x[4];
                    BTRRDF(a, b, k, x);
                    if (t > m.maxret) WR_ERI(true, true, "n", t, " is larger than dimension of aret (maxret)");
                    // BTRRDF leaves out this scale, which is 1.5 * A at k = 1.
                    for (int r = 0; r < 4; ++r) m.aret(r + 1, t) = A * (2.0 * k + 1.0) / 2.0 * x[r];
                }
            }
            rcol = rnext;
        }
    }

    // Configuration-specific F and G entries.
    const cofang_counts_t& nc = cofang_counts;
    const FArray<double, 1>& cw = level_state.cw;
    for (int e = 1; e <= nc.nb_fkgk; ++e) {
        const cofcoul_rec& r = m.cofcoul(e);
        // One excluded partner is enough to drop the entry, since it couples the two CSFs with
        // weight cw_i * cw_j.
        if (excluded(r.icsf) || excluded(r.jcsf)) continue;
        const int a = r.o1, b = r.o2;
        const double w = cw(r.icsf) * cw(r.jcsf);
        // The list holds the F entries first, up to nb_fk, then the G entries. An F entry within
        // one shell is doubled because CFGHDF halves it again in the energy form, and G entries
        // are subtracted because the table stores exchange with the opposite sign.
        if (e <= nc.nb_fk)
            m.afgk(m.nplfg(std::min(a, b), std::max(a, b)) + r.k / 2) += (a == b ? 2.0 : 1.0) * r.coef * w;
        else
            m.afgk(m.nplfg(std::max(a, b), std::min(a, b)) + r.k / 2) -= r.coef * w;
    }
}

}  // namespace krv
