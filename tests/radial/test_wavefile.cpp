// The wavefunction file: record layout against a file written by gfortran, round trips, run
// positioning and replacement, reading by label and run, configuration mapping, the mixing block,
// interpolation onto another grid (against the analytic Dirac 1s) and the fatal reports.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/run_stop.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/radial/radial_integrals.h"
#include "Prg_KWRVZOQ/radial/wavefile.h"
#include "tests/radial/orbital_fixture.h"

namespace krv::test {
namespace {

constexpr int kUnit = 9;

// A run written by a five-line gfortran program: Z 3, r(1) 0.01, h 0.05, b 0.1, eps 1e-12, a 0,
// one orbital "1s" (energy -0.5, np 1, gam 1, occupations 2 1, series m and -m, P 0.125,
// Q -0.0625), title "Test run", mixing coefficients 0.6 0.8, total energy -0.25.
constexpr const char* kGfortranRun =
    "9000000000000000000008407b14ae47e17a843f9a9999999999a93f9a999999"
    "9999b93f11ea2d819997713d0000000000000000010000000a00000001000000"
    "02000000546573742072756e2020202020202020202020202020202020202020"
    "2020202020202020202020202020202020202020202020202020202020202020"
    "2020202020202020202020202020202020202020900000001c00000000000000"
    "0000e0bf010000003173202020202020000000000000f03f1c00000004000000"
    "020001000400000050000000000000000000f03f000000000000004000000000"
    "0000084000000000000010400000000000001440000000000000184000000000"
    "00001c4000000000000020400000000000002240000000000000244050000000"
    "08000000000000000000c03f0800000050000000000000000000f0bf00000000"
    "000000c000000000000008c000000000000010c000000000000014c000000000"
    "000018c00000000000001cc000000000000020c000000000000022c000000000"
    "000024c05000000008000000000000000000b0bf080000000400000002000000"
    "0400000010000000333333333333e33f9a9999999999e93f1000000008000000"
    "000000000000d0bf08000000";

std::string from_hex(const char* hex) {
    std::string out;
    for (const char* c = hex; c[0] && c[1]; c += 2)
        out.push_back(static_cast<char>(std::stoi(std::string(c, 2), nullptr, 16)));
    return out;
}

// Payload sizes of the records of a file, checking that both markers of each agree.
std::vector<std::size_t> record_sizes(const std::string& bytes) {
    std::vector<std::size_t> sizes;
    std::size_t pos = 0;
    while (pos + 4 <= bytes.size()) {
        uint32_t head = 0, tail = 0;
        std::memcpy(&head, bytes.data() + pos, 4);
        if (pos + 8 + head > bytes.size()) {
            ADD_FAILURE() << "record at " << pos << " runs past the end of the file";
            break;
        }
        std::memcpy(&tail, bytes.data() + pos + 4 + head, 4);
        EXPECT_EQ(head, tail) << "markers of the record at " << pos;
        sizes.push_back(head);
        pos += 8 + head;
    }
    EXPECT_EQ(pos, bytes.size());
    return sizes;
}

std::string label(const std::string& s) {
    std::string l = s;
    l.resize(8, ' ');
    return l;
}

}  // namespace

class WaveFileTest : public OrbitalTest {
protected:
    void SetUp() override {
        OrbitalTest::SetUp();
        Mod_CfgList = {};
        Mod_ConfigParam = {};
        level_state = {};
        Mod_ScfState = {};
        Mod_JEigen = {};
        point_grid(1.0, 0.01, 0.05);
        listing_state.title = pad("Wavefunction file test", kTitleLength);
        ASSERT_EQ(fio::open(kUnit, path(), fio::Status::Unknown, fio::Form::Unformatted), 0);
        set_orbital_label_source([](int i) { return Mod_deforbit.laborb_jj(i); });
        Mod_TracErr.track_alloc = 0;  // counting on, as in a case
    }

    std::string path() const { return file("job.f09"); }
    std::string bytes() {
        fio::flush_all();
        return dir_.read("job.f09");
    }

    // The grid with step h, linear coefficient b and first point r1.
    static void regrid(double h, double b, double r1) {
        grid_param.hmesh = h;
        grid_param.bmesh = b;
        Mod_RadMesh.r(1) = r1;
        MESH_BUILD(Mod_RadMesh.r, Mod_RadMesh.drt, grid_param.npts, h, b, grid_param.tmesh);
    }

    // Configuration list of nconf CSFs for norb orbitals with the given occupation rule.
    template <class F>
    static void configurations(int norb, int nconf, F occ) {
        Mod_ConfigParam.nconf = nconf;
        Mod_CfgList.norcon.allocate(norb, nconf);
        for (int i = 1; i <= norb; ++i)
            for (int ic = 1; ic <= nconf; ++ic) Mod_CfgList.norcon(i, ic) = static_cast<int16_t>(occ(i, ic));
        level_state.cw.allocate(nconf);
        for (int ic = 1; ic <= nconf; ++ic) level_state.cw(ic) = 1.0 / (ic + 0.5);
    }

    // A set of norb orbitals with distinct values: orbital 1 has np = 1, the others various
    // lengths; labels "<tag><i>".
    static void orbital_set(int norb, int nconf, int tag) {
        orbitals(norb);
        for (int i = 1; i <= norb; ++i) {
            wfpq_rec& w = Mod_OrbStore.wfpq(i);
            w.np = i == 1 ? 1 : 1 + (311 * i + 17 * tag) % 2001;
            w.gam = 1.0 + 0.001 * i;
            w.en = -tag - 0.01 * i;
            for (int m = 1; m <= nser; ++m) {
                w.ap(m) = std::sin(tag + 0.1 * i + m);
                w.aq(m) = std::cos(tag + 0.2 * i + m);
            }
            for (int t = 1; t <= w.np; ++t) {
                w.p(t) = std::sin(0.37 * t + i + tag);
                w.q(t) = 1.0e-3 * std::cos(0.29 * t + i + tag);
            }
            Mod_deforbit.laborb_jj(i) = label(std::string(1, static_cast<char>('a' + tag)) + std::to_string(i));
        }
        configurations(norb, nconf, [tag](int i, int ic) { return (i + ic + tag) % 3; });
    }

    // Writes the store as run irec with the level's mixing coefficients.
    static void write_run(int irec, double etot) {
        FILBWR(Mod_RadMesh.p, grid_param.npts, Mod_deforbit.norb, irec);
        FILBWM(level_state.cw, Mod_ConfigParam.nconf, etot);
    }

    // A fresh, empty store of the given labels asking for the given runs.
    static void empty_store(const std::vector<std::string>& labels, const std::vector<int>& runs) {
        orbitals(static_cast<int>(labels.size()));
        for (std::size_t k = 0; k < labels.size(); ++k) {
            Mod_deforbit.laborb_jj(static_cast<int>(k) + 1) = label(labels[k]);
            scf_control.lecrun(static_cast<int>(k) + 1) = runs[k];
        }
    }

    static void read_runs(int nmix, const FArray<int, 1>* ido = nullptr,
                          FArray<int, 1>* cfread = nullptr) {
        FILBRE(nmix, Mod_deforbit.norb, Mod_RadMesh.p, origin_series.ser_p, Mod_RadMesh.q,
               origin_series.ser_q, grid_param.npts, nser, ido, cfread);
    }

    // Run 1 of orbitals 1s, 2s (5 points each) in the configurations 1s2, 1s 2s, 1s2 again.
    static void write_run_1s_2s() {
        orbitals(2);
        Mod_OrbStore.wfpq(1).np = Mod_OrbStore.wfpq(2).np = 5;
        Mod_deforbit.laborb_jj(1) = label("1s");
        Mod_deforbit.laborb_jj(2) = label("2s");
        const int file_occ[2][3] = {{2, 1, 2}, {0, 1, 0}};
        configurations(2, 3, [&](int i, int ic) { return file_occ[i - 1][ic - 1]; });
        write_run(1, -1.0);
    }
    // A level of 1s, 2s asked from the given runs and 2p already present (7 points), in the
    // CSFs 1s2, 2s 2p, 1s 2s, read from nmix runs; returns the configuration map (-1 unmatched).
    static FArray<int, 1> map_level_of_three(const std::vector<int>& runs, int nmix) {
        empty_store({"1s", "2s", "2p"}, runs);
        Mod_OrbStore.wfpq(3).np = 7;
        const int level_occ[3][3] = {{2, 0, 1}, {0, 1, 1}, {0, 1, 0}};
        Mod_CfgList = {};
        configurations(3, 3, [&](int i, int ic) { return level_occ[i - 1][ic - 1]; });
        level_state.npart_lev = 2;
        FArray<int, 1> cfread(3);
        cfread.fill(-1);
        read_runs(nmix, nullptr, &cfread);
        return cfread;
    }

    // True when line is in the listing.
    bool listed(const std::string& line) {
        for (const std::string& l : listing_lines())
            if (l == line) return true;
        return false;
    }
    // True when some listing line contains text.
    bool mentioned(const std::string& text) {
        for (const std::string& l : listing_lines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    // The three lines of an integer report of routine `routine`.
    ::testing::AssertionResult reported(const std::string& routine, const std::string& name,
                                        int value, const std::string& message) {
        std::vector<std::string> all = listing_lines();
        for (std::size_t k = 0; k + 2 < all.size(); ++k) {
            if (all[k].rfind(" Error in programme ", 0) != 0) continue;
            if (all[k].find(routine) == std::string::npos) continue;
            if (all[k + 2] != fmt::I(value, 12) + " was the value of the integer variable " + name)
                continue;
            if (k + 3 < all.size() && all[k + 3] == " " + message)
                return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << routine << ": no report \"" << message << "\" on "
                                             << name << " = " << value;
    }

    static ::testing::AssertionResult same_orbital(const wfpq_rec& got, const wfpq_rec& want) {
        if (got.np != want.np) return ::testing::AssertionFailure() << "np " << got.np << " != " << want.np;
        if (got.en != want.en || got.gam != want.gam)
            return ::testing::AssertionFailure() << "energy or origin power differ";
        const auto n = static_cast<std::size_t>(want.np);
        if (std::memcmp(got.p.data(), want.p.data(), n * 8) != 0 ||
            std::memcmp(got.q.data(), want.q.data(), n * 8) != 0 ||
            std::memcmp(got.ap.data(), want.ap.data(), nser * 8) != 0 ||
            std::memcmp(got.aq.data(), want.aq.data(), nser * 8) != 0)
            return ::testing::AssertionFailure() << "values differ";
        return ::testing::AssertionSuccess();
    }

    // The Dirac 1s of Z = 1 on the current grid, cut after the last point with r <= rmax.
    static void dirac_1s_to(double rmax) {
        orbitals(1);
        dirac_1s(1, 1.0);
        wfpq_rec& w = Mod_OrbStore.wfpq(1);
        int np = 1;
        while (np < grid_param.npts && Mod_RadMesh.r(np + 1) <= rmax) ++np;
        for (int t = np + 1; t <= grid_param.npts; ++t) w.p(t) = w.q(t) = 0.0;
        w.np = np;
        w.en = -0.5;
        configurations(1, 1, [](int, int) { return 1; });
    }
    static double dirac_p(double r) { return dirac_component(r, +1.0); }
    static double dirac_q(double r) { return dirac_component(r, -1.0); }
    static double dirac_component(double r, double sign) {
        const double g = dirac_gamma(1.0);
        const double n = std::sqrt(std::pow(2.0, 2.0 * g + 1.0) / (2.0 * std::tgamma(2.0 * g + 1.0)));
        return sign * n * std::sqrt(1.0 + sign * g) * std::pow(r, g) * std::exp(-r);
    }
};

TEST_F(WaveFileTest, RunBytesMatchTheFortranRecords) {
    grid_param.tmesh = 1.0e-12;
    nucleus_param.znuc = 3.0;
    nucleus_param.aferm = 0.0;
    nucleus_param.nuc = 1;
    listing_state.title = pad("Test run", kTitleLength);
    orbitals(1);
    wfpq_rec& w = Mod_OrbStore.wfpq(1);
    w.en = -0.5;
    w.np = 1;
    w.gam = 1.0;
    for (int m = 1; m <= nser; ++m) {
        w.ap(m) = m;
        w.aq(m) = -m;
    }
    w.p(1) = 0.125;
    w.q(1) = -0.0625;
    Mod_deforbit.laborb_jj(1) = label("1s");
    configurations(1, 2, [](int, int ic) { return ic == 1 ? 2 : 1; });
    level_state.cw(1) = 0.6;
    level_state.cw(2) = 0.8;
    write_run(1, -0.25);
    EXPECT_EQ(bytes(), from_hex(kGfortranRun));

    // Payload sizes of a run of two orbitals (np 1 and 5), three CSFs, then one with nbconf 0.
    fio::rewind(kUnit);
    orbitals(2);
    Mod_OrbStore.wfpq(1).np = 1;
    Mod_OrbStore.wfpq(2).np = 5;
    configurations(2, 3, [](int, int) { return 1; });
    write_run(1, -1.0);
    FILBWR(Mod_RadMesh.p, grid_param.npts, 2, 2);
    FILBWM(level_state.cw, 0, -2.0);
    const std::vector<std::size_t> one = {144, 28, 6, 80, 8, 80, 8, 28, 6, 80, 40, 80, 40};
    std::vector<std::size_t> want = one;
    want.insert(want.end(), {4, 24, 8});
    want.insert(want.end(), one.begin(), one.end());
    want.insert(want.end(), {4, 8});
    EXPECT_EQ(record_sizes(bytes()), want);

    // The second run is announced with right-aligned three-character fields.
    EXPECT_EQ(tail(5), (std::vector<std::string>{
                           "", "", " Results are written as record #  2 on unit  9  for run ",
                           listing_state.title, ""}));
}

TEST_F(WaveFileTest, ThreeRunsComeBackBitForBit) {
    const int norbs[3] = {4, 1, 7};
    const int nconfs[3] = {3, 1, 5};
    std::vector<std::vector<wfpq_rec>> saved(3);
    std::vector<std::vector<std::string>> labels(3);
    std::vector<std::vector<double>> mix(3);
    for (int k = 0; k < 3; ++k) {
        orbital_set(norbs[k], nconfs[k], k);
        for (int i = 1; i <= norbs[k]; ++i) {
            saved[k].push_back(Mod_OrbStore.wfpq(i));
            labels[k].push_back(Mod_deforbit.laborb_jj(i));
        }
        for (int ic = 1; ic <= nconfs[k]; ++ic) mix[k].push_back(level_state.cw(ic));
        write_run(k + 1, -10.0 - k);
    }
    // Read in reverse order: every read positions from the start of the file.
    for (int k = 2; k >= 0; --k) {
        SCOPED_TRACE(k + 1);
        empty_store(labels[k], std::vector<int>(labels[k].size(), k + 1));
        read_runs(k + 1);
        for (int i = 1; i <= norbs[k]; ++i) EXPECT_TRUE(same_orbital(Mod_OrbStore.wfpq(i), saved[k][i - 1]));
        int nbconf = 0;
        double etot = 0.0;
        FILBRM(nbconf, 2, etot);
        EXPECT_EQ(nbconf, nconfs[k]);
        EXPECT_EQ(etot, -10.0 - k);
        EXPECT_EQ(Mod_ScfState.cwread.size(), static_cast<std::size_t>(std::max(2, nconfs[k])));
        for (int ic = 1; ic <= nconfs[k]; ++ic) EXPECT_EQ(Mod_ScfState.cwread(ic), mix[k][ic - 1]);
        Mod_ScfState.cwread.deallocate();
    }
    EXPECT_EQ(Mod_TracErr.nsub, 0);
}

TEST_F(WaveFileTest, WritingARunDropsTheRunsAfterIt) {
    std::vector<std::size_t> ends;  // file size after each run
    for (int k = 1; k <= 5; ++k) {
        orbital_set(2 + k % 3, 2, k);
        write_run(k, -k);
        ends.push_back(bytes().size());
    }
    const std::string five = bytes();
    orbital_set(3, 4, 9);
    write_run(3, -9.0);
    const std::string now = bytes();
    ASSERT_GT(now.size(), ends[1]);
    EXPECT_EQ(now.substr(0, ends[1]), five.substr(0, ends[1]));
    EXPECT_NE(now.substr(ends[1]), five.substr(ends[1], now.size() - ends[1]));
    // Run 3 is the last one: its orbitals and mixing block read back, run 4 is gone.
    empty_store({"j1", "j3"}, {3, 3});
    read_runs(3);
    int nbconf = 0;
    double etot = 0.0;
    FILBRM(nbconf, 1, etot);
    EXPECT_EQ(nbconf, 4);
    EXPECT_EQ(etot, -9.0);
    EXPECT_EQ(fio::skip_record(kUnit), fio::kIostatEnd);

    // Run 1 replaces the whole file.
    orbital_set(1, 1, 2);
    write_run(1, -1.0);
    EXPECT_EQ(record_sizes(bytes()).size(), 1u + 6u + 3u);
}

TEST_F(WaveFileTest, ReadingPastTheLastRunNamesFileRunAndRunsFound) {
    struct Case {
        const char* what;
        int asked;           // run asked for by the reader (0: writer asked for run 5)
        bool truncate_run3;  // cut the file in the middle of run 3
        int found;
    };
    const Case cases[] = {
        {"run 4 of 3", 4, false, 3},
        {"run 5 of 3", 5, false, 3},
        {"write run 5 on 3", 0, false, 3},
        {"run 3 cut short", 3, true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        for (int k = 1; k <= 3; ++k) {
            orbital_set(3, 2, k);
            write_run(k, -k);
        }
        if (c.truncate_run3) {
            const std::string all = bytes();
            fio::close(kUnit);
            std::filesystem::resize_file(path(), all.size() - 1000);
            ASSERT_EQ(fio::open(kUnit, path(), fio::Status::Old, fio::Form::Unformatted), 0);
        }
        try {
            if (c.asked == 0) {
                FILBWR(Mod_RadMesh.p, grid_param.npts, 3, 5);
            } else {
                empty_store({"d1"}, {c.asked});  // the first orbital of run 3
                read_runs(c.asked);
            }
            ADD_FAILURE() << "no fatal report";
        } catch (const RunStop& s) {
            EXPECT_EQ(s.status, kExitFatal);
        }
        const int asked = c.asked == 0 ? 5 : c.asked;
        EXPECT_TRUE(mentioned(path()));
        EXPECT_TRUE(mentioned(fmt::I(asked, 12) + " was the value of the integer variable nrec"));
        EXPECT_TRUE(mentioned(fmt::I(c.found, 12) + " was the value of the integer variable nrun_found"));
        EXPECT_TRUE(mentioned(" FATAL ERROR JOB ENDED"));
        TearDown();
    }
}

TEST_F(WaveFileTest, OrbitalsGoToTheFirstEmptyOrbitalAskingForTheRun) {
    // Runs 1, 2, 3 each hold "1s" and "2s" with energies -run.1 and -run.2.
    for (int k = 1; k <= 3; ++k) {
        orbitals(2);
        for (int i = 1; i <= 2; ++i) {
            wfpq_rec& w = Mod_OrbStore.wfpq(i);
            w.np = 11;
            w.en = -k - 0.1 * i;
            for (int t = 1; t <= w.np; ++t) w.p(t) = k * 100 + i * 10 + t;
        }
        Mod_deforbit.laborb_jj(1) = label("1s");
        Mod_deforbit.laborb_jj(2) = label("2s");
        configurations(2, 1, [](int, int) { return 1; });
        write_run(k, -k);
    }

    // Two sets asking runs 3 and 2, the run-3 set first in the store.
    empty_store({"1s", "2s", "1s", "2s"}, {3, 3, 2, 2});
    read_runs(2);
    EXPECT_EQ(Mod_OrbStore.wfpq(1).en, -3.1);
    EXPECT_EQ(Mod_OrbStore.wfpq(2).en, -3.2);
    EXPECT_EQ(Mod_OrbStore.wfpq(3).en, -2.1);
    EXPECT_EQ(Mod_OrbStore.wfpq(4).p(11), 231.0);  // run 2, orbital 2s, point 11
    // nmix 2 < lecmax 3: the unit stands before run 2's mixing block.
    int nbconf = 0;
    double etot = 0.0;
    FILBRM(nbconf, 1, etot);
    EXPECT_EQ(etot, -2.0);
    Mod_ScfState.cwread.deallocate();

    // nmix = lecmax: no second positioning.
    empty_store({"2s"}, {3});
    read_runs(3);
    FILBRM(nbconf, 1, etot);
    EXPECT_EQ(etot, -3.0);
    EXPECT_EQ(Mod_TracErr.nsub, 0);
}

TEST_F(WaveFileTest, MissingOrbitalsAreListedThenFatal) {
    orbitals(2);
    Mod_OrbStore.wfpq(1).np = Mod_OrbStore.wfpq(2).np = 3;
    Mod_deforbit.laborb_jj(1) = label("1s");
    Mod_deforbit.laborb_jj(2) = label("2p-     ");
    configurations(2, 1, [](int, int) { return 1; });
    write_run(1, -1.0);
    write_run(2, -2.0);

    struct Case {
        const char* what;
        std::vector<std::string> labels;
        std::vector<int> runs;
        bool with_ido;
        std::vector<std::string> lines;
        int lecmax;
    };
    const Case cases[] = {
        {"same label and run twice", {"1s", "1s"}, {2, 2}, true,
         {" Orbital 1s      with initial method  1 not found on record no.  2"}, 2},
        {"label differs in the eighth character", {"2p-    x", "1s"}, {1, 1}, false,
         {" Orbital 2p-    xnot found on record no.  1"}, 1},
        {"lecrun not positive", {"1s", "2p-", "1s"}, {2, 0, -1}, false,
         {" Orbital 2p-     not found on record no.  0", " Orbital 1s      not found on record no. -1"}, 2},
        {"no orbital asks for a run", {"1s"}, {0}, false, {" Orbital 1s      not found on record no.  0"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        empty_store(c.labels, c.runs);
        FArray<int, 1> ido(static_cast<long>(c.labels.size()));
        ido.fill(1);
        try {
            read_runs(1, c.with_ido ? &ido : nullptr);
            ADD_FAILURE() << "no fatal report";
        } catch (const RunStop&) {
        }
        for (const std::string& l : c.lines) EXPECT_TRUE(listed(l)) << l;
        EXPECT_TRUE(reported("filbre", "lecmax", c.lecmax,
                             "Some orbitals not found on the file for record # lecmax"));
        EXPECT_TRUE(mentioned("The calling sequence to subroutine filbre"));
        ASSERT_EQ(fio::open(io_units.iout, file("listing.txt"), fio::Status::Replace), 0);
        ASSERT_EQ(fio::open(kUnit, path(), fio::Status::Old, fio::Form::Unformatted), 0);
        reset_trace_state();
        Mod_TracErr.track_alloc = 0;
    }
}

TEST_F(WaveFileTest, ConfigurationsMapOntoTheRun) {
    write_run_1s_2s();

    // Level: 1s, 2s from the file, 2p already present.
    FArray<int, 1> cfread = map_level_of_three({1, 1, 0}, 1);
    EXPECT_EQ(cfread(1), 3);   // the last matching run configuration wins
    EXPECT_EQ(cfread(2), -1);  // no match keeps the value
    EXPECT_EQ(cfread(3), 2);
    EXPECT_EQ(Mod_OrbStore.wfpq(3).np, 7);
}

TEST_F(WaveFileTest, MixingBlockWithoutCoefficients) {
    orbital_set(2, 3, 1);
    FILBWR(Mod_RadMesh.p, grid_param.npts, 2, 1);
    FILBWM(level_state.cw, 0, -7.5);
    empty_store({"b1", "b2"}, {1, 1});
    read_runs(1);
    int nbconf = -1;
    double etot = 0.0;
    FILBRM(nbconf, 3, etot);
    EXPECT_EQ(nbconf, 0);
    EXPECT_EQ(etot, -7.5);
    EXPECT_EQ(Mod_ScfState.cwread.size(), 3u);
    EXPECT_EQ(fio::skip_record(kUnit), fio::kIostatEnd);
}

TEST_F(WaveFileTest, CountsOutOfRangeAreFatalWithTheReadersTexts) {
    // A run written record by record with the given counts, orbitals labelled "o1", "o2", ...
    struct Counts {
        int norb = 1, ndev = 10, nconf = 1, np = 3, nbconf = 1;
    };
    auto raw_run = [](const Counts& n) {
        fio::RecordWriter w(kUnit);
        w.r8(1.0).r8(0.01).r8(grid_param.hmesh).r8(grid_param.bmesh).r8(1e-12).r8(0.0);
        w.i4(n.norb).i4(n.ndev).i4(1).i4(n.nconf).chars("raw", kTitleLength);
        w.write();
        for (int k = 1; k <= n.norb; ++k) {
            w.r8(-1.0).i4(n.np).chars("o" + std::to_string(k), 8).r8(1.0);
            w.write();
            for (int ic = 1; ic <= n.nconf; ++ic) w.i2(1);
            w.write();
            for (int rec = 0; rec < 2; ++rec) {
                for (int m = 0; m < n.ndev; ++m) w.r8(0.5);
                w.write();
                for (int t = 0; t < n.np; ++t) w.r8(0.25);
                w.write();
            }
        }
        w.i4(n.nbconf);
        w.write();
        if (n.nbconf > 0) {
            for (int m = 0; m < n.nbconf; ++m) w.r8(0.1);
            w.write();
        }
        w.r8(-1.0);
        w.write();
    };
    struct Case {
        const char* routine;  // filmov: the bad run is skipped; filbre: it is read
        Counts bad;
        std::vector<int> runs;  // runs asked by the store orbitals, all labelled "o1"
        const char* name;
        int value;
        const char* message;
    };
    const int big = grid_param.npts + 1;
    const Case cases[] = {
        {"filmov", {0, 10, 1, 3, 1}, {2}, "norbr", 0, "Number of orbitals equal to zero"},
        {"filmov", {1, 10, 0, 3, 1}, {2}, "nconf_fil", 0, "Number of configurations equal to zero"},
        {"filmov", {1, big, 1, 3, 1}, {2}, "ndev", big, "Dimension of P is too small"},
        {"filmov", {1, 10, 1, 0, 1}, {2}, "maxpp", 0, "Number of tabulation point lower or equal zero"},
        {"filmov", {1, 10, 1, big, 1}, {2}, "maxpp", big, "Dimension of P too small"},
        {"filmov", {1, 10, 1, 3, -2}, {2}, "nbconf", -2, "Number of variables lower or equal to zero"},
        {"filmov", {1, 10, 1, 3, 0}, {2}, "nbconf", 0, "Number of variables lower or equal to zero"},
        {"filbre", {-1, 10, 1, 3, 1}, {1}, "norbr", -1, "Number of orbitals lower or equal to zero"},
        {"filbre", {1, 0, 1, 3, 1}, {1}, "ndev", 0, "Number of coefficients for serie expansion < or =0"},
        {"filbre", {1, 10, -3, 3, 1}, {1}, "nconf_fil", -3, "Number of configurations equal to zero"},
        {"filbre", {1, 11, 1, 3, 1}, {1}, "ndev", 11, "Dimension of AP is too small"},
        {"filbre", {1, 10, 1, -4, 1}, {1}, "maxpp", -4, "Number of tabulation point lower or equal zero"},
        {"filbre", {1, 10, 1, big, 1}, {1}, "maxpp", big, "Dimension of P too small"},
        {"filbre", {1, 10, 1, 3, 0}, {1, 2}, "nbconf", 0, "Number of variables lower or equal to zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        SetUp();
        raw_run(c.bad);
        raw_run(Counts{});
        std::vector<std::string> labels(c.runs.size(), "o1");
        empty_store(labels, c.runs);
        EXPECT_THROW(read_runs(c.runs.back()), RunStop);
        EXPECT_TRUE(reported(c.routine, c.name, c.value, c.message));
        EXPECT_TRUE(mentioned(" FATAL ERROR JOB ENDED"));
        TearDown();
    }
    // A negative count in the mixing block of the run being read is the caller's to judge.
    SetUp();
    raw_run(Counts{1, 10, 1, 3, -5});
    empty_store({"o1"}, {1});
    read_runs(1);
    int nbconf = 0;
    double etot = 0.0;
    FILBRM(nbconf, 2, etot);
    EXPECT_EQ(nbconf, -5);
    EXPECT_EQ(etot, -1.0);
}

TEST_F(WaveFileTest, DiracOrbitalIsInterpolatedOntoAnotherGrid) {
    // Written on (h, b) = (0.05, 0.1) up to r = 60 bohr; read onto (0.04, 0.2).
    dirac_1s_to(60.0);
    const FArray<double, 1> r_old = Mod_RadMesh.r;
    const int np_old = Mod_OrbStore.wfpq(1).np;
    write_run(1, -0.5);
    regrid(0.04, 0.2, 0.01);
    ASSERT_LT(Mod_RadMesh.r(grid_param.npts), 350.0);
    empty_store({"1s"}, {1});
    read_runs(1);

    const wfpq_rec& w = Mod_OrbStore.wfpq(1);
    int n = 0;
    while (n < grid_param.npts && Mod_RadMesh.r(n + 1) <= r_old(np_old)) ++n;
    EXPECT_EQ(w.np, n % 2 == 1 ? n : n - 1);
    EXPECT_EQ(w.np % 2, 1);
    double worst = 0.0;
    for (int t = 1; t <= w.np; ++t) {
        const double x = Mod_RadMesh.r(t);
        worst = std::max({worst, std::fabs(w.p(t) - dirac_p(x)), std::fabs(w.q(t) - dirac_q(x))});
    }
    EXPECT_LT(worst, 1.0e-7);
    EXPECT_NEAR(DSORDF(1, 1, 0, 1, 0.0), 1.0, 1.0e-12);
    EXPECT_EQ(w.en, -0.5);  // energy as on the file
}

TEST_F(WaveFileTest, PointsUpToTheFourthOldPointTakeTheSeries) {
    // The file's series is twice the orbital, so the two regions can be told apart.  The new
    // grid starts on the old first point, on the fourth (still the series) and on the tenth
    // (a coinciding node: the old value comes back).
    for (const int first : {1, 4, 10}) {
        SCOPED_TRACE(first);
        SetUp();
        dirac_1s_to(60.0);
        const FArray<double, 1> r_old = Mod_RadMesh.r;
        const wfpq_rec written = Mod_OrbStore.wfpq(1);
        for (int m = 1; m <= nser; ++m) {
            Mod_OrbStore.wfpq(1).ap(m) *= 2.0;
            Mod_OrbStore.wfpq(1).aq(m) *= 2.0;
        }
        write_run(1, -0.5);
        regrid(0.04, 0.2, r_old(first));
        empty_store({"1s"}, {1});
        read_runs(1);
        const wfpq_rec& w = Mod_OrbStore.wfpq(1);
        const double scale = w.ap(1) / (2.0 * written.ap(1));  // the renormalisation
        if (first == 10) {
            EXPECT_NEAR(w.p(1), written.p(10) * scale, 1.0e-15 * w.p(1));
        }
        int below = 0;
        for (int t = 1; Mod_RadMesh.r(t) <= 2.0 * r_old(6); ++t) {
            const double x = Mod_RadMesh.r(t);
            double s = 0.0;
            for (int m = nser; m >= 1; --m) s = s * x + w.ap(m);
            const double series = std::pow(x, w.gam) * s;
            if (x <= r_old(4)) {
                ++below;
                EXPECT_NEAR(w.p(t) / series, 1.0, 1.0e-14) << t;
            } else {
                EXPECT_NEAR(w.p(t) / series, 0.5, 1.0e-6) << t;
            }
        }
        EXPECT_GE(below, first == 1 ? 4 : first == 4 ? 1 : 0);
        TearDown();
    }
}

TEST_F(WaveFileTest, SevenNodesReproduceASextic) {
    // P a polynomial of degree 6 and Q one of degree 4 (gam 0, no exponential): seven nodes
    // interpolate P exactly wherever the old grid has three nodes at or above the point, and
    // the five or six left at its end still interpolate Q exactly.
    const std::vector<double> sextic = {1.0, -0.5, 0.3, -0.2, 0.1, -0.05, 0.02};
    const std::vector<double> quartic = {0.5, 0.25, -0.125, 0.0625, -0.03125};
    auto value = [](const std::vector<double>& c, double x) {
        double v = 0.0;
        for (std::size_t k = c.size(); k-- > 0;) v = v * x + c[k];
        return v;
    };
    orbitals(1);
    store(1, "1s", -1, 0.0, sextic, quartic, 0.0, false);
    const int np_old = 121;
    Mod_OrbStore.wfpq(1).np = np_old;
    configurations(1, 1, [](int, int) { return 1; });
    const FArray<double, 1> r_old = Mod_RadMesh.r;
    write_run(1, -1.0);
    regrid(0.04, 0.2, 0.01);
    empty_store({"1s"}, {1});
    read_runs(1);
    const wfpq_rec& w = Mod_OrbStore.wfpq(1);
    const double s = w.p(1) / value(sextic, Mod_RadMesh.r(1));
    int checked_p = 0, end_q = 0;
    double end_p = 0.0;  // largest miss of P where fewer than seven nodes remain
    for (int t = 1; t <= w.np; ++t) {
        const double x = Mod_RadMesh.r(t);
        if (x <= r_old(np_old - 2)) {
            ++checked_p;
            ASSERT_NEAR(w.p(t), s * value(sextic, x), 1.0e-13) << t;
        } else {
            ++end_q;
            end_p = std::max(end_p, std::fabs(w.p(t) - s * value(sextic, x)));
        }
        ASSERT_NEAR(w.q(t), s * value(quartic, x), 1.0e-13) << t;
    }
    EXPECT_GT(checked_p, 100);
    EXPECT_GE(end_q, 1);
    // Seven nodes moved back from the end would still reproduce the sextic there.
    EXPECT_GT(end_p, 1.0e-9);
}

TEST_F(WaveFileTest, OrbitalsOfDifferentExtentsAreInterpolatedSeparately) {
    // Smooth orbitals P = r e^(-r/50), Q = P/10 of 800-odd and 1200 old points.
    orbitals(2);
    const FArray<double, 1> r_old = Mod_RadMesh.r;
    store(1, "1s", -1, 1.0, {1.0}, {0.1}, 0.02, false);
    store(2, "2s", -1, 1.0, {1.0}, {0.1}, 0.02, false);
    regrid(0.06, 0.1, 0.01);
    // Old extent of the first orbital chosen so that an even number of new points lies within.
    auto within = [&](int np) {
        int n = 0;
        while (n < grid_param.npts && Mod_RadMesh.r(n + 1) <= r_old(np)) ++n;
        return n;
    };
    int np_a = 800;
    while (within(np_a) % 2 != 0) ++np_a;
    const int n_a = within(np_a), n_b = within(1200);
    regrid(0.05, 0.1, 0.01);
    Mod_OrbStore.wfpq(1).np = np_a;
    Mod_OrbStore.wfpq(2).np = 1200;
    configurations(2, 1, [](int, int) { return 1; });
    write_run(1, -1.0);

    regrid(0.06, 0.1, 0.01);
    empty_store({"1s", "2s"}, {1, 1});
    read_runs(1);
    const wfpq_rec& a = Mod_OrbStore.wfpq(1);
    const wfpq_rec& b = Mod_OrbStore.wfpq(2);
    EXPECT_EQ(a.np, n_a - 1);
    EXPECT_EQ(a.p(n_a), 0.0);
    EXPECT_EQ(a.q(n_a), 0.0);
    EXPECT_NE(a.p(n_a - 1), 0.0);
    EXPECT_EQ(b.np, n_b % 2 == 1 ? n_b : n_b - 1);
    for (int t = n_a; t <= grid_param.npts; ++t) ASSERT_EQ(a.p(t), 0.0) << t;
    for (int t = n_b + 1; t <= grid_param.npts; ++t) ASSERT_EQ(b.p(t), 0.0) << t;
    // Up to the last point (where the old grid leaves fewer than seven nodes) each orbital is
    // its own function times its own normalisation factor.
    for (const wfpq_rec* o : {&a, &b}) {
        const double x1 = Mod_RadMesh.r(1);
        const double s = o->p(1) / (x1 * std::exp(-0.02 * x1));
        for (int t = 1; t <= o->np; ++t) {
            const double x = Mod_RadMesh.r(t);
            ASSERT_NEAR(o->p(t) / (x * std::exp(-0.02 * x)), s, 1.0e-9 * s) << t;
            ASSERT_NEAR(o->q(t) / (0.1 * x * std::exp(-0.02 * x)), s, 1.0e-9 * s) << t;
        }
    }
    EXPECT_NEAR(DSORDF(1, 1, 0, 1, 0.0), 1.0, 1.0e-12);
    EXPECT_NEAR(DSORDF(2, 2, 0, 1, 0.0), 1.0, 1.0e-12);
}

TEST_F(WaveFileTest, GridComparisonDecidesBetweenCopyAndInterpolation) {
    // An orbital of norm 2 shows which way it was loaded: copied as it stands or renormalised.
    struct Case {
        const char* what;
        double h, b, r1;
        bool interpolated;
    };
    const Case cases[] = {
        {"same grid", 0.05, 0.1, 0.01, false},
        {"other r(1), same h and b", 0.05, 0.1, 0.005, false},
        {"b differs by 1e-12", 0.05, 0.1 + 1.0e-12, 0.01, true},
        {"h differs by one ulp", std::nextafter(0.05, 1.0), 0.1, 0.01, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        dirac_1s_to(60.0);
        wfpq_rec& w = Mod_OrbStore.wfpq(1);
        for (int t = 1; t <= w.np; ++t) {
            w.p(t) *= std::sqrt(2.0);
            w.q(t) *= std::sqrt(2.0);
        }
        for (int m = 1; m <= nser; ++m) {
            w.ap(m) *= std::sqrt(2.0);
            w.aq(m) *= std::sqrt(2.0);
        }
        if (w.np % 2 == 1) w.np -= 1;  // an even count, which interpolation makes odd
        const wfpq_rec written = w;
        write_run(1, -0.5);
        regrid(c.h, c.b, c.r1);
        empty_store({"1s"}, {1});
        read_runs(1);
        if (c.interpolated) {
            EXPECT_EQ(Mod_OrbStore.wfpq(1).np, written.np - 1);
            EXPECT_NEAR(DSORDF(1, 1, 0, 1, 0.0), 1.0, 1.0e-12);
            EXPECT_NEAR(Mod_OrbStore.wfpq(1).p(100), written.p(100) / std::sqrt(2.0), 1.0e-9);
        } else {
            EXPECT_TRUE(same_orbital(Mod_OrbStore.wfpq(1), written));
        }
        TearDown();
    }
}

TEST_F(WaveFileTest, OldGridBeyondTheNewOneChangesNothingAndEndsTheRun) {
    // Written on (0.05, 0.1) to r(2001) ~ 886 bohr; the (0.04, 0.2) grid ends near 348.
    dirac_1s_to(1.0e9);
    ASSERT_EQ(Mod_OrbStore.wfpq(1).np, grid_param.npts);
    const wfpq_rec written = Mod_OrbStore.wfpq(1);
    write_run(1, -0.5);
    regrid(0.04, 0.2, 0.01);
    empty_store({"1s"}, {1});
    EXPECT_THROW(read_runs(1), RunStop);
    EXPECT_TRUE(listed("  Last tabulation point with old mesh greater than last point of new mesh"));
    EXPECT_TRUE(listed("  Above error in interpol_wfrel  occurs when reading record lecrun"));
    EXPECT_TRUE(reported("filbre", "lecrun", 1,
                         " Above error in interpol_wfrel  occurs when reading record lecrun"));
    EXPECT_TRUE(mentioned("The calling sequence to subroutine interpol_wfrel"));
    EXPECT_FALSE(mentioned("The calling sequence to subroutine filbre"));
    EXPECT_TRUE(mentioned(" was the value of the double precision variable r_int(max_int)"));
    EXPECT_TRUE(same_orbital(Mod_OrbStore.wfpq(1), written));

    // Called on its own: a counted error, the flag, the name stack as it was, the store as it was.
    reset_trace_state();
    Mod_TracErr.track_alloc = 0;
    ASSERT_EQ(fio::open(io_units.iout, file("listing.txt"), fio::Status::Replace), 0);
    FArray<char, 1> flags(1);
    flags(1) = 1;
    bool error = false;
    INTERPOL_WFREL(flags, 1, 0.05, 0.1, 1.0e-12, 0.01, error);
    EXPECT_TRUE(error);
    EXPECT_TRUE(listed("  Last tabulation point with old mesh greater than last point of new mesh"));
    EXPECT_FALSE(mentioned("FATAL"));
    EXPECT_EQ(Mod_TracErr.nerr, 1);
    EXPECT_EQ(Mod_TracErr.nsub, 0);
    EXPECT_TRUE(same_orbital(Mod_OrbStore.wfpq(1), written));
    // No flagged orbital: nothing to do.
    flags(1) = 0;
    INTERPOL_WFREL(flags, 1, 0.05, 0.1, 1.0e-12, 0.01, error);
    EXPECT_FALSE(error);
    EXPECT_TRUE(same_orbital(Mod_OrbStore.wfpq(1), written));
}

TEST_F(WaveFileTest, FailedStateInLoopingModeLeavesTheFileReadable) {
    dirac_1s_to(1.0e9);
    const wfpq_rec written = Mod_OrbStore.wfpq(1);
    write_run(1, -0.5);
    regrid(0.04, 0.2, 0.01);
    empty_store({"1s"}, {1});
    Mod_TracErr.lloop = true;
    EXPECT_THROW(read_runs(1), StateFailure);
    EXPECT_TRUE(mentioned(" FATAL ERROR WHILE LOOPING"));
    EXPECT_FALSE(Mod_JEigen.laborb_wk.allocated());
    // The next state reads the run on the grid it was written on.
    regrid(0.05, 0.1, 0.01);
    empty_store({"1s"}, {1});
    read_runs(1);
    EXPECT_TRUE(same_orbital(Mod_OrbStore.wfpq(1), written));
}

TEST_F(WaveFileTest, InterpolationWithNothingToNormaliseIsFatal) {
    struct Case {
        const char* what;
        int np;
        bool zero;
        double r1_new;
        const char* message;
    };
    const Case cases[] = {
        {"one old point below the new grid", 1, false, 0.02,
         "has no point of the new grid within its old extent"},
        {"a single new point", 3, false, 0.0105, "has a zero or undefined norm after the interpolation"},
        {"zero orbital", 201, true, 0.01, "has a zero or undefined norm after the interpolation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        dirac_1s_to(60.0);
        wfpq_rec& w = Mod_OrbStore.wfpq(1);
        w.np = c.np;
        if (c.zero) {
            w.p.fill(0.0);
            w.q.fill(0.0);
            w.ap.fill(0.0);
            w.aq.fill(0.0);
        }
        write_run(1, -0.5);
        regrid(0.04, 0.2, c.r1_new);
        empty_store({"1s"}, {1});
        EXPECT_THROW(read_runs(1), RunStop);
        EXPECT_TRUE(listed("for orbital 1s       " + std::string(c.message)));
        EXPECT_TRUE(mentioned("interpol_wfrel"));
        TearDown();
    }
}

TEST_F(WaveFileTest, SeparateOutputUnitIsPositionedFromItsOwnRecords) {
    // Unit 9 holds one short run; runs 1-3 go to unit 10, and positioning there must read every
    // record of the runs it passes, mixing blocks included, from unit 10 alone.
    orbital_set(2, 1, 1);
    write_run(1, -1.0);
    const std::string input_file = bytes();
    io_units.iwfout = 10;
    ASSERT_EQ(fio::open(10, file("job.f10"), fio::Status::Unknown, fio::Form::Unformatted), 0);
    for (int k = 1; k <= 3; ++k) {
        orbital_set(3, 4, k);
        write_run(k, -k);
    }
    const wfpq_rec d3 = Mod_OrbStore.wfpq(3);
    EXPECT_EQ(tail(5)[2], " Results are written as record #  3 on unit 10  for run ");
    EXPECT_EQ(bytes(), input_file);
    io_units.iwfin = 10;
    empty_store({"d1", "d3"}, {3, 3});
    read_runs(3);
    EXPECT_TRUE(same_orbital(Mod_OrbStore.wfpq(2), d3));
    int nbconf = 0;
    double etot = 0.0;
    FILBRM(nbconf, 1, etot);
    EXPECT_EQ(nbconf, 4);
    EXPECT_EQ(etot, -3.0);
}

TEST_F(WaveFileTest, SeriesBeyondTheRunsCoefficientsAreZero) {
    // A run with six series coefficients per component, read with work vectors full of stale
    // values: the orbitals get their six and zeros after them.
    constexpr int ndev = 6;
    fio::RecordWriter w(kUnit);
    w.r8(1.0).r8(0.01).r8(grid_param.hmesh).r8(grid_param.bmesh).r8(1e-12).r8(0.0);
    w.i4(2).i4(ndev).i4(1).i4(1).chars("six", kTitleLength);
    w.write();
    for (int k = 1; k <= 2; ++k) {
        w.r8(-1.0).i4(3).chars("s" + std::to_string(k), 8).r8(1.0);
        w.write();
        w.i2(1);
        w.write();
        for (const double sign : {1.0, -1.0}) {
            for (int m = 1; m <= ndev; ++m) w.r8(sign * (10 * k + m));
            w.write();
            w.r8(0.1).r8(0.2).r8(0.3);
            w.write();
        }
    }
    w.i4(1);
    w.write();
    w.r8(1.0);
    w.write();
    w.r8(-1.0);
    w.write();
    origin_series.ser_p.fill(9.0);
    origin_series.ser_q.fill(9.0);
    empty_store({"s2", "s1"}, {1, 1});
    read_runs(1);
    for (int i = 1; i <= 2; ++i) {
        const int k = 3 - i;
        const wfpq_rec& o = Mod_OrbStore.wfpq(i);
        EXPECT_EQ(o.np, 3);
        for (int m = 1; m <= nser; ++m) {
            EXPECT_EQ(o.ap(m), m <= ndev ? 10.0 * k + m : 0.0) << i << " " << m;
            EXPECT_EQ(o.aq(m), m <= ndev ? -(10.0 * k + m) : 0.0) << i << " " << m;
        }
    }
}

TEST_F(WaveFileTest, EachRunConvertsOnlyTheOrbitalsItLoaded) {
    // Runs 1 and 2 hold the Dirac 1s under the labels 1s and 2s on (0.05, 0.1); read onto
    // (0.04, 0.2) from both runs, the orbital converted with run 1 is not converted again with
    // run 2.
    dirac_1s_to(60.0);
    write_run(1, -0.5);
    Mod_deforbit.laborb_jj(1) = label("2s");
    write_run(2, -0.5);
    regrid(0.04, 0.2, 0.01);
    empty_store({"1s", "2s"}, {1, 2});
    read_runs(2);
    for (int i = 1; i <= 2; ++i) {
        SCOPED_TRACE(i);
        const wfpq_rec& o = Mod_OrbStore.wfpq(i);
        EXPECT_EQ(o.np % 2, 1);
        EXPECT_GT(Mod_RadMesh.r(o.np), 59.0);
        double worst = 0.0;
        for (int t = 1; t <= o.np; ++t) {
            const double x = Mod_RadMesh.r(t);
            worst = std::max({worst, std::fabs(o.p(t) - dirac_p(x)), std::fabs(o.q(t) - dirac_q(x))});
        }
        EXPECT_LT(worst, 1.0e-7);
        EXPECT_NEAR(DSORDF(i, i, 0, 1, 0.0), 1.0, 1.0e-12);
    }
}

TEST_F(WaveFileTest, LastRunReadDecidesTheConfigurationMap) {
    // Run 1: 1s, 2s in 1s2, 1s 2s, 1s2; run 2: the same orbitals in 1s2 alone.  The level's
    // 1s2 ends on run 2's configuration, its 1s 2s (absent from run 2) keeps run 1's.
    write_run_1s_2s();
    Mod_CfgList = {};
    configurations(2, 1, [](int i, int) { return i == 1 ? 2 : 0; });
    write_run(2, -2.0);

    FArray<int, 1> cfread = map_level_of_three({1, 2, 0}, 2);
    EXPECT_EQ(cfread(1), 1);
    EXPECT_EQ(cfread(2), -1);
    EXPECT_EQ(cfread(3), 2);
}

}  // namespace krv::test
