#pragma once
// Shared parts of the exchange builders: the accumulation step (target column += h * kernel *
// partner function, on the grid over the partner's points and in the series from position m),
// the weights of a term and the walk over the summed extra entries of a coefficient list.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "Prg_GenUtils/reversed_products.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_scfpot.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/scf/exchange_terms.h"

namespace krv::scf_detail {

constexpr double kTiny = 1.0e-40;  // a coefficient of at most this size adds no term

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
inline bool frozen(int a, int b, int c, int d) {
    return frozen(a) && frozen(b) && frozen(c) && frozen(d);
}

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

// to += from over the columns both hold.
inline void add_into(FArray<double, 2>& to, const FArray<double, 2>& from) {
    double* t = to.data();
    const double* f = from.data();
    const std::size_t n = std::min(to.size(), from.size());
    for (std::size_t i = 0; i < n; ++i) t[i] += f[i];
}

// A Breit part's own stores (grid and series terms of the P and Q equations) added into the
// total terms.
inline void add_part(const FArray<double, 2>& xp, const FArray<double, 2>& xq,
                     const FArray<double, 2>& axp, const FArray<double, 2>& axq) {
    Mod_ScfPot_t& s = Mod_ScfPot;
    add_into(s.axps, axp);
    add_into(s.axqs, axq);
    add_into(s.xps, xp);
    add_into(s.xqs, xq);
}

// Entries first..last of a list with the adjacent entries of one key summed: body(r, sum) once a
// run of entries, r its first entry, sum the sum of coef over the run.
template <class Rec, class SameKey, class Coef, class Body>
void for_each_summed(const FArray<Rec, 1>& list, int first, int last, const SameKey& same_key,
                     const Coef& coef, const Body& body) {
    for (int e = first; e <= last;) {
        const Rec& r = list(e);
        double sum = coef(r);
        int f = e + 1;
        for (; f <= last && same_key(list(f), r); ++f) sum += coef(list(f));
        e = f;
        body(r, sum);
    }
}

// The key of a two-electron entry: k and the four orbitals.
inline bool same_integral(const cofcoul_rec& x, const cofcoul_rec& r) {
    return x.k == r.k && x.o1 == r.o1 && x.o2 == r.o2 && x.o3 == r.o3 && x.o4 == r.o4;
}
inline double coefficient(const cofcoul_rec& r) { return r.coef; }

}  // namespace krv::scf_detail
