// Magnetic Breit exchange terms: half the functional derivative of the magnetic energy, divided
// by the occupation, from the average table amag and the extra entries of cofbreit.  For an
// integral R^k(P_aQ_b; P_cQ_d) the derivative by P_a brings Q_b Y^k[P_cQ_d] into the P equation
// of a, the one by Q_b brings P_a Y^k[P_cQ_d] into the Q equation of b, and likewise for c, d.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/mod_scfpot.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/radial/pair_density.h"
#include "Prg_KWRVZOQ/scf/exchange_accumulate.h"
#include "Prg_KWRVZOQ/scf/exchange_terms.h"

namespace krv {

using namespace scf_detail;

namespace {

// Target column x of the P (pq = false) or Q (pq = true) equation += -h Y F(y), with Y in sp.
void sub_term(bool q_eq, int x, double h, const Orb& oy, bool use_q, int ax, int k) {
    if (h == 0.0) return;
    Mod_ScfPot_t& s = Mod_ScfPot;
    double* tgt = q_eq ? s.xqsm.ptr(1, x) : s.xpsm.ptr(1, x);
    double* tser = q_eq ? s.axqsm.ptr(1, x) : s.axpsm.ptr(1, x);
    add_term(tgt, tser, -h, Mod_RadMesh.sp.data(), origin_series.ser_sp.data(),
             use_q ? oy.q : oy.p, use_q ? oy.aq : oy.ap, oy.np, k + 2 + oy.ak - ax);
}

void average_part(int norb, double xscale) {
    for (int i = 1; i <= norb; ++i) {
        const jjqnum_rec& qi = Mod_deforbit.jjqnum(i);
        const Orb oi = orb(i);
        const int li = qi.l, lami = qi.jj2 - qi.l;
        for (int j = 1; j <= i; ++j) {
            const jjqnum_rec& qj = Mod_deforbit.jjqnum(j);
            if (qi.kind != qj.kind || (frozen(i) && frozen(j))) continue;
            const Orb oj = orb(j);
            const int lj = qj.l, lamj = qj.jj2 - qj.l;
            const int k0 = std::min(std::abs(lami - lj), std::abs(li - lamj));
            const int ktop = std::max(lamj + li, lj + lami);
            const int kmin = k0 + ((li + lj + k0) % 2 == 0 ? 1 : 0);
            const int w = i * (i - 1) / 2 + j;
            for (int k = kmin; k <= ktop; k += 2) {
                const int col = Mod_CofAng.nplmag(w) + k / 2;
                const double c1 = Mod_CofAng.amag(1, col), c2 = Mod_CofAng.amag(2, col),
                             c3 = Mod_CofAng.amag(3, col);
                double A, B, C = 0.0;
                if (i != j) {
                    A = 0.5 * c2;
                    B = c1;
                    C = c3;
                } else {
                    A = B = 0.5 * (0.5 * (c1 + c3) + 0.5 * c2);
                }
                if (std::abs(A) + std::abs(B) > kTiny) {
                    YZKRDF(j, i, k, 1);  // Y^k[P_j Q_i]
                    if (std::abs(A) > kTiny) {
                        sub_term(false, i, weight(A, i, xscale), oj, true, oi.ak, k);
                        sub_term(true, j, weight(A, j, xscale), oi, false, oj.ak, k);
                    }
                    if (std::abs(B) > kTiny) {
                        sub_term(true, i, weight(B, i, xscale), oj, false, oi.ak, k);
                        sub_term(false, j, weight(B, j, xscale), oi, true, oj.ak, k);
                    }
                }
                if (i != j && std::abs(C) + std::abs(A) > kTiny) {
                    YZKRDF(i, j, k, 1);  // Y^k[P_i Q_j]
                    if (std::abs(A) > kTiny) {
                        sub_term(true, i, weight(A, i, xscale), oj, false, oi.ak, k);
                        sub_term(false, j, weight(A, j, xscale), oi, true, oj.ak, k);
                    }
                    if (std::abs(C) > kTiny) {
                        sub_term(false, i, weight(C, i, xscale), oj, true, oi.ak, k);
                        sub_term(true, j, weight(C, j, xscale), oi, false, oj.ak, k);
                    }
                }
            }
        }
    }
}

// Extra entries; adjacent entries of one key are summed first (with the retardation part
// written with magnetic integrals when retardation is in the SCF).
void extra_part(double xscale) {
    const bool with_ret = run_options.lret_scf;
    auto coef = [with_ret](const cofbreit_rec& r) { return with_ret ? r.coef1 + r.coef2 : r.coef1; };
    auto same_key = [](const cofbreit_rec& x, const cofbreit_rec& r) {
        return x.k == r.k && x.a == r.a && x.b == r.b && x.c == r.c && x.d == r.d;
    };
    auto entry = [xscale](const cofbreit_rec& r, double sum) {
        const int a = r.a, b = r.b, c = r.c, d = r.d, k = r.k;
        if (frozen(a, b, c, d)) return;
        const bool same = c == a && d == b;
        const double base = same ? sum : 0.5 * sum;
        const Orb oa = orb(a), ob = orb(b);
        const double ha = weight(base, a, xscale), hb = weight(base, b, xscale);
        if (ha != 0.0 || hb != 0.0) {
            YZKRDF(c, d, k, 1);
            sub_term(false, a, ha, ob, true, oa.ak, k);
            sub_term(true, b, hb, oa, false, ob.ak, k);
        }
        if (same) return;
        const Orb oc = orb(c), od = orb(d);
        const double hc = weight(base, c, xscale), hd = weight(base, d, xscale);
        if (hc == 0.0 && hd == 0.0) return;
        YZKRDF(a, b, k, 1);
        sub_term(false, c, hc, od, true, oc.ak, k);
        sub_term(true, d, hd, oc, false, od.ak, k);
    };
    for_each_summed(Mod_CofAng.cofbreit, 1, cofang_counts.nbmag_st, same_key, coef, entry);
}

}  // namespace

void POBKRV(double xscale_breit, int norb) {
    if (!run_options.lmag_scf) return;
    Mod_ScfPot_t& s = Mod_ScfPot;
    ++s.ncyc_mag;
    ++s.ncall_mag;
    for (FArray<double, 2>* a : {&s.xpsm, &s.xqsm, &s.axpsm, &s.axqsm}) a->fill(0.0);
    NameGuard guard("pobkrv");
    origin_series.regul_mag = scf_control.lmag_opt;
    average_part(norb, xscale_breit);
    if (Mod_CofAng.cofbreit.allocated()) extra_part(xscale_breit);
    add_part(s.xpsm, s.xqsm, s.axpsm, s.axqsm);
    origin_series.regul_mag = false;
}

}  // namespace krv
