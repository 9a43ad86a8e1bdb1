// Rotations of the orbital pairs that single excitations connect, and of the open-shell pairs
// that the B-spline solver keeps orthogonal, each to the angle where the level's energy with
// re-optimised mixing coefficients is lowest.
#include "Prg_KWRVZOQ/scf/pair_rotation.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "Prg_KWRVZOQ/energy_expression/hamiltonian.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"

namespace krv {

namespace {

constexpr double kTrialAngle = 5.0e-3;
constexpr double kLargestAngle = 0.1;
constexpr double kRounding = 1.0e-13;  // relative rounding level of a level energy


struct Orbital {
    int np = 0;
    std::vector<double> p, q, ap, aq;
};

Orbital copy_of(int i) {
    const wfpq_rec& w = Mod_OrbStore.wfpq(i);
    Orbital o;
    o.np = w.np;
    o.p.assign(w.p.data(), w.p.data() + w.np);
    o.q.assign(w.q.data(), w.q.data() + w.np);
    o.ap.assign(w.ap.data(), w.ap.data() + nser);
    o.aq.assign(w.aq.data(), w.aq.data() + nser);
    return o;
}

// Orbitals a and b := cos t a - sin t b and sin t a + cos t b of their copies, on the points of
// the longer one.
void rotate(int a, int b, const Orbital& oa, const Orbital& ob, double t) {
    const double c = std::cos(t), s = std::sin(t);
    wfpq_rec& wa = Mod_OrbStore.wfpq(a);
    wfpq_rec& wb = Mod_OrbStore.wfpq(b);
    const int n = std::max(oa.np, ob.np);
    auto at = [](const std::vector<double>& v, int k) {
        return k < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(k)] : 0.0;
    };
    double* pa = wa.p.data();
    double* qa = wa.q.data();
    double* pb = wb.p.data();
    double* qb = wb.q.data();
    for (int k = 0; k < n; ++k) {
        const double xa = at(oa.p, k), xb = at(ob.p, k), ya = at(oa.q, k), yb = at(ob.q, k);
        pa[k] = c * xa - s * xb;
        pb[k] = s * xa + c * xb;
        qa[k] = c * ya - s * yb;
        qb[k] = s * ya + c * yb;
    }
    for (int k = 0; k < nser; ++k) {
        const std::size_t u = static_cast<std::size_t>(k);
        wa.ap.data()[k] = c * oa.ap[u] - s * ob.ap[u];
        wb.ap.data()[k] = s * oa.ap[u] + c * ob.ap[u];
        wa.aq.data()[k] = c * oa.aq[u] - s * ob.aq[u];
        wb.aq.data()[k] = s * oa.aq[u] + c * ob.aq[u];
    }
    wa.np = wb.np = n;
}

// Pairs a < b of varied orbitals with an extra one-electron entry, in list order.
std::vector<std::pair<int, int>> single_excitation_pairs() {
    std::vector<std::pair<int, int>> pairs;
    if (!Mod_CofAng.cofcoul.allocated()) return pairs;
    const cofang_counts_t& n = cofang_counts;
    for (int e = n.nb_twoel + 1; e <= n.nbint; ++e) {
        const cofcoul_rec& r = Mod_CofAng.cofcoul(e);
        const int a = std::min<int>(r.o1, r.o2), b = std::max<int>(r.o1, r.o2);
        if (a == b || scf_control.ifrozen(a) != 0 || scf_control.ifrozen(b) != 0) continue;
        // Both orbitals must share their origin power for the rotated series to be one.
        if (Mod_OrbStore.wfpq(a).gam != Mod_OrbStore.wfpq(b).gam) continue;
        const std::pair<int, int> ab{a, b};
        if (std::find(pairs.begin(), pairs.end(), ab) == pairs.end()) pairs.push_back(ab);
    }
    return pairs;
}

// Pairs a < b of varied orbitals that the B-spline solver keeps orthogonal (pair code 5) and
// whose occupations differ: their energy changes with a rotation of the pair, which the
// constraints leave free.
std::vector<std::pair<int, int>> constraint_pairs() {
    std::vector<std::pair<int, int>> pairs;
    const int norb = Mod_deforbit.norb;
    if (!Mod_ScfState.lagcode.allocated()) return pairs;
    for (int a = 1; a <= norb; ++a)
        for (int b = a + 1; b <= norb; ++b) {
            if (Mod_ScfState.lagcode(a, b) != 5 && Mod_ScfState.lagcode(b, a) != 5) continue;
            if (scf_control.ifrozen(a) != 0 || scf_control.ifrozen(b) != 0) continue;
            const double qa = Mod_OrbStore.wfpq(a).occup, qb = Mod_OrbStore.wfpq(b).occup;
            if (std::abs(qa - qb) <= scf_control.eps_lag * std::abs(qa + qb)) continue;
            if (Mod_OrbStore.wfpq(a).gam != Mod_OrbStore.wfpq(b).gam) continue;
            pairs.push_back({a, b});
        }
    return pairs;
}

// Each pair in turn to the angle of lowest level energy; the largest angle applied.
double rotate_to_minimum(const std::vector<std::pair<int, int>>& pairs, double sc, double sb) {
    if (pairs.empty()) return 0.0;
    const bool lmag = run_options.lmag_scf, lret = run_options.lret_scf;
    auto energy = [&](bool& ok) { return HDIDIA_ENERGY(sc, sb, lmag, lret, ok); };
    double largest = 0.0;
    bool ok = true;
    double e0 = energy(ok);
    if (!ok) return 0.0;
    for (const auto& [a, b] : pairs) {
        const Orbital oa = copy_of(a), ob = copy_of(b);
        rotate(a, b, oa, ob, kTrialAngle);
        const double ep = energy(ok);
        bool ok2 = ok;
        rotate(a, b, oa, ob, -kTrialAngle);
        const double em = energy(ok);
        ok = ok && ok2;
        const double curv = ep + em - 2.0 * e0;
        // Differences at the rounding level of the matrix say nothing (a pair whose rotation
        // the list makes exactly redundant has a flat energy).
        const double noise = kRounding * std::abs(e0);
        double t = 0.0;
        if (ok && curv > noise)
            t = std::clamp(0.5 * kTrialAngle * (em - ep) / curv, -kLargestAngle, kLargestAngle);
        double et = e0;
        if (t != 0.0) {
            rotate(a, b, oa, ob, t);
            et = energy(ok);
        }
        if (t == 0.0 || !ok || et >= e0 - noise) {
            rotate(a, b, oa, ob, 0.0);
            Mod_OrbStore.wfpq(a).np = oa.np;
            Mod_OrbStore.wfpq(b).np = ob.np;
            continue;
        }
        e0 = et;
        largest = std::max(largest, std::abs(t));
    }
    return largest;
}

}  // namespace

double ROTATE_PAIRS(double sc, double sb) {
    return rotate_to_minimum(single_excitation_pairs(), sc, sb);
}

double ROTATE_CONSTRAINT_PAIRS(double sc, double sb) {
    return rotate_to_minimum(constraint_pairs(), sc, sb);
}

}  // namespace krv
