// Direct (Hartree-type) potentials of all orbitals.
#include "Prg_KWRVZOQ/scf/podkrv.h"

#include <algorithm>
#include <cmath>

#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/mod_scfpot.h"
#include "Prg_KWRVZOQ/radial/pair_density.h"

namespace krv {

namespace {
constexpr double kEmptyOrbital = 1.0e-40;  // occupation below which an orbital has no own part
// The test is relative: with f = 6, q_i = 2 and q_j = 3 the weight is 6/2 - 3 = 0 up to rounding,
// and the pair adds nothing beyond the common part.
constexpr double kSameAsCommon = 1.0e-13;  // relative size of a k = 0 weight counted as 0
constexpr double kNoCoefficient = 1.0e-40;
}  // namespace

void PODKRV(int norb) {
    Mod_ScfPot_t& P = Mod_ScfPot;
    Mod_RadMesh_t& M = Mod_RadMesh;
    origin_series_t& S = origin_series;
    const Mod_CofAng_t& C = Mod_CofAng;
    const FArray<jjqnum_rec, 1>& qn = Mod_deforbit.jjqnum;
    const int npts = grid_param.npts;
    const int maxuse = grid_param.maxuse;

    // The sums below reach only maxuse points; clearing all npts keeps the points beyond them at 0
    // instead of at values from an earlier call.
    for (int i = 1; i <= norb; ++i) {
        std::fill_n(P.vs.ptr(1, i), npts, 0.0);
        std::fill_n(P.avs.ptr(1, i), nser, 0.0);
    }
    std::fill_n(M.v.data(), npts, 0.0);
    S.ser_v.fill(0.0);
    S.regul_mag = false;

    for (int j = 1; j <= norb; ++j) {
        const double qj = Mod_OrbStore.wfpq(j).occup;
        for (int k = 0; k <= qn(j).jj2; k += 2) {
            // Y^k of orbital j lands in sp and ser_sp and is then handed out to the orbitals i, so
            // one integration serves all pairs with this j.
            YZKRDF(j, j, k, 0);
            const double* sp = M.sp.data();
            if (k == 0) {
                double* v = M.v.data();
                for (int n = 0; n < maxuse; ++n) v[n] += qj * sp[n];
                for (int m = 1; m <= nser - 1; ++m) S.ser_v(m + 1) += qj * S.ser_sp(m);
            }
            for (int i = 1; i <= norb; ++i) {
                if (k > qn(i).jj2) continue;
                const double qi = Mod_OrbStore.wfpq(i).occup;
                if (qi <= kEmptyOrbital) continue;
                const double f = C.afgk(C.nplfg(std::min(i, j), std::max(i, j)) + k / 2);
                const double c = f / qi;
                double w = c;
                if (k == 0) {
                    w = c - qj;
                    // The negated comparison also drops a weight that is not a number, and the
                    // case c = q_j = 0.
                    if (!(std::abs(w) > kSameAsCommon * std::abs(c + qj))) continue;
                } else if (!(std::abs(w) > kNoCoefficient)) {
                    continue;
                }
                double* vs = P.vs.ptr(1, i);
                for (int n = 0; n < maxuse; ++n) vs[n] += w * sp[n];
                // ser_sp(n) belongs to r^(k+n), which is slot k + 1 + n of the series; with nser =
                // 10 and k = 2, n = 1..7 fills slots 4..10 and higher powers are cut off.
                for (int n = 1; n <= nser - 1 - k; ++n) P.avs(k + 1 + n, i) += w * S.ser_sp(n);
            }
        }
    }
}

}  // namespace krv
