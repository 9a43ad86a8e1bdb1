// The energy-expression file's header and orbital part: as written for a level, and the checks
// of its read-back against the level of a later run.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/run_stop.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/jj_expansion.h"
#include "Prg_KWRVZOQ/energy_expression/energy_file.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/run/energy_file_check.h"
#include "tests/Prg_GenUtils/listing_fixture.h"

namespace krv {
namespace {

class EnergyFile : public test::ListingTest {
protected:
    void SetUp() override {
        ListingTest::SetUp();
        Mod_TracErr.track_alloc = 0;
        Mod_CfgList = {};
        Mod_ConfigParam = {};
        Mod_deforbit = {};
        level_state = {};
        run_options = {};
        // 1s2 2s2 2p*2 and 1s2 2s2 2p2, J = 0, Breit option "neg".
        const int kappas[] = {-1, -1, 1, -2};
        const int ns[] = {1, 2, 2, 2};
        for (int k = 1; k <= 4; ++k) {
            jjqnum_rec& r = Mod_deforbit.jjqnum(k);
            r.n = ns[k - 1];
            r.kappa = kappas[k - 1];
            r.l = r.kappa < 0 ? -r.kappa - 1 : r.kappa;
            r.jj2 = 2 * std::abs(r.kappa) - 1;
            SETJJ_LABORB(Mod_deforbit.laborb_jj(k), r);
        }
        Mod_deforbit.norb = 4;
        Mod_CfgList.norcon.allocate(4, 2);
        const int16_t occ[4][2] = {{2, 2}, {2, 2}, {2, 0}, {0, 2}};
        for (int k = 1; k <= 4; ++k)
            for (int c = 1; c <= 2; ++c) Mod_CfgList.norcon(k, c) = occ[k - 1][c - 1];
        Mod_ConfigParam.nconf = 2;
        run_options.nbreit = -1;
    }
    void write_file(bool unformatted) {
        run_options.lunform = unformatted;
        path_ = file("necj0_1.f08");
        ASSERT_EQ(fio::open(io_units.iba_fil, path_, fio::Status::Replace,
                            unformatted ? fio::Form::Unformatted : fio::Form::Formatted), 0);
        ENERAM_DET(6);
        fio::flush_all();
    }
    std::string listing_text() {
        fio::flush_all();
        return dir_.read("listing.txt");
    }
    std::string file_bytes() {
        std::ifstream in(path_, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::string path_;
};

TEST_F(EnergyFile, FormattedLayout) {
    write_file(false);
    EXPECT_EQ(file_bytes(),
              "         4         2        -1         0         0\n"
              "  1  0 -1  1  0  0  1     1s \n  2  2\n"
              "  2  0 -1  1  0  0  1     2s \n  2  2\n"
              "  2  1  1  1  0  0  1     2p*\n  2  0\n"
              "  2  1 -2  3  0  0  1     2p \n  0  2\n");
    EXPECT_TRUE(listing_text().find("not available yet") != std::string::npos);
}

TEST_F(EnergyFile, UnformattedLayout) {
    write_file(true);
    const std::string b = file_bytes();
    // header: 20-byte record; orbital: 24-byte record + 8-character label; occupations: 2 x 2 bytes
    ASSERT_EQ(b.size(), (4 + 20 + 4) + 4 * ((4 + 32 + 4) + (4 + 4 + 4)));
    int32_t v[5];
    std::memcpy(v, b.data() + 4, 20);
    EXPECT_EQ(std::vector<int32_t>(v, v + 5), (std::vector<int32_t>{4, 2, -1, 0, 0}));
    const std::size_t orb4 = 28 + 3 * 52;  // fourth orbital's record
    int32_t len = 0;
    std::memcpy(&len, b.data() + orb4, 4);
    EXPECT_EQ(len, 32);
    int32_t q[5];
    std::memcpy(q, b.data() + orb4 + 4, 20);
    EXPECT_EQ(std::vector<int32_t>(q, q + 5), (std::vector<int32_t>{2, 1, -2, 3, 0}));
    EXPECT_EQ(b.substr(orb4 + 4 + 20, 4), std::string("\0\1\0\0", 4));  // kind, spin, two zero bytes
    EXPECT_EQ(b.substr(orb4 + 4 + 24, 8), "     2p ");
    int16_t occ[2];
    std::memcpy(occ, b.data() + orb4 + 40 + 4, 4);
    EXPECT_EQ(occ[0], 0);
    EXPECT_EQ(occ[1], 2);
}

TEST_F(EnergyFile, ReadBackChecks) {
    struct Case {
        const char* what;
        std::function<void()> change;  // the level of the later run
        const char* message;           // nullptr: accepted
    };
    const std::vector<Case> cases = {
        {"same level", [] {}, nullptr},
        {"larger Breit option on file", [] { run_options.nbreit = -1; }, nullptr},
        {"fewer orbitals", [] { Mod_deforbit.norb = 3; }, " read from unit iba_fil, is lower than norb"},
        {"other CSF count", [] { Mod_ConfigParam.nconf = 1; }, " read from unit iba_fil, is larger than nconf"},
        {"smaller Breit option on file", [] { run_options.nbreit = 0; },
         " read from unit iba_fil, is incompatible with actual nbreit"},
        {"other J", [] { level_state.jjtot = 4; }, " j read from unit iba_fil, is not = jjtot"},
        {"other M", [] { level_state.mjjtot = 2; }, " m read from unit iba_fil, is not = mjjtot"},
        {"other orbital", [] { Mod_deforbit.laborb_jj(2) = "     3s "; }, " Error in orbitals when reading file iba_fil"},
        {"other occupation", [] { Mod_CfgList.norcon(3, 2) = 1; },
         " Error in occupation numbers when reading file iba_fil"},
    };
    for (bool unformatted : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (unformatted ? " (unformatted)" : " (formatted)"));
            TearDown();
            SetUp();
            write_file(unformatted);
            c.change();
            // Computed in this run: nothing is checked.
            read_back_energy_file(true, unformatted);
            if (c.message == nullptr) {
                const EnergyFileHeader h = read_back_energy_file(false, unformatted);
                EXPECT_EQ(h.norbs, 4);
                EXPECT_EQ(h.nconfs, 2);
                // positioned after the orbital part (nothing follows yet)
                if (unformatted) {
                    fio::RecordReader rd(io_units.iba_fil);
                    EXPECT_EQ(rd.read(), fio::kIostatEnd);
                } else {
                    std::string line;
                    EXPECT_FALSE(fio::read_line(io_units.iba_fil, line));
                }
                continue;
            }
            try {
                read_back_energy_file(false, unformatted);
                ADD_FAILURE() << "accepted";
            } catch (const RunStop& s) {
                EXPECT_EQ(s.status, kExitFatal);
            }
            EXPECT_NE(listing_text().find(c.message), std::string::npos) << listing_text();
        }
    }
}

TEST_F(EnergyFile, StateFileHeaderRecord) {
    Mod_ConfigParam.ncfg_front = 4;
    Mod_ConfigParam.ncfg_types = 2;
    const std::string p = file("state.scr");
    ASSERT_EQ(fio::open(io_units.iscr0, p, fio::Status::Replace, fio::Form::Unformatted), 0);
    KEEPAM(io_units.iscr0);
    KEEPAM(io_units.iscr0);  // rewound first: still one record
    fio::flush_all();
    std::ifstream in(p, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(b.size(), 24u);
    int32_t v[6];
    std::memcpy(v, b.data(), 24);
    EXPECT_EQ(std::vector<int32_t>(v, v + 6), (std::vector<int32_t>{16, 4, 2, 4, 2, 16}));
}

}  // namespace
}  // namespace krv
