// Canonical orbital order: the permutation, the tables moved along and the configuration types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_orbsort.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/scf/sorrdf.h"
#include "tests/scf/scf_fixture.h"

namespace krv {
namespace {

struct Orb {
    const char* label;
    int n, kappa, dif;
};

class Sorrdf : public test::ScfTest {
  protected:
    FArray<int, 1> ido;
    FArray<double, 1> zhyd;

    // The level's orbitals in the given order; each orbital's tables carry its old index
    // (occupation, energy, ido, zhyd, ifrozen, conv_orb, lagcode row * 10 + column) so that the
    // moves can be followed.
    void level(const std::vector<Orb>& orbs, int nconf = 1) {
        const int n = static_cast<int>(orbs.size());
        Mod_deforbit.norb = n;
        KRVZOQ_ALOC("wfpq", true, n, grid_param.npts);
        KRVZOQ_ALOC("norcon", true, n, nconf);
        Mod_ConfigParam.nconf = nconf;
        Mod_ScfState.conv_orb.allocate(3, n);
        Mod_ScfState.iorb_flag.allocate(n);
        Mod_ScfState.lagcode.allocate(n, n);
        ido.allocate(n);
        zhyd.allocate(n);
        for (int i = 1; i <= n; ++i) {
            const Orb& o = orbs[static_cast<std::size_t>(i - 1)];
            jjqnum_rec& q = Mod_deforbit.jjqnum(i);
            q.n = o.n;
            q.kappa = o.kappa;
            q.l = o.kappa < 0 ? -o.kappa - 1 : o.kappa;
            q.jj2 = 2 * std::abs(o.kappa) - 1;
            q.dif = o.dif;
            Mod_deforbit.laborb_jj(i) = pad(o.label, 8);
            Mod_OrbStore.wfpq(i).occup = i;
            Mod_OrbStore.wfpq(i).en = -i;
            ido(i) = i;
            zhyd(i) = 10.0 * i;
            scf_control.ifrozen(i) = i;
            Mod_ScfState.conv_orb(2, i) = i;
            for (int k = 1; k <= nconf; ++k) Mod_CfgList.norcon(i, k) = static_cast<int16_t>(i);
            for (int j = 1; j <= n; ++j) Mod_ScfState.lagcode(i, j) = 10 * i + j;
        }
        level_state.lorb_sorted = false;
    }
    static std::string labels() {
        std::string s;
        for (int i = 1; i <= Mod_deforbit.norb; ++i) {
            const std::string& l = Mod_deforbit.laborb_jj(i);
            s += l.substr(0, l.find_last_not_of(' ') + 1) + " ";
        }
        return s;
    }
    // Old index of the orbital now at position m, read from each moved table.
    void expect_moved_along(int m, int old) {
        SCOPED_TRACE(m);
        EXPECT_EQ(Mod_OrbStore.wfpq(m).occup, old);
        EXPECT_EQ(Mod_OrbStore.wfpq(m).en, -old);
        EXPECT_EQ(ido(m), old);
        EXPECT_EQ(zhyd(m), 10.0 * old);
        EXPECT_EQ(scf_control.ifrozen(m), old);
        EXPECT_EQ(Mod_ScfState.conv_orb(2, m), old);
        EXPECT_EQ(Mod_CfgList.norcon(m, 1), old);
        EXPECT_EQ(Mod_OrbSort.iorb_newpos(old), m);
    }
};

TEST_F(Sorrdf, CanonicalOrderAndMap) {
    level({{"2p", 2, -2, 0}, {"1s", 1, -1, 0}, {"2s", 2, -1, 0}, {"2p*", 2, 1, 0}});
    SORRDF(ido, zhyd);
    EXPECT_EQ(labels(), "1s 2s 2p* 2p ");
    const int newpos[] = {4, 1, 2, 3};
    for (int k = 1; k <= 4; ++k) EXPECT_EQ(Mod_OrbSort.iorb_newpos(k), newpos[k - 1]);
    const int old_at[] = {2, 3, 4, 1};
    for (int m = 1; m <= 4; ++m) expect_moved_along(m, old_at[m - 1]);
    // lagcode is permuted in both indices.
    for (int a = 1; a <= 4; ++a)
        for (int b = 1; b <= 4; ++b)
            EXPECT_EQ(Mod_ScfState.lagcode(a, b), 10 * old_at[a - 1] + old_at[b - 1]);
    EXPECT_EQ(Mod_OrbSort.nkappa, 3);
    EXPECT_EQ(Mod_OrbSort.kappa_list(1), -1);
    EXPECT_EQ(Mod_OrbSort.kappa_count(1), 2);
    EXPECT_EQ(Mod_OrbSort.kappa_list(2), 1);
    EXPECT_EQ(Mod_OrbSort.kappa_list(3), -2);
}

// Two orbitals of one kappa and n (two orbital sets) are exchanged each time the pair is met;
// a negative n comes before every positive one; the map follows the actual moves.
TEST_F(Sorrdf, EqualPairsReversedNegativeNFirst) {
    level({{"1s", 1, -1, 0}, {"1s1", 1, -1, 1}, {"3d", 3, -3, 0}, {"n1s", -1, -1, 0}});
    SORRDF(ido, zhyd);
    EXPECT_EQ(labels(), "n1s 1s1 1s 3d ");
    const int old_at[] = {4, 2, 1, 3};
    for (int m = 1; m <= 4; ++m) expect_moved_along(m, old_at[m - 1]);
}

TEST_F(Sorrdf, SecondCallChangesNothing) {
    level({{"2s", 2, -1, 0}, {"1s", 1, -1, 0}}, 3);
    Mod_CfgList.norcon(1, 2) = 5;  // CSF 2 differs, CSFs 1 and 3 share their occupations
    SORRDF(ido, zhyd);
    EXPECT_EQ(labels(), "1s 2s ");
    EXPECT_EQ(Mod_OrbSort.nb_cfgtyp, 2);
    const int types[] = {1, 2, 1};
    for (int c = 1; c <= 3; ++c) EXPECT_EQ(Mod_OrbSort.icnb_typ(c), types[c - 1]);
    Mod_OrbSort.icnb_typ(3) = 7;
    SORRDF(ido, zhyd);
    EXPECT_EQ(labels(), "1s 2s ");
    EXPECT_EQ(Mod_OrbSort.icnb_typ(3), 7);
    EXPECT_EQ(Mod_OrbSort.iorb_newpos(1), 2);
}

TEST_F(Sorrdf, TwoOrbitalsOfOneLabelAreRefused) {
    level({{"2s", 2, -1, 0}, {"2s", 1, -1, 1}});
    EXPECT_EQ(stop_status([&] { SORRDF(ido, zhyd); }), kExitFatal);
    const std::string all = [&] {
        std::string s;
        for (const std::string& l : listing_lines()) s += l + "\n";
        return s;
    }();
    EXPECT_NE(all.find(" Two orbitals of the level have this label"), std::string::npos);
    EXPECT_NE(all.find("label"), std::string::npos);
}

}  // namespace
}  // namespace krv
