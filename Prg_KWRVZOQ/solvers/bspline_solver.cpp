// SDISPL: one SCF orbital solved in the B-spline spectrum of its kappa, with orthogonality
// constraints by Lagrange multipliers; the diagnostic files when no energy gives norm 1.
#include "Prg_KWRVZOQ/solvers/bspline_solver.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "LibNumRecip/numrecip.h"
#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_defspline.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/modules/spl_options.h"
#include "Prg_KWRVZOQ/radial/orbital_store.h"
#include "Prg_KWRVZOQ/radial/radial_integrals.h"
#include "Prg_KWRVZOQ/solvers/bspline_basis.h"
#include "Prg_KWRVZOQ/solvers/dirac_steps.h"

namespace krv {

namespace {

constexpr int kDiagUnit = 77;  // unit of the two diagnostic files
constexpr double kSeriesTail = 1e-12;  // last origin-series term relative to the sum: converged

using fmt::ListLine;

void line(const ListLine& l) { listing(l.str()); }

// Solves S c = b for the two right-hand sides bp, bq (n splines) into cp, cq.
void solve_overlap(int n, std::vector<double>& bp, std::vector<double>& bq, double* cp,
                   double* cq, int stride) {
    const Mod_defspline_t& S = Mod_defspline;
    std::vector<double> a(static_cast<std::size_t>(nspl_max) * nspl_max, 0.0);
    std::vector<double> b(static_cast<std::size_t>(nspl_max) * 2, 0.0);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i)
            a[static_cast<std::size_t>(i - 1) + nspl_max * (j - 1)] = S.smat(i, j);
    for (int i = 1; i <= n; ++i) {
        b[static_cast<std::size_t>(i - 1)] = bp[static_cast<std::size_t>(i - 1)];
        b[static_cast<std::size_t>(i - 1) + nspl_max] = bq[static_cast<std::size_t>(i - 1)];
    }
    GAUSSJ(a.data(), n, nspl_max, b.data(), 2, 2);
    for (int i = 1; i <= n; ++i) {
        cp[static_cast<std::size_t>(stride) * (i - 1)] = b[static_cast<std::size_t>(i - 1)];
        cq[static_cast<std::size_t>(stride) * (i - 1)] = b[static_cast<std::size_t>(i - 1) + nspl_max];
    }
}

// Norm at e with the multipliers stored at (ir, jr).
double norm_at(double e, int ir, int jr, double& ymin) {
    Mod_defspline.is = ir;
    Mod_defspline.js = jr;
    double f = 0.0, df = 0.0;
    IDFNOR(e, f, df, ymin);
    return f + 1.0;
}

// The two files from which a user can plot the norm function, then the root table on the
// listing.  The caller stops the run.
void write_diagnostics(int n) {
    Mod_defspline_t& S = Mod_defspline;
    const double c = 1.0 / solver_state.alpha;
    const FArray<double, 1>& ev = S.spl_eig;

    fio::open(kDiagUnit, "sdispl.ma", fio::Status::Unknown);
    auto ma = [](const ListLine& l) { fio::write_line(kDiagUnit, l.str()); };
    auto ma_text = [](const char* t) { fio::write_line(kDiagUnit, (ListLine() << t).str()); };
    ma(ListLine() << " ni=" << S.ni);
    ma(ListLine() << " nc=" << n);
    ma(ListLine() << " nf=" << S.nf);
    for (int m = S.ni; m <= S.nf; ++m) ma(ListLine() << "ev[" << m << "]=" << ev(m));
    for (int m = S.ni; m <= S.nf; ++m) ma(ListLine() << "over[" << m << "]=" << S.over(m));
    ma(ListLine() << " cl=" << c);
    ma_text(" alpha=1/cl");
    if (S.ilamda == 0) {
        ma_text(" norm[e_]:= Sum[(over[i]/(alpha (ev[i]-e)))^2,{i, ni, nf}]");
        ma_text(" emin = -2 /(alpha^2)");
        ma_text(" g[x_]:=1");
        ma_text(" Plot[{norm[e],g[e]},{e,emin,0},PlotPoints->150,PlotRange->{0,1500}]");
        ma_text(" Plot[{norm[e],g[e]},{e,3 ev[nc+1],0},PlotPoints->200]");
        ma_text(" Plot[{norm[e],g[e]},{e,4 ev[nc+1],0},PlotPoints->200,PlotRange->{0,150}]");
        ma_text(" Plot[{norm[e],g[e]},{e,5 ev[nc+1],0},PlotPoints->200,PlotRange->{0,15}]");
    } else {
        ma(ListLine() << " ilamda=" << S.ilamda);
        for (int mu = 1; mu <= S.ilamda; ++mu)
            for (int m = S.ni; m <= S.nf; ++m)
                ma(ListLine() << " ovort[" << mu << "," << m << "]=" << S.ovort(mu, m));
        ma_text(" MatOver[e_] = Table[Sum[ovort[i, l]ovort[j, l]/(ev[l] - e), {l, ni, nf}], "
                "{i, 1, ilamda}, {j, 1, ilamda}];");
        ma_text(" MatOvEx[e_] = Table[-Sum[over[l]ovort[i, l]/(ev[l] - e),  {l, ni, nf}], "
                "{i, 1, ilamda}];");
        ma_text(" MatLamb[e_] = Inverse[MatOver[e]].MatOvEx[e];");
        ma_text(" norm[e_] =  Sum[((over[i] + Sum[MatLamb[e][[j]] ovort[j, i], {j, 1, ilamda}])/"
                "(alpha (ev[i] - e)))^2, {i, ni, nf}];");
        ma_text(" emin = -2 /(alpha^2) ");
        ma_text(" g[x_]:=1 ");
        ma_text(" cnorm=Compile[{{e,_Real}},norm[e]]");
        ma_text(" Plot[{cnorm[e],g[e]},{e,emin,0},PlotPoints->50,PlotRange->{0,1500}]");
        ma_text(" Plot[{cnorm[e],g[e]},{e,3 ev[nc+1],0},PlotPoints->50]");
        ma_text(" Plot[{cnorm[e],g[e]},{e,4 ev[nc+1],0},PlotPoints->50,PlotRange->{0,150}]");
        ma_text(" Plot[{cnorm[e],g[e]},{e,5 ev[nc+1],0},PlotPoints->50,PlotRange->{0,15}]");
        ma_text(" Plot[{MatLamb[e][[1]], g[e]}, {e, 5 ev[nc + 1], 0}, PlotPoints -> 50, "
                "PlotRange -> {0, 15}]");
    }
    fio::close(kDiagUnit);

    listing(" No solution was found. You can plot sdispl.txt with your favorite plotting program");
    listing(" to see what is happening. The file contains e, Norm[e]-or  you can use Mathematica");
    listing(" which can be slow, if there are many off-diagonal lagrange parameters");
    fio::open(kDiagUnit, "sdispl.txt", fio::Status::Unknown);
    fio::write_line(kDiagUnit, "  e    Norm(e)     Unity");
    auto txt = [&](double e) {
        const double y = norm_at(e, 1, 1, S.ymin);
        fio::write_line(kDiagUnit, (ListLine() << e << y << 1.0).str());
    };
    const double d = (ev(2) - S.elow) / 4.0;
    if (S.elow < ev(1)) {
        for (int j = 0; j <= 3; ++j) txt(S.elow + j * d);
    } else {
        for (int j = 1; j <= 3; ++j) txt(ev(1) + j * d);
    }
    for (int i = 2; i <= n; ++i)
        for (int j = 1; j <= 3; ++j) txt(ev(i) + j * (ev(i + 1) - ev(i)) / 4.0);
    for (int j = 1; j <= 200; ++j) txt(ev(n) + j * (ev(n + 1) - ev(n)) / 201.0);
    for (int i = n + 1; i <= S.nf - 1 && ev(i) <= 0.0; ++i)
        for (int j = 1; j <= 20; ++j) txt(ev(i) + j * (ev(i + 1) - ev(i)) / 21.0);
    fio::close(kDiagUnit);

    for (int ir = 1; ir <= 2; ++ir)
        for (int jr = 1; jr <= S.mbound - n; ++jr) {
            line(ListLine() << jr << ir << S.eroot(ir, jr) << S.iroot(ir, jr));
            const double y = norm_at(S.eroot(ir, jr), ir, jr, S.ymin);
            if (S.iroot(ir, jr) != -32)
                line(ListLine() << "Norm at root:" << y << "result from rtsafe:" << S.rnorm(ir, jr));
        }
    line(ListLine() << " Minimum Norm over range:" << S.ymin << " Minimu energy used:" << S.elow);
}

// The origin series of a solution near a point nucleus: r^gam sum_m c_m r^(m-1) in P and Q,
// the series solution of the radial equation with the potential series ser_v (r v -> ser_v(1)
// < 0) at energy e (hartree) and the sources sp_src, sq_src (entry m multiplies r^(gam+m-2), as
// those of ep and eq); the two leading coefficients are tied, (gam + kappa) p0 + ser_v(1) q0 = 0.
// Its free amplitude is matched to the large component of the spline solution cpsol, cqsol at
// the grid point returned.  That point is the first interior knot t(k+6): below it the spline
// has a single polynomial piece beyond r(1) (the nuclear knots of a point nucleus all lie at
// r(1)), which follows r^gam only roughly (for Z = 80 to 1e-4 in value and 3e-3 in slope,
// which the energy on the grid does not forgive); the grid points below it take the series.
// The point moves inwards, at worst to r(1), while the series is not converged there; it stays
// below np.
int point_nucleus_series(const double* sp_src, const double* sq_src, double e, double gam,
                         int kappa, int n, int k, int np, FArray<double, 1>& serp,
                         FArray<double, 1>& serq) {
    const Mod_defspline_t& S = Mod_defspline;
    const FArray<double, 1>& r = Mod_RadMesh.r;
    const double alpha = solver_state.alpha;
    const double* a = origin_series.ser_v.data();
    const solver_detail::DiracEq eq{alpha * e, 2.0 / alpha, static_cast<double>(kappa), gam};
    // the larger of the two set to 1
    const double p0 = kappa < 0 ? 1.0 : -a[0] / (gam + kappa);
    const double q0 = kappa < 0 ? -(gam + kappa) / a[0] : 1.0;
    double hp[nser], hq[nser], pp[nser], pq[nser];
    std::fill_n(hp, nser, 0.0);
    std::fill_n(hq, nser, 0.0);
    solver_detail::dirac_series(hp, hq, a, eq, p0, q0);
    std::copy_n(sp_src, nser, pp);
    std::copy_n(sq_src, nser, pq);
    solver_detail::dirac_series(pp, pq, a, eq, 0.0, 0.0);

    auto sum = [](const double* c, double x) {
        double s = 0.0;
        for (int m = nser; m >= 1; --m) s = s * x + c[m - 1];
        return s;
    };
    const double* t = S.tknot.data();
    int mj = 1;
    while (mj + 1 <= np - 1 && r(mj + 1) <= t[k + 5] * (1.0 + 1e-12)) ++mj;
    auto converged = [&](const double* c, double x) {
        return std::fabs(c[nser - 1] * std::pow(x, nser - 1)) <= kSeriesTail * std::fabs(sum(c, x));
    };
    while (mj > 1 && !(converged(hp, r(mj)) && converged(hq, r(mj)))) --mj;

    const double x = r(mj), gx = std::pow(x, gam);
    const double amp = kappa < 0 ? (BVALUE(t, S.cpsol.data(), n, k, x, 0) / gx - sum(pp, x)) / sum(hp, x)
                                 : (BVALUE(t, S.cqsol.data(), n, k, x, 0) / gx - sum(pq, x)) / sum(hq, x);
    for (int m = 1; m <= nser; ++m) {
        serp(m) = amp * hp[m - 1] + pp[m - 1];
        serq(m) = amp * hq[m - 1] + pq[m - 1];
    }
    return mj;
}

}  // namespace

void select_spline_root(int iorb, double emin, int idebug, double& e, int& ir, int& jr) {
    Mod_defspline_t& S = Mod_defspline;
    const int ngap = S.mbound - S.nc;
    e = 0.0;
    ir = jr = -1;
    int ind = 0;
    for (int a = 1; a <= 2; ++a)
        for (int g = 1; g <= ngap; ++g) {
            const int st = S.iroot(a, g);
            if (st != 1 && st != 2)
                continue;
            const double x = S.eroot(a, g);
            if (emin < x && x < e) {
                e = x;
                ir = a;
                jr = g;
            }
            if (a == 2 && st == 2)
                continue;  // the second copy of a gap's single root
            ++ind;
            S.elist(ind) = x;
            S.irlist(ind) = a;
            S.jrlist(ind) = g;
        }
    int ia = spl_options.iasolv(iorb);
    if (ind < ia) {
        line(ListLine() << "sdispl" << "   ind" << ind
                        << " not enough solutions to chose from, taking the higher possible");
        ia = ind;
    }
    if (ia > 1) {
        if (idebug > 0) {
            line(ListLine() << " ind =" << ind);
            for (int i = 1; i <= ind; ++i) line(ListLine() << S.elist(i) << S.irlist(i) << S.jrlist(i));
        }
        SHLKRV(ind, S.elist.data(), S.irlist.data(), S.jrlist.data());
        e = S.elist(ia);
        ir = S.irlist(ia);
        jr = S.jrlist(ia);
        if (idebug > 0) {
            line(ListLine() << " after sort:");
            for (int i = 1; i <= ind; ++i) line(ListLine() << S.elist(i) << S.irlist(i) << S.jrlist(i));
        }
    }
}

void SDISPL(double& en, double gam, double p0, double q0, int nq, int kappa, int iorb,
            double& anorm, int np, int k, int nspl, int norb) {
    int idebug = 0;
    NameGuard guard("sdispl", idebug);
    Mod_defspline_t& S = Mod_defspline;
    Mod_RadMesh_t& M = Mod_RadMesh;
    origin_series_t& OS = origin_series;
    const int npts = grid_param.npts;
    const int n = nspl;
    const double alpha = solver_state.alpha;
    const double c = 1.0 / alpha;
    S.ymin = 1e100;
    const double* t = S.tknot.data();
    const FArray<double, 1>& r = M.r;

    // Spectrum of kappa in the current potential.
    {
        NameGuard g("setmat");
        SETMAT(nspl, k, t);
    }
    S.nc = nspl;
    {
        NameGuard g("sdhspl");
        SDHSPL(nspl, kappa, S.spl_eig.data(), S.spl_vec.data(), c);
    }
    const FArray<double, 1>& ev = S.spl_eig;
    const FArray<double, 2>& z = S.spl_vec;
    if (idebug > 0)
        for (int i = 1; i <= 2 * n; ++i) line(ListLine() << " ev(" << i << ")=" << ev(i));

    // Orthogonality constraints: the orbitals coupled with pair code 5.
    S.alamda.fill(0.0);
    S.ilamda = 0;
    // Origin series of each constraint orbital, P then Q: its multiplier term is a source.
    std::vector<double> con_series(static_cast<std::size_t>(2 * nser * mxover), 0.0);
    std::vector<double> bp(static_cast<std::size_t>(n)), bq(static_cast<std::size_t>(n));
    for (int j = 1; j <= norb; ++j) {
        if (j == iorb)
            continue;
        if (Mod_ScfState.lagcode(iorb, j) != 5 && Mod_ScfState.lagcode(j, iorb) != 5)
            continue;
        ++S.ilamda;
        if (S.ilamda > mxover) {
            WR_ERI(true, true, "ilamda", S.ilamda, " ilamda greater than dimension of array (mxover)");
            return;
        }
        S.jconstr(S.ilamda) = j;
        int npj = 0;
        double gamj = 0.0;
        WA1RDF(M.hp, OS.ser_hp, M.hq, OS.ser_hq, npj, gamj, j);
        std::copy_n(OS.ser_hp.data(), nser, &con_series[static_cast<std::size_t>(2 * nser * (S.ilamda - 1))]);
        std::copy_n(OS.ser_hq.data(), nser, &con_series[static_cast<std::size_t>(2 * nser * (S.ilamda - 1) + nser)]);
        PROSPL(M.hp.data(), OS.ser_hp.data(), gam, npj, bp.data(), t, r.data(), n, k);
        PROSPL(M.hq.data(), OS.ser_hq.data(), gam, npj, bq.data(), t, r.data(), n, k);
        solve_overlap(n, bp, bq, S.cpcon.ptr(S.ilamda, 1), S.cqcon.ptr(S.ilamda, 1), mxover);
    }
    const int nl = S.ilamda;

    S.ni = spl_options.iproj_op > 0 ? n + 1 : 1;
    S.nf = 2 * n;

    // The exchange term in the basis.
    PROSPL(M.ep.data(), OS.ser_ep.data(), gam - 1.0, np, bp.data(), t, r.data(), n, k);
    PROSPL(M.eq.data(), OS.ser_eq.data(), gam - 1.0, np, bq.data(), t, r.data(), n, k);
    solve_overlap(n, bp, bq, S.seps.data(), S.seqs.data(), 1);
    if (idebug > 0) {
        for (int i = 1; i <= n; ++i) line(ListLine() << " seps(" << i << ")=" << S.seps(i));
        for (int i = 1; i <= n; ++i) line(ListLine() << " seqs(" << i << ")=" << S.seqs(i));
    }

    // Overlaps of the spectrum states with the exchange term and the constraint orbitals:
    // with s = S c of each function, <u_m | f> = z_m(P) . s_P + z_m(Q) . s_Q.
    std::vector<double> sp(static_cast<std::size_t>(n)), sq(static_cast<std::size_t>(n));
    auto metric = [&](auto cp, auto cq) {
        for (int i = 1; i <= n; ++i) {
            double a = 0.0, b = 0.0;
            for (int j = 1; j <= n; ++j) {
                a += S.smat(i, j) * cp(j);
                b += S.smat(i, j) * cq(j);
            }
            sp[static_cast<std::size_t>(i - 1)] = a;
            sq[static_cast<std::size_t>(i - 1)] = b;
        }
    };
    auto project = [&](int m) {
        double s = 0.0;
        for (int i = 1; i <= n; ++i)
            s += z(i, m) * sp[static_cast<std::size_t>(i - 1)] +
                 z(n + i, m) * sq[static_cast<std::size_t>(i - 1)];
        return s;
    };
    metric([&](int j) { return S.seps(j); }, [&](int j) { return S.seqs(j); });
    S.over.fill(0.0);
    for (int m = 1; m <= S.nf; ++m) S.over(m) = project(m);
    if (idebug > 0)
        for (int m = 1; m < S.ni; ++m) line(ListLine() << " over(" << m << ")=" << S.over(m));
    for (int m = 1; m < S.ni; ++m) S.over(m) = 0.0;
    for (int mu = 1; mu <= nl; ++mu) {
        metric([&](int j) { return S.cpcon(mu, j); }, [&](int j) { return S.cqcon(mu, j); });
        for (int m = S.ni; m <= S.nf; ++m) S.ovort(mu, m) = project(m);
    }
    S.mbound = n;
    for (int m = n + 1; m <= S.nf; ++m)
        if (ev(m) <= 0.0)
            S.mbound = m;
    if (idebug > 0)
        for (int m = S.ni; m <= S.nf; ++m) line(ListLine() << " over(" << m << ")=" << S.over(m));

    const int isingle = solver_state.isingle;
    const int ngap = S.mbound - n;
    // Without exchange terms (He 1s^2, a step without exchange) the equation is homogeneous:
    // the norm of the expansion vanishes away from the eigenvalues and no energy gives norm 1.
    // Its solution is the box state of the orbital's node count, n - l - 1 nodes.
    bool homogeneous = isingle != 2;
    for (int m = S.ni; m <= S.nf && homogeneous; ++m) homogeneous = S.over(m) == 0.0;
    const int l = kappa > 0 ? kappa : -kappa - 1;
    if (isingle != 2) {
        FNDNOR(S.eroot.data(), S.iroot.data(), S.mbound, S.rnorm.data(), S.elow, S.ymin);
        // Multipliers of exactly each root.
        for (int ir = 1; ir <= 2; ++ir)
            for (int jr = 1; jr <= ngap; ++jr) {
                const double y = norm_at(S.eroot(ir, jr), ir, jr, S.ymin);
                if (idebug > 0) {
                    line(ListLine() << jr << ir << S.eroot(ir, jr) << S.iroot(ir, jr));
                    if (S.iroot(ir, jr) != -32)
                        line(ListLine() << "Norm at root:" << y << "result from rtsafe:"
                                        << S.rnorm(ir, jr));
                }
            }
    }

    double emin = S.ni == 1 ? -1.999 * c * c : S.elow;
    // Expected sign of the large component at the nucleus.  The orbitals of this program keep
    // the sign of their origin coefficient (the grid solvers hold it positive), and the
    // inhomogeneous solution carries the phase of the orbital it was built from, so the
    // admissible root keeps the sign of p0.  Counting nodes, (-1)^(n-l-1), would hold only for
    // orbitals that are positive at large r, and rejects the 2s of a closed shell.
    const int jsig = p0 < 0.0 ? -1 : 1;

    double e = 0.0;
    int ir = -1, jr = -1;
    int islope = 1;
    for (int pass = 1; pass <= 2; ++pass) {
        S.cmix.fill(0.0);
        if (isingle == 2) {
            // The lowest state of the potential: eps(n+1) also when the negative-energy states
            // are in the expansion (eps(1) would be the deepest of those, near -2c^2).
            S.cmix(n + 1) = 1.0;
            e = ev(n + 1);
        } else if (homogeneous) {
            const int m = n + nq - l;
            if (nq <= l || m > S.mbound) {
                write_diagnostics(n);
                WR_ERO(true, true, iorb,
                       " No solution was found,  plot the Norm(E) using sdispl.txt or sdispl.ma");
                return;
            }
            S.cmix(m) = 1.0;
            e = ev(m);
        } else {
            select_spline_root(iorb, emin, idebug, e, ir, jr);
            if (idebug > 0)
                line(ListLine() << " sdispl ir,jr,en=" << ir << jr << e);
            if (ir < 0) {
                write_diagnostics(n);
                WR_ERO(true, true, iorb,
                       " No solution was found,  plot the Norm(E) using sdispl.txt or sdispl.ma");
                return;
            }
            double cnorm = 0.0;
            for (int m = S.ni; m <= S.nf; ++m) {
                double num = S.over(m);
                for (int mu = 1; mu <= nl; ++mu) num += S.alamda(ir, mu, jr) * S.ovort(mu, m);
                S.cmix(m) = c * num / (ev(m) - e);
                cnorm += S.cmix(m) * S.cmix(m);
            }
            if (idebug > 0) {
                for (int mu = 1; mu <= nl; ++mu)
                    line(ListLine() << " alamda(" << ir << "," << mu << "," << jr
                                    << ")=" << S.alamda(ir, mu, jr));
                for (int m = S.ni; m <= S.nf; ++m)
                    line(ListLine() << " cmix(" << m << ")=" << S.cmix(m) << "ov = "
                                    << " over(" << m << ")=" << S.over(m));
                line(ListLine() << " final check: en = " << e << " Norm = " << cnorm);
            }
            if (!(std::fabs(1.0 / std::sqrt(cnorm) - 1.0) <= 0.01)) {
                WR_ERD(true, true, " cnorm", 1.0 / std::sqrt(cnorm),
                       " Norm should always be 1 in this program");
                return;
            }
        }

        // B-coefficients of the solution.
        for (int i = 1; i <= n; ++i) {
            double a = 0.0, b = 0.0;
            for (int m = S.ni; m <= S.nf; ++m) {
                a += S.cmix(m) * z(i, m);
                b += S.cmix(m) * z(n + i, m);
            }
            S.cpsol(i) = a;
            S.cqsol(i) = b;
        }

        // Sign of the large component inside the nucleus against the node parity.
        const double fp1 = BVALUE(t, S.cpsol.data(), n, k, r(nucleus_param.nuc), 0);
        if (isingle != 0)
            islope = 1;
        else
            islope = jsig * fp1 >= 0.0 ? 1 : -1;
        if (idebug > 0) {
            line(ListLine() << " sdispl fp1=" << fp1);
            line(ListLine() << " in sdispl islope,jsig=" << pass << islope << jsig);
        }
        if (homogeneous) {
            // An eigenvector's phase is free: take the orbital's.
            if (jsig * fp1 < 0.0)
                for (int i = 1; i <= n; ++i) {
                    S.cpsol(i) = -S.cpsol(i);
                    S.cqsol(i) = -S.cqsol(i);
                }
            islope = 1;
            break;
        }
        if (pass == 1 && isingle != 1 && (isingle != 0 || islope == -1)) {
            emin = e;
            continue;
        }
        break;
    }
    en = e;

    // Origin series.  Inside an extended nucleus P / r^gam and Q / r^gam are even and odd in r
    // (or the reverse), and two values of the solution fix their first terms.  A point nucleus
    // has both components start with r^gam and odd powers in both: there the series is the
    // series solution of the equation the expansion solves (potential, sources ep, eq and the
    // multiplier terms of the constraints), which also gives the first grid points.
    FArray<double, 1>& serp = OS.ser_p;
    FArray<double, 1>& serq = OS.ser_q;
    int n_series = 0;  // grid points below this one take the origin series
    if (OS.ser_v(1) < 0.0) {
        double sp_src[nser], sq_src[nser];
        std::copy_n(OS.ser_ep.data(), nser, sp_src);
        std::copy_n(OS.ser_eq.data(), nser, sq_src);
        for (int mu = 1; mu <= nl && isingle != 2 && ir > 0; ++mu) {
            // orbital entry m multiplies r^(gam+m-1), source entry m+1 the same power
            const double lam = S.alamda(ir, mu, jr);
            const double* cs = &con_series[static_cast<std::size_t>(2 * nser * (mu - 1))];
            for (int m = 1; m < nser; ++m) {
                sp_src[m] += lam * cs[m - 1];
                sq_src[m] += lam * cs[nser + m - 1];
            }
        }
        n_series = point_nucleus_series(sp_src, sq_src, e, gam, kappa, n, k, np, serp, serq);
    } else {
        const double r1 = r(1), r3 = r(3);
        const double g1 = std::pow(r1, gam), g3 = std::pow(r3, gam);
        const double p1 = BVALUE(t, S.cpsol.data(), n, k, r1, 0) / g1;
        const double q1 = BVALUE(t, S.cqsol.data(), n, k, r1, 0) / g1;
        const double p3 = BVALUE(t, S.cpsol.data(), n, k, r3, 0) / g3;
        const double q3 = BVALUE(t, S.cqsol.data(), n, k, r3, 0) / g3;
        const double d = r3 * r3 - r1 * r1;
        serp.fill(0.0);
        serq.fill(0.0);
        if (kappa < 0) {
            serp(1) = (p1 * r3 * r3 - p3 * r1 * r1) / d;
            serp(3) = (p3 - p1) / d;
            serq(2) = ((q1 / r1) * r3 * r3 - (q3 / r3) * r1 * r1) / d;
            serq(4) = (q3 / r3 - q1 / r1) / d;
        } else {
            serq(1) = (q1 * r3 * r3 - q3 * r1 * r1) / d;
            serq(3) = (q3 - q1) / d;
            serp(2) = ((p1 / r1) * r3 * r3 - (p3 / r3) * r1 * r1) / d;
            serp(4) = (p3 / r3 - p1 / r1) / d;
        }
    }
    if (serp(1) * p0 < 0.0)
        listing(" **** Warning: p slope is changing sign in sdispl");
    if (serq(1) * q0 < 0.0)
        listing(" **** Warning: q slope is changing sign in sdispl");

    // Grid values.  At the box edge the last B-spline is 1 while BVALUE gives 0 there; a
    // solution that ends inside the box takes BVALUE at its last point too.
    FArray<double, 1>& p = M.p;
    FArray<double, 1>& q = M.q;
    for (int i = 1; i <= np - 1; ++i) {
        p(i) = BVALUE(t, S.cpsol.data(), n, k, r(i), 0);
        q(i) = BVALUE(t, S.cqsol.data(), n, k, r(i), 0);
    }
    if (r(np) >= S.tknot(n + k)) {
        p(np) = S.cpsol(n);
        q(np) = S.cqsol(n);
    } else {
        p(np) = BVALUE(t, S.cpsol.data(), n, k, r(np), 0);
        q(np) = BVALUE(t, S.cqsol.data(), n, k, r(np), 0);
    }
    for (int i = np + 1; i <= npts; ++i) p(i) = q(i) = 0.0;
    for (int i = 1; i < n_series; ++i) {
        double f = 0.0, df = 0.0;
        solver_detail::series_value(serp.data(), gam, r(i), f, df);
        p(i) = f;
        solver_detail::series_value(serq.data(), gam, r(i), f, df);
        q(i) = f;
    }

    // Norm on the grid and from the origin series.
    const int nuc = nucleus_param.nuc;
    double anorm2 = 0.0, orinorm = 0.0;
    SDIIN4A(anorm2, orinorm, p, serp, q, serq, p, serp, q, serq, gam, gam, np, np, 0, nuc);
    if (orinorm < 0.0) {
        WR_ERD(true, true, " orinorm", orinorm,
               " square of Norm from 0 to r(1) negative! We are in trouble here");
        return;
    }
    if (anorm2 < 0.0) {
        WR_ERD(true, true, " anorm2", anorm2,
               " square of Norm from 0 to infty negative while part from 0 to r(1) is not");
        return;
    }
    const double nsum = anorm2 + orinorm;
    if (std::fabs(nsum - 1.0) <= 1e-7) {
        anorm = 1.0 / std::sqrt(nsum);
    } else if (anorm2 <= 1.0) {
        // The grid part is right: correct the part inside r(1).  (With isingle = 2 this call
        // searched no roots: the table would be another call's, so it is not listed.)
        for (int a = 1; a <= 2 && isingle != 2; ++a)
            for (int g = 1; g <= ngap; ++g) {
                if (S.iroot(a, g) == -32)
                    continue;
                line(ListLine() << g << a << S.eroot(a, g) << S.iroot(a, g) << S.rnorm(a, g));
                const double y = norm_at(S.eroot(a, g), a, g, S.ymin);
                line(ListLine() << " Norm at root:" << y << " En = " << e);
            }
        double ss = 0.0;
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                ss += (S.cqsol(i) * S.cqsol(j) + S.cpsol(i) * S.cpsol(j)) * S.smat(i, j);
        line(ListLine() << " Norm over the spline is:" << 1.0 / std::sqrt(ss));
        for (int mu = 1; mu <= nl && ir > 0; ++mu)
            line(ListLine() << " alamda(" << ir << "," << mu << "," << jr << ")="
                            << S.alamda(ir, mu, jr));
        listing(" **** Contribution from r(1) to infty <= 1: " + fmt::PE(anorm2, 14, 7));
        listing(" **** Contribution from 0 to r(1):          " + fmt::PE(orinorm, 14, 7));
        // orinorm = 0 leaves nothing to scale: the check below then fails.
        const double f = orinorm > 0.0 ? std::sqrt((1.0 - anorm2) / orinorm) : 1.0;
        for (int m = 1; m <= nser; ++m) {
            serp(m) *= f;
            serq(m) *= f;
        }
        SDIIN4A(anorm2, orinorm, p, serp, q, serq, p, serp, q, serq, gam, gam, np, np, 0, nuc);
        listing(" **** Checking norm adjust procedure Norm:" + fmt::PE(anorm2 + orinorm, 14, 7));
        listing(" **** Contribution at origin: " + fmt::PE(orinorm, 14, 7));
        listing(" **** Renormalisation factor: " + fmt::PE(f, 14, 7));
        anorm = 1.0 / std::sqrt(anorm2 + orinorm);
        if (!(std::fabs(anorm - 1.0) <= 1e-4)) {
            WR_ERD(true, true, " anorm", anorm,
                   " Norm correction procedure failed, norm too far from 1");
            return;
        }
    } else {
        listing(" **** Warning: ori_renorm**2 negative, renormalizing globaly");
        const double f = 1.0 / std::sqrt(nsum);
        for (int m = 1; m <= nser; ++m) {
            serp(m) *= f;
            serq(m) *= f;
        }
        for (int i = 1; i <= npts; ++i) {
            p(i) *= f;
            q(i) *= f;
        }
        anorm = 1.0;
    }

    // Multipliers of the constraints, packed as the SCF keeps them.
    if (isingle != 2) {
        for (int mu = 1; mu <= nl; ++mu) {
            const int j = S.jconstr(mu);
            const int a = std::max(iorb, j), b = std::min(iorb, j);
            const int idx = (a - 1) * (a - 2) / 2 + b;
            const double lam =
                homogeneous ? 0.0 : islope * S.alamda(ir, mu, jr) / (alpha * Mod_OrbStore.wfpq(j).occup);
            Mod_ScfState.epslag(idx) = lam;
            S.epslag_spl(iorb, j) = lam;
            if (idebug > 0)
                line(ListLine() << " sdispl iasolv,ia,lamda " << iorb << j << lam << " inod = "
                                << isingle);
        }
    }
}

}  // namespace krv
