// Angular kernels and accumulators of the energy expression, the determinant-pair records and
// the edge cases of the energy-expression file, on hand-built orbital tables.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/run_stop.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/ck_table.h"
#include "Prg_KWRVZOQ/configurations/jj_expansion.h"
#include "Prg_KWRVZOQ/energy_expression/angular_kernels.h"
#include "Prg_KWRVZOQ/energy_expression/energy_builder.h"
#include "Prg_KWRVZOQ/energy_expression/energy_file.h"
#include "Prg_KWRVZOQ/modules/cofang_build.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_MathTRX/wigner.h"
#include "tests/Prg_GenUtils/listing_fixture.h"

namespace krv {
namespace {

// One hand-built orbital. The defaults, kind 0 and spin 1, make 2j = 2|kappa| - 1. A spin-0
// orbital such as {1, -1, 4, 0} gets 2j = 2l instead.
struct Orb {
    int n, kappa;
    int kind = 0, spin = 1;
};

// The kernels work on module globals, so the fixture clears those before each test. A test then
// calls orbitals() and lists(), runs a kernel, and reads the records that the kernel appended to
// the work lists through the count and record accessors.
class Kernels : public test::ListingTest {
protected:
    void SetUp() override {
        ListingTest::SetUp();
        Mod_TracErr.track_alloc = 0;
        Mod_deforbit = {};
        Mod_CofAng = {};
        cofang_counts = {};
        cofang_build = {};
        Mod_CfgList = {};
        Mod_ConfigParam = {};
        Mod_JEigen = {};
        level_state = {};
        run_options = {};
        SCKVAM(2);
    }
    // Fills the orbital table from index 1, which is the number the spin-orbital codes and list
    // keys refer to. SetUp empties the table, so this has to come after it.
    void orbitals(const std::vector<Orb>& orbs) {
        Mod_deforbit.norb = static_cast<int>(orbs.size());
        for (std::size_t i = 0; i < orbs.size(); ++i) {
            jjqnum_rec& r = Mod_deforbit.jjqnum(static_cast<int>(i + 1));
            r.n = orbs[i].n;
            r.kappa = orbs[i].kappa;
            // kappa fixes l: kappa = -2 gives l = 1 and kappa = 1 also gives l = 1. The two differ
            // only in 2j, which is 3 and 1.
            r.l = r.kappa < 0 ? -r.kappa - 1 : r.kappa;
            r.kind = static_cast<int8_t>(orbs[i].kind);
            r.spin = static_cast<int8_t>(orbs[i].spin);
            r.jj2 = r.spin == 1 ? 2 * std::abs(r.kappa) - 1 : 2 * r.l;
            // The label is made from the record, so this comes after its fields are set.
            SETJJ_LABORB(Mod_deforbit.laborb_jj(static_cast<int>(i + 1)), r);
        }
    }
    // Work lists of the given capacity, empty.
    void lists(int cap = 1000) {
        Mod_CofAng.cofcoul_lab.allocate(cap);
        Mod_CofAng.cofoei_lab.allocate(cap);
        Mod_CofAng.cofbreit_lab.allocate(cap);
        Mod_CofAng.cofret_lab.allocate(cap);
        // The counts are kept apart from the arrays, so a new allocation alone would leave the
        // counts of the previous case in force.
        clear();
    }
    // Only the counts go back to zero; the records stay in the arrays. An entry therefore means
    // something only at an index from 1 to its list's count.
    void clear() {
        Mod_CofAng.ncofcoul_part = 0;
        cofang_counts.nb_cofoei = cofang_counts.nbmag_st = cofang_counts.nb_cofret = 0;
    }
    // Static, like the accessors below, so that the captureless lambdas of the case tables can
    // call it without a fixture object.
    static int ncoul() { return Mod_CofAng.ncofcoul_part; }
    static int nmag() { return cofang_counts.nbmag_st; }
    static int nret() { return cofang_counts.nb_cofret; }
    // The index starts at 1. The checks assert the count first, because a missing record must stop
    // the check before it is read.
    static const cof_lab_rec& coul(int i) { return Mod_CofAng.cofcoul_lab(i); }
    std::string listing_text() {
        // Text still buffered in the units would be missing from the file read next.
        fio::flush_all();
        return dir_.read("listing.txt");
    }
};

// The second value is twice the projection, so it stays an integer: so(1, -1) is orbital 1 with m
// = -1/2.
spin_orb_pair so(int o, int m2) { return {static_cast<int16_t>(o), static_cast<int16_t>(m2)}; }

// Each case has its own orbital table, a kernel call and a check of the lists. The lambdas run in
// the loop at the end, after the globals have been prepared for that case, not while the table is
// built.
TEST_F(Kernels, EdgeCases) {
    struct Case {
        const char* what;
        std::vector<Orb> orbs;
        std::function<void()> run;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"keep0 = 0 drops the direct k = 0 term of two spectators",
         {{1, -1}, {2, -1}},
         [] { CKOSAM(so(1, 1), so(1, 1), so(2, -1), so(2, -1), 1.0, 0); },
         [] { EXPECT_EQ(ncoul(), 0); }},
        {"keep0 = 1 computes it: F0(1s,2s) with coefficient 1",
         {{1, -1}, {2, -1}},
         [] { CKOSAM(so(1, 1), so(1, 1), so(2, -1), so(2, -1), 1.0, 1); },
         [] {
             // A failed ASSERT inside a lambda leaves only that lambda. That is enough here to
             // avoid reading record 1 of an empty list.
             ASSERT_EQ(ncoul(), 1);
             EXPECT_EQ(coul(1).tag, 'f');
             // The call passes the 1s pair first, yet the stored key starts with the pair of
             // orbital 2: the key order is normalised, not taken from the arguments.
             EXPECT_EQ((std::vector<int>{coul(1).o1, coul(1).o2, coul(1).o3, coul(1).o4, coul(1).k}),
                       (std::vector<int>{2, 2, 1, 1, 0}));
             EXPECT_NEAR(coul(1).coef, 1.0, 1e-14);
         }},
        {"2m_a - 2m_b != 2m_d - 2m_c gives nothing",
         {{2, 1}, {2, -2}},
         [] {
             // Here 2m_a - 2m_b = 1 - (-1) = 2, while 2m_d - 2m_c = 3 - (-1) = 4, so the
             // projections do not balance.
             CKOSAM(so(1, 1), so(2, -1), so(1, -1), so(2, 3), 1.0, 1);
             BTOSAM(so(1, 1), so(2, -1), so(1, -1), so(2, 3), 1.0, 1);
         },
         [] {
             EXPECT_EQ(ncoul(), 0);
             EXPECT_EQ(nmag(), 0);
             EXPECT_EQ(nret(), 0);
         }},
        {"different particle kinds: direct Coulomb only (no exchange G0 of the equal projections)",
         {{1, -1}, {1, -1, 2, 1}},
         [] {
             // Set inside the case because the loop resets run_options before every run.
             run_options.multi_orbset = true;
             // Both orbitals have the same n, kappa and projection, so the kind is the only thing
             // left that can suppress the exchange term.
             CKOSAM(so(1, 1), so(1, 1), so(2, 1), so(2, 1), 1.0, 1);
         },
         [] {
             ASSERT_EQ(ncoul(), 1);
             EXPECT_EQ(coul(1).tag, 'f');
             EXPECT_EQ(coul(1).k, 0);
         }},
        {"a spin-0 particle: no Breit at all",
         {{2, -2}, {1, -1, 4, 0}},
         [] {
             run_options.multi_orbset = true;
             // The spin-0 orbital has 2j = 0, hence 2m = 0. Both orders are tried, so the rule is
             // tested with that particle in either pair.
             BTOSAM(so(1, 3), so(1, 3), so(2, 0), so(2, 0), 1.0, 1);
             BTOSAM(so(2, 0), so(2, 0), so(1, 3), so(1, 3), 1.0, 1);
         },
         [] {
             EXPECT_EQ(nmag(), 0);
             EXPECT_EQ(nret(), 0);
         }},
        {"BTCSAM with a = b: one magnetic entry per L, second coefficient 0, no retardation",
         {{2, -2}},
         [] { BTCSAM(1, 1, -1.0, 1); },
         [] {
             // Without this, an empty list would pass the loop below without checking anything.
             ASSERT_GT(nmag(), 0);
             for (int i = 1; i <= nmag(); ++i) {
                 EXPECT_EQ(Mod_CofAng.cofbreit_lab(i).coef2, 0.0);
                 // Different k in every pair of records shows that contributions of the same L
                 // were summed into one entry.
                 for (int j = 1; j < i; ++j) EXPECT_NE(Mod_CofAng.cofbreit_lab(i).k, Mod_CofAng.cofbreit_lab(j).k);
             }
             EXPECT_EQ(nret(), 0);
         }},
        {"SCOUAM merges (a,b,c,d), (c,d,a,b) and (b,a,d,c)",
         {{1, -1}, {2, -1}, {2, 1}, {3, -1}},
         [] {
             SCOUAM(1, 2, 3, 4, 1, 0.25);
             SCOUAM(3, 4, 1, 2, 1, 0.25);
             SCOUAM(2, 1, 4, 3, 1, 0.5);
             SCOUAM(2, 1, 4, 3, 3, 0.5);  // another k
         },
         [] {
             ASSERT_EQ(ncoul(), 2);
             // 0.25 + 0.25 + 0.5 = 1. These are exact binary fractions, so the sum can be compared
             // without a tolerance. The second record is the one with k = 3.
             EXPECT_EQ(coul(1).coef, 1.0);
             // SCOUAM is given no tag. It comes from the key: with four different orbitals the
             // integral is neither of type f nor of type g.
             EXPECT_EQ(coul(1).tag, 'r');
         }},
        {"SMAGAM merges (a,b,c,d) with (c,d,a,b) but not with (b,a,d,c)",
         {{1, -1}, {2, -1}, {2, 1}, {3, -1}},
         [] {
             SMAGAM(1, 2, 3, 4, 1, 0.25, 0.5);
             SMAGAM(3, 4, 1, 2, 1, 0.25, 0.5);
             SMAGAM(2, 1, 4, 3, 1, 1.0, 0.0);
         },
         [] {
             ASSERT_EQ(nmag(), 2);
             // Only the first two calls add up, to 0.25 + 0.25 and 0.5 + 0.5. The third keeps its
             // coefficient 1.0 in a record of its own.
             EXPECT_EQ(Mod_CofAng.cofbreit_lab(1).coef1, 0.5);
             EXPECT_EQ(Mod_CofAng.cofbreit_lab(1).coef2, 1.0);
         }},
        {"contributions of 1e-9 or less are dropped",
         {{1, -1}, {2, -1}},
         [] {
             SOEIAM(1, 2, 1e-9);
             // The limit applies to the magnitude, so a negative coefficient of this size is
             // dropped too.
             SCOUAM(1, 1, 2, 2, 0, -1e-9);
             SMAGAM(1, 2, 1, 2, 1, 5e-10, 5e-10);
             SRETAM(1, 2, 1, 2, 0, 1e-9);
             SOEIAM(2, 1, 2e-9);  // kept, keyed (1, 2)
         },
         [] {
             EXPECT_EQ(ncoul(), 0);
             EXPECT_EQ(nmag(), 0);
             EXPECT_EQ(nret(), 0);
             ASSERT_EQ(cofang_counts.nb_cofoei, 1);
             const cof_lab_rec& e = Mod_CofAng.cofoei_lab(1);
             // A one-electron entry repeats its ordered orbital pair to fill the four key places,
             // and has k = -99 in place of a multipole order.
             EXPECT_EQ((std::vector<int>{e.o1, e.o2, e.o3, e.o4, e.k}), (std::vector<int>{1, 2, 1, 2, -99}));
             EXPECT_EQ(e.tag, 'o');
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two cases switch multi_orbset on; without the reset it would carry over into the cases
        // after them.
        run_options = {};
        orbitals(c.orbs);
        lists();
        c.run();
        c.check();
    }
}

// Sum rule of the exchange factor: over both projections of 1s beside 2p*(m = 1/2),
// sum_m' c^1(2p* m, 1s m')^2 = (2j_1s + 1) (1/2 1 1/2; 1/2 0 -1/2)^2, the exchange term of the
// configuration average; the direct F0 factor is 1 per pair.
TEST_F(Kernels, ExchangeSumRule) {
    orbitals({{1, -1}, {2, 1}});
    lists();
    // The second projection must add to the records of the first, which is why two calls leave
    // just one f and one g record.
    for (int m : {-1, 1}) CKOSAM(so(2, 1), so(2, 1), so(1, m), so(1, m), 1.0, 1);
    ASSERT_EQ(ncoul(), 2);
    EXPECT_EQ(coul(1).tag, 'f');
    EXPECT_NEAR(coul(1).coef, 2.0, 1e-14);
    EXPECT_EQ(coul(2).tag, 'g');
    EXPECT_EQ(coul(2).k, 1);
    // The first five arguments are doubled values: 1, 2, 1 for j = 1/2, 1, 1/2 and 1, 0 for m =
    // 1/2, 0. The third projection, -1/2, follows because the three sum to zero.
    const double w = CWIG3J(1, 2, 1, 1, 0, 2);
    EXPECT_NEAR(coul(2).coef, -2.0 * w * w, 1e-14);
    // The squared 3j symbol is 1/6, so the result is -2/6 = -1/3, negative as an exchange term.
    // This number does not depend on CWIG3J being right.
    EXPECT_NEAR(coul(2).coef, -1.0 / 3.0, 1e-14);
}

// Tests the factor in three ways: zeros outside its selection range, two values worked out by
// hand, and agreement in magnitude with the second routine, ZETBJL, over a grid of arguments.
TEST_F(Kernels, TransverseFactor) {
    // Outside |L - 1| <= nu <= L + 1, and L = nu = 0, it is 0.
    for (int kappa : {-1, 1, -2, 2})
        for (int L = 0; L <= 4; ++L)
            for (int nu = 0; nu <= 6; ++nu) {
                // For L = 2 the allowed orders are nu = 1 to 3. For L = 0 the lower bound is 1, so
                // only nu = 1 is left unchecked.
                if (nu < std::abs(L - 1) || nu > L + 1) {
                    EXPECT_EQ(ZETBKA(kappa, -kappa, L, nu), 0.0);
                }
            }
    EXPECT_EQ(ZETBKA(-1, 1, 0, 0), 0.0);
    // Closed forms: nu = L, kappa1 = -1, kappa2 = 1, L = 1: -(1 + 1)/sqrt(2); nu = L - 1 = 0 for
    // L = 1, kappa1 = kappa2 = -1: (-1)^(1+1) (-1 - 1 + 1)/sqrt(3).
    EXPECT_NEAR(ZETBKA(-1, 1, 1, 1), -std::sqrt(2.0), 1e-14);
    EXPECT_NEAR(ZETBKA(-1, -1, 1, 0), -1.0 / std::sqrt(3.0), 1e-14);
    // The (l, 2j) form is the same factor up to its phase convention.
    for (int k1 = -4; k1 <= 4; ++k1)
        for (int k2 = -4; k2 <= 4; ++k2) {
            // kappa = 0 belongs to no orbital.
            if (k1 == 0 || k2 == 0) continue;
            // l alone does not identify the orbital, since kappa = 1 and kappa = -2 share l = 1,
            // so ZETBJL needs 2j as well.
            const int l1 = k1 < 0 ? -k1 - 1 : k1, l2 = k2 < 0 ? -k2 - 1 : k2;
            for (int L = 0; L <= 6; ++L)
                for (int nu = 0; nu <= 7; ++nu)
                    EXPECT_NEAR(std::abs(ZETBKA(k1, k2, L, nu)),
                                std::abs(ZETBJL(l1, 2 * std::abs(k1) - 1, l2, 2 * std::abs(k2) - 1, L, nu)), 1e-13)
                        << k1 << " " << k2 << " " << L << " " << nu;
        }
}

// A list past its capacity ends the run with the limit's name, the module and the message;
// nothing is written past the list.
TEST_F(Kernels, ListCapacity) {
    struct Case {
        const char* limit;
        const char* message;
        std::function<void()> add_two;
        std::function<int()> count;
    };
    // Builds the overflow step for one of the four determinant lists: 0 Coulomb, 1 one-electron, 2
    // magnetic, 3 retardation. The inner lambda captures which by value because it runs after this
    // call has returned.
    const auto dst = [](int which) {
        return [which] {
            cofang_build_t& cb = cofang_build;
            cb.cofcouldet_lab.allocate(2);
            cb.cofoeidet_lab.allocate(2);
            cb.cofbreitdet_lab.allocate(2);
            cb.cofretdet_lab.allocate(2);
            for (int i = 1; i <= 2; ++i) {
                // The two records differ in o1. With equal keys the second could merge into the
                // first, and a list of capacity 1 would never overflow.
                cb.cofcouldet_lab(i).o1 = cb.cofoeidet_lab(i).o1 = cb.cofbreitdet_lab(i).o1 = cb.cofretdet_lab(i).o1 =
                    static_cast<int16_t>(i);
                cb.cofcouldet_lab(i).coef = cb.cofoeidet_lab(i).coef = cb.cofbreitdet_lab(i).coef1 =
                    cb.cofretdet_lab(i).coef = 1.0;
            }
            // All four lists are filled, but only the chosen one is passed with a nonzero count,
            // so only its target can run out of room.
            ENERAM_DST(1.0, which == 0 ? 2 : 0, which == 1 ? 2 : 0, which == 2 ? 2 : 0, which == 3 ? 2 : 0);
        };
    };
    // The first four cases overflow through the accumulators, the last four through ENERAM_DST.
    // Within a case the two contributions have different keys or a different k, so the second
    // always needs a new record.
    const std::vector<Case> cases = {
        {"max_oei", "Too many extra One-electron integrals for a given pair of determinants",
         [] {
             SOEIAM(1, 2, 1.0);
             SOEIAM(1, 1, 1.0);
         },
         [] { return cofang_counts.nb_cofoei; }},
        {"max_coul", "Too many extra Coulomb integrals for a given pair of configurations",
         [] {
             SCOUAM(1, 2, 1, 2, 0, 1.0);
             SCOUAM(1, 1, 2, 2, 0, 1.0);
         },
         [] { return Mod_CofAng.ncofcoul_part; }},
        {"max_breit", "Too many extra Breit integrals for a given pair of configurations",
         [] {
             SMAGAM(1, 2, 1, 2, 1, 1.0, 0.0);
             SMAGAM(1, 2, 1, 2, 2, 1.0, 0.0);
         },
         [] { return cofang_counts.nbmag_st; }},
        {"max_ret", "Too many extra Retardation integrals for a given pair of configurations",
         [] {
             SRETAM(1, 2, 1, 2, 0, 1.0);
             // Swapping only the first two orbitals gives a different retardation key, not a merge
             // with the line above.
             SRETAM(2, 1, 1, 2, 0, 1.0);
         },
         [] { return cofang_counts.nb_cofret; }},
        {"max_coul", "Too many extra Coulomb integrals for a given pair of determinants", dst(0),
         [] { return Mod_CofAng.ncofcoul_part; }},
        {"max_oei", "Too many extra One-electron integrals for a given pair of determinants", dst(1),
         [] { return cofang_counts.nb_cofoei; }},
        {"max_breit", "Too many extra Breit integrals for a given pair of determinants", dst(2),
         [] { return cofang_counts.nbmag_st; }},
        {"max_ret", "Too many extra Retardation integrals for a given pair of determinants", dst(3),
         [] { return cofang_counts.nb_cofret; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Restarts the fixture by hand so that each case has its own listing; otherwise a message
        // from an earlier case could satisfy the searches below. This order also keeps the
        // framework's own SetUp and TearDown calls balanced.
        TearDown();
        SetUp();
        orbitals({{1, -1}, {2, -1}});
        cofang_build = {};
        // Room for one record, so the second contribution is the one that must be refused.
        lists(1);
        try {
            c.add_two();
            // Reached only if the second record was accepted without ending the run.
            ADD_FAILURE() << "no capacity report";
        } catch (const RunStop& s) {
            EXPECT_EQ(s.status, kExitFatal);
        }
        // The refused record must not be counted, or later readers would go past the end of the
        // list.
        EXPECT_EQ(c.count(), 1);
        const std::string l = listing_text();
        EXPECT_NE(l.find(std::string(" Increase value of ") + c.limit), std::string::npos) << l;
        EXPECT_NE(l.find(" in file Mod_CofAng"), std::string::npos) << l;
        EXPECT_NE(l.find(c.message), std::string::npos) << l;
    }
}

// Determinant pairs of one configuration: s electrons in 1s..4s, three determinants.
//   D1 = 1s+ 2s+ 3s+,  D2 = 1s+ 2s+ 4s-,  D3 = 2s- 3s- 4s-
// D1/D3 differ in three spin-orbitals (no record at all); D1/D2 in one with different 2m and
// D2/D3 in two with different total 2m: headers with four zero counts and no list record.
TEST_F(Kernels, DeterminantPairRecords) {
    orbitals({{1, -1}, {2, -1}, {3, -1}, {4, -1}});
    lists();
    Mod_ConfigParam.ndet = 3;
    Mod_ConfigParam.norbst = 1;
    Mod_JEigen_t& je = Mod_JEigen;
    je.deta.allocate(5);
    je.detb.allocate(5);
    je.iordet.allocate(4);
    // Offsets into defdet: determinant d occupies entries iordet(d) + 1 to iordet(d + 1). The
    // values are 0, 3, 6, 9, and the fourth closes the last determinant.
    for (int d = 1; d <= 4; ++d) je.iordet(d) = 3 * (d - 1);
    const spin_orb_pair codes[9] = {so(1, 1), so(2, 1), so(3, 1), so(1, 1), so(2, 1), so(4, -1), so(2, -1), so(3, -1), so(4, -1)};
    je.defdet.allocate(9);
    for (int e = 1; e <= 9; ++e) je.defdet(e) = codes[e - 1];
    cofang_build_t& cb = cofang_build;
    cb.iscr_dcoul = 30;
    cb.iscr_dmag = 31;
    cb.iscr_dret = 32;
    io_units.iscr_det = 33;
    for (int u : {30, 31, 32, 33}) ASSERT_EQ(fio::open(u, "", fio::Status::Scratch, fio::Form::Unformatted), 0);
    cb.iorb_first = 1;
    determinant_pairs(1, 3, 1, 3);
    // Three by three gives nine ordered pairs. D1/D3 and D3/D1 leave no header, so seven remain.
    EXPECT_EQ(cb.ndetpair, 7);
    fio::rewind(33);
    std::vector<detpair_head> heads;
    for (;;) {
        fio::RecordReader rd(33);
        if (rd.read() != 0) break;
        ASSERT_EQ(rd.size(), sizeof(detpair_head));
        detpair_head h;
        rd.bytes(&h, sizeof(h));
        heads.push_back(h);
    }
    ASSERT_EQ(heads.size(), 7u);
    int zero = 0, coul_records = 0;
    for (const detpair_head& h : heads) {
        EXPECT_FALSE((h.d1 == 1 && h.d2 == 3) || (h.d1 == 3 && h.d2 == 1));
        // A determinant paired with itself always has contributions, so an empty header must
        // belong to two different determinants.
        if (h.ncoul + h.noei + h.nmag + h.nret == 0) {
            ++zero;
            EXPECT_NE(h.d1, h.d2);
        }
        // The Coulomb and one-electron lists of a pair are separate records in the same file, so
        // one pair adds 0, 1 or 2.
        coul_records += (h.ncoul > 0) + (h.noei > 0);
    }
    // These are D1/D2 and D2/D3, each in both orders.
    EXPECT_EQ(zero, 4);
    // A list of count 0 has no record: the Coulomb file holds exactly the positive counts.
    fio::rewind(30);
    int n = 0;
    while (fio::skip_record(30) == 0) ++n;
    EXPECT_EQ(n, coul_records);
    // The reader takes only the lists it asks for, in their own files.
    fio::rewind(33);
    // The count above ran to the end of this file, and the read below needs the records of the
    // first pair.
    fio::rewind(30);
    fio::rewind(31);
    std::vector<cof_lab_rec> c(10), o(10);
    // The counts come from the pair's header, as the list records are read back by them. The lists
    // with count 0 need no buffer.
    ENERAM_DWR(false, heads[0].ncoul, c.data(), heads[0].noei, o.data(), 0, nullptr, 0, nullptr);
    EXPECT_EQ(c[0].tag, 'f');
    EXPECT_EQ(o[0].tag, 'o');
    EXPECT_EQ(fio::skip_record(31), fio::kIostatEnd);  // no magnetic list was written
}

// Edge cases of the file: a magnetic block of its closing record only when nM = 0 < nT, and a
// level of 25 CSFs, whose orbitals get a second occupation line of one value.
TEST_F(Kernels, EnergyFileEdges) {
    // No builder runs here: the scratch record and its counts are set by hand, and ENERAM_STO has
    // only to turn them into the file.
    orbitals({{1, -1}, {2, 1}});
    Mod_CfgList.norcon.allocate(2, 25);
    for (int c = 1; c <= 25; ++c) {
        Mod_CfgList.norcon(1, c) = 1;
        Mod_CfgList.norcon(2, c) = 1;
    }
    Mod_ConfigParam.nconf = 25;
    run_options.nbreit = 1;
    const std::string f08 = file("edge.f08");
    ASSERT_EQ(fio::open(io_units.iba_fil, f08, fio::Status::New, fio::Form::Formatted), 0);
    for (int u : {io_units.iscr_coul, io_units.iscr_mag, io_units.iscr_ret})
        ASSERT_EQ(fio::open(u, "", fio::Status::Scratch, fio::Form::Unformatted), 0);
    cof_lab_rec t;
    t.tag = 't';
    t.coef = -0.25;
    t.worda = t.wordb = 3;
    t.k = 0;
    t.o1 = t.o3 = 2;
    t.o2 = t.o4 = 1;
    fio::RecordWriter(io_units.iscr_ret).bytes(&t, sizeof(t)).write();
    cofang_build_t& cb = cofang_build;
    // The total and the pair count below must both agree with the single record written to the
    // retardation scratch file.
    cb.ntot_ret = 1;
    for (FArray<int32_t, 2>* m : {&cb.npair_coul, &cb.npair_mag, &cb.npair_ret, &cb.npair_start}) m->allocate(2, 2);
    cb.npair_ret(2, 1) = 1;
    ENERAM_STO();
    // Closed first, so that everything written is in the file before it is read through a separate
    // stream.
    fio::close(io_units.iba_fil);
    std::ifstream in(f08);
    std::vector<std::string> ls;
    for (std::string l; std::getline(in, l);) ls.push_back(l);
    // One header line, three lines for each of two orbitals (one plus two of occupations), the
    // totals line, then four lines: two closing records, the retardation entry and its closing
    // record.
    ASSERT_EQ(ls.size(), 1u + 2u * 3u + 1u + 4u);
    std::string first_line;
    // A line holds 24 occupations of width 3, so the 25th goes alone on the next line.
    for (int c = 0; c < 24; ++c) first_line += "  1";
    EXPECT_EQ(ls[2], first_line);
    EXPECT_EQ(ls[3], "  1");
    // Six totals of width 10; the last is the retardation count.
    EXPECT_EQ(ls[7], "         0         0         0         0         0         1");
    EXPECT_EQ(ls[8], "end ");
    EXPECT_EQ(ls[9], "end ");  // the magnetic block: its closing record only
    // The 38 characters are the tag (4), the coefficient (19) and three integers of width 5. The
    // orbital labels after them are not compared.
    EXPECT_EQ(ls[10].substr(0, 38), " rmt  -2.5000000000D-01    3    3    0");
    EXPECT_EQ(ls[11], "end ");
}

}  // namespace
}  // namespace krv
