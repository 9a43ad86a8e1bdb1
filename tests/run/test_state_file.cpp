// The state file of a level as the later phases reload it: records 1-8 written after the energy
// expression, record 9 (mixing coefficients) after the SCF stage.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_KWRVZOQ/configurations/eigenstates.h"
#include "Prg_KWRVZOQ/energy_expression/energy_file.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_KWRVZOQ/run/krvzoq_main.h"
#include "Prg_KWRVZOQ/run/run_hooks.h"
#include "tests/run/energy_decks.h"
#include "tests/support/deck_runner.h"

namespace {

using krv::test::JobDir;
using namespace krv::test::edeck;

// The determinant expansion of a level as the builder sees it.
struct Expansion {
    // idetcf is flattened, three integers per configuration; the second is its number of
    // determinants and the third its zero-based start in cdet. iordet holds running end positions,
    // so determinant d owns codes iordet(d) + 1 to iordet(d + 1) of defdet.
    std::vector<int32_t> idetcf, iordet;
    std::vector<uint32_t> defdet;
    std::vector<double> cdet;
};

// Filled in two steps: the builder hook sets built, and the state-file hook later appends the raw
// records to the same entry.
struct Level {
    Expansion built;
    std::vector<std::string> records;
};
std::vector<Level> g_levels;

// Takes the builder's place for the run: it copies the expansion first, then calls ENERAM_DET, so
// the reference is what went into the builder and not what it left behind.
void snapshot_and_build(int npart) {
    const krv::Mod_JEigen_t& je = krv::Mod_JEigen;
    Expansion e;
    const int nconf = krv::Mod_ConfigParam.nconf;
    for (int c = 1; c <= nconf; ++c)
        for (int f = 1; f <= 3; ++f) e.idetcf.push_back(je.idetcf(f, c));
    // There is one entry more than determinants, because the last one is the total number of codes
    // and bounds the next loop.
    for (int d = 1; d <= krv::Mod_ConfigParam.ndet + 1; ++d) e.iordet.push_back(je.iordet(d));
    for (int k = 1; k <= e.iordet.back(); ++k) {
        uint32_t w = 0;
        std::memcpy(&w, &je.defdet(k), 4);
        e.defdet.push_back(w);
    }
    for (std::size_t k = 1; k <= je.cdet.size(); ++k) e.cdet.push_back(je.cdet(static_cast<int>(k)));
    g_levels.push_back({e, {}});
    krv::ENERAM_DET(npart);
}

// Relies on snapshot_and_build having pushed the current level last. The rewind makes the copy
// start at record 1, and a nonzero read status ends it.
void read_state_file(int /*ilev*/, int unit) {
    krv::fio::rewind(unit);
    std::vector<std::string>& recs = g_levels.back().records;
    for (;;) {
        krv::fio::RecordReader rd(unit);
        if (rd.read() != 0) break;
        std::string b(rd.size(), '\0');
        rd.bytes(b.data(), b.size());
        recs.push_back(b);
    }
}

// k counts 4-byte integers from zero, so k = 1 reads bytes 4 to 7; memcpy avoids any alignment
// demand on the string's data.
int32_t i4(const std::string& s, std::size_t k) {
    int32_t v = 0;
    std::memcpy(&v, s.data() + 4 * k, 4);
    return v;
}

// Reloads records 1-8 the way the later phases do and checks them against the expansion built.
void expect_reload(const Level& lv, std::size_t want_records, const std::string& tag) {
    SCOPED_TRACE(tag);
    const std::vector<std::string>& r = lv.records;
    ASSERT_GE(r.size(), 2u);
    const int norb = i4(r[0], 0), nconf = i4(r[0], 1);
    // p is the cursor over the records; each block below must advance it by exactly what it
    // consumes, since the final count check compares it with want_records.
    std::size_t p = 1;
    for (int a = 0; a < norb; ++a) {
        EXPECT_EQ(r[p++].size(), 32u);  // orbital record, then its occupations
        EXPECT_EQ(r[p++].size(), 2u * static_cast<std::size_t>(nconf));
    }
    std::vector<int32_t> idetcf;
    for (int c = 0; c < nconf; ++c, ++p)
        for (std::size_t f = 0; f < 3; ++f) idetcf.push_back(i4(r[p], f));
    EXPECT_EQ(idetcf, lv.built.idetcf);
    const int ndet = i4(r[p++], 0);
    // The leading 0 is not in the file; it makes the first determinant start at code 1 and the
    // rebuilt array as long as the built one.
    std::vector<int32_t> iordet = {0};
    std::vector<uint32_t> defdet;
    for (int d = 0; d < ndet; ++d) {
        const int first = i4(r[p], 0), last = i4(r[p], 1);
        ++p;
        EXPECT_EQ(first, iordet.back() + 1);
        iordet.push_back(last);
        EXPECT_EQ(r[p].size(), 4u * static_cast<std::size_t>(last - first + 1));
        for (std::size_t k = 0; k < r[p].size() / 4; ++k) defdet.push_back(static_cast<uint32_t>(i4(r[p], k)));
        ++p;
    }
    EXPECT_EQ(iordet, lv.built.iordet);
    EXPECT_EQ(defdet, lv.built.defdet);
    std::vector<double> cdet(lv.built.cdet.size(), 0.0);
    for (int c = 0; c < nconf; ++c, ++p) {
        const int nd = idetcf[3 * static_cast<std::size_t>(c) + 1], off = idetcf[3 * static_cast<std::size_t>(c) + 2];
        ASSERT_EQ(r[p].size(), 8u * static_cast<std::size_t>(nd));
        // The size assertion just above keeps this copy to nd doubles, placed at the
        // configuration's own offset.
        std::memcpy(cdet.data() + off, r[p].data(), r[p].size());
    }
    EXPECT_EQ(cdet, lv.built.cdet);
    EXPECT_EQ(p, want_records);
    ASSERT_EQ(r.size(), p + 1);  // record 9
    // Only the length of the mixing coefficients is checked, one double per configuration, not
    // their values.
    EXPECT_EQ(r[p].size(), 8u * static_cast<std::size_t>(nconf));
}

TEST(StateFile, LevelsOfDeckE1AreReloadedExactly) {
    g_levels.clear();
    krv::set_energy_expression_builder(&snapshot_and_build);
    krv::run_hooks.state_file_done = &read_state_file;
    JobDir job;
    job.write("krvzoq.dat", "    : ee 3600\n");
    std::string deck = deck_e1("y n n y");
    deck.replace(deck.find("    :\n"), 6, "    keepam min :\n");  // debug echo on the first case
    job.write("ee.f05", deck);
    const int status = job.run_here([] { return krv::KRVZOQ(); });
    // Both hooks are put back before the first assertion, because a failed ASSERT returns at once
    // and would leave them installed for later tests.
    krv::run_hooks.state_file_done = nullptr;
    krv::install_energy_expression_stage();
    ASSERT_EQ(status, 0);
    ASSERT_EQ(g_levels.size(), e1_cases().size());
    // 1 + 2 norb + nconf + 1 + 2 ndet_tot + nconf records before record 9.
    const std::map<std::string, std::size_t> want = {{"s00", 12}, {"h02", 16}, {"c20", 20}, {"ne0", 14}};
    for (std::size_t n = 0; n < g_levels.size(); ++n) {
        const std::string& tag = e1_cases()[n].tag;
        const auto w = want.find(tag);
        if (w != want.end()) expect_reload(g_levels[n], w->second, tag);
    }
    // The Ne determinant: one code per closed subshell.
    const std::vector<std::string>& ne = g_levels.back().records;
    // With 4 orbitals, 1 configuration and 1 determinant, index 0 is the header, 1 to 8 the
    // orbital pairs, 9 the idetcf record, 10 the determinant count, 11 the bounds and 12 the
    // codes: four of 4 bytes.
    ASSERT_EQ(ne[12].size(), 16u);
    for (std::size_t k = 0; k < 4; ++k) {
        int16_t orb = 0;
        std::memcpy(&orb, ne[12].data() + 4 * k, 2);
        EXPECT_EQ(orb, -static_cast<int>(k + 1));
    }
    const std::string l = job.read("ee.f06");
    const std::vector<std::string> ls = krv::test::lines(l);
    bool echo = false;
    for (std::size_t n = 0; n + 1 < ls.size(); ++n)
        if (ls[n] == " Debuging Keepam, # of orbitals & configurations=      2     1")
            echo = ls[n + 1] == std::string(19, ' ') + "# of orbitals & configurations at the DF level=      2     1";
    EXPECT_TRUE(echo) << l;
    EXPECT_EQ(count_lines(l, " Number of determinants:     2"), 1);
}

}  // namespace
