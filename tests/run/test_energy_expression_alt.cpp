// The energy expression organised by CSF pairs gives the same file content as the one organised
// by configuration pairs: the same entries (tag, unordered CSF pair, k, orbitals, coefficients)
// and the same totals on every level.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "Prg_KWRVZOQ/configurations/eigenstates.h"
#include "Prg_KWRVZOQ/energy_expression/energy_file.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/run/krvzoq_main.h"
#include "tests/run/energy_decks.h"
#include "tests/support/deck_runner.h"

namespace {

using krv::test::JobDir;
using namespace krv::test::edeck;

using Key = std::tuple<std::string, int, int, int, std::string>;

std::multimap<Key, std::pair<double, double>> entries(const EnergyFile& f) {
    std::multimap<Key, std::pair<double, double>> m;
    for (const std::vector<Entry>* b : {&f.coulomb, &f.magnetic, &f.retardation})
        for (const Entry& e : *b)
            m.emplace(Key{e.tag, std::min(e.i, e.j), std::max(e.i, e.j), e.k, e.labels}, std::pair{e.coef, e.coef2});
    return m;
}

// Runs the deck twice, the second time with `alt` (ENERAM unless given) in place of ENERAM_DET,
// and compares the files of the given levels.
void compare(const std::string& deck, const std::vector<std::string>& files, const char* base,
             krv::EnergyExpressionBuilder alt = &krv::ENERAM) {
    JobDir a, b;
    for (JobDir* j : {&a, &b}) {
        j->write("krvzoq.dat", std::string("    : ") + base + " 3600\n");
        j->write(std::string(base) + ".f05", deck);
    }
    ASSERT_EQ(a.run().status, 0);
    krv::set_energy_expression_builder(alt);
    const int status = b.run_here([] { return krv::KRVZOQ(); });
    krv::install_energy_expression_stage();
    ASSERT_EQ(status, 0);
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const EnergyFile fa = parse_formatted(a.read(name)), fb = parse_formatted(b.read(name));
        EXPECT_EQ(fa.header, fb.header);
        EXPECT_EQ(fa.totals, fb.totals);
        const auto ma = entries(fa), mb = entries(fb);
        ASSERT_EQ(ma.size(), mb.size());
        // Equal keys appear once per CSF pair, so the maps line up key by key.
        auto ib = mb.begin();
        for (auto ia = ma.begin(); ia != ma.end(); ++ia, ++ib) {
            ASSERT_EQ(ia->first, ib->first);
            EXPECT_NEAR(ia->second.first, ib->second.first, 1e-9) << std::get<0>(ia->first) << " " << std::get<4>(ia->first);
            EXPECT_NEAR(ia->second.second, ib->second.second, 1e-9);
        }
    }
    const std::string l = b.read(std::string(base) + ".f06");
    for (const char* t : {"  eneram_cfg n1excit=", "  eneram_cfg n2excit=", "  eneram_cfg n1extyp=", "  eneram_cfg n2extyp=",
                          "  cpu time for diagonal & degenerated part of energ="})
        EXPECT_GT(count_prefix(l, t), 0) << t;
}

TEST(AlternativeEnergyExpression, DeckE1) {
    std::vector<std::string> files;
    for (const DeckCase& c : e1_cases()) files.push_back("ee" + c.tag + "_1.f08");
    compare(deck_e1("y y n y"), files, "ee");
}

TEST(AlternativeEnergyExpression, DeckE3) {
    compare(deck_e3("y y n y"), {"ebp1f_1.f08", "ebh2f_1.f08", "ebb12_1.f08", "ebb12_2.f08"}, "eb");
}

TEST(AlternativeEnergyExpression, DeckE4) { compare(deck_e4("y y n y"), {"sdsd4_1.f08"}, "sd"); }

// Ranks that decrease with the CSF index inside a configuration leave the level-0 pairs of
// different CSFs of one configuration without a class group, one after the other: each is
// computed on its own (none takes over the coefficients of the record before it).
void eneram_with_reversed_ranks(int npart) {
    krv::Mod_CfgList_t& cl = krv::Mod_CfgList;
    const int nconf = krv::Mod_ConfigParam.nconf;
    int ungrouped = 0;
    for (int c = 1; c <= nconf;) {
        int e = c;
        while (e < nconf && cl.jj_conf(e + 1).itype == cl.jj_conf(c).itype && cl.jj_conf(e + 1).icfg_ls == cl.jj_conf(c).icfg_ls &&
               cl.jj_conf(e + 1).istate == cl.jj_conf(e).istate + 1)
            ++e;
        for (int k = c; k <= e; ++k) cl.jj_conf(k).istate = e - k + 1;
        ungrouped += (e - c + 1) * (e - c) / 2;
        c = e + 1;
    }
    EXPECT_GE(ungrouped, 2);
    krv::ENERAM(npart);
}

TEST(AlternativeEnergyExpression, PairsWithoutClassGroup) {
    compare(deck_e4("y y n y", "3d"), {"sdsd4_1.f08"}, "sd", &eneram_with_reversed_ranks);
}

}  // namespace
