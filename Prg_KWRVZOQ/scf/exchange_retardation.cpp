// Truncated (frequency-independent) retardation exchange terms from the average table aret and
// the extra entries of cofret.  The kernels are differences of two multipoles of the inner (Z),
// outer (T) and full (Y) Hartree functions of the cross densities P_iQ_j and P_jQ_i.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/alloc_checks.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_scfpot.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/radial/pair_density.h"
#include "Prg_KWRVZOQ/scf/exchange_accumulate.h"
#include "Prg_KWRVZOQ/scf/exchange_terms.h"

namespace krv {

using namespace scf_detail;

namespace {

// The slots are scratch storage shared by the average and the extra part, each holding the Z, T
// and Y functions of one cross density at one multipole. The labels here are those of the average
// part; the extra part fills the same slots with multipoles k+2 and k. Terms must be added to the
// equations before their slot is filled again.
constexpr int kSlots = 4;  // (A, k+1), (A, k-1), (B, k-1), (B, k+1)
enum Fn { kZ = 0, kT = 1, kY = 2 };

// Three consecutive arrays belong to a slot, so slot 4 with kY is array 3*3 + 2 + 1 = 12.
// PORKRV_ALOC names the arrays in the same order, so Fn and its name table must change together.
FArray<double, 1>& grid(int slot, Fn f) { return Mod_ScfPot.ret_work(3 * (slot - 1) + f + 1); }
FArray<double, 1>& ser(int slot, Fn f) { return Mod_ScfPot.ret_wser(3 * (slot - 1) + f + 1); }

// Functions of the cross density P_x Q_y of multipole k into a slot.
void slot_functions(int slot, int x, int y, int k, bool t, bool yk, bool z) {
    // Request every function that is read later: one whose flag is false has to be taken as stale,
    // left from an earlier pair.
    TYZKRDF(x, y, k, grid(slot, kT), grid(slot, kY), grid(slot, kZ), ser(slot, kT), ser(slot, kY),
            ser(slot, kZ), t, yk, z);
}

// Kernel hi - lo into the slot hi: grid values over the points in use; the series of T and Y
// are relative to r^(k+1) of their own multipole, so the higher one moves up two places.
void difference(int hi, int lo, Fn f) {
    // The result replaces hi and leaves lo as it was, so each filled function may be differenced
    // once; a second call would subtract lo twice.
    double* g = grid(hi, f).data();
    const double* gl = grid(lo, f).data();
    const int n = grid_param.maxuse;
    for (int i = 0; i < n; ++i) g[i] -= gl[i];
    FArray<double, 1>& s = ser(hi, f);
    const FArray<double, 1>& sl = ser(lo, f);
    if (f != kZ) {
        // Runs downward so that s(m - 2) still holds its old value when read; upward, the first
        // two coefficients would be copied along the whole series. The two highest coefficients
        // drop out. Afterwards T and Y count from the power of the lower multipole, which the
        // callers' offsets m assume.
        for (int m = nser; m >= 3; --m) s(m) = s(m - 2);
        s(1) = s(2) = 0.0;
    }
    for (int m = 1; m <= nser; ++m) s(m) -= sl(m);
}

// Column x of the P (q_eq false) or Q equation += -h K F(y), K in the slot's function f.
void sub_term(bool q_eq, int x, double h, int slot, Fn f, const Orb& oy, bool use_q, int m) {
    // A zero weight, as for an empty orbital, leaves the column untouched. Otherwise the term is
    // accumulated, so the arrays must have been cleared before the first pair.
    if (h == 0.0) return;
    Mod_ScfPot_t& s = Mod_ScfPot;
    double* tgt = q_eq ? s.xqsr.ptr(1, x) : s.xpsr.ptr(1, x);
    double* tser = q_eq ? s.axqsr.ptr(1, x) : s.axpsr.ptr(1, x);
    add_term(tgt, tser, -h, grid(slot, f).data(), ser(slot, f).data(), use_q ? oy.q : oy.p,
             use_q ? oy.aq : oy.ap, oy.np, m);
}

// The average part of one pair i > j.
void average_pair(int i, int j, double xscale) {
    const jjqnum_rec& qi = Mod_deforbit.jjqnum(i);
    const jjqnum_rec& qj = Mod_deforbit.jjqnum(j);
    // The multipoles run in steps of 2 with l_i + l_j + k even. For jj2 = 1 and 5 with l = 0 and
    // 2, k0 = 2 and kmax = 3, so k = 2 alone; for jj2 = 1 and 1 with l = 0 and 1, kmin moves from
    // 0 to 1.
    const int k0 = std::abs(qi.jj2 - qj.jj2) / 2;
    const int kmax = (qi.jj2 + qj.jj2) / 2;
    const int kmin = k0 + ((qi.l + qj.l + k0) % 2 != 0 ? 1 : 0);
    const int w = i * (i - 1) / 2 + j;
    Mod_CofAng_t& ca = Mod_CofAng;
    // The limits are the smaller of the declared capacity and the real array bound, so neither a
    // stale capacity nor a short table lets an index run past the end.
    const int mxbrai = std::min<long>(ca.mxbrai, ca.nplret.ubound());
    if (w > mxbrai) WR_ERH(true, "mxbrai", "Mod_CofAng", " dimension of nplret too small");
    const int maxret = std::min<long>(ca.maxret, ca.aret.ubound(2));
    const Orb oi = orb(i), oj = orb(j);
    for (int k = kmin; k <= kmax; k += 2) {
        // As k advances by 2, k / 2 advances by 1, so the multipoles of a pair occupy consecutive
        // columns of aret.
        const int nir = ca.nplret(w) + k / 2;
        if (nir <= 0) {
            WR_ERI(true, true, "nir", nir, " must be >=1");
            return;
        }
        if (nir > maxret) {
            listing((fmt::ListLine() << " nplret(" << w << ")=" << ca.nplret(w)).str());
            listing((fmt::ListLine() << " ia=" << i << " ja=" << j << " nr=" << w << " k=" << k
                                     << " kmir=" << kmin << " kmar=" << kmax)
                        .str());
            WR_ERI(false, false, " nir", nir, " is too large");
            WR_ERH(true, "maxret", "Mod_CofAng", " dimension of aret too small");
        }
        const double r1 = ca.aret(1, nir), r2 = ca.aret(2, nir), r3 = ca.aret(3, nir),
                     r4 = ca.aret(4, nir);
        // A is the density P_iQ_j and B is P_jQ_i. Each flag follows the coefficient that uses the
        // function below: r1 needs Z of A and T of B, r2 the reverse, r3 Y of B and r4 Y of A.
        // Testing against exact zero is wider than the kTiny tests, so a function is present
        // whenever it is used.
        const bool at = r2 != 0.0, ay = r4 != 0.0, az = r1 != 0.0;
        const bool bt = r1 != 0.0, by = r3 != 0.0, bz = r2 != 0.0;
        const bool need_a = at || ay || az, need_b = bt || by || bz;
        if (!need_a && !need_b) continue;
        if (need_a) {
            slot_functions(1, i, j, k + 1, at, ay, az);
            slot_functions(2, i, j, k - 1, at, ay, az);
        }
        if (need_b) {
            slot_functions(3, j, i, k - 1, bt, by, bz);
            slot_functions(4, j, i, k + 1, bt, by, bz);
        }
        // Z_A, T_A, Y_A in slot 1; Z_B, T_B, Y_B in slot 4.
        if (az) difference(1, 2, kZ);
        if (at) difference(1, 2, kT);
        if (ay) difference(1, 2, kY);
        if (bz) difference(4, 3, kZ);
        if (bt) difference(4, 3, kT);
        if (by) difference(4, 3, kY);
        // Offsets for the origin series. T and Y start from the lower multipole k-1, hence k + 1;
        // the power of Z comes from the density instead, so it has no k. With k = 1, oi.ak = 1 and
        // oj.ak = 2 this gives mti = 3, mtj = 1, mzi = 6 and mzj = 4.
        const int mti = k + 1 + oj.ak - oi.ak, mtj = k + 1 + oi.ak - oj.ak;  // target i / j
        const int mzi = 2 + 2 * oj.ak, mzj = 2 + 2 * oi.ak;
        auto hi = [&](double rn) { return weight(rn / 2.0, i, xscale); };
        auto hj = [&](double rn) { return weight(rn / 2.0, j, xscale); };
        // One radial integral written in two orders: P_iQ_j against the outer function of B, or
        // P_jQ_i against the inner function of A. Varying P_i or Q_j therefore leaves T of B, and
        // varying P_j or Q_i leaves Z of A. The r2 block exchanges the two densities.
        if (std::abs(r1) > kTiny) {
            sub_term(false, i, hi(r1), 4, kT, oj, true, mti);
            sub_term(false, j, hj(r1), 1, kZ, oi, true, mzj);
            sub_term(true, i, hi(r1), 1, kZ, oj, false, mzi);
            sub_term(true, j, hj(r1), 4, kT, oi, false, mtj);
        }
        if (std::abs(r2) > kTiny) {
            sub_term(false, i, hi(r2), 4, kZ, oj, true, mzi);
            sub_term(false, j, hj(r2), 1, kT, oi, true, mtj);
            sub_term(true, i, hi(r2), 1, kT, oj, false, mti);
            sub_term(true, j, hj(r2), 4, kZ, oi, false, mzj);
        }
        // Here both densities are the same, so the inner and outer contributions fall on the same
        // two orbitals and combine into the full function Y.
        if (std::abs(r3) > kTiny) {
            sub_term(false, j, hj(r3), 4, kY, oi, true, mtj);
            sub_term(true, i, hi(r3), 4, kY, oj, false, mti);
        }
        if (std::abs(r4) > kTiny) {
            sub_term(false, i, hi(r4), 1, kY, oj, true, mti);
            sub_term(true, j, hj(r4), 1, kY, oi, false, mtj);
        }
    }
}

void average_part(int norb, double xscale) {
    for (int i = 1; i <= norb; ++i)
        for (int j = 1; j < i; ++j) {
            // A pair is dropped just when both orbitals are frozen; with one free orbital its
            // equation still needs the term. Pairs with i = j are not visited.
            if ((frozen(i) && frozen(j)) ||
                Mod_deforbit.jjqnum(i).kind != Mod_deforbit.jjqnum(j).kind)
                continue;
            average_pair(i, j, xscale);
        }
}

void extra_part(double xscale) {
    auto entry = [xscale](const cofcoul_rec& r, double sum) {
        const int a = r.o1, b = r.o2, c = r.o3, d = r.o4, k = r.k;
        if (frozen(a, b, c, d)) return;
        // For k = 0 and sum = 1 the factor is 0.5 * 3 * 0.5 = 0.75; for k = 1 it is 1.25.
        const double base = 0.5 * (2 * k + 3) * 0.5 * sum;
        const Orb oa = orb(a), ob = orb(b);
        const int ma = k + 2 + ob.ak - oa.ak, mb = k + 2 + oa.ak - ob.ak;
        const double ha = weight(base, a, xscale), hb = weight(base, b, xscale);
        // With equal densities the T and Z terms have the same targets, so Y does the work of both
        // and base is not doubled.
        if (c == a && d == b) {
            if (ha == 0.0 && hb == 0.0) return;
            slot_functions(4, c, d, k + 2, false, true, false);
            slot_functions(3, c, d, k, false, true, false);
            difference(4, 3, kY);
            sub_term(false, a, ha, 4, kY, ob, true, ma);
            sub_term(true, b, hb, 4, kY, oa, false, mb);
            return;
        }
        // For the targets a and b the density P_cQ_d lies outside, so T is taken; c and d below
        // see P_aQ_b from the other side and take Z.
        if (ha != 0.0 || hb != 0.0) {
            slot_functions(4, c, d, k + 2, true, false, false);
            slot_functions(3, c, d, k, true, false, false);
            difference(4, 3, kT);
            sub_term(false, a, ha, 4, kT, ob, true, ma);
            sub_term(true, b, hb, 4, kT, oa, false, mb);
        }
        const Orb oc = orb(c), od = orb(d);
        const double hc = weight(base, c, xscale), hd = weight(base, d, xscale);
        if (hc == 0.0 && hd == 0.0) return;
        slot_functions(1, a, b, k + 2, false, false, true);
        slot_functions(2, a, b, k, false, false, true);
        difference(1, 2, kZ);
        const int ab = oa.ak + ob.ak + 2;
        sub_term(false, c, hc, 1, kZ, od, true, ab + od.ak - oc.ak);
        sub_term(true, d, hd, 1, kZ, oc, false, ab + oc.ak - od.ak);
    };
    // Adjacent entries of the same integral reach the lambda as one sum, which saves rebuilding
    // the kernels for each of them.
    for_each_summed(Mod_CofAng.cofret, 1, cofang_counts.nb_cofret, same_integral, coefficient,
                    entry);
}

}  // namespace

void PORKRV_ALOC(bool allocate) {
    Mod_ScfPot_t& s = Mod_ScfPot;
    static const char* const names[3] = {"ret_z", "ret_t", "ret_y"};
    if (allocate) {
        // Repeated calls are harmless, and the storage stays in place between iterations. It is
        // sized by npts at the first call, so a larger grid needs a free before the next
        // allocation.
        if (s.ret_work.allocated()) return;
        s.ret_work.allocate(3 * kSlots);
        s.ret_wser.allocate(3 * kSlots);
        for (int n = 1; n <= 3 * kSlots; ++n) {
            const std::string name = names[(n - 1) % 3] + std::to_string((n - 1) / 3 + 1);
            allocate_checked(s.ret_work(n), name, grid_param.npts);
            s.ret_wser(n).allocate(nser);
        }
        return;
    }
    if (!s.ret_work.allocated()) return;
    for (int n = 1; n <= 3 * kSlots; ++n) {
        const std::string name = names[(n - 1) % 3] + std::to_string((n - 1) / 3 + 1);
        free_checked(s.ret_work(n), name);
    }
    s.ret_work.deallocate();
    s.ret_wser.deallocate();
}

void PORKRV(double xscale_breit, int norb) {
    if (!run_options.lret_scf) return;
    Mod_CofAng_t& ca = Mod_CofAng;
    // The tables are checked before the counters and arrays are touched.
    if (!ca.aret.allocated()) {
        WR_ERM(true, true, " aret not properly allocated");
        return;
    }
    if (!ca.nplret.allocated()) {
        WR_ERM(true, true, " nplret not properly allocated");
        return;
    }
    NameGuard guard("porkrv");
    Mod_ScfPot_t& s = Mod_ScfPot;
    ++s.ncyc_ret;
    ++s.ncall_ret;
    // Clearing comes first because the terms accumulate; add_part comes last, when both the
    // average and the extra terms are complete.
    for (FArray<double, 2>* a : {&s.xpsr, &s.xqsr, &s.axpsr, &s.axqsr}) a->fill(0.0);
    PORKRV_ALOC(true);
    average_part(norb, xscale_breit);
    if (ca.cofret.allocated()) extra_part(xscale_breit);
    add_part(s.xpsr, s.xqsr, s.axpsr, s.axqsr);
}

}  // namespace krv
