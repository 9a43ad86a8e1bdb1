// Coulomb and Breit angular coefficients between spin-orbital pairs, and the merge accumulators.
#include "Prg_KWRVZOQ/energy_expression/angular_kernels.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/ck_table.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_MathTRX/wigner.h"

namespace krv {

namespace {

// Turns pairs of spin-orbitals into angular coefficients and gathers them in the work lists of
// Mod_CofAng. The Coulomb and Breit entry points first test m conservation and, with multi_orbset
// on, particle kinds and spins; they then run a direct pass over (a, b, c, d) and, where exchange
// applies, a second pass over (a, d, c, b) with coef negated. A pass walks the multipoles that the
// triangle and parity rules allow and hands its results to an accumulator, which merges equal keys
// by linear search. The lists and their counters are shared state that is only added to here, so
// their starting values must be set by the caller's side.
constexpr double kDropCut = 1e-9;  // contributions at or below this are not merged

inline bool odd(int n) { return (n & 1) != 0; }
inline const jjqnum_rec& orb(int i) { return Mod_deforbit.jjqnum(i); }
inline bool same(spin_orb_pair x, spin_orb_pair y) { return x.iorb == y.iorb && x.m2 == y.m2; }
// Orbital angular momentum of the small component: 2j - l.
inline int lsmall(const jjqnum_rec& r) { return r.jj2 - r.l; }

inline double ck(spin_orb_pair a, spin_orb_pair b, int k) { return RCKVAM(a.iorb, a.m2, b.iorb, b.m2, k); }

// Magnetic / retardation factor sqrt((2k-1)(2k+3)(k+1)k) / (2k+1)^2.
inline double ret_factor(int k) {
    const double num = static_cast<double>((2 * k - 1) * (2 * k + 3)) * static_cast<double>((k + 1) * k);
    const double den = static_cast<double>((2 * k + 1) * (2 * k + 1));
    // At k = 0 the product is zero and the factor vanishes; at k = 1 it is sqrt(5 * 2) / 9, about
    // 0.351.
    return (num > 0.0 ? std::sqrt(num) : 0.0) / den;
}

// Capacity report of an accumulator (the list is full).
[[noreturn]] void list_full(const char* routine, const char* limit, const char* message) {
    // The noreturn promise rests on WR_ERH stopping the program when its first argument is true.
    NameGuard guard(routine);
    WR_ERH(true, limit, "Mod_CofAng", message);
}

inline bool key_is(const cof_lab_rec& e, int o1, int o2, int o3, int o4, int k) {
    return e.o1 == o1 && e.o2 == o2 && e.o3 == o3 && e.o4 == o4 && e.k == k;
}
inline bool key_is(const cofbreit_lab_rec& e, int o1, int o2, int o3, int o4, int k) {
    return e.o1 == o1 && e.o2 == o2 && e.o3 == o3 && e.o4 == o4 && e.k == k;
}

inline void set_key(cof_lab_rec& e, char tag, int o1, int o2, int o3, int o4, int k) {
    // Clears whatever an earlier use left in the slot, coef included, so callers must set coef and
    // worda after this call.
    e = cof_lab_rec{};
    e.tag = tag;
    // Labels are kept in 16 bits while key_is compares them with full ints, so a larger orbital
    // number or k would never match its own entry again.
    e.k = static_cast<int16_t>(k);
    e.o1 = static_cast<int16_t>(o1);
    e.o2 = static_cast<int16_t>(o2);
    e.o3 = static_cast<int16_t>(o3);
    e.o4 = static_cast<int16_t>(o4);
}

// One pass of CKOSAM over (a, b, c, d).
void coulomb_pass(spin_orb_pair a, spin_orb_pair b, spin_orb_pair c, spin_orb_pair d, double coef,
                  int keep0) {
    const jjqnum_rec& ra = orb(a.iorb);
    const jjqnum_rec& rb = orb(b.iorb);
    const jjqnum_rec& rc = orb(c.iorb);
    const jjqnum_rec& rd = orb(d.iorb);
    // The triangle rule must hold for both pairs, hence the larger lower bound and the smaller
    // upper one. Parity then needs l + l' + k even: for s1/2 with p3/2 the j values give k = 1..2,
    // and only k = 1 survives.
    int kmin = std::max(std::abs(ra.jj2 - rb.jj2), std::abs(rc.jj2 - rd.jj2)) / 2;
    if (odd(ra.l + rb.l + kmin)) ++kmin;
    // From here k moves in steps of 2, so if the second pair has the wrong parity at kmin it has
    // it at every k.
    if (odd(rc.l + rd.l + kmin)) return;
    const int kmax = std::min(ra.jj2 + rb.jj2, rc.jj2 + rd.jj2) / 2;
    // With keep0 = 0 the monopole of a diagonal pair is left out. The exchange pass comes through
    // the same test, so there it applies when a = d and c = b.
    if (keep0 == 0 && kmin == 0 && same(a, b) && same(c, d)) kmin = 2;
    for (int k = kmin; k <= kmax; k += 2) {
        const double v = coef * ck(a, b, k) * ck(d, c, k);
        SCOUAM(a.iorb, b.iorb, c.iorb, d.iorb, k, v);
    }
}

// One pass of BTOSAM over (a, b, c, d).
void breit_pass(spin_orb_pair a, spin_orb_pair b, spin_orb_pair c, spin_orb_pair d, double coef, int opt) {
    const jjqnum_rec& ra = orb(a.iorb);
    const jjqnum_rec& rb = orb(b.iorb);
    const jjqnum_rec& rc = orb(c.iorb);
    const jjqnum_rec& rd = orb(d.iorb);
    // D marks a pass in which neither particle changes state, X one in which the two particles
    // trade states.
    const bool D = same(a, b) && same(c, d);
    const bool X = same(a, d) && same(c, b);

    int lmin = std::min({std::abs(lsmall(ra) - rb.l), std::abs(ra.l - lsmall(rb)), std::abs(lsmall(rc) - rd.l),
                         std::abs(rc.l - lsmall(rd))});
    // Parity here is the reverse of the Coulomb case, l + l' + L odd, because one large and one
    // small component meet. For p3/2 with s1/2 the bounds are 0 and 2, giving L = 0 and 2.
    if (!odd(ra.l + rb.l + lmin)) ++lmin;
    const int lmax = std::max({lsmall(ra) + rb.l, ra.l + lsmall(rb), lsmall(rc) + rd.l, rc.l + lsmall(rd)});
    if (!odd(rc.l + rd.l + lmin)) return;
    // Phase from j_b + j_d + 1: two j = 1/2 orbitals give 2 and keep the sign, 1/2 with 3/2 gives
    // 3 and flips it. It also carries over to the retardation part below.
    if (odd((rb.jj2 + rd.jj2 + 2) / 2)) coef = -coef;

    const int jab_min = std::abs(ra.jj2 - rb.jj2) / 2, jcd_min = std::abs(rc.jj2 - rd.jj2) / 2;
    const int jab_max = (ra.jj2 + rb.jj2) / 2, jcd_max = (rc.jj2 + rd.jj2) / 2;
    for (int L = lmin; L <= lmax; L += 2) {
        // nu can differ from L by at most one and must satisfy the triangle rule of both pairs.
        // For L = 0 this leaves only nu = 1.
        const int numin = std::max({std::abs(L - 1), jab_min, jcd_min});
        const int numax = std::min({L + 1, jab_max, jcd_max});
        if (numin > numax) continue;
        double s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0, s7 = 0, s8 = 0;
        for (int nu = numin; nu <= numax; ++nu) {
            double f = coef * ck(a, b, nu) * ck(d, c, nu);
            if (odd(L + nu)) f = -f;
            if (f == 0.0) continue;
            // The negated kappa marks the orbital taken with its small component, so z1 belongs to
            // the order (a, b), z2 to (b, a), z3 to (c, d) and z4 to (d, c). The keys passed to
            // SMAGAM and SRETAM follow the same correspondence.
            const double z1 = ZETBKA(ra.kappa, -rb.kappa, L, nu);
            const double z2 = ZETBKA(-ra.kappa, rb.kappa, L, nu);
            const double z3 = ZETBKA(rc.kappa, -rd.kappa, L, nu);
            const double z4 = ZETBKA(-rc.kappa, rd.kappa, L, nu);
            s1 -= f * z1 * z3;
            s2 += f * z1 * z4;
            s3 += f * z2 * z3;
            s4 -= f * z2 * z4;
            if (nu != L && !D) {
                // Weight of the second coefficient, which enters with the sign opposite to the
                // first: for L = 2, nu = 1 gives 2/3 and nu = 3 gives 3/7.
                const double w = nu < L ? static_cast<double>(nu + 1) / (2 * nu + 1)
                                        : static_cast<double>(nu) / (2 * nu + 1);
                s5 += w * f * z1 * z3;
                s6 -= w * f * z1 * z4;
                s7 -= w * f * z2 * z3;
                s8 += w * f * z2 * z4;
            }
        }
        SMAGAM(a.iorb, b.iorb, d.iorb, c.iorb, L, s2, s6);
        SMAGAM(a.iorb, b.iorb, c.iorb, d.iorb, L, s1, s5);
        SMAGAM(b.iorb, a.iorb, d.iorb, c.iorb, L, s4, s8);
        SMAGAM(b.iorb, a.iorb, c.iorb, d.iorb, L, s3, s7);
    }

    // A negative opt asks for the magnetic part only, and a diagonal pass has no retardation
    // terms.
    if (D || opt < 0) return;
    int kmin = std::max(jab_min, jcd_min);
    if (odd(ra.l + rb.l + kmin)) ++kmin;
    const int kmax = std::min(jab_max, jcd_max);
    if (kmin > kmax || odd(rc.l + rd.l + kmin)) return;
    const int A = a.iorb, B = b.iorb, C = c.iorb, Dd = d.iorb;
    for (int k = kmin; k <= kmax; k += 2) {
        double e = coef * ck(a, b, k) * ck(d, c, k) * ret_factor(k);
        // When a = d and c = b, the swapped calls further down would hit the same four keys with
        // equal values, so doubling replaces them.
        if (X) e *= 2.0;
        // This also drops k = 0, where ret_factor is zero, before k - 1 could become a negative
        // multipole.
        if (e == 0.0) continue;
        const double z1 = ZETBKA(ra.kappa, -rb.kappa, k - 1, k);
        const double z2 = ZETBKA(-ra.kappa, rb.kappa, k - 1, k);
        const double z3 = ZETBKA(rc.kappa, -rd.kappa, k + 1, k);
        const double z4 = ZETBKA(-rc.kappa, rd.kappa, k + 1, k);
        // Entries are labelled with the lower multipole k - 1, although the product joins factors
        // at k - 1 and k + 1.
        SRETAM(B, A, Dd, C, k - 1, e * z2 * z4);
        SRETAM(A, B, C, Dd, k - 1, e * z1 * z3);
        SRETAM(A, B, Dd, C, k - 1, -e * z1 * z4);
        SRETAM(B, A, C, Dd, k - 1, -e * z2 * z3);
        if (!X) {
            const double y1 = ZETBKA(rc.kappa, -rd.kappa, k - 1, k);
            const double y2 = ZETBKA(-rc.kappa, rd.kappa, k - 1, k);
            const double y3 = ZETBKA(ra.kappa, -rb.kappa, k + 1, k);
            const double y4 = ZETBKA(-ra.kappa, rb.kappa, k + 1, k);
            SRETAM(Dd, C, B, A, k - 1, e * y2 * y4);
            SRETAM(C, Dd, A, B, k - 1, e * y1 * y3);
            SRETAM(Dd, C, A, B, k - 1, -e * y2 * y3);
            SRETAM(C, Dd, B, A, k - 1, -e * y1 * y4);
        }
    }
}

}  // namespace

void CKOSAM(spin_orb_pair a, spin_orb_pair b, spin_orb_pair c, spin_orb_pair d, double coef, int keep0) {
    // Total m must be conserved, m_a + m_c = m_b + m_d. The condition is unchanged when b and d
    // trade places, so one test serves both passes.
    if (a.m2 - b.m2 != d.m2 - c.m2) return;
    bool exchange = true;
    if (run_options.multi_orbset) {
        const jjqnum_rec& ra = orb(a.iorb);
        if (ra.kind != orb(b.iorb).kind || orb(c.iorb).kind != orb(d.iorb).kind) return;
        // Exchange needs identical fermions: both particles of one kind, with spin value 1.
        exchange = ra.spin == 1 && ra.kind == orb(c.iorb).kind;
    }
    coulomb_pass(a, b, c, d, coef, keep0);
    if (exchange) coulomb_pass(a, d, c, b, -coef, keep0);
}

void BTOSAM(spin_orb_pair a, spin_orb_pair b, spin_orb_pair c, spin_orb_pair d, double coef, int opt) {
    if (a.m2 - b.m2 != d.m2 - c.m2) return;
    bool exchange = true;
    if (run_options.multi_orbset) {
        const jjqnum_rec& ra = orb(a.iorb);
        const jjqnum_rec& rc = orb(c.iorb);
        if (ra.kind != orb(b.iorb).kind || rc.kind != orb(d.iorb).kind) return;
        // Unlike the Coulomb case, a particle whose spin value is not 1 contributes nothing at
        // all, not even a direct term.
        if (ra.spin != 1 || rc.spin != 1) return;
        exchange = ra.kind == rc.kind;
    }
    breit_pass(a, b, c, d, coef, opt);
    if (exchange) breit_pass(a, d, c, b, -coef, opt);
}

void BTCSAM(int a, int b, double coef, int opt) {
    const jjqnum_rec& ra = orb(a);
    const jjqnum_rec& rb = orb(b);
    if (run_options.multi_orbset && (ra.kind != rb.kind || ra.spin != 1)) return;
    const int kmin_j = std::abs(ra.jj2 - rb.jj2) / 2;
    const int kmax_j = (ra.jj2 + rb.jj2) / 2;
    // The squared 3j symbol takes the place of the m-dependent ck products of breit_pass, since
    // the average no longer refers to single m values.
    auto w2 = [&](int nu) {
        const double w = CWIG3J(ra.jj2, rb.jj2, 2 * nu, -1, 1, 2);
        return w * w;
    };

    int lmin = std::min(std::abs(lsmall(ra) - rb.l), std::abs(ra.l - lsmall(rb)));
    if (!odd(ra.l + rb.l + lmin)) ++lmin;
    const int lmax = std::max(lsmall(ra) + rb.l, ra.l + lsmall(rb));
    for (int L = lmin; L <= lmax; L += 2) {
        const int numin = std::max(std::abs(L - 1), kmin_j);
        const int numax = std::min(L + 1, kmax_j);
        if (numin > numax) continue;
        double s1 = 0, s2 = 0, s3 = 0, s4 = 0, s5 = 0, s6 = 0;
        for (int nu = numin; nu <= numax; ++nu) {
            double f = coef * w2(nu);
            // kmax_j equals j_a + j_b, an integer, so it can serve as part of the phase.
            if (odd(L + nu + kmax_j)) f = -f;
            const double z1 = ZETBKA(ra.kappa, -rb.kappa, L, nu);
            const double z2 = ZETBKA(-ra.kappa, rb.kappa, L, nu);
            const double z3 = ZETBKA(rb.kappa, -ra.kappa, L, nu);
            const double z4 = ZETBKA(-rb.kappa, ra.kappa, L, nu);
            const double t1 = f * (z1 * z3 + z2 * z4), t0 = f * z1 * z4, t2 = f * z2 * z3;
            s1 -= t1;
            s2 += t0;
            s3 += t2;
            if (nu != L && a != b) {
                const double w = nu < L ? static_cast<double>(nu + 1) / (2 * nu + 1)
                                        : static_cast<double>(nu) / (2 * nu + 1);
                s4 += w * t1;
                s5 -= w * t0;
                s6 -= w * t2;
            }
        }
        if (a == b) {
            // For one orbital the different orderings share a single key, so their sums go in
            // together; s4 is still zero because its branch needs a != b.
            SMAGAM(a, a, a, a, L, s1 + s2 + s3, s4);
        } else {
            // s1 holds both z1 * z3 and z2 * z4, since magnetic_key maps (a, b, b, a) and (b, a,
            // a, b) to one key. SRETAM does not reorder, which is why the retardation part below
            // makes four calls.
            SMAGAM(a, b, b, a, L, s1, s4);
            SMAGAM(a, b, a, b, L, s2, s5);
            SMAGAM(b, a, b, a, L, s3, s6);
        }
    }

    if (opt < 0 || a == b) return;
    int k0 = kmin_j;
    if (odd(ra.l + rb.l + k0)) ++k0;
    // The factor 2 corresponds to the doubling in breit_pass for particles that trade states.
    const double g = odd(kmax_j) ? -2.0 * coef : 2.0 * coef;
    for (int k = k0; k <= kmax_j; k += 2) {
        const double e = g * w2(k) * ret_factor(k);
        // At k = 0 this asks for multipole -1, which ZETBKA answers with 0; e is zero there as
        // well, so SRETAM drops the terms.
        const double z1 = ZETBKA(ra.kappa, -rb.kappa, k - 1, k);
        const double z2 = ZETBKA(-ra.kappa, rb.kappa, k - 1, k);
        const double z3 = ZETBKA(rb.kappa, -ra.kappa, k + 1, k);
        const double z4 = ZETBKA(-rb.kappa, ra.kappa, k + 1, k);
        SRETAM(a, b, b, a, k - 1, e * z1 * z3);
        SRETAM(b, a, a, b, k - 1, e * z2 * z4);
        SRETAM(a, b, a, b, k - 1, -e * z1 * z4);
        SRETAM(b, a, b, a, k - 1, -e * z2 * z3);
    }
}

// Uses one formula for nu = L and another for nu = L - 1 or L + 1. The range test must come first:
// it rejects L = nu = 0, which would otherwise divide by zero. For kappa1 = -1, kappa2 = 1, L = 1,
// nu = 0: t = 1, num = 1, den = 3, p = 2, so the result is 1 / sqrt(3).
double ZETBKA(int kappa1, int kappa2, int L, int nu) {
    if (nu < std::abs(L - 1) || nu > L + 1) return 0.0;
    const int a1 = std::abs(kappa1), a2 = std::abs(kappa2);
    double num, den;
    int p;
    if (nu == L) {
        const int s = odd(a1 + a2 + L) ? -1 : 1;
        num = a2 - s * a1;
        den = static_cast<double>(L) * (L + 1);
        p = kappa1 > 0 ? a1 + 1 : a1;
    } else {
        const int t = nu == L - 1 ? L : -(L + 1);
        num = kappa1 + kappa2 + t;
        den = static_cast<double>(2 * L + 1) * std::abs(t);
        p = a2 + L;
    }
    const double v = num / std::sqrt(den);
    return odd(p) ? -v : v;
}

// Rebuilds what ZETBKA takes from kappa: (2j + 1) / 2 stands for its magnitude and 2l - 2j, which
// is +1 or -1, for its sign. Off nu = L the phase uses l1 + l2 where ZETBKA uses L, so the two
// agree when l1 + l2 + L is even.
double ZETBJL(int l1, int j1x2, int l2, int j2x2, int L, int nu) {
    if (nu < std::abs(L - 1) || nu > L + 1) return 0.0;
    double num, den;
    int p;
    if (nu == L) {
        const int s = odd((j1x2 + j2x2) / 2 + L) ? -1 : 1;
        num = (j2x2 + s * (j1x2 + 1) + 1) / 2;
        den = static_cast<double>(L) * (L + 1);
        p = l1 + 1;
    } else {
        const int t = nu == L - 1 ? L : -(L + 1);
        num = ((j1x2 + 1) * (2 * l1 - j1x2) + (2 * l2 - j2x2) * (j2x2 + 1)) / 2 + t;
        den = static_cast<double>(2 * L + 1) * std::abs(t);
        p = l1 + (j2x2 + 1) / 2 + l2;
    }
    const double v = num / std::sqrt(den);
    return odd(p) ? -v : v;
}

// Gives integrals that differ only by swaps within a pair, or of the two pairs, one common key.
// (3, 1, 2, 4) sorts to (1, 3) and (2, 4); the first has the smaller maximum but also the smaller
// minimum, so the key is (2, 4, 1, 3).
void coulomb_key(int& a, int& b, int& c, int& d) {
    int p1 = std::min(a, b), p2 = std::max(a, b);
    int q1 = std::min(c, d), q2 = std::max(c, d);
    if (q2 < p2) {  // P: the pair with the smaller maximum (the first one on a tie)
        std::swap(p1, q1);
        std::swap(p2, q2);
    }
    if (p1 >= q1) {
        a = p1, b = p2, c = q1, d = q2;
    } else {
        a = q1, b = q2, c = p1, d = p2;
    }
}

// Only whole pairs may trade places, since the order within a pair carries meaning: (1, 2, 3, 4)
// becomes (3, 4, 1, 2). With equal first orbitals, sorting b and d does the same job.
void magnetic_key(int& a, int& b, int& c, int& d) {
    if (a < c) {
        std::swap(a, c);
        std::swap(b, d);
    } else if (a == c && d < b) {
        std::swap(b, d);
    }
}

// Comparing o1 and o2 is enough to find an entry, because the other two labels repeat them and k
// is the same constant throughout the list.
void SOEIAM(int a, int b, double coef) {
    if (std::abs(coef) <= kDropCut) return;
    const int o1 = std::min(a, b), o2 = std::max(a, b);
    FArray<cof_lab_rec, 1>& list = Mod_CofAng.cofoei_lab;
    int& n = cofang_counts.nb_cofoei;
    cof_lab_rec* e = list.data();
    for (int i = 0; i < n; ++i)
        if (e[i].o1 == o1 && e[i].o2 == o2) {
            e[i].coef += coef;
            return;
        }
    if (static_cast<std::size_t>(n) >= list.size())
        list_full("soeiam", "max_oei", "Too many extra One-electron integrals for a given pair of determinants");
    set_key(e[n], 'o', o1, o2, o1, o2, -99);
    e[n].coef = coef;
    ++n;
}

// Reduces the orbitals to their common key before searching, so the tag and type are worked out
// only when a new entry is appended. An entry whose sum cancels to zero stays in the list.
void SCOUAM(int a, int b, int c, int d, int k, double coef) {
    if (std::abs(coef) <= kDropCut) return;
    int o1 = a, o2 = b, o3 = c, o4 = d;
    coulomb_key(o1, o2, o3, o4);
    FArray<cof_lab_rec, 1>& list = Mod_CofAng.cofcoul_lab;
    int& n = Mod_CofAng.ncofcoul_part;
    cof_lab_rec* e = list.data();
    for (int i = 0; i < n; ++i)
        if (key_is(e[i], o1, o2, o3, o4, k)) {
            e[i].coef += coef;
            return;
        }
    if (static_cast<std::size_t>(n) >= list.size())
        list_full("scouam", "max_coul", "Too many extra Coulomb integrals for a given pair of configurations");
    int type = 3;
    char tag = 'r';
    if (o1 == o2 && o3 == o4) {
        type = 1;
        tag = 'f';
    } else if (o1 == o3 && o2 == o4) {
        type = 2;
        tag = 'g';
    }
    set_key(e[n], tag, o1, o2, o3, o4, k);
    e[n].coef = coef;
    e[n].worda = static_cast<int16_t>(type);
    ++n;
}

void SMAGAM(int a, int b, int c, int d, int k, double coef1, double coef2) {
    // Both parts are tested together, so an entry is kept when either coefficient alone matters.
    if (std::abs(coef1) + std::abs(coef2) <= kDropCut) return;
    int o1 = a, o2 = b, o3 = c, o4 = d;
    magnetic_key(o1, o2, o3, o4);
    FArray<cofbreit_lab_rec, 1>& list = Mod_CofAng.cofbreit_lab;
    int& n = cofang_counts.nbmag_st;
    cofbreit_lab_rec* e = list.data();
    for (int i = 0; i < n; ++i)
        if (key_is(e[i], o1, o2, o3, o4, k)) {
            e[i].coef1 += coef1;
            e[i].coef2 += coef2;
            return;
        }
    if (static_cast<std::size_t>(n) >= list.size())
        list_full("smagam", "max_breit", "Too many extra Breit integrals for a given pair of configurations");
    cofbreit_lab_rec& r = e[n];
    r = cofbreit_lab_rec{};
    r.tag = 'm';
    r.coef1 = coef1;
    r.coef2 = coef2;
    r.k = static_cast<int16_t>(k);
    r.o1 = static_cast<int16_t>(o1);
    r.o2 = static_cast<int16_t>(o2);
    r.o3 = static_cast<int16_t>(o3);
    r.o4 = static_cast<int16_t>(o4);
    ++n;
}

// Keeps the order of the arguments, so the same integral given in two orders makes two entries.
void SRETAM(int a, int b, int c, int d, int k, double coef) {
    if (std::abs(coef) <= kDropCut) return;
    FArray<cof_lab_rec, 1>& list = Mod_CofAng.cofret_lab;
    int& n = cofang_counts.nb_cofret;
    cof_lab_rec* e = list.data();
    for (int i = 0; i < n; ++i)
        if (key_is(e[i], a, b, c, d, k)) {
            e[i].coef += coef;
            return;
        }
    if (static_cast<std::size_t>(n) >= list.size())
        list_full("sretam", "max_ret", "Too many extra Retardation integrals for a given pair of configurations");
    set_key(e[n], 't', a, b, c, d, k);
    e[n].coef = coef;
    ++n;
}

}  // namespace krv
