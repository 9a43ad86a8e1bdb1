// SCF-stage input of a level, read from decks that hold only that input; the level (orbitals,
// configuration state functions, level labels, nucleus) is set directly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_KWRVZOQ/modules/mod_levloop.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/run_files.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/modules/scf_control.h"
#include "Prg_KWRVZOQ/modules/scf_steps.h"
#include "Prg_KWRVZOQ/modules/solver_state.h"
#include "Prg_KWRVZOQ/modules/spl_options.h"
#include "Prg_KWRVZOQ/run/scf_input.h"
#include "tests/configurations/deck_fixture.h"
#include "tests/support/scf_records.h"

namespace krv {
namespace {

// One relativistic orbital of a test level. Its occ entry k-1 goes to CSF k, and the list of the
// first orbital sets the number of CSFs for the level, so the other orbitals need lists at least
// as long. dif and kind stay 0 except for an exotic particle such as the muon.
struct Orb {
    std::string label;  // as typed: 1s, 2p*, 1s@]
    int n, kappa;
    std::vector<int> occ;  // occupation in each CSF
    int dif = 0, kind = 0;
};

// Builds the 8-character label with the star in column 8 and the rest ending in column 7, so 2p
// and 2p* differ in the last column alone: "2p" gives five blanks, 2p and a blank, "2p*" five
// blanks and 2p*. The typed label must not be empty, nor longer than 7 characters, or 8 with a
// star, because the unsigned start position would wrap.
std::string lab8(const std::string& typed) {
    const bool star = typed.back() == '*';
    const std::size_t end = star ? 8 : 7;
    std::string l(8, ' ');
    l.replace(end - typed.size(), typed.size(), typed);
    return l;
}

// Right-justifies a level label in 18 characters. A longer label would wrap the unsigned count of
// blanks, so 18 characters is the limit.
std::string lab18(const std::string& s) { return std::string(18 - s.size(), ' ') + s; }

// Fixture that starts from cleared global state, sets a level directly, then feeds a deck to the
// SCF input stage and inspects the modules and the unformatted file it leaves. The stage works on
// globals, so cases run inside one test have to call TearDown and SetUp again or undo by hand what
// the previous case left.
class ScfInput : public testing::DeckTest {
protected:
    void SetUp() override {
        DeckTest::SetUp();
        scf_control = {};
        scf_misc = {};
        scf_steps = {};
        Mod_ScfState = {};
        Mod_LevLoop = {};
        eig_loop = {};
        level_state = {};
        Mod_OrbStore = {};
        Mod_deforbit = {};
        Mod_JEigen = {};
        run_options = {};
        spl_options = {};
        rci_basis = {};
        solver_state = {};
        run_files = {};
        grid_param.npts = npts_default;
        run_files.fn_job(6) = file("wave.f10");
        // A value of 1 marks the first pass of a level, on which its input comes from the deck.
        // The tests of later passes set it to 0, which makes the stage take the input from the
        // level's scratch file.
        eig_loop.lfirst_lev(1) = eig_loop.lfirst_lev(2) = 1;
        state_pair.nlev = 1;
        Mod_TracErr.track_alloc = 0;  // allocation counting on, as from the first case
    }

    // The level: orbitals with their occupations in nconf CSFs, nucleus Z with atomic mass A.
    void level(const std::vector<Orb>& orbs, int nz, double atmass, int npart) {
        // At least one orbital is required, since the CSF count is taken from orbs[0].
        const int n = static_cast<int>(orbs.size());
        const int nconf = static_cast<int>(orbs[0].occ.size());
        Mod_deforbit.norb = n;
        Mod_ConfigParam.nconf = nconf;
        Mod_CfgList.norcon.allocate(n, nconf);
        Mod_OrbStore.wfpq.allocate(n);
        int nmax = 0;
        for (int i = 1; i <= n; ++i) {
            const Orb& o = orbs[static_cast<std::size_t>(i - 1)];
            jjqnum_rec& q = Mod_deforbit.jjqnum(i);
            q.n = o.n;
            q.kappa = o.kappa;
            // kappa fixes both l and j: -2 gives l = 1 and 2j = 3, while +1 gives l = 1 and 2j =
            // 1, the starred partner of the same nl shell.
            q.l = o.kappa < 0 ? -o.kappa - 1 : o.kappa;
            q.jj2 = 2 * std::abs(o.kappa) - 1;
            q.dif = o.dif;
            q.kind = static_cast<int8_t>(o.kind);
            Mod_deforbit.laborb_jj(i) = lab8(o.label);
            for (int k = 1; k <= nconf; ++k)
                Mod_CfgList.norcon(i, k) = static_cast<int16_t>(o.occ[static_cast<std::size_t>(k - 1)]);
            // The largest n is taken over the orbitals occupied in the first CSF alone. With 1s
            // and 2s occupied there and 3s only in the second CSF it is 2, which is why the 3s
            // orbital gets different default options.
            if (o.occ[0] > 0) nmax = std::max(nmax, o.n);
        }
        Mod_ConfigParam.nmax_cfg1 = nmax;
        nucleus_param.nz = nz;
        nucleus_param.znuc = nz;
        nucleus_param.atmass = atmass;
        level_state.npart_lev = npart;
    }
    void helium() { level({{"1s", 1, -1, {2}}}, 2, 4.00260325415, 2); }

    // The SCF records of one level, item by item (deck E's values by default).
    struct Scf {
        // An empty string leaves its record out of the deck, as frozen must be unless iscf is 1,
        // because the freeze list is read in that case only. A steps value of "0" asks for the
        // default steps. Strings of several lines carry their own line breaks and indentation.
        std::string neigv = "1", icmul = "0 :", iscf = "0 1 0 1 :", steps = "0", mag = "n",
                    conv = "n", frozen = "", orbopts = "n", lag = "n", tail = "";
        std::string text() const {
            std::string t;
            // The order of this list is the order in which the stage reads the records, with the
            // freeze list between the convergence record and the orbital options. A test may hang
            // further records on lag, or a sentinel on tail, because these come last.
            for (const std::string* s : {&neigv, &icmul, &iscf, &steps, &mag, &conv, &frozen,
                                         &orbopts, &lag, &tail})
                if (!s->empty()) t += "    " + *s + "\n";
            return t;
        }
    };

    void run(const std::string& text, int ilev = 1) {
        deck(text);
        SCF_STAGE_INPUT(ilev);
    }

    // The records of the SCF-input file of the current level, payloads only.
    static std::vector<std::vector<unsigned char>> records() {
        // Reads through the unit currently held in iscr_scfin, so the result belongs to the level
        // whose input was processed last. The rewind lets it be called at whatever position the
        // file was left, and each payload is sized from its own record.
        std::vector<std::vector<unsigned char>> v;
        fio::rewind(io_units.iscr_scfin);
        for (int k = 0; k < 4; ++k) {
            fio::RecordReader r(io_units.iscr_scfin);
            EXPECT_EQ(r.read(), 0);
            std::vector<unsigned char> b(r.size());
            r.bytes(b.data(), b.size());
            v.push_back(b);
        }
        return v;
    }
    static double r8_at(const std::vector<unsigned char>& b, std::size_t off) {
        // The offset is in bytes and need not be a multiple of 8, since memcpy has no alignment
        // demand. The eight bytes must lie inside the record; there is no range check.
        double d = 0.0;
        std::memcpy(&d, b.data() + off, 8);
        return d;
    }
    static int i4_at(const std::vector<unsigned char>& b, std::size_t off) {
        int32_t i = 0;
        std::memcpy(&i, b.data() + off, 4);
        return i;
    }
    // The stored option string is 8 characters wide with two trailing blanks, so the six option
    // characters are cut out for comparison.
    static std::string opt(int i) { return scf_control.scf_opt(i).substr(0, 6); }
};

// Converts two hexadecimal digits at a time, so "28000000" becomes the bytes 40, 0, 0, 0. An odd
// digit at the end is dropped, and std::stoi throws when a pair does not start with a hexadecimal
// digit.
std::vector<unsigned char> from_hex(const std::string& h) {
    std::vector<unsigned char> v;
    for (std::size_t i = 0; i + 1 < h.size(); i += 2)
        v.push_back(static_cast<unsigned char>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return v;
}

// Follows one helium level from deck to modules to file and back: first the defaults and derived
// masses, then the byte layout of the four records, and last a read and rewrite that has to
// reproduce the same bytes.
TEST_F(ScfInput, HeliumDefaultsMassesAndFile) {
    helium();
    run(std::string(test::kScfRecords) + test::kRadialOutputEnd);

    // Free-format mass lines, as gfortran's list-directed output prints them.
    for (const char* l : {"  amnuc=   4.0026032541500003     ", "  amass=   7294.2993620005482     ",
                          "  b=   7295.2993620005482     ", "  eb=   7295.2993620005482     "})
        EXPECT_TRUE(has_line(l)) << l << "\n" << listing_text();
    // The expected masses hang together: 4.00260325415 / 0.0005485799109334434 is 7296.2993620,
    // less 2 is amass 7294.2993620, and plus 1 is b and eb, 7295.2993620. The reduced mass is then
    // eb / (eb + 1) = 0.99986294422. The tolerance of 1e-15 relative leaves room for a few
    // rounding steps only.
    EXPECT_NEAR(nucleus_param.redm_el, 0.9998629442200236, 1e-15 * 0.9998629442200236);
    EXPECT_EQ(nucleus_param.redm_ex, 0.0);
    EXPECT_DOUBLE_EQ(nucleus_param.amass, 7295.299362000548 * 0.0005485799109334434);

    const scf_step& st = scf_steps.step(1);
    EXPECT_EQ(scf_control.nbstep, 1);
    EXPECT_EQ((std::vector<int>{st.meth_sw, st.offd_sw, st.iter_fac}), (std::vector<int>{1, 1, 50}));
    EXPECT_EQ((std::vector<double>{st.zstep, st.thresh, st.cmix, st.xscale_coul, st.xscale_breit}),
              (std::vector<double>{2.0, 1e-6, 1.0, 1.0, 1.0}));
    EXPECT_EQ(scf_control.ifrozen(1), 0);
    EXPECT_EQ(Mod_ScfState.zhyd(1), 2.0);
    EXPECT_EQ(Mod_ScfState.ido(1), 1);
    EXPECT_EQ(opt(1), "100000");
    EXPECT_EQ(Mod_ScfState.conv_orb(1, 1), 0.5);
    // The starting energy is the hydrogenic -Z^2 mu / (2 n^2), here with Z = 2, n = 1 and the
    // reduced mass just checked. Exact equality works because the expression is evaluated in the
    // same way.
    EXPECT_EQ(Mod_OrbStore.wfpq(1).en, -4.0 * nucleus_param.redm_el / 2.0);
    EXPECT_EQ(Mod_ScfState.iorb_flag(1), -1);
    EXPECT_EQ(scf_control.iodl, 0);
    EXPECT_EQ(level_state.cw(1), 1.0);
    EXPECT_EQ((std::vector<int>{scf_control.nlec, scf_control.nec, scf_control.nsat_max,
                                Mod_ConfigParam.neigv}),
              (std::vector<int>{0, 1, 40, 1}));
    EXPECT_EQ(io_units.iscr_scfin, io_units.iscr0 + 9);
    EXPECT_TRUE(fio::is_open(io_units.iwfout));  // nec 1: the output wavefunction file
    EXPECT_EQ(Mod_TracErr.nsub, 0);              // in4_kwrvzoq popped

    // Record 1 byte for byte as gfortran writes it; records 2 and 3 by their layout.
    const auto rec = records();
    EXPECT_EQ(rec[0], from_hex("000000000000000000000000010000000000000001000000000000002800000000"
                               "000000000000000100000000000000f168e388b5f8d43e000000000000594000"
                               "000080b5f8e43e00000000"));
    // The record has room for 20 steps whatever nbstep is: 3 factors, 2 reals and 3 integers per
    // step, followed by 130 integers. Only zhyd at the end has the length of the actual orbital
    // list, 1 here, so the size of the record varies with the level.
    ASSERT_EQ(rec[1].size(), 60u * 8 + 40 * 8 + 60 * 4 + 130 * 4 + 1 * 8);
    ASSERT_EQ(rec[2].size(), 4u + 130 * 4 + 130 * 8 + 3 * 8 + 4 + 4 + 130 * 4);
    ASSERT_EQ(rec.size(), 4u);  // record 4: B-spline solver roots and CI basis
    ASSERT_EQ(rec[3].size(), (1u + 130 + 2 + 130) * 4);
    // The offsets follow from those lengths. The 60 factors end at byte 480, the 40 reals at 800
    // and the 60 integers at 1040; the 130 integers after them put zhyd(1) at 1560. Charge and
    // threshold of step 1 are neighbours at 480 and 488, so the values are stored step by step and
    // not one array per quantity.
    EXPECT_EQ(r8_at(rec[1], 0), 1.0);              // step 1 first factor
    EXPECT_EQ(r8_at(rec[1], 480), 2.0);            // step 1 nuclear charge
    EXPECT_EQ(r8_at(rec[1], 488), 1e-6);           // step 1 threshold
    EXPECT_EQ(i4_at(rec[1], 800 + 8), 50);         // step 1 third integer
    EXPECT_EQ(r8_at(rec[1], 800 + 240 + 520), 2.0);  // zhyd(1)
    EXPECT_EQ(i4_at(rec[2], 0), 1);                // ido(1)
    // ido takes 4 bytes for the single orbital and 130 integers take 520, so the option strings
    // start at 524. They are 130 strings of 8 characters, 1040 bytes, which puts the three
    // convergence weights at 1564, the multiplier code at 1588 and the orbital flag at 1592.
    EXPECT_EQ(std::string(rec[2].begin() + 524, rec[2].begin() + 532), "100000  ");
    EXPECT_EQ(r8_at(rec[2], 524 + 1040), 0.5);     // conv_orb(1, 1)
    EXPECT_EQ(i4_at(rec[2], 524 + 1040 + 24), -2); // lagcode(1, 1)
    EXPECT_EQ(i4_at(rec[2], 524 + 1040 + 28), -1); // iorb_flag(1)

    // Read back into cleared modules and written again: the same bytes.
    scf_control = {};
    scf_misc = {};
    scf_steps = {};
    // The value 7 differs from what the first read left in these arrays, so an element that
    // READ_SCF_INPUT failed to restore would show up in the rewritten bytes.
    Mod_ScfState.ido.fill(7);
    Mod_ScfState.zhyd.fill(7.0);
    Mod_ScfState.conv_orb.fill(7.0);
    Mod_ScfState.lagcode.fill(7);
    Mod_ScfState.iorb_flag.fill(7);
    READ_SCF_INPUT(Mod_ScfState.ido, Mod_ScfState.zhyd);
    EXPECT_EQ(scf_control.nec, 1);
    // The second copy goes to a scratch file 20 units higher, which keeps it apart from the first.
    // The unit number must be moved after the open, because both WRITE_SCF_INPUT and records() go
    // through iscr_scfin.
    ASSERT_EQ(fio::open(io_units.iscr_scfin + 20, "", fio::Status::Scratch, fio::Form::Unformatted), 0);
    io_units.iscr_scfin += 20;
    WRITE_SCF_INPUT(Mod_ScfState.ido, Mod_ScfState.zhyd);
    EXPECT_EQ(records(), rec);
}

// The defaults and clamps of the SCF input, one deck each.
TEST_F(ScfInput, DefaultsAndClamps) {
    // Two CSFs that share a full 1s and differ in their open shell, 2s in the first and 3s in the
    // second. All three orbitals have kappa -1, so each of the three pairs can need an
    // off-diagonal multiplier.
    const std::vector<Orb> two_csf = {{"1s", 1, -1, {2, 2}}, {"2s", 2, -1, {1, 0}}, {"3s", 3, -1, {0, 1}}};
    std::string twenty = "20";
    // Twenty is the largest accepted number of steps; 21 is rejected in BadInputStops. The eight
    // items of a step line are, in order, meth_sw, offd_sw, iter_fac, zstep, thresh, cmix,
    // xscale_coul and xscale_breit.
    for (int s = 0; s < 20; ++s) twenty += "\n    1 1 50 2 1e-6 1 1 1";
    // A case builds the level in setup, edits the default records in input and looks at the
    // modules in check. The steps are separate functions because the level has to exist before the
    // stage runs and the checks need its results.
    struct Case {
        const char* name;
        std::function<void()> setup;
        std::function<void(Scf&)> input;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"two CSFs, five default steps", [&] { level(two_csf, 2, 4.0, 2); }, [](Scf&) {},
         [] {
             // A steps record of 0 gives five steps for two CSFs, with the threshold falling by a
             // factor of ten from 1e-2 to 1e-6, where the single CSF of helium gets one step at
             // 1e-6 straight away.
             EXPECT_EQ(scf_control.nbstep, 5);
             std::vector<double> th;
             for (int s = 1; s <= 5; ++s) th.push_back(scf_steps.step(s).thresh);
             EXPECT_EQ(th, (std::vector<double>{1e-2, 1e-3, 1e-4, 1e-5, 1e-6}));
             EXPECT_EQ(level_state.cw(1), 0.0);
             // 1s full in both CSFs; the three s pairs all involve an open orbital.
             EXPECT_EQ(Mod_ScfState.iorb_flag(1), -1);
             EXPECT_EQ(Mod_ScfState.iorb_flag(2), 1);
             EXPECT_EQ(scf_control.iodl, 3);
             EXPECT_EQ(opt(3), "401110");  // n above the first configuration's largest n
         }},
        {"twenty steps accepted", [&] { helium(); }, [&](Scf& s) { s.steps = twenty; },
         [] {
             EXPECT_EQ(scf_control.nbstep, 20);
             EXPECT_EQ(scf_steps.step(20).iter_fac, 50);
         }},
        {"negative iteration factor kept", [&] { helium(); },
         [](Scf& s) { s.steps = "1\n    1 1 -3 2 1e-6 1 1 1"; },
         [] { EXPECT_EQ(scf_steps.step(1).iter_fac, -3); }},
        {"step factors 0 and 1.5", [&] { helium(); },
         [](Scf& s) { s.steps = "2\n    1 1 50 2 1e-6 0 0 0\n    -1 0 30 2. 1e-7 1.5 1.5 1.5"; },
         [] {
             // The factors are treated differently at zero. A cmix of 0 becomes 1, while 0 for the
             // Coulomb or Breit scale is kept and switches that factor to zero. Values above 1,
             // such as 1.5, are brought down to 1 for all three.
             const scf_step& a = scf_steps.step(1);
             const scf_step& b = scf_steps.step(2);
             EXPECT_EQ((std::vector<double>{a.cmix, a.xscale_coul, a.xscale_breit}),
                       (std::vector<double>{1.0, 0.0, 0.0}));
             EXPECT_EQ((std::vector<double>{b.cmix, b.xscale_coul, b.xscale_breit}),
                       (std::vector<double>{1.0, 1.0, 1.0}));
             EXPECT_EQ(b.meth_sw, -1);
             EXPECT_EQ(b.thresh, 1e-7);
         }},
        {"iscf -1 freezes every orbital", [&] { level(two_csf, 2, 4.0, 2); },
         [](Scf& s) { s.iscf = "-1 :"; },
         [] {
             for (int i = 1; i <= 3; ++i) EXPECT_EQ(scf_control.ifrozen(i), -1) << i;
         }},
        {"iscf 1 freezes the listed orbitals", [&] { level(two_csf, 2, 4.0, 2); },
         [](Scf& s) {
             s.iscf = "1 :";
             s.frozen = "1s 3s :";
         },
         [] {
             EXPECT_EQ((std::vector<int>{scf_control.ifrozen(1), scf_control.ifrozen(2),
                                         scf_control.ifrozen(3)}),
                       (std::vector<int>{-1, 0, -1}));
         }},
        {"unstarred label freezes both j subshells",
         [&] { level({{"2p*", 2, 1, {2}}, {"2p", 2, -2, {2}}, {"3p", 3, -2, {0}}}, 10, 20.0, 4); },
         [](Scf& s) {
             // The list here has no colon, so it runs on to the next line and is closed by "end";
             // the neighbouring cases close theirs with a colon. Both endings have to leave the
             // reader at the record that follows.
             s.iscf = "1 :";
             s.frozen = "2p\nend";
         },
         [] {
             EXPECT_EQ((std::vector<int>{scf_control.ifrozen(1), scf_control.ifrozen(2),
                                         scf_control.ifrozen(3)}),
                       (std::vector<int>{-1, -1, 0}));
         }},
        {"starred label freezes that subshell only",
         [&] { level({{"2p*", 2, 1, {2}}, {"2p", 2, -2, {2}}, {"3p", 3, -2, {0}}}, 10, 20.0, 4); },
         [](Scf& s) {
             s.iscf = "1 :";
             s.frozen = "2p* :";
         },
         [] {
             EXPECT_EQ((std::vector<int>{scf_control.ifrozen(1), scf_control.ifrozen(2),
                                         scf_control.ifrozen(3)}),
                       (std::vector<int>{-1, 0, 0}));
         }},
        {"screening 1.5 for Z = 10, digits 4 0 1, weight",
         [&] { level({{"1s", 1, -1, {2}}, {"2s", 2, -1, {1}}}, 10, 20.0, 3); },
         [](Scf& s) { s.orbopts = "y\n    1s 2 1.5 :\n    :\n    2s 1 4 0 1 0 0 0 0.25 :\nend"; },
         [] {
             EXPECT_EQ(Mod_ScfState.zhyd(1), 8.5);
             EXPECT_EQ(Mod_ScfState.zhyd(2), 10.0);
             EXPECT_EQ(Mod_ScfState.ido(1), 2);
             EXPECT_EQ(opt(1), "100000");
             EXPECT_EQ(opt(2), "401010");
             EXPECT_EQ(scf_control.l_opt5(2), 0);
             EXPECT_EQ(Mod_ScfState.conv_orb(1, 2), 0.25);
             EXPECT_EQ(Mod_ScfState.conv_orb(1, 1), 0.5);
         }},
        {"B-spline solver, run number, end record after the items",
         [&] { level({{"1s", 1, -1, {2}}, {"2s", 2, -1, {1}}}, 10, 20.0, 3); },
         [](Scf& s) { s.orbopts = "y\n    1s 0 5 :\n    2s 3 4 5 1 1 1 1 1 2\nend"; },
         [] {
             EXPECT_EQ(spl_options.nspl_scf, 2);
             EXPECT_EQ(spl_options.iasolv(1), 1);
             EXPECT_EQ(spl_options.iasolv(2), 2);
             EXPECT_EQ(opt(1), "500000");
             EXPECT_EQ(opt(2), "511101");
             EXPECT_EQ(scf_control.l_opt5(2), 1);
             EXPECT_EQ(Mod_ScfState.ido(1), 1);
             EXPECT_EQ(scf_control.lecrun(2), 4);
         }},
        {"new convergence parameters, magnetic option, multiplier codes",
         [&] { level(two_csf, 2, 4.0, 2); },
         [](Scf& s) {
             // Of these items the second is the default starting kind, the fourth nec, the fifth
             // sw_dw and the sixth the step limit, so 3 and 25 end in sw_dw and nsat_max.
             s.iscf = "0 1 0 0 3 25 1 7 :";
             s.mag = "y";
             s.conv = "y 1e-7 50";
             s.lag = "y\n    1e-4\n    2s 3s 3\n    3s 2s -1\nend";
         },
         [] {
             EXPECT_TRUE(scf_control.lmag_opt);
             EXPECT_EQ(scf_control.DEmax, 1e-7);
             EXPECT_EQ(scf_control.scale, 50.0);
             EXPECT_EQ(scf_control.nsat_max, 25);
             EXPECT_EQ(scf_control.sw_dw, 3);
             EXPECT_EQ(scf_misc.iprt_int, 1);
             EXPECT_EQ(scf_control.sw_acc, 1);
             EXPECT_EQ(scf_control.eps_lag, 1e-4);
             // A multiplier code belongs to an ordered pair: 2s 3s and 3s 2s are set apart to 3
             // and -1, and a pair that is not listed keeps the default -2.
             EXPECT_EQ(Mod_ScfState.lagcode(2, 3), 3);
             EXPECT_EQ(Mod_ScfState.lagcode(3, 2), -1);
             EXPECT_EQ(Mod_ScfState.lagcode(1, 2), -2);
         }},
        {"muonic carbon, muon alone", [&] {
             level({{"1s@]", 1, -1, {1}, kDifExotic, 1}}, 6, 12.0, 1);
             // Set after level(), which fills the nucleus but leaves the exotic particle alone.
             // With the muon as the sole particle the electron reduced mass stays 0 and the energy
             // is scaled by the muon's.
             nucleus_param.iparti = 1;
         },
         [](Scf&) {},
         [] {
             EXPECT_NEAR(nucleus_param.redm_ex, 204.83160020648583, 1e-15 * 204.83160020648583);
             EXPECT_EQ(nucleus_param.redm_el, 0.0);
             EXPECT_EQ(Mod_OrbStore.wfpq(1).en, -36.0 * nucleus_param.redm_ex / 2.0);
             EXPECT_EQ(opt(1), "100000");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The test framework has already run SetUp once, so each case first tears down and then
        // sets up; the last case is torn down by the framework.
        TearDown();
        SetUp();
        c.setup();
        Scf s;
        c.input(s);
        s.tail = "sentinel";
        run(s.text());
        c.check();
        EXPECT_EQ(Mod_TracErr.nerr, 0) << listing_text();
        // The whole block was read: the next field is the one after it.
        int at_end = 0, nlen = 0;
        // Reads one more field after the stage has finished. If the stage stopped short or read
        // too far for the options of a case, something other than the sentinel would come back,
        // which catches a wrong record count that the module values might not reveal.
        FIN_CH(at_end, 1, nlen);
        EXPECT_EQ(current_field(), "sentinel");
    }
}

TEST_F(ScfInput, VirtualOrbitalsOfConfigurationInteraction) {
    level({{"1s", 1, -1, {2}}, {"2s", 2, -1, {1}}, {"3s", 3, -1, {0}}, {"4s", 4, -1, {0}},
           {"3p", 3, -2, {0}}},
          3, 7.0, 3);
    run_options.iener = 3;
    run_options.ispl_ci = 1;
    Scf s;
    s.iscf = "1 :";  // forced to -1: no freeze list
    // The lag string also carries the records that follow it in this mode: 40 B-splines, order 7
    // and the first virtual orbital, 3s. Naming 3s marks 4s too, which has the same kappa and a
    // larger n, and both get starting kind 4, while 3p with another kappa keeps kind 1.
    s.lag = "n\n    40\n    7\n    3s\nend";
    run(s.text());
    EXPECT_EQ(Mod_ConfigParam.neigv, -1);
    EXPECT_EQ(scf_control.iscf, -1);
    EXPECT_EQ(scf_control.icmul, 0);
    EXPECT_EQ(rci_basis.ns, 40);
    EXPECT_EQ(rci_basis.nsk, 7);
    const std::vector<std::string> want = {
        "  Number of BSplines:          40",
        "  Spline order:           7",
        "  i got a new orbital:     3s  kappa =          -1  n =           3  norrci =           1",
        "  ior =           1  label =     1s  ido =            1  numfil =           0  wfpq%np =           0",
        "  ior =           3  label =     3s  ido =            4  numfil =           0  wfpq%np =        2001",
        "  ior =           4  label =     4s  ido =            4  numfil =           0  wfpq%np =        2001",
        "  ior =           5  label =     3p  ido =            1  numfil =           0  wfpq%np =           0"};
    for (const std::string& l : want) EXPECT_TRUE(has_line(l)) << l << "\n" << listing_text();
    EXPECT_EQ(opt(3), "000000");
    EXPECT_EQ(opt(2), "100000");
    EXPECT_EQ(scf_control.ifrozen(4), -1);
}

// Bad input ends the run with its report.
TEST_F(ScfInput, BadInputStops) {
    std::string steps21 = "21";
    struct Case {
        const char* name;
        std::function<void(Scf&)> input;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"iteration factor 0", [](Scf& s) { s.steps = "2\n    1 1 50 2 1e-6 1 1 1\n    1 1 0 2 1e-6 1 1 1"; },
         {"           0 was the value of the integer variable iter_fac",
          " The iteration factor of an SCF step must not be 0"}},
        {"nbstep 21", [&](Scf& s) { s.steps = steps21; },
         {"          21 was the value of the integer variable nbstep", " Value of NBSTEP too large"}},
        {"screening 10 for Z = 10", [](Scf& s) { s.orbopts = "y\n    1s 2 10 :\nend"; },
         {" Hydrogenic nuclear charge is negative"}},
        {"freeze list", [](Scf& s) {
             s.iscf = "1 :";
             s.frozen = "3d :";
         },
         {"      3d  was the value of the character variable laboi", " No orbitals with this label"}},
        {"options", [](Scf& s) { s.orbopts = "y\n    2p 1 :\nend"; },
         {"      2p  was the value of the character variable laboi", " No orbital with this label"}},
        {"multiplier", [](Scf& s) { s.lag = "y\n    1e-5\n    1s 5g 1\nend"; },
         {" Orbital label not found to modify Lagrange parameter"}},
        {"no state label", [](Scf& s) { s.neigv = "0 :"; },
         {" Unable to read state label for which convergence is to be achieved"}},
        {"neigv above nconf", [](Scf& s) { s.neigv = "-2"; },
         {"          -2 was the value of the integer variable neigv", " Absolute value greater than nconf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        level({{"1s", 1, -1, {2}}, {"2s", 2, -1, {1}}}, 10, 20.0, 3);
        Scf s;
        c.input(s);
        deck(s.text());
        KRV_EXPECT_FATAL(SCF_STAGE_INPUT(1));
        for (const std::string& l : c.lines) EXPECT_TRUE(has_line(l)) << l << "\n" << listing_text();
    }
    TearDown();
    SetUp();
    level({{"1s", 1, -1, {2}}}, 2, 4.0, 2);
    run_options.iener = 2;
    deck("    0 all\n");
    // Calls the eigenstate reader on its own, so one record is enough for the deck. "0 all" leaves
    // neigv at zero, which mode 2 does not accept.
    KRV_EXPECT_FATAL(IN3_KWRVZOQ(1));
    EXPECT_TRUE(has_line(" For EAL (Extended Average Level) mode neigv must not be zero")) << listing_text();
}

// Selection by level label: the levels [2P3/2]#1, [2D3/2]#1, [2P3/2]#2, [4S3/2]#1.
class Selection : public ScfInput {
protected:
    // The base SetUp has to run first because it clears Mod_JEigen, which is filled here. The four
    // CSFs give four eigenstates, and label k names eigenstate k.
    void SetUp() override {
        ScfInput::SetUp();
        level({{"2p", 2, -2, {3, 3, 3, 3}}}, 6, 12.0, 3);
        Mod_JEigen.lablev.allocate(4);
        const char* labels[] = {"[2P3/2]#1", "[2D3/2]#1", "[2P3/2]#2", "[4S3/2]#1"};
        for (int k = 1; k <= 4; ++k) Mod_JEigen.lablev(k) = lab18(labels[k - 1]);
    }
};

TEST_F(Selection, LabelsAndNumbers) {
    struct Case {
        const char* input;
        int neigv, nb;
        std::vector<int> ind;
    };
    const std::vector<Case> cases = {
        {"    3\n", 3, 0, {}},
        {"    0 [2p3/2]#2\n", 2, 2, {1, 3}},
        {"    0 [4S3/2]#1\n", 1, 1, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        deck(c.input);
        IN3_KWRVZOQ(1);
        EXPECT_EQ(Mod_ConfigParam.neigv, c.neigv);
        EXPECT_EQ(eig_loop.neigv_lev(1), c.neigv);
        EXPECT_EQ(Mod_ConfigParam.nb_neigvsel, c.nb);
        EXPECT_EQ(eig_loop.lloop_lev(1), 0);
        std::vector<int> ind;
        for (int k = 1; k <= c.nb; ++k) ind.push_back(Mod_LevLoop.neigvsel_ind(k));
        EXPECT_EQ(ind, c.ind);
        // There is no TearDown between these cases, so the deck unit is closed and the buffered
        // line dropped by hand; otherwise text of the old deck could be taken for the next one.
        fio::close(io_units.iin);
        input_buffer = {};
    }
    EXPECT_EQ(Mod_ConfigParam.labsel, lab18("[4S3/2]#1"));
    EXPECT_EQ(Mod_ConfigParam.labsel_base, lab18("[4S3/2]"));
}

TEST_F(Selection, RejectedLabels) {
    struct Case {
        const char* input;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"    0 [2p1/2]#1\n",
         {"          [2P1/2]#1 was the value of the character variable labsel",
          " Label of state selected for convergence does not exist"}},
        {"    0 [2P3/2]#3\n", {" Selected energy position for convergence in error"}},
        {"    0 [2P3/2]\n", {" Label of state selected for convergence does not exist"}},
        {"    0 #1\n", {" Label of state selected for convergence does not exist"}},
        {"    5\n", {" Absolute value greater than nconf"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        TearDown();
        SetUp();
        deck(c.input);
        KRV_EXPECT_FATAL(IN3_KWRVZOQ(1));
        for (const std::string& l : c.lines) EXPECT_TRUE(has_line(l)) << l << "\n" << listing_text();
    }
}

TEST_F(Selection, PassTables) {
    struct Case {
        const char* name;
        int nlev;
        std::string deck;
        int nconf2;
        // One inner list per pass. The eigenstate of level 1 changes fastest, and a level with a
        // fixed state repeats its number, so 4 looping states against 2 give 8 passes and against
        // a fixed one give 4.
        std::vector<std::vector<int>> table;  // columns (level 1, level 2)
    };
    const std::vector<Case> cases = {
        {"one state, all", 1, "    0 all\n", 0, {{1}, {2}, {3}, {4}}},
        {"level 1 loops, level 2 fixed", 2, "    0 ALL\n    2\n", 3, {{1, 2}, {2, 2}, {3, 2}, {4, 2}}},
        {"both loop", 2, "    0 all\n    0 all\n", 2,
         {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {1, 2}, {2, 2}, {3, 2}, {4, 2}}},
        {"level 2 loops", 2, "    3\n    0 All\n", 2, {{3, 1}, {3, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        state_pair.nlev = c.nlev;
        deck(c.deck);
        IN3_KWRVZOQ(1);
        if (c.nlev == 2) {
            // With two levels the table has to wait until both selections are known. The CSF count
            // is global, so it must be switched to that of level 2 before the second call, as it
            // sets how many states that level loops over.
            EXPECT_FALSE(eig_loop.lneigv_ar);
            Mod_ConfigParam.nconf = c.nconf2;
            IN3_KWRVZOQ(2);
        }
        ASSERT_TRUE(eig_loop.lneigv_ar);
        ASSERT_EQ(eig_loop.npass, static_cast<int>(c.table.size()));
        std::vector<std::vector<int>> got;
        for (int p = 1; p <= eig_loop.npass; ++p) {
            std::vector<int> col;
            for (int r = 1; r <= c.nlev; ++r) col.push_back(Mod_LevLoop.neigv_ar(r, p));
            got.push_back(col);
        }
        EXPECT_EQ(got, c.table);
    }
    // Three and two eigenstates: the passes of a two-state case.
    TearDown();
    SetUp();
    state_pair.nlev = 2;
    Mod_ConfigParam.nconf = 3;
    deck("    0 all\n    0 all\n");
    IN3_KWRVZOQ(1);
    Mod_ConfigParam.nconf = 2;
    IN3_KWRVZOQ(2);
    std::vector<int> row1, row2;
    for (int p = 1; p <= eig_loop.npass; ++p) {
        row1.push_back(Mod_LevLoop.neigv_ar(1, p));
        row2.push_back(Mod_LevLoop.neigv_ar(2, p));
    }
    EXPECT_EQ(row1, (std::vector<int>{1, 2, 3, 1, 2, 3}));
    EXPECT_EQ(row2, (std::vector<int>{1, 1, 1, 2, 2, 2}));
}

// A later pass reads the level's SCF-input file and its own label selection back, whatever the
// other level selected in between.
TEST_F(Selection, LaterPassRestoresTheLevelsOwnInput) {
    state_pair.nlev = 2;
    Scf one;
    one.neigv = "0 [2p3/2]#2";
    one.conv = "y 2e-7 :";
    Scf two;
    two.neigv = "0 all";
    two.iscf = "0 1 0 0 :";
    // Both blocks stand in one deck, and the second first-pass call goes on reading where the
    // first one stopped, so the levels have to be processed in this order.
    deck(one.text() + two.text());
    SCF_STAGE_INPUT(1);
    const auto rec1 = records();
    SCF_STAGE_RELEASE();
    eig_loop.lfirst_lev(1) = 0;
    // After this change a new search for [2P3/2] would find eigenstate 3 alone. The list {1, 3}
    // expected further down can therefore come only from the selection kept for level 1.
    Mod_JEigen.lablev(1) = lab18("[2D3/2]#2");  // level 2's labels
    SCF_STAGE_INPUT(2);
    SCF_STAGE_RELEASE();
    eig_loop.lfirst_lev(2) = 0;
    ASSERT_EQ(eig_loop.npass, 4);
    EXPECT_EQ(Mod_ConfigParam.nb_neigvsel, 0);

    // Level 1 has a fixed state and level 2 loops over four, which makes four passes. On the third
    // one level 1 must still get neigv 2, its position among the selected labels, and level 2 gets
    // 3.
    eig_loop.ipass = 3;
    SCF_STAGE_INPUT(1);
    EXPECT_EQ(io_units.iscr_scfin, io_units.iscr0 + 9);
    EXPECT_EQ(Mod_ConfigParam.neigv, 2);
    EXPECT_EQ(Mod_ConfigParam.nb_neigvsel, 2);
    EXPECT_EQ((std::vector<int>{Mod_LevLoop.neigvsel_ind(1), Mod_LevLoop.neigvsel_ind(2)}),
              (std::vector<int>{1, 3}));
    EXPECT_EQ(Mod_ConfigParam.labsel, lab18("[2P3/2]#2"));
    EXPECT_EQ(scf_control.DEmax, 2e-7);
    EXPECT_EQ(scf_control.nec, 1);
    EXPECT_EQ(records(), rec1);
    SCF_STAGE_RELEASE();
    EXPECT_FALSE(Mod_LevLoop.neigvsel_ind.allocated());

    SCF_STAGE_INPUT(2);
    EXPECT_EQ(Mod_ConfigParam.neigv, 3);
    EXPECT_EQ(Mod_ConfigParam.nb_neigvsel, 0);
    EXPECT_EQ(scf_control.nec, 0);
    EXPECT_EQ(scf_control.DEmax, 5e-6);
}

// A counted error pending when the SCF input is read: the whole block is read and the file is
// written, so that a later pass finds it complete.
TEST_F(ScfInput, PendingErrorStillWritesTheFile) {
    helium();
    Mod_TracErr.nerr = 1;
    Scf s;
    // The threshold 1e-8 differs from the default 1e-6, so finding it after scf_steps is cleared
    // shows that this deck's step went through the file.
    s.steps = "1\n    1 1 20 2 1e-8 1 1 1";
    s.tail = "sentinel";
    run(s.text());
    int at_end = 0, nlen = 0;
    FIN_CH(at_end, 1, nlen);
    EXPECT_EQ(current_field(), "sentinel");
    scf_steps = {};
    READ_SCF_INPUT(Mod_ScfState.ido, Mod_ScfState.zhyd);
    EXPECT_EQ(scf_steps.step(1).thresh, 1e-8);
    EXPECT_EQ(Mod_TracErr.nerr, 1);
}

// Configuration interaction follows its eigenstate with a negative neigv, on the looping passes
// that take it from the pass table as well.
TEST_F(ScfInput, ConfigurationInteractionKeepsTheSignOnLaterPasses) {
    level({{"1s", 1, -1, {2, 2}}, {"2s", 2, -1, {1, 0}}, {"3s", 3, -1, {0, 1}}}, 3, 7.0, 3);
    run_options.iener = 3;
    Scf s;
    s.neigv = "0 all";
    run(s.text());
    EXPECT_EQ(Mod_ConfigParam.neigv, -1);
    ASSERT_EQ(eig_loop.npass, 2);
    SCF_STAGE_RELEASE();
    eig_loop.lfirst_lev(1) = 0;
    eig_loop.ipass = 2;
    SCF_STAGE_INPUT(1);
    // The pass table supplies 2 for the second pass, and the sign is put on afterwards. The
    // default iscf of 0 in the records is likewise overridden by -1 on both passes.
    EXPECT_EQ(Mod_ConfigParam.neigv, -2);
    EXPECT_EQ(scf_control.iscf, -1);
}

// The default starting kind and the step limit have no default of their own: left out, they
// keep what the previous level left; 0 or less gives 1 and 40.
TEST_F(ScfInput, OmittedKindAndStepLimitKeepThePreviousLevels) {
    helium();
    state_pair.nlev = 2;
    Scf one, two, three;
    one.iscf = "0 3 0 1 0 25 :";
    two.iscf = "0 :";
    three.iscf = "0 0 0 1 0 -1 :";
    deck(one.text() + two.text() + three.text());
    struct Step {
        int ilev, ido_def, nsat_max;
    };
    // The third block is read as level 1 of a new case, with the modules deliberately left
    // uncleared. The second block stops after its first item and so inherits 3 and 25; the third
    // gives 0 and -1 explicitly and gets 1 and 40.
    for (const Step& st : {Step{1, 3, 25}, Step{2, 3, 25}, Step{1, 1, 40}}) {
        SCOPED_TRACE(st.ilev);
        fio::close(io_units.iscr0 + kScfInputUnitOffset + st.ilev);  // a new case for the last one
        eig_loop.lfirst_lev(st.ilev) = 1;
        SCF_STAGE_INPUT(st.ilev);
        EXPECT_EQ(scf_control.ido_def, st.ido_def);
        EXPECT_EQ(Mod_ScfState.ido(1), st.ido_def);
        EXPECT_EQ(scf_control.nsat_max, st.nsat_max);
        EXPECT_EQ(solver_state.max_eadj, st.nsat_max);
        SCF_STAGE_RELEASE();
    }
    EXPECT_EQ(Mod_TracErr.nerr, 0) << listing_text();
}

// The step limit reaches the solvers on the first pass and again when a later pass replays the
// level's SCF-input file.
TEST_F(ScfInput, StepLimitReachesTheSolversOnEveryPass) {
    helium();
    Scf one;
    one.iscf = "0 1 0 0 0 25 :";
    deck(one.text());
    SCF_STAGE_INPUT(1);
    EXPECT_EQ(solver_state.max_eadj, 25);
    SCF_STAGE_RELEASE();
    // Overwrites the solver's copy so that the 25 checked below has to be set again by the
    // replayed input and cannot be left from the first pass.
    solver_state.max_eadj = 7;
    eig_loop.lfirst_lev(1) = 0;
    eig_loop.ipass = 2;
    SCF_STAGE_INPUT(1);
    EXPECT_EQ(solver_state.max_eadj, 25);
    SCF_STAGE_RELEASE();
    EXPECT_EQ(Mod_TracErr.nerr, 0) << listing_text();
}

// A later pass of level 1 uses the masses of its own particle number, not those the other level
// of the case left; the mass lines are written on the first passes only.
TEST_F(ScfInput, LaterPassDerivesTheLevelsOwnMasses) {
    helium();
    state_pair.nlev = 2;
    deck(std::string(test::kScfRecords) + test::kScfRecords);
    SCF_STAGE_INPUT(1);
    const double redm_el = nucleus_param.redm_el, amass = nucleus_param.amass;
    SCF_STAGE_RELEASE();
    eig_loop.lfirst_lev(1) = 0;
    // The particle number enters the mass seen by one electron: with a single electron there is no
    // other one to add to the nucleus, so the reduced mass comes out different from that of the
    // atom.
    level_state.npart_lev = 1;  // level 2: the ion
    SCF_STAGE_INPUT(2);
    SCF_STAGE_RELEASE();
    eig_loop.lfirst_lev(2) = 0;
    EXPECT_NE(nucleus_param.redm_el, redm_el);
    level_state.npart_lev = 2;
    eig_loop.ipass = 2;
    SCF_STAGE_INPUT(1);
    EXPECT_EQ(nucleus_param.redm_el, redm_el);
    EXPECT_EQ(nucleus_param.amass, amass);
    SCF_STAGE_RELEASE();
    int mass_lines = 0;
    // The comparison gives 1 for a line that starts with the text and 0 otherwise. Three inputs
    // were processed, but the third was a later pass, so two lines are expected.
    for (const std::string& l : listing_lines()) mass_lines += l.rfind("  amnuc=", 0) == 0;
    EXPECT_EQ(mass_lines, 2);
}

}  // namespace
}  // namespace krv
