// The energy-expression file's header and orbital part: as written for a level, and the checks
// of its read-back against the level of a later run.
#include <gtest/gtest.h>

#include <unistd.h>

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
#include "Prg_KWRVZOQ/energy_expression/energy_builder.h"
#include "Prg_KWRVZOQ/energy_expression/energy_file.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/cofang_build.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/run/energy_file_check.h"
#include "tests/Prg_GenUtils/listing_fixture.h"

namespace krv {
namespace {

// Checks how a level is written to the energy-expression file and how a later run accepts or
// refuses that file. SetUp fills the global module state with a small four-orbital,
// two-configuration level, write_file sends it through ENERAM_DET to the unit iba_fil, and the
// tests then compare raw bytes or change the globals and call read_back_energy_file. The unit
// stays open between writing and reading, so both sides work on the same connection. A refusal
// shows up twice: as a RunStop exception and as a message in the listing. Two further tests use
// the same globals for the state file written by KEEPAM and for the label width limit met by
// ENERAM_STO.
class EnergyFile : public test::ListingTest {
protected:
    // The program state lives in globals that outlast a test, so they are reset here before the
    // level is built. Tests that loop over cases call TearDown and SetUp themselves: the first
    // TearDown in the loop pairs with the framework's SetUp, and the last SetUp with the
    // framework's TearDown.
    void SetUp() override {
        ListingTest::SetUp();
        Mod_TracErr.track_alloc = 0;
        Mod_CfgList = {};
        Mod_ConfigParam = {};
        Mod_deforbit = {};
        Mod_CofAng = {};
        cofang_counts = {};
        cofang_build = {};
        Mod_JEigen = {};
        level_state = {};
        run_options = {};
        // 1s2 2s2 2p*2 and 1s2 2s2 2p2, J = 0, Breit option "neg".
        const int kappas[] = {-1, -1, 1, -2};
        const int ns[] = {1, 2, 2, 2};
        // l and 2j follow from kappa: a negative kappa gives l = -kappa - 1, a positive one l =
        // kappa, and 2j = 2|kappa| - 1. So kappa = 1 gives l = 1, 2j = 1 (2p*), and kappa = -2
        // gives l = 1, 2j = 3 (2p). The label is made from the finished record, so SETJJ_LABORB
        // has to come last.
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
        // Rows are orbitals and columns are configurations. The last two rows differ between the
        // columns: configuration 1 has its 2p pair in orbital 3, configuration 2 in orbital 4.
        const int16_t occ[4][2] = {{2, 2}, {2, 2}, {2, 0}, {0, 2}};
        for (int k = 1; k <= 4; ++k)
            for (int c = 1; c <= 2; ++c) Mod_CfgList.norcon(k, c) = occ[k - 1][c - 1];
        Mod_ConfigParam.nconf = 2;
        // A value other than zero makes the option recognisable in the header, where J and M are
        // both zero.
        run_options.nbreit = -1;
    }
    // Sets lunform to agree with the form the unit is opened in, since the two are given
    // separately. The final flush matters because file_bytes reads the file by its path, through a
    // stream of its own, and would miss output still held in a buffer.
    void write_file(bool unformatted) {
        run_options.lunform = unformatted;
        path_ = file("necj0_1.f08");
        ASSERT_EQ(fio::open(io_units.iba_fil, path_, fio::Status::Replace,
                            unformatted ? fio::Form::Unformatted : fio::Form::Formatted), 0);
        ENERAM_DET(6);
        fio::flush_all();
    }
    // Flushes first, so that messages written just before a RunStop are found as well.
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
    // The header holds the orbital count, the configuration count, the Breit option, and J and M
    // as doubled integers. Then each orbital takes two lines, its quantum numbers with the label
    // and its occupation in each configuration. The six totals are zero here.
    EXPECT_EQ(file_bytes(),
              "         4         2        -1         0         0\n"
              "  1  0 -1  1  0  0  1     1s \n  2  2\n"
              "  2  0 -1  1  0  0  1     2s \n  2  2\n"
              "  2  1  1  1  0  0  1     2p*\n  2  0\n"
              "  2  1 -2  3  0  0  1     2p \n  0  2\n"
              "         0         0         0         0         0         0\n"
              "end \nend \nend \n");
    EXPECT_NE(listing_text().find("                                Energy = Average Energy +"), std::string::npos);
    EXPECT_EQ(listing_text().find("not available yet"), std::string::npos);
}

TEST_F(EnergyFile, UnformattedLayout) {
    write_file(true);
    // The sum below comes to 28 + 4 * 52 + 32 + 3 * 48 = 416 - 4 = 412 bytes, counting a 4-byte
    // length before and after each record. It is asserted, not just expected, because the fixed
    // offsets further down would otherwise read outside the string.
    const std::string b = file_bytes();
    // header: 20-byte record; orbital: 24-byte record + 8-character label; occupations: 2 x 2 bytes;
    // totals: six 32-bit integers; three 40-byte closing records
    ASSERT_EQ(b.size(), (4 + 20 + 4) + 4 * ((4 + 32 + 4) + (4 + 4 + 4)) + (4 + 24 + 4) + 3 * (4 + 40 + 4));
    // The last 44 bytes are the 40 bytes of the closing record and its trailing length. Only the
    // first character of the word is present in this form, followed by zero bytes.
    EXPECT_EQ(b.substr(b.size() - 44, 40), std::string("e") + std::string(39, '\0'));
    int32_t v[5];
    std::memcpy(v, b.data() + 4, 20);
    EXPECT_EQ(std::vector<int32_t>(v, v + 5), (std::vector<int32_t>{4, 2, -1, 0, 0}));
    // Skips the 28-byte header record and three orbitals of 52 bytes, 40 for the orbital record
    // and 12 for the occupations, which gives offset 184.
    const std::size_t orb4 = 28 + 3 * 52;  // fourth orbital's record
    int32_t len = 0;
    std::memcpy(&len, b.data() + orb4, 4);
    EXPECT_EQ(len, 32);
    int32_t q[5];
    std::memcpy(q, b.data() + orb4 + 4, 20);
    EXPECT_EQ(std::vector<int32_t>(q, q + 5), (std::vector<int32_t>{2, 1, -2, 3, 0}));
    // The length is passed explicitly because the expected text starts with a zero byte, at which
    // a plain C string would end.
    EXPECT_EQ(b.substr(orb4 + 4 + 20, 4), std::string("\0\1\0\0", 4));  // kind, spin, two zero bytes
    EXPECT_EQ(b.substr(orb4 + 4 + 24, 8), "     2p ");
    int16_t occ[2];
    // Passes over the whole 40-byte orbital record and the leading length of the occupation record
    // behind it.
    std::memcpy(occ, b.data() + orb4 + 40 + 4, 4);
    EXPECT_EQ(occ[0], 0);
    EXPECT_EQ(occ[1], 2);
}

// Writes the same level for each case, changes one global as if a later run had a different level,
// and reads the file back. The functions in the table are called only after writing, so they alter
// what the file is compared with and not the file.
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
            // A fresh fixture per case undoes the previous change and starts from a new listing,
            // so that a message left by an earlier case cannot satisfy the search below.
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
                // positioned after the orbital part: the totals record follows
                if (unformatted) {
                    // Reading the next record tests the position left behind: six 32-bit integers
                    // make 24 bytes, whereas a reader stopped one record early would meet the
                    // 4-byte occupations of the last orbital.
                    fio::RecordReader rd(io_units.iba_fil);
                    EXPECT_EQ(rd.read(), 0);
                    EXPECT_EQ(rd.size(), 24u);
                } else {
                    std::string line;
                    EXPECT_TRUE(fio::read_line(io_units.iba_fil, line));
                    EXPECT_EQ(line, "         0         0         0         0         0         0");
                }
                continue;
            }
            try {
                read_back_energy_file(false, unformatted);
                // Reached only when no RunStop was thrown. It records the failure and goes on, so
                // the listing is still searched and printed.
                ADD_FAILURE() << "accepted";
            } catch (const RunStop& s) {
                EXPECT_EQ(s.status, kExitFatal);
            }
            EXPECT_NE(listing_text().find(c.message), std::string::npos) << listing_text();
        }
    }
}

// A truncated file is reported with its name.
TEST_F(EnergyFile, TruncatedFileIsNamed) {
    for (bool unformatted : {false, true}) {
        SCOPED_TRACE(unformatted ? "unformatted" : "formatted");
        TearDown();
        SetUp();
        write_file(unformatted);
        const std::size_t size = file_bytes().size();
        ASSERT_GT(size, 20u);
        // Half the size falls inside an orbital record in both forms. The unformatted file of 412
        // bytes is cut at 206, within the fourth orbital's record that starts at 184; the
        // formatted one of 275 bytes is cut at 137, within the line of the third orbital.
        ASSERT_EQ(::truncate(path_.c_str(), static_cast<off_t>(size / 2)), 0);
        // The cut is made through the path while the unit is still open after writing, so the unit
        // is put back to the start before it is read.
        fio::rewind(io_units.iba_fil);
        try {
            read_back_energy_file(false, unformatted);
            ADD_FAILURE() << "accepted";
        } catch (const RunStop& s) {
            EXPECT_EQ(s.status, kExitFatal);
        }
        const std::string l = listing_text();
        EXPECT_NE(l.find("Error when reading file iba_fil"), std::string::npos) << l;
        EXPECT_NE(l.find("\n File: " + path_ + "\n"), std::string::npos) << l;
    }
}

// Records of the state file, as a reader of the later phases loads them.
std::vector<std::string> state_records(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> recs;
    for (std::size_t p = 0; p + 4 <= b.size();) {
        int32_t len = 0;
        std::memcpy(&len, b.data() + p, 4);
        recs.push_back(b.substr(p + 4, static_cast<std::size_t>(len)));
        p += 8 + static_cast<std::size_t>(len);
    }
    return recs;
}

TEST_F(EnergyFile, StateFileRecords) {
    // CSF 1: one determinant of three closed subshells; CSF 2: two determinants of (2p)2 over the
    // closed 1s and 2s; CSF 3: none (it must not raise the determinant count).
    Mod_ConfigParam.ncfg_front = 4;
    Mod_ConfigParam.ncfg_types = 2;
    Mod_CfgList.norcon.allocate(4, 3);
    const int16_t occ[4][3] = {{2, 2, 2}, {2, 2, 2}, {2, 0, 0}, {0, 2, 2}};
    for (int k = 1; k <= 4; ++k)
        for (int c = 1; c <= 3; ++c) Mod_CfgList.norcon(k, c) = occ[k - 1][c - 1];
    Mod_ConfigParam.nconf = 3;
    Mod_JEigen_t& je = Mod_JEigen;
    je = {};
    je.idetcf.allocate(3, 3);
    // The first number of a row counts the determinants before that CSF and the second gives its
    // own, so CSF 2 has determinants 2 and 3. CSF 3 starts after all three and has none.
    const int idc[3][3] = {{0, 1, 0}, {1, 2, 1}, {3, 0, 3}};
    for (int c = 1; c <= 3; ++c)
        for (int f = 1; f <= 3; ++f) je.idetcf(f, c) = idc[c - 1][f - 1];
    // Determinant d uses the entries iordet(d) + 1 to iordet(d + 1) of defdet. The bounds 0, 3, 7,
    // 11 give lengths of 3, 4 and 4, and one bound more than there are determinants is needed to
    // close the last.
    je.iordet.allocate(4);
    je.iordet(1) = 0;
    je.iordet(2) = 3;
    je.iordet(3) = 7;
    je.iordet(4) = 11;
    // A negative first number stands for a whole closed subshell of that orbital, with zero beside
    // it. A positive one is a single particle in that orbital with its doubled projection, so {4,
    // 3} and {4, -3} fill orbital 4 with m = 3/2 and -3/2.
    const spin_orb_pair codes[11] = {{-1, 0}, {-2, 0}, {-3, 0}, {-1, 0}, {-2, 0}, {4, 3}, {4, -3},
                                     {-1, 0}, {-2, 0}, {4, 1}, {4, -1}};
    je.defdet.allocate(11);
    for (int e = 1; e <= 11; ++e) je.defdet(e) = codes[e - 1];
    je.cdet.allocate(3);
    je.cdet(1) = 1.0;
    je.cdet(2) = 0.6;
    je.cdet(3) = -0.8;
    const std::string p = file("state.scr");
    ASSERT_EQ(fio::open(io_units.iscr0, p, fio::Status::Replace, fio::Form::Unformatted), 0);
    KEEPAM(io_units.iscr0);
    KEEPAM(io_units.iscr0);  // rewound first: the file starts afresh
    fio::flush_all();
    // The records run in this order: 0 the header, 1 to 8 the orbitals with their occupations, 9
    // to 11 the CSF offsets, 12 the determinant count, 13 to 18 two records per determinant, and
    // 19 to 21 the coefficients per CSF. Without the rewind, the second KEEPAM call would double
    // the count of 22.
    const std::vector<std::string> r = state_records(p);
    // 1 + 2 norb + nconf + 1 + 2 ndet_tot + nconf
    ASSERT_EQ(r.size(), 1u + 8u + 3u + 1u + 6u + 3u);
    // Reads the 32-bit integer at index at, counted in integers and not bytes; memcpy avoids any
    // demand on the alignment of the string's data.
    auto i4 = [](const std::string& s, std::size_t at) {
        int32_t v = 0;
        std::memcpy(&v, s.data() + 4 * at, 4);
        return v;
    };
    EXPECT_EQ(r[0].size(), 16u);
    EXPECT_EQ((std::vector<int32_t>{i4(r[0], 0), i4(r[0], 1), i4(r[0], 2), i4(r[0], 3)}),
              (std::vector<int32_t>{4, 3, 4, 2}));
    // Orbital record and its occupations alternate.
    EXPECT_EQ(r[7].size(), 32u);
    EXPECT_EQ(r[7].substr(24, 8), "     2p ");
    EXPECT_EQ(r[8], std::string("\0\0\2\0\2\0", 6));
    EXPECT_EQ(i4(r[11], 0), 3);  // CSF 3's offsets
    EXPECT_EQ(r[12].size(), 4u);
    EXPECT_EQ(i4(r[12], 0), 3);  // ndet_tot
    EXPECT_EQ((std::vector<int32_t>{i4(r[13], 0), i4(r[13], 1)}), (std::vector<int32_t>{1, 3}));
    // A code takes 4 bytes, so three codes make 12 bytes here, and the four codes of the last
    // determinant make the 16 bytes of record 18.
    EXPECT_EQ(r[14].size(), 12u);  // three closed-subshell codes
    EXPECT_EQ(r[18].size(), 16u);
    EXPECT_EQ(r[19].size(), 8u);
    EXPECT_EQ(r[20].size(), 16u);
    EXPECT_EQ(r[21].size(), 0u);  // CSF without determinants
    double c[2];
    std::memcpy(c, r[20].data(), 16);
    // Exact comparison is right here, because the doubles are stored as binary and undergo no
    // decimal conversion.
    EXPECT_EQ(c[0], 0.6);
    EXPECT_EQ(c[1], -0.8);
}

// A level of one particle in one orbital: its file says Breit option 0 while the case keeps its
// option, and a later run accepts that file; a smaller option is refused for any other level.
TEST_F(EnergyFile, OneParticleLevelHeader) {
    struct Case {
        int occupation;    // of the one orbital in CSF 1
        int nbreit_write;  // case option when the file is written (the header says 0 whatever it is)
        bool accepted;     // by a later run with option 1
    };
    // The second case is the counterpart of the first: both files carry option 0 and meet option 1
    // later, but with two particles in the orbital the file is refused.
    for (const Case c : {Case{1, 1, true}, Case{2, 0, false}, Case{1, -1, true}}) {
        // The trace number combines both inputs: 11, 20 and 9 for the three cases.
        SCOPED_TRACE(c.occupation * 10 + c.nbreit_write);
        TearDown();
        SetUp();
        Mod_deforbit.norb = 1;
        // The level from SetUp is replaced by a single orbital and a single configuration, so the
        // occupation table shrinks to one element.
        Mod_CfgList.norcon.deallocate();
        Mod_CfgList.norcon.allocate(1, 1);
        Mod_CfgList.norcon(1, 1) = static_cast<int16_t>(c.occupation);
        Mod_ConfigParam.nconf = 1;
        run_options.nbreit = c.nbreit_write;
        write_file(false);
        // The zero goes into the header alone; writing must leave the run's own option as it was,
        // for negative values too.
        EXPECT_EQ(run_options.nbreit, c.nbreit_write);
        run_options.nbreit = 1;
        try {
            const EnergyFileHeader h = read_back_energy_file(false, false);
            EXPECT_TRUE(c.accepted);
            EXPECT_EQ(h.nbreits, 0);
        } catch (const RunStop&) {
            EXPECT_FALSE(c.accepted);
            EXPECT_NE(listing_text().find(" read from unit iba_fil, is incompatible with actual nbreit"),
                      std::string::npos);
        }
    }
}

// Four labels of eight characters need 36 columns: the formatted file refuses them (nothing cut,
// no file left), the unformatted file holds them.
TEST_F(EnergyFile, LabelsLongerThanTheFormattedField) {
    // The labels fill their eight characters completely, leaving no blank that could be dropped to
    // make them fit.
    for (int k = 1; k <= 4; ++k) Mod_deforbit.laborb_jj(k) = "abcdefg" + std::to_string(k);
    for (bool unformatted : {true, false}) {
        SCOPED_TRACE(unformatted ? "unformatted" : "formatted");
        run_options.lunform = unformatted;
        const std::string f08 = file(unformatted ? "long_u.f08" : "long_f.f08");
        ASSERT_EQ(fio::open(io_units.iba_fil, f08, fio::Status::New,
                            unformatted ? fio::Form::Unformatted : fio::Form::Formatted),
                  0);
        // ENERAM_STO is given three scratch units, of which only the Coulomb one receives a
        // record; the other two stay empty.
        for (int u : {io_units.iscr_coul, io_units.iscr_mag, io_units.iscr_ret})
            ASSERT_EQ(fio::open(u, "", fio::Status::Scratch, fio::Form::Unformatted), 0);
        // One coefficient record linking orbitals 1 and 2 is enough to have four labels written
        // side by side.
        cof_lab_rec g;
        g.tag = 'g';
        g.coef = 0.5;
        g.worda = g.wordb = 1;
        g.k = 1;
        g.o1 = g.o3 = 1;
        g.o2 = g.o4 = 2;
        fio::RecordWriter(io_units.iscr_coul).bytes(&g, sizeof(g)).write();
        cofang_build = {};
        // The counts have to agree with the single record put on the scratch unit above.
        cofang_build.ntot_g = cofang_build.ntot_coul = 1;
        for (FArray<int32_t, 2>* m : {&cofang_build.npair_coul, &cofang_build.npair_mag, &cofang_build.npair_ret,
                                      &cofang_build.npair_start})
            m->allocate(4, 4);
        if (unformatted) {
            ENERAM_STO();
            fio::flush_all();
            std::ifstream in(f08, std::ios::binary);
            const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_NE(b.find("abcdefg4"), std::string::npos);
            // The record is looked for byte by byte, which shows that the unformatted file takes
            // it over unchanged.
            EXPECT_NE(b.find(std::string(reinterpret_cast<const char*>(&g), sizeof(g))), std::string::npos);
            // Frees the unit for the formatted pass, which opens the same unit number under
            // another file name.
            fio::close(io_units.iba_fil);
            continue;
        }
        try {
            ENERAM_STO();
            ADD_FAILURE() << "a cut label was written";
        } catch (const RunStop& s) {
            EXPECT_EQ(s.status, kExitFatal);
        }
        const std::string l = listing_text();
        EXPECT_NE(l.find(" The label of orbital abcdefg2 does not fit into the formatted energy-expression file; "
                         "the unformatted file (third answer y) can hold it"),
                  std::string::npos)
            << l;
        // The file was opened as new in this pass, so its absence shows that the refusal removed
        // it again.
        EXPECT_FALSE(fio::file_exists(f08));
    }
}

}  // namespace
}  // namespace krv
