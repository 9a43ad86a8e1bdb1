// The eigenstate passes and the level steps of a case, run in-process after the case's first two
// input blocks have been read from a deck: the per-state file, the compaction of the orbitals,
// the determinant table, the release of the case's LS records, the looping catch site of the
// SCF stage, a group left allocated and the capacity reports of the jj expansion.
#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/run_stop.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/eigenstates.h"
#include "Prg_KWRVZOQ/energy_expression/energy_file.h"
#include "Prg_KWRVZOQ/modules/alloc_checks.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_KWRVZOQ/modules/mod_levloop.h"
#include "Prg_KWRVZOQ/modules/reset_modules.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/run/case_loop.h"
#include "Prg_KWRVZOQ/run/eigenstate_passes.h"
#include "Prg_KWRVZOQ/scf/drizoq.h"
#include "tests/configurations/deck_fixture.h"

namespace krv {
namespace {

// Deck bodies (the records after the title card), each level with its SCF input (eigenstate 1,
// one default SCF step) and its empty radial-output request.
const std::string kScf =
    "    1\n    0 :\n    0 1 0 1 :\n    0\n    n\n    n\n    n\n    n\n    :\n";
const std::string kCarbonEal =
    "    :\n    n\n    6\n    eal\n    neg\n    n\n    ener\n    n n :\n    n\n    n\n    n\n"
    "    6\n    given\n    1s(2) 2s(2) 2p(2) :\n    1s(2) 2p(4) :\nend\n    0 :\n    n\n" + kScf;
const std::string kLithiumE1 =
    "    :\n    n\n    3\n    krv\n    y n y y\n    neg\n    n\n    elec 1\n    y\n    n\n    y\n"
    "    n n :\n    n\n    n\n    n\n"
    "    3\n    3\n    given\n    1s(2) 2s(1) :\nend\n    1s(2) 2p(1) :\nend\n    1 1\n    3 1\n    n\n" +
    kScf + kScf;
// Carbon 2p2 J = 0 (two CSFs), SCF input without and with looping over all eigenstates.
const std::string kCarbonJ0 =
    "    :\n    n\n    6\n    krv\n    y n y y\n    neg\n    n\n    ener\n    n n :\n    n\n    n\n"
    "    n\n    6\n    given\n    1s(2) 2s(2) 2p(2) :\nend\n    0 :\n    n\n";
const std::string kScfAll =
    "    0 all\n    0 :\n    0 1 0 1 :\n    0\n    n\n    n\n    n\n    n\n    :\n";
const std::string kCarbonBuild =
    "    :\n    n\n    6\n    krv\n    y n y y\n    neg\n    n\n    ener\n    n n :\n    n\n    n\n"
    "    n\n    6\n    build\n    1s(2) 2s(2) 2p(2) :\nend\n    2s 3d\n    y\n    n\n    0 :\n    n\n" + kScf;

class LevelLoop : public testing::DeckTest {
protected:
    void SetUp() override {
        DeckTest::SetUp();
        reset_modules();
        KRVZOQ_ALOCW(grid_param.npts, false);
        results_path_ = file("results.f07");
        ASSERT_EQ(fio::open(io_units.isum, results_path_, fio::Status::Replace), 0);
        set_scf_iteration(nullptr);
        g_calls = 0;
        g_mode = Inject::None;
    }
    void TearDown() override {
        set_scf_iteration(nullptr);
        install_energy_expression_stage();
        DeckTest::TearDown();
    }
    void case_input(const std::string& body) {
        deck(body);
        read_case_input();
        ASSERT_EQ(Mod_TracErr.nsub, 0);
    }
    std::vector<std::string> results() {
        fio::flush_all();
        std::vector<std::string> v;
        std::ifstream in(results_path_);
        for (std::string l; std::getline(in, l);) v.push_back(l);
        return v;
    }
    int count_lines(const std::string& line) {
        int n = 0;
        for (const auto& l : listing_lines()) n += l == line;
        return n;
    }
    // Records of an unformatted unit from its start: their payload sizes, and the last payload.
    static std::vector<std::size_t> records(int unit, std::vector<double>& last) {
        fio::rewind(unit);
        std::vector<std::size_t> sizes;
        for (;;) {
            fio::RecordReader rd(unit);
            if (rd.read() != 0) break;
            sizes.push_back(rd.size());
            last.assign(rd.size() / sizeof(double), 0.0);
            for (double& x : last) x = rd.r8();
        }
        return sizes;
    }

    enum class Inject { None, Fatal, Counted };
    static inline int g_calls = 0;
    static inline Inject g_mode = Inject::None;
    // The SCF iteration step: an error on the first pass only.
    static void iteration(int) {
        ++g_calls;
        if (eig_loop.ipass != 1) return;
        if (g_mode == Inject::Fatal) WR_ERM(true, true, " orbital did not converge");
        if (g_mode == Inject::Counted) WR_ERM(false, true, " orbital did not converge");
    }

    std::string results_path_;
};

const std::string kLoopLine1 =
    " FATAL ERROR WHILE LOOPING, run will continue to try to get the other eigenstates";
const std::string kBypass = " STOP bypassed in krvzoq, to enable looping";

// Extended average level: the per-state file holds the mixing record only (one coefficient per
// jj configuration); it is deleted at the end of the pass; the LS records of the case are
// released after the last pass, not before; no matrix-element phase for "ener".
TEST_F(LevelLoop, AverageLevelPassesAndStateFile) {
    case_input(kCarbonEal);
    const int unit = io_units.iscr0;
    run_level(1);
    ASSERT_TRUE(fio::is_open(unit));
    std::vector<double> mixing;
    EXPECT_EQ(records(unit, mixing), std::vector<std::size_t>{6 * sizeof(double)});
    // The statistical weights of the six jj configurations (binomials of the open subshells),
    // normalised: the average-level mode keeps them through its SCF stage.
    const double weights[] = {1, 8, 6, 6, 8, 1};
    ASSERT_EQ(mixing.size(), 6u);
    for (int k = 0; k < 6; ++k) EXPECT_NEAR(mixing[k], std::sqrt(weights[k] / 30.0), 1e-15) << k;
    EXPECT_FALSE(Mod_CfgList.jj_conf.allocated());
    EXPECT_FALSE(Mod_CfgList.norcon.allocated());
    EXPECT_FALSE(Mod_CfgList.norcfr.allocated());
    EXPECT_EQ(Mod_TracErr.nsub, 0);

    // Two passes of the case from the start.
    fio::close(unit);
    eig_loop.ipass = 1;
    eig_loop.npass = 2;
    run_eigenstate_pass();
    EXPECT_FALSE(fio::is_open(unit));
    EXPECT_TRUE(Mod_CfgList.lsqnur.allocated());
    EXPECT_EQ(eig_loop.ipass, 2);
    run_eigenstate_pass();
    EXPECT_FALSE(Mod_CfgList.lsqnur.allocated());
    EXPECT_EQ(eig_loop.ipass, 3);
    EXPECT_FALSE(fio::is_open(unit));
    EXPECT_EQ(count_lines(" Matrix-element phase: not available yet, the operator of this case is not evaluated"), 0);
    end_case_cleanup();
}

// A two-state case: each level keeps only the orbitals its own configurations occupy; the
// per-state file of level 1 ends with its mixing record; the matrix-element phase runs once.
TEST_F(LevelLoop, TwoStatesCompactionAndMatrixElementPhase) {
    case_input(kLithiumE1);
    ASSERT_EQ(Mod_CfgList.norb_inp, 3);
    auto labels = [](int n) {
        std::vector<std::string> v;
        for (int i = 1; i <= n; ++i) v.push_back(Mod_CfgList.laborb_lev(i));
        return v;
    };
    const std::vector<std::string> want[2] = {{"     1s ", "     2s "}, {"     1s ", "     2p "}};
    for (int s = 1; s <= 2; ++s) {
        SCOPED_TRACE(s);
        const int nocc = compact_level_orbitals(s);
        EXPECT_EQ(labels(nocc), want[s - 1]);
        EXPECT_EQ(Mod_CfgList.norcfr(1, 1), 2);
        EXPECT_EQ(Mod_CfgList.norcfr(2, 1), 1);
        EXPECT_EQ(Mod_CfgList.lsqnuw(2).l, s == 1 ? 0 : 1);
        free_checked(Mod_CfgList.norcfr, "norcfr");
        free_checked(Mod_CfgList.lsqnuw, "lsqnuw");
    }

    run_level(1);
    std::vector<double> mixing;
    const std::vector<std::size_t> sizes = records(io_units.iscr0, mixing);
    ASSERT_GE(sizes.size(), 2u);
    EXPECT_EQ(sizes.front(), 4 * sizeof(int32_t));  // the body's header record comes first
    EXPECT_EQ(mixing, std::vector<double>{1.0});     // one CSF
    EXPECT_EQ(state_pair.ncsf_lev(1), 1);
    EXPECT_EQ(state_pair.norb_lev(1), 2);
    EXPECT_EQ(state_pair.ncsf_lev(2), 0);
    EXPECT_EQ(state_pair.lmax_init, 0);
    EXPECT_EQ(listing_state.title.substr(71, 5), " 1st ");

    fio::close(io_units.iscr0);
    run_eigenstate_pass();
    EXPECT_EQ(count_lines(" Matrix-element phase: not available yet, the operator of this case is not evaluated"), 1);
    EXPECT_EQ(count_lines(" Bound potential for the continuum: not available yet"), 0);
    EXPECT_EQ(state_pair.norb_lev(2), 2);
    EXPECT_EQ(listing_state.title.substr(71, 5), "     ");
    EXPECT_FALSE(fio::is_open(io_units.iscr0));
    EXPECT_FALSE(fio::is_open(io_units.iscr0 + 1));
}

// The determinant table holds 1040000 / H rows of H = max(norb, particles + 2) entries.
struct JmdeShape {
    long rows = 0, cols = 0;
    int norb = 0, npart = 0;
};
JmdeShape g_jmde;
void capture_jmde(int npart) {
    g_jmde = {Mod_JEigen.jmde.extent(1), Mod_JEigen.jmde.extent(2), Mod_deforbit.norb, npart};
    ENERAM_DET(npart);
}

TEST_F(LevelLoop, DeterminantTableShape) {
    struct Case {
        const char* name;
        const std::string* deck;
        long h;  // the larger of norb and particles + 2
    };
    const Case cases[] = {{"lithium: particles + 2", &kLithiumE1, 5}, {"carbon build: orbitals", &kCarbonBuild, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        case_input(*c.deck);
        set_energy_expression_builder(&capture_jmde);
        g_jmde = {};
        run_level(1);
        EXPECT_EQ(g_jmde.cols, std::max(g_jmde.norb, g_jmde.npart + 2));
        EXPECT_EQ(g_jmde.cols, c.h);
        EXPECT_EQ(g_jmde.rows, 1040000 / c.h);
        EXPECT_FALSE(Mod_JEigen.jmde.allocated());
        EXPECT_FALSE(Mod_JEigen.cdet.allocated());
        EXPECT_FALSE(Mod_JEigen.hjjls.allocated());  // released with the SCF stage
        install_energy_expression_stage();
        TearDown();
    }
}

// Errors raised in the SCF iterations.  In looping mode both kinds abandon the eigenstate only:
// it is marked failed, the error count is cleared with the bypass line, the energy line is
// written and the next pass runs.  Outside looping mode the run ends.
TEST_F(LevelLoop, ScfErrorsInAndOutOfLooping) {
    struct Case {
        const char* name;
        bool loop;
        Inject inject;
        bool ends;          // the run ends in pass 1
        bool looping_lines; // the two looping lines of a fatal report
    };
    const Case cases[] = {
        {"looping, fatal", true, Inject::Fatal, false, true},
        {"looping, counted", true, Inject::Counted, false, false},
        {"not looping, fatal", false, Inject::Fatal, true, false},
        {"not looping, counted", false, Inject::Counted, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        case_input(kCarbonJ0 + (c.loop ? kScfAll : kScf));
        g_mode = c.inject;
        set_scf_iteration(&LevelLoop::iteration);
        if (c.ends) {
            KRV_EXPECT_FATAL(run_eigenstate_pass());
            EXPECT_EQ(has_line(" FATAL ERROR JOB ENDED " + std::string(20, '?')), c.inject == Inject::Fatal);
            EXPECT_FALSE(has_line(kBypass));
            TearDown();
            continue;
        }
        auto pass = [&] {
            try {
                run_eigenstate_pass();
                return true;
            } catch (const RunStop&) {
                ADD_FAILURE() << "the run ended in pass " << eig_loop.ipass << "\n" << listing_text();
                return false;
            }
        };
        if (!pass()) continue;
        EXPECT_TRUE(Mod_TracErr.lfail[1]);
        EXPECT_EQ(Mod_TracErr.nerr, 0);
        EXPECT_FALSE(Mod_TracErr.lloop);
        EXPECT_EQ(Mod_TracErr.nsub, 0);
        EXPECT_EQ(has_line(kLoopLine1), c.looping_lines);
        EXPECT_EQ(has_line(" State was # 1"), c.looping_lines);
        EXPECT_EQ(count_lines(kBypass), 1);
        EXPECT_EQ(eig_loop.npass, 2);  // one pass per eigenstate
        if (!pass()) continue;
        EXPECT_EQ(g_calls, 2);
        EXPECT_FALSE(Mod_TracErr.lfail[1]);
        EXPECT_EQ(count_lines(kBypass), 1);
        EXPECT_FALSE(Mod_CfgList.lsqnur.allocated());
        const std::vector<std::string> res = results();
        ASSERT_EQ(res.size(), 2u);  // one energy line per pass
        for (std::size_t i = 0; i < res.size(); ++i) {
            EXPECT_EQ(res[i].rfind("=\"=\",", 0), 0u) << res[i];
            EXPECT_EQ(res[i].substr(res[i].size() - 7), " energy");
        }
        end_case_cleanup();
        TearDown();
    }
}

// The looping energy line: fields, widths and separators (state 2 of a one-state case empty).
TEST_F(LevelLoop, LoopingEnergyLine) {
    lev_store.ieig(1) = 2;
    lev_store.cf_label(1) = "(2s)2 (2p)2      ";
    lev_store.cf_label_len(1) = 11;
    lev_store.lev_label(1) = std::string(11, ' ') + "[3P0]#1";
    lev_store.lev_weight(1) = 0.987654321;
    const std::string e = "         -27.21138";  // -1 hartree in eV, F18.5
    EXPECT_EQ(looping_energy_line(-1.0, 0.0),
              "=\"=\",   2,(2s)2 (2p)2,           [3P0]#1, 0.98765,   0,," + std::string(18, ' ') +
                  ", 0.00000,," + e + "," + e + ",           0.00000, 0.00000E+00, energy");
}

// A level that finds a group of the level still allocated reports it and ends the run.
TEST_F(LevelLoop, GroupLeftAllocatedIsReported) {
    case_input(kCarbonEal);
    KRVZOQ_ALOC("jj_cfg", true, 1, 1);
    KRV_EXPECT_FATAL(run_level(1));
    EXPECT_TRUE(has_line(" In krvzoq_aloc the array      jj_conf   is already allocated")) << listing_text();
    EXPECT_NE(listing_text().find("above error(s) detected in krvzoq_aloc"), std::string::npos);
}

// Capacities of the jj expansion: reported before the jj orbital table is written.
TEST_F(LevelLoop, JjExpansionCapacities) {
    struct Case {
        const char* name;
        int np;    // p orbitals, one electron in each configuration
        int ns;    // s orbitals; every pair of them with one p electron when > 0
        std::string message, increase;
    };
    const Case cases[] = {
        {"132 jj orbitals", 66, 0, " Too many jj orbitals in the jj expansion",
         " Increase value of maxorb in file Mod_deforbit"},
        {"8002 jj configurations", 1, 90, " Too many jj configurations in the jj expansion",
         " Increase value of maxncf in file Mod_ConfigParam"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        KRVZOQ_ALOC("lsqnur", true, maxorb);
        Mod_CfgList_t& cl = Mod_CfgList;
        int k = 0;
        auto orbital = [&](int n, int l, const char* letter) {
            ++k;
            cl.lsqnur(k) = {n, l, 0, 0, 1};
            std::string lab = std::to_string(n) + letter;
            cl.laborb_inp(k) = std::string(7 - lab.size(), ' ') + lab + " ";
        };
        for (int i = 0; i < c.np; ++i) orbital(i + 2, 1, "p");
        for (int i = 0; i < c.ns; ++i) orbital(i + 1, 0, "s");
        cl.norb_inp = k;
        int ncf = 0;
        if (c.ns == 0) {
            for (int i = 1; i <= c.np; ++i) cl.norcfg_st(i, ++ncf, 1) = 1;
            state_pair.nbeli = 1;
        } else {
            for (int i = 2; i <= k; ++i)
                for (int j = i + 1; j <= k && ncf < 4001; ++j) {
                    ++ncf;
                    cl.norcfg_st(1, ncf, 1) = 1;
                    cl.norcfg_st(i, ncf, 1) = 1;
                    cl.norcfg_st(j, ncf, 1) = 1;
                }
            state_pair.nbeli = 3;
        }
        cl.nconf_st(1) = ncf;
        cl.keep_single_st(1) = 1;
        state_pair.nlev = 1;
        state_pair.jjtoti = 1;
        run_options.iener = 2;
        run_options.ldoscf = true;
        Mod_deforbit.norb = 7;  // left from an earlier level
        KRV_EXPECT_FATAL(run_level(1));
        EXPECT_TRUE(has_line(c.message)) << listing_text();
        EXPECT_TRUE(has_line(c.increase));
        if (c.ns == 0) {
            EXPECT_EQ(Mod_deforbit.norb, 7);
            EXPECT_FALSE(cl.jj_conf.allocated());
        }
        TearDown();
    }
}

}  // namespace
}  // namespace krv
