// Accessors of the orbital store.
#include "Prg_KWRVZOQ/radial/orbital_store.h"

#include <algorithm>

#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"

namespace krv {
namespace {

// Copies n values from the start of one 1-based array to another.
void copy_points(const FArray<double, 1>& from, FArray<double, 1>& to, long n) {
    if (n <= 0) return;
    std::copy_n(from.data(), n, to.data());
}

void copy_series(const FArray<double, 1>& from, FArray<double, 1>& to) {
    std::copy_n(from.data(), nser, to.data());
}

}  // namespace

// np is returned as stored, while the copy uses it clamped to 0..npts. With npts = 5 and np = 3,
// points 1..3 are copied and 4..5 zeroed; a negative np gives zeros throughout.
void WA1RDF(FArray<double, 1>& p, FArray<double, 1>& pser, FArray<double, 1>& q,
            FArray<double, 1>& qser, int& np, double& gam, int i) {
    const wfpq_rec& w = Mod_OrbStore.wfpq(i);
    const long npts = grid_param.npts;
    np = w.np;
    gam = w.gam;
    copy_series(w.ap, pser);
    copy_series(w.aq, qser);
    const long n = std::clamp<long>(np, 0, npts);
    copy_points(w.p, p, n);
    copy_points(w.q, q, n);
    // The work vectors are reused, so without this fill the tail of a longer orbital loaded before
    // would remain.
    std::fill(p.data() + n, p.data() + npts, 0.0);
    std::fill(q.data() + n, q.data() + npts, 0.0);
}

void WAVRDF(FArray<double, 1>& p, FArray<double, 1>& pser, FArray<double, 1>& q,
            FArray<double, 1>& qser, int& npi, int& npj, double& gami, double& gamj, int i, int j) {
    const wfpq_rec& wi = Mod_OrbStore.wfpq(i);
    const wfpq_rec& wj = Mod_OrbStore.wfpq(j);
    npi = wi.np;
    gami = wi.gam;
    copy_series(wi.ap, pser);
    npj = wj.np;
    gamj = wj.gam;
    copy_series(wj.aq, qser);
    // Values past npi or npj are whatever the store holds there, since STWRDF leaves them
    // untouched; callers must stop at the counts.
    copy_points(wi.p, p, grid_param.npts);
    copy_points(wj.q, q, grid_param.npts);
}

// The origin power gam is no argument and stays as it stands in both records, so it has to be set
// separately.
void STWRDF(const FArray<double, 1>& p, const FArray<double, 1>& pser, const FArray<double, 1>& q,
            const FArray<double, 1>& qser, int npp, int npq, int i, int j) {
    wfpq_rec& wi = Mod_OrbStore.wfpq(i);
    wfpq_rec& wj = Mod_OrbStore.wfpq(j);
    copy_series(pser, wi.ap);
    copy_series(qser, wj.aq);
    wi.np = npp;
    copy_points(p, wi.p, npp);
    // Both references name one record with a single np, already set to npp, so Q must take the
    // same length.
    if (i == j) {
        copy_points(q, wi.q, npp);
    } else {
        wj.np = npq;
        copy_points(q, wj.q, npq);
    }
}

void CLWRDF(FArray<double, 1>& work, int n) {
    const long npts = grid_param.npts;
    std::fill(work.data(), work.data() + npts, 0.0);
    // np is kept, so a cleared orbital still reports its former number of points.
    for (int i = 1; i <= n; ++i) {
        wfpq_rec& w = Mod_OrbStore.wfpq(i);
        w.ap.fill(0.0);
        w.aq.fill(0.0);
        std::fill(w.p.data(), w.p.data() + npts, 0.0);
        std::fill(w.q.data(), w.q.data() + npts, 0.0);
    }
}

}  // namespace krv
