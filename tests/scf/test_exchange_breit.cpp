// Magnetic and retardation exchange terms: contracted with the orbitals they sum to -2 E of the
// Breit energy they derive from (the average energy of the CSF diagonal for the tables, the
// extra entries' integrals for the lists); switches off change nothing; index faults stop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "Prg_GenUtils/run_stop.h"
#include "Prg_KWRVZOQ/radial/slater_integrals.h"
#include "Prg_KWRVZOQ/scf/exchange_terms.h"
#include "tests/scf/scf_terms_fixture.h"

namespace krv::test {
namespace {

// A coefficient for pair (i, j), multipole k and component c that differs between all of them.
double coef(int i, int j, int k, int c) {
    return 0.1 * std::sin(1.0 + 7.0 * i + 3.0 * j + 1.7 * k + 0.9 * c);
}

struct Range {
    int kmin, kmax;
};
Range magnetic_range(int i, int j) {
    const jjqnum_rec& a = Mod_deforbit.jjqnum(i);
    const jjqnum_rec& b = Mod_deforbit.jjqnum(j);
    const int la = a.l, lb = b.l, lpa = a.jj2 - a.l, lpb = b.jj2 - b.l;
    int k0 = std::min(std::abs(lpa - lb), std::abs(la - lpb));
    if ((la + lb + k0) % 2 == 0) ++k0;
    return {k0, std::max(lpb + la, lpa + lb)};
}
Range retardation_range(int i, int j) {
    const jjqnum_rec& a = Mod_deforbit.jjqnum(i);
    const jjqnum_rec& b = Mod_deforbit.jjqnum(j);
    int k0 = std::abs(a.jj2 - b.jj2) / 2;
    if ((a.l + b.l + k0) % 2 != 0) ++k0;
    return {k0, (a.jj2 + b.jj2) / 2};
}

cofbreit_rec mag_entry(double c1, double c2, int a, int b, int c, int d, int k) {
    cofbreit_rec r;
    r.coef1 = c1;
    r.coef2 = c2;
    r.k = static_cast<int16_t>(k);
    r.a = static_cast<int16_t>(a);
    r.b = static_cast<int16_t>(b);
    r.c = static_cast<int16_t>(c);
    r.d = static_cast<int16_t>(d);
    return r;
}

class BreitExchange : public ScfTermsTest {
protected:
    void SetUp() override {
        ScfTermsTest::SetUp();
        run_options.lmag_scf = true;
        Mod_CofAng.mxbrai = kNorb * (kNorb + 1) / 2;
    }
    // Average magnetic table with every pair i >= j filled by coef().
    static void magnetic_table() {
        Mod_CofAng_t& c = Mod_CofAng;
        c.nplmag.allocate(c.mxbrai);
        c.amag.allocate(3, 200);
        int col = 1;
        for (int i = 1; i <= kNorb; ++i)
            for (int j = 1; j <= i; ++j) {
                const Range r = magnetic_range(i, j);
                const int w = i * (i - 1) / 2 + j;
                c.nplmag(w) = col - r.kmin / 2;
                for (int k = r.kmin; k <= r.kmax; k += 2)
                    for (int m = 1; m <= 3; ++m) c.amag(m, c.nplmag(w) + k / 2) = coef(i, j, k, m);
                col += (r.kmax - r.kmin) / 2 + 1;
            }
    }
    // Average retardation table with every pair i > j filled by coef().
    static void retardation_table(int columns = 200) {
        Mod_CofAng_t& c = Mod_CofAng;
        c.nplret.allocate(c.mxbrai);
        c.aret.allocate(4, columns);
        c.maxret = columns;
        int col = 1;
        for (int i = 2; i <= kNorb; ++i)
            for (int j = 1; j < i; ++j) {
                const Range r = retardation_range(i, j);
                const int w = i * (i - 1) / 2 + j;
                c.nplret(w) = col - r.kmin / 2;
                for (int k = r.kmin; k <= r.kmax; k += 2)
                    for (int m = 1; m <= 4 && c.nplret(w) + k / 2 <= columns; ++m)
                        c.aret(m, c.nplret(w) + k / 2) = coef(i, j, k, m + 3);
                col += (r.kmax - r.kmin) / 2 + 1;
            }
    }
    static void magnetic_list(const std::vector<cofbreit_rec>& list) {
        Mod_CofAng.cofbreit.allocate(static_cast<int>(list.size()));
        for (std::size_t e = 0; e < list.size(); ++e) Mod_CofAng.cofbreit(static_cast<int>(e + 1)) = list[e];
        cofang_counts.nbmag_st = static_cast<int>(list.size());
    }
    static void retardation_list(const std::vector<cofcoul_rec>& list) {
        Mod_CofAng.cofret.allocate(static_cast<int>(list.size()));
        for (std::size_t e = 0; e < list.size(); ++e) Mod_CofAng.cofret(static_cast<int>(e + 1)) = list[e];
        cofang_counts.nb_cofret = static_cast<int>(list.size());
    }
    static double M(int a, int b, int c, int d, int k) { return RKIMAG(a, b, c, d, k, 1); }
    // Difference of the inner-kernel integrals of multipoles hi and lo.
    static double D(int a, int b, int c, int d, int hi, int lo) {
        return RKIMAG(a, b, c, d, hi, -1) - RKIMAG(a, b, c, d, lo, -1);
    }
};

TEST_F(BreitExchange, AverageMagneticTermsFollowTheAverageEnergy) {
    magnetic_table();
    POBKRV(1.0, kNorb);
    // The magnetic average of the CSF diagonal: pair terms a1 M(ji;ji) + a2 M(ji;ij) +
    // a3 M(ij;ij), self terms half the sum of the three.
    double e = 0.0;
    for (int i = 1; i <= kNorb; ++i)
        for (int j = 1; j <= i; ++j) {
            const Range r = magnetic_range(i, j);
            for (int k = r.kmin; k <= r.kmax; k += 2) {
                const double a1 = coef(i, j, k, 1), a2 = coef(i, j, k, 2), a3 = coef(i, j, k, 3);
                if (i == j)
                    e += 0.5 * (a1 + a2 + a3) * M(i, i, i, i, k);
                else
                    e += a1 * M(j, i, j, i, k) + a2 * M(j, i, i, j, k) + a3 * M(i, j, i, j, k);
            }
        }
    EXPECT_NEAR(total_contraction(kMagnetic), -2.0 * e, 1e-7 * std::abs(e));
    // The totals hold the magnetic part (no Coulomb part was built here).
    EXPECT_NEAR(total_contraction(kTotal), -2.0 * e, 1e-7 * std::abs(e));
    EXPECT_EQ(Mod_ScfPot.ncall_mag, 1);
    EXPECT_EQ(Mod_ScfPot.ncyc_mag, 1);
}

TEST_F(BreitExchange, ExtraMagneticEntriesFollowTheirIntegrals) {
    struct Case {
        const char* name;
        std::vector<cofbreit_rec> list;
        bool lret;
    };
    const std::vector<Case> cases = {
        {"four orbitals", {mag_entry(0.3, 0.7, 1, 2, 3, 1, 1)}, false},
        {"same pair", {mag_entry(0.3, 0.7, 1, 2, 1, 2, 1)}, false},
        {"reversed pair", {mag_entry(0.3, 0.7, 1, 2, 2, 1, 1)}, false},
        {"one orbital", {mag_entry(-0.2, 0.1, 2, 2, 2, 2, 1)}, false},
        {"p3/2 with s", {mag_entry(0.25, 0.0, 5, 1, 6, 2, 1)}, false},
        {"adjacent equal entries merged",
         {mag_entry(0.1, 0.0, 1, 2, 3, 1, 1), mag_entry(0.2, 0.0, 1, 2, 3, 1, 1)}, false},
        {"with retardation the second coefficient counts", {mag_entry(0.0, 0.4, 1, 2, 3, 1, 1)}, true},
    };
    Mod_CofAng.nplmag.allocate(Mod_CofAng.mxbrai);
    Mod_CofAng.nplmag.fill(1);
    Mod_CofAng.amag.allocate(3, 200);  // no average part
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run_options.lret_scf = c.lret;
        magnetic_list(c.list);
        POBKRV(1.0, kNorb);
        double e = 0.0;
        for (const cofbreit_rec& r : c.list)
            e += (c.lret ? r.coef1 + r.coef2 : r.coef1) * M(r.c, r.d, r.a, r.b, r.k);
        EXPECT_NEAR(total_contraction(kMagnetic), -2.0 * e, 1e-8 * std::abs(e));
        Mod_CofAng.cofbreit.deallocate();
    }
}

TEST_F(BreitExchange, SwitchedOffChangesNothing) {
    Mod_ScfPot.xps.fill(0.25);
    Mod_ScfPot.axqs.fill(-1.0);
    run_options.lmag_scf = false;
    run_options.lret_scf = true;  // asked only with the magnetic part: still no terms
    POBKRV(1.0, kNorb);
    run_options.lret_scf = false;
    PORKRV(1.0, kNorb);  // no table exists: not even checked
    for (int x = 1; x <= kNorb; ++x) {
        EXPECT_EQ(Mod_ScfPot.xps(7, x), 0.25);
        EXPECT_EQ(Mod_ScfPot.axqs(2, x), -1.0);
    }
    EXPECT_EQ(Mod_ScfPot.ncall_mag + Mod_ScfPot.ncyc_mag + Mod_ScfPot.ncall_ret + Mod_ScfPot.ncyc_ret, 0);
}

TEST_F(BreitExchange, AverageRetardationTermsFollowTheirKernels) {
    run_options.lret_scf = true;
    retardation_table();
    PORKRV(1.0, kNorb);
    // r1 pairs the inner functions of P_iQ_j with the outer ones of P_jQ_i, r2 the reverse,
    // r3 and r4 the full kernels of P_jQ_i and of P_iQ_j with themselves.
    double e = 0.0;
    for (int i = 2; i <= kNorb; ++i)
        for (int j = 1; j < i; ++j) {
            const Range r = retardation_range(i, j);
            for (int k = r.kmin; k <= r.kmax; k += 2) {
                const double r1 = coef(i, j, k, 4), r2 = coef(i, j, k, 5), r3 = coef(i, j, k, 6),
                             r4 = coef(i, j, k, 7);
                e += r1 * D(i, j, j, i, k + 1, k - 1) + r2 * D(j, i, i, j, k + 1, k - 1) +
                     r3 * D(j, i, j, i, k + 1, k - 1) + r4 * D(i, j, i, j, k + 1, k - 1);
            }
        }
    // The kernels here (recurrences) and the integrals of the check (Adams forms) come from
    // different quadratures; near-logarithmic outer kernels (a density power close to k + 1)
    // leave them some 1e-5 apart.
    EXPECT_NEAR(total_contraction(kRetardation), -2.0 * e, 1e-4 * std::abs(e));
    EXPECT_EQ(Mod_ScfPot.ncall_ret, 1);
    EXPECT_EQ(Mod_ScfPot.ncyc_ret, 1);
}

TEST_F(BreitExchange, ExtraRetardationEntriesFollowTheirIntegrals) {
    run_options.lret_scf = true;
    Mod_CofAng.nplret.allocate(Mod_CofAng.mxbrai);
    Mod_CofAng.aret.allocate(4, 1);
    Mod_CofAng.maxret = 1;
    for (int i = 1; i <= Mod_CofAng.mxbrai; ++i) Mod_CofAng.nplret(i) = 1;
    for (int i = 1; i <= kNorb; ++i) scf_control.ifrozen(i) = 1;  // no average part
    scf_control.ifrozen(1) = scf_control.ifrozen(2) = 0;
    struct Case {
        const char* name;
        std::vector<cofcoul_rec> list;
    };
    const std::vector<Case> cases = {
        {"four orbitals", {entry(0.3, 1, 2, 3, 1, 0)}},
        {"same pair", {entry(0.3, 1, 2, 1, 2, 0)}},
        {"reversed pair", {entry(0.3, 1, 2, 2, 1, 0)}},
        {"multipole 1", {entry(-0.2, 5, 1, 2, 6, 1)}},
        {"all four frozen", {entry(0.3, 3, 4, 5, 6, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        retardation_list(c.list);
        PORKRV(1.0, kNorb);
        double e = 0.0;
        for (const cofcoul_rec& r : c.list) {
            bool all_frozen = true;
            for (int o : {r.o1, r.o2, r.o3, r.o4}) all_frozen = all_frozen && scf_control.ifrozen(o) != 0;
            if (!all_frozen) e += r.coef * (2 * r.k + 3) / 2.0 * D(r.o1, r.o2, r.o3, r.o4, r.k + 2, r.k);
        }
        EXPECT_NEAR(total_contraction(kRetardation), -2.0 * e, 1e-4 * std::abs(e) + 1e-300);
        Mod_CofAng.cofret.deallocate();
    }
}

TEST_F(BreitExchange, RetardationTableFaultsStop) {
    run_options.lret_scf = true;
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"no aret", [] { Mod_CofAng.nplret.allocate(Mod_CofAng.mxbrai); },
         {" aret not properly allocated"}},
        {"no nplret", [] { Mod_CofAng.aret.allocate(4, 1); }, {" nplret not properly allocated"}},
        {"pair above mxbrai", [] { retardation_table(); Mod_CofAng.mxbrai = 1; },
         {" Increase value of mxbrai", " dimension of nplret too small"}},
        {"column below 1", [] { retardation_table(); Mod_CofAng.nplret(2) = -3; },
         {" must be >=1"}},
        {"column above maxret", [] { retardation_table(2); },
         {" nplret(", " ia=", " is too large", " Increase value of maxret", " dimension of aret too small"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fresh_listing();
        Mod_CofAng.aret.deallocate();
        Mod_CofAng.nplret.deallocate();
        Mod_CofAng.mxbrai = kNorb * (kNorb + 1) / 2;
        c.setup();
        KRV_EXPECT_FATAL(PORKRV(1.0, kNorb));
        const std::vector<std::string> got = listing_lines();
        for (const std::string& want : c.lines) {
            bool found = false;
            for (const std::string& l : got) found = found || l.find(want) != std::string::npos;
            EXPECT_TRUE(found) << want;
        }
    }
}

TEST_F(BreitExchange, RetardationFaultInLoopingModeEndsOnlyTheState) {
    run_options.lret_scf = true;
    retardation_table();
    Mod_CofAng.mxbrai = 1;
    Mod_TracErr.lloop = true;
    EXPECT_THROW(PORKRV(1.0, kNorb), StateFailure);
    EXPECT_EQ(Mod_TracErr.nsub, 0);  // the builder's name is off the stack
}

}  // namespace
}  // namespace krv::test
