#pragma once
// Shared accumulation step of the exchange builders: target column += h * kernel * partner
// function, on the grid over the partner's points and in the series from position m.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "Prg_GenUtils/reversed_products.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/scf/exchange_terms.h"

namespace krv::scf_detail {

// Read-only view of one stored orbital (the builders read the store in place).
struct Orb {
    const double* p;   // P(1..np) at p[0..np-1]
    const double* q;
    const double* ap;  // series of P
    const double* aq;
    int np;
    int ak;        // |kappa|
    double occ;    // generalised occupation
};

inline Orb orb(int i) {
    const wfpq_rec& w = Mod_OrbStore.wfpq(i);
    return {w.p.data(), w.q.data(), w.ap.data(), w.aq.data(), w.np,
            std::abs(Mod_deforbit.jjqnum(i).kappa), w.occup};
}

inline bool frozen(int i) { return scf_control.ifrozen(i) != 0; }

// Weight c / q_x of a term for orbital x, scaled by xscale when x's exchange scaling is on;
// 0 for an empty orbital, whose equation gets no term.
inline double weight(double c, int x, double xscale) {
    const double occ = Mod_OrbStore.wfpq(x).occup;
    if (occ <= kEmptyOccupation) return 0.0;
    double h = c / occ;
    if (scf_control.l_opt5(x) != 0) h *= xscale;
    return h;
}

// tgt(n) += h * kern(n) * f(n), n = 1..np; tser(t) += h * (kser x fser)(t - m + 1), t = m..10.
inline void add_term(double* tgt, double* tser, double h, const double* kern, const double* kser,
                     const double* f, const double* fser, int np, int m) {
    if (h == 0.0) return;
    for (int n = 0; n < np; ++n) tgt[n] += h * kern[n] * f[n];
    for (int t = m < 1 ? 1 : m; t <= nser; ++t) tser[t - 1] += h * PC1111_S(kser, fser, t, m);
}

// to += from over the columns both hold: a Breit part's own store added into the total terms.
inline void add_into(FArray<double, 2>& to, const FArray<double, 2>& from) {
    double* t = to.data();
    const double* f = from.data();
    const std::size_t n = std::min(to.size(), from.size());
    for (std::size_t i = 0; i < n; ++i) t[i] += f[i];
}

}  // namespace krv::scf_detail
