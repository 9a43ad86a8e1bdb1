// Starting orbitals: screened-hydrogenic and hydrogenic solutions, and the B-spline CI basis.
#include "Prg_KWRVZOQ/scf/iwfrdf.h"

#include <algorithm>
#include <cmath>

#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/modules/scf_steps.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/modules/spl_options.h"
#include "Prg_KWRVZOQ/radial/nucpot_bld.h"
#include "Prg_KWRVZOQ/radial/orbital_store.h"
#include "Prg_KWRVZOQ/scf/ortrdf.h"
#include "Prg_KWRVZOQ/solvers/solvers.h"
#include "Prg_KWRVZOQ/two_photon/mbpt.h"

namespace krv {

namespace {

// Codes of ido. IWFRDF solves kinds 1 and 2 and passes over other values; IWFRCI leaves kind 4 out
// when it sizes the spline box.
constexpr int kKindThomasFermi = 1;
constexpr int kKindHydrogenic = 2;
constexpr int kKindVirtual = 4;
constexpr int kEnerRci = 3;
constexpr double kTfScale = 1.1295606009262398;  // 1 / 0.8853

bool exotic(int i) { return Mod_deforbit.jjqnum(i).dif == kDifExotic; }

double reduced_mass(int i) { return exotic(i) ? nucleus_param.redm_ex : nucleus_param.redm_el; }

// The floor of 1 keeps the energy estimates, which divide by n squared, finite.
double principal(int i) { return static_cast<double>(std::max(Mod_deforbit.jjqnum(i).n, 1)); }

// v = alpha vnuc (plus nothing else) with the series, for charge z.
void bare_potential(double z) {
    // Replaces the shared nuclear potential as well as v, so a caller that needs another charge
    // afterwards must rebuild it. The loop ends at maxuse, which must be set beforehand.
    solver_state.zsolv = z;
    NUCPOT_BLD(z);
    const double a = solver_state.alpha;
    const int maxuse = grid_param.maxuse;
    for (int j = 1; j <= maxuse; ++j) Mod_RadMesh.v(j) = a * Mod_RadMesh.vnuc(j);
    for (int m = 1; m <= nser; ++m) origin_series.ser_v(m) = a * nucleus_param.ser_vnuc(m);
}

// Solves orbital i in the potential now in v; false after a solver failure.
bool solve(int i) {
    // The energy and gam already stored in the orbital are handed to the solver, so both must be
    // set before this call.
    wfpq_rec& w = Mod_OrbStore.wfpq(i);
    const jjqnum_rec& q = Mod_deforbit.jjqnum(i);
    int np = 0;
    // ispin2 is twice the spin: electrons and spin 1/2 exotic particles take the Dirac solver,
    // spin 0 the other one.
    const bool dirac = !exotic(i) || exo_opts.ispin2 == 1;
    if (dirac) {
        SDI1BH(q.n, q.kappa, q.dif, w.en, w.gam, np);
    } else if (exo_opts.ispin2 == 0) {
        solver_state.p0 = 1.0;
        SKG3BH(q.n, q.kappa, q.dif, w.en, w.gam, np);
    } else {
        WR_ERM(true, true, " spin must be 1/2 or 0 for exotic particule");
        return false;
    }
    // Checked before the store, so a failed solution does not overwrite the orbital.
    if (Mod_TracErr.nerr != 0) {
        listing(" Called by iwfrdf for orbital " + Mod_deforbit.laborb_jj(i));
        return false;
    }
    STWRDF(Mod_RadMesh.p, origin_series.ser_p, Mod_RadMesh.q, origin_series.ser_q, np, np, i, i);
    return true;
}

}  // namespace

double POTETF(double r, double z, double q) {
    // IWFRDF passes q = (particles - 1) - z, so s is the number of other particles. With 10
    // particles s = 9; with a single one s = 0 and there is no screening.
    const double s = z + q;
    if (s < 1.0e-4) return 0.0;
    const double x = kTfScale * r * std::cbrt(s);
    const double t = std::sqrt(x);
    const double num = 1.0 + 1.81061 * t + 0.60112 * t * t;
    const double den = 1.0 + t * (1.81061 + t * (1.39515 + t * (0.77112 + t * (0.21465 + t * 0.04793))));
    const double f = num / den;
    // Far out f goes to 0 and the result to s / r, so a neutral system with z = 10 keeps an
    // attraction of 1 / r. Near the origin f goes to 1 and the result to a constant, but r itself
    // must not be zero.
    return s * (1.0 - f * f) / r;
}

void IWFRDF(FArray<int, 1>& ido, FArray<double, 1>& zhyd) {
    int idebug = 0;
    NameGuard guard("iwfrdf", idebug);
    const int norb = Mod_deforbit.norb;
    grid_param.maxuse = grid_param.npts;
    const double alpha = solver_state.alpha;
    const int nbstep = std::max(scf_control.nbstep, 1);
    const double z1 = scf_steps.step(1).zstep;
    const double zl = scf_steps.step(nbstep).zstep;
    // For a point nucleus gam is lowered by the charge: alpha * zl = 0.6 and kappa = -1 give
    // sqrt(1 - 0.36) = 0.8. For an extended nucleus d = 0 and the Dirac value is just |kappa|.
    const double d = nucleus_param.nuc <= 1 ? (alpha * zl) * (alpha * zl) : 0.0;

    for (int i = 1; i <= norb; ++i) {
        const jjqnum_rec& q = Mod_deforbit.jjqnum(i);
        wfpq_rec& w = Mod_OrbStore.wfpq(i);
        const double k = q.kappa;
        w.gam = (exotic(i) && exo_opts.ispin2 == 0) ? 0.5 + std::sqrt((k + 0.5) * (k + 0.5) - d)
                                                    : std::sqrt(k * k - d);
        const double n = principal(i);
        // Hydrogenic estimate with the first step's charge: z1 = 10, n = 2 and unit mass give
        // -12.5.
        w.en = -reduced_mass(i) * z1 * z1 / (2.0 * n * n);
    }

    // Step 1's nucleus screened by the Thomas-Fermi potential of the other particles.
    bare_potential(z1);
    const double qs = (level_state.npart_lev - 1) - z1;
    const FArray<double, 1>& r = Mod_RadMesh.r;
    for (int j = 1; j <= grid_param.maxuse; ++j)
        Mod_RadMesh.v(j) = alpha * (Mod_RadMesh.vnuc(j) + POTETF(r(j), z1, qs));
    const int nuc = std::max(nucleus_param.nuc, 1);
    // The screening is nearly constant close to the origin, so one coefficient, taken at grid
    // point nuc, carries it into the series of v.
    origin_series.ser_v(2) += alpha * r(nuc) * POTETF(r(nuc), z1, qs);
    solver_state.tol_e = scf_steps.step(nbstep).thresh / scf_control.scale;

    // The order matters: all Thomas-Fermi orbitals share the screened v built above, and the first
    // hydrogenic one overwrites it with its own bare potential.
    for (const int kind : {kKindThomasFermi, kKindHydrogenic}) {
        for (int i = 1; i <= norb; ++i) {
            if (ido(i) != kind) continue;
            if (kind == kKindHydrogenic) {
                bare_potential(zhyd(i));
                const double n = principal(i);
                Mod_OrbStore.wfpq(i).en = -reduced_mass(i) * zhyd(i) * zhyd(i) / (2.0 * n * n);
            }
            if (!solve(i)) return;
        }
    }

    // The hydrogenic solutions may have left the nuclear potential at some zhyd, so it is rebuilt
    // for the charge that comes next: the first step's when iterations follow, otherwise the last
    // step's.
    const double zstart = scf_control.iscf > 0 ? z1 : zl;
    solver_state.zsolv = zstart;
    nucleus_param.znuc = zstart;
    NUCPOT_BLD(zstart);
}

void IWFRCI(FArray<int, 1>& ido) {
    NameGuard guard("iwfrci");
    if (!level_state.lorb_sorted) {
        WR_ERM(true, true, " Ordering not done ");
        return;
    }
    const int norb = Mod_deforbit.norb;
    bool any_set = false;
    for (int i = 1; i <= norb; ++i) any_set = any_set || rci_basis.niorb_ci(i) > 0;
    // Nothing is done unless splines are switched on, some orbital has a CI basis and iener has
    // the matching value. The ordering check above applies even then.
    if (run_options.ispl_ci == 0 || !any_set || run_options.iener != kEnerRci) return;
    int m = 0;
    for (int i = 1; i <= norb; ++i)
        if (ido(i) != kKindVirtual) m = std::max(m, Mod_OrbStore.wfpq(i).np);
    if (m == 0) {
        grid_param.maxuse = 0;
        WR_ERI(true, true, "maxuse", m, " cannot be zero to initialize spline box");
        return;
    }
    grid_param.maxuse = m;
    // maxuse, ns and nsk must all be positive before the spline setup is called.
    if (rci_basis.ns < 1) {
        WR_ERI(true, true, "ns", rci_basis.ns, " cannot be zero to initialize spline array");
        return;
    }
    if (rci_basis.nsk < 1) {
        WR_ERI(true, true, "ks", rci_basis.nsk, " cannot be zero to initialize spline array");
        return;
    }
    MBPT_INIT(rci_basis.ns, rci_basis.nsk);
    // The spline spectra of the basis sets fill the orbitals with ido 4 here once the B-spline
    // pseudo-spectrum exists (MBPT_INIT stops before).
    ORTRDF(0, true);
}

}  // namespace krv
