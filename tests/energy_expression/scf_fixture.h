#pragma once
// A level set directly in the modules (orbitals, CSF occupations, exclusion flags, SCF state),
// with its energy-expression file written by the test, formatted or unformatted, in the form
// the builder writes it, and the level's SCF-input file open.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_scfstate.h"
#include "Prg_KWRVZOQ/modules/reset_modules.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "tests/configurations/deck_fixture.h"

namespace krv::test {

// One orbital: typed label (1s, 2p*, ...), n, kappa, occupation in each CSF.
struct LevelOrb {
    std::string label;
    int n, kappa;
    std::vector<int> occ;
    int kind = 0;
};

// One coefficient of the energy-expression file, with its four key orbitals (file numbers).
struct FileEntry {
    char tag;        // f g r o (Coulomb block), m, t
    double c1;
    int i, j, k;
    int o[4];
    double c2 = 0.0;  // magnetic entries
};

inline std::string lab8(const std::string& typed) {
    const bool star = typed.back() == '*';
    const std::size_t end = star ? 8 : 7;
    std::string l(8, ' ');
    l.replace(end - typed.size(), typed.size(), typed);
    return l;
}

class ScfLevelTest : public testing::DeckTest {
protected:
    void SetUp() override {
        DeckTest::SetUp();
        reset_modules();
        Mod_CfgList.lsqnur.allocate(maxorb);
        Mod_TracErr.track_alloc = 0;
        io_units.iscr_scfin = io_units.iscr0 + 9;
        ASSERT_EQ(fio::open(io_units.iscr_scfin, "", fio::Status::Scratch, fio::Form::Unformatted), 0);
    }
    void TearDown() override {
        reset_modules();
        DeckTest::TearDown();
    }
    // A fresh start inside a test: modules, listing, trace state and an empty SCF-input file.
    void fresh() {
        reset_modules();
        Mod_CfgList.lsqnur.allocate(maxorb);
        fresh_listing();
        reset_input_buffer();
        Mod_TracErr.track_alloc = 0;
        ASSERT_EQ(fio::open(io_units.iscr_scfin, "", fio::Status::Scratch, fio::Form::Unformatted), 0);
    }

    // The level: orbitals 1..n in this order, CSFs 1..nconf; excl lists excluded CSFs.
    void level(const std::vector<LevelOrb>& orbs, const std::vector<int>& excl = {}) {
        const int n = static_cast<int>(orbs.size());
        const int nconf = static_cast<int>(orbs[0].occ.size());
        Mod_deforbit.norb = n;
        Mod_ConfigParam.nconf = nconf;
        Mod_CfgList.norcon.allocate(n, nconf);
        Mod_CfgList.avoid_cfg.allocate(nconf);
        Mod_CfgList.avoid_cfg.fill(0);
        for (int c : excl) Mod_CfgList.avoid_cfg(c) = kLogTrue32;
        Mod_OrbStore.wfpq.allocate(n);
        Mod_ScfState.iorb_flag.allocate(n);
        Mod_ScfState.lagcode.allocate(n, n);
        Mod_ScfState.lagcode.fill(-2);
        for (int i = 1; i <= n; ++i) {
            const LevelOrb& o = orbs[static_cast<std::size_t>(i - 1)];
            jjqnum_rec& q = Mod_deforbit.jjqnum(i);
            q.n = o.n;
            q.kappa = o.kappa;
            q.l = o.kappa < 0 ? -o.kappa - 1 : o.kappa;
            q.jj2 = 2 * std::abs(o.kappa) - 1;
            q.kind = static_cast<int8_t>(o.kind);
            q.dif = o.kind != 0 ? kDifExotic : 0;
            q.spin = 1;
            Mod_deforbit.laborb_jj(i) = lab8(o.label);
            bool full = true;
            for (int c = 1; c <= nconf; ++c) {
                const int occ = o.occ[static_cast<std::size_t>(c - 1)];
                Mod_CfgList.norcon(i, c) = static_cast<int16_t>(occ);
                if (occ != 2 * std::abs(o.kappa)) full = false;
            }
            Mod_ScfState.iorb_flag(i) = full ? -1 : 1;
        }
        level_state.cw.allocate(maxncf);
        level_state.cw.fill(0.0);
    }

    // The energy-expression file from its totals record on (the header and orbital part have
    // been read by the main program), formatted or unformatted, opened on iba_fil.
    void energy_file(const std::vector<FileEntry>& coul, const std::vector<FileEntry>& mag,
                     const std::vector<FileEntry>& ret, bool unf) {
        int tot[6] = {0, 0, 0, 0, 0, 0};
        for (const FileEntry& e : coul) ++tot[e.tag == 'f' ? 0 : e.tag == 'g' ? 1 : e.tag == 'r' ? 2 : 3];
        tot[4] = static_cast<int>(mag.size());
        tot[5] = static_cast<int>(ret.size());
        const int u = io_units.iba_fil;
        const std::string name = file("level.f08");
        ASSERT_EQ(fio::open(u, name, fio::Status::Replace, unf ? fio::Form::Unformatted : fio::Form::Formatted), 0);
        if (unf) {
            fio::RecordWriter w(u);
            for (int t : tot) w.i4(t);
            w.write();
            auto coul_rec = [&](const FileEntry& e) {
                cof_lab_rec r;
                r.tag = e.tag;
                r.coef = e.c1;
                r.worda = static_cast<int16_t>(e.i);
                r.wordb = static_cast<int16_t>(e.j);
                r.k = static_cast<int16_t>(e.k);
                r.o1 = static_cast<int16_t>(e.o[0]);
                r.o2 = static_cast<int16_t>(e.o[1]);
                r.o3 = static_cast<int16_t>(e.o[2]);
                r.o4 = static_cast<int16_t>(e.o[3]);
                w.bytes(&r, sizeof(r)).write();
            };
            auto closing = [&] {
                unsigned char b[40] = {'e'};
                w.bytes(b, 40).write();
            };
            for (const FileEntry& e : coul) coul_rec(e);
            closing();
            for (const FileEntry& e : mag) {
                cofbreit_lab_rec r;
                r.tag = e.tag;
                r.coef1 = e.c1;
                r.coef2 = e.c2;
                r.icsf = static_cast<int16_t>(e.i);
                r.jcsf = static_cast<int16_t>(e.j);
                r.k = static_cast<int16_t>(e.k);
                r.o1 = static_cast<int16_t>(e.o[0]);
                r.o2 = static_cast<int16_t>(e.o[1]);
                r.o3 = static_cast<int16_t>(e.o[2]);
                r.o4 = static_cast<int16_t>(e.o[3]);
                w.bytes(&r, sizeof(r)).write();
            }
            closing();
            for (const FileEntry& e : ret) coul_rec(e);
            closing();
        } else {
            std::string t;
            for (int v : tot) t += fmt::I(v, 10);
            fio::write_line(u, t);
            for (const FileEntry& e : coul) fio::write_line(u, line(e));
            fio::write_line(u, "end ");
            for (const FileEntry& e : mag) {
                fio::write_line(u, line(e));
                fio::write_line(u, "    " + fmt::PD(e.c2, 19, 10));
            }
            fio::write_line(u, "end ");
            for (const FileEntry& e : ret) fio::write_line(u, line(e));
            fio::write_line(u, "end ");
        }
        fio::rewind(u);
        run_options.lunform = unf;
    }

    // A formatted coefficient line (A4, 1PD19.10, 3I5, the four labels each after a blank).
    static std::string line(const FileEntry& e) {
        const char* tag = e.tag == 'f' ? " f  " : e.tag == 'g' ? " g  " : e.tag == 'r' ? " r  "
                        : e.tag == 'o' ? " oei" : e.tag == 'm' ? "  rm" : e.tag == 't' ? " rmt" : " x  ";
        std::string labs;
        for (int s = 0; s < 4; ++s) {
            const std::string& l = Mod_deforbit.laborb_jj(e.o[s]);
            labs += " " + l.substr(l.find_first_not_of(' '));
        }
        labs.resize(32, ' ');
        return std::string(tag) + fmt::PD(e.c1, 19, 10) + fmt::I(e.i, 5) + fmt::I(e.j, 5) +
               fmt::I(e.k, 5) + labs;
    }

    // A fresh listing in the middle of a test (allocation counting stays on).
    void new_listing() {
        const int live = Mod_TracErr.track_alloc;
        fresh_listing();
        Mod_TracErr.track_alloc = live;
    }

    // True when some listing line contains text.
    bool listing_has(const std::string& text) {
        for (const auto& l : listing_lines())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

    // Payloads of the records of the SCF-input file, from its start.
    static std::vector<std::vector<unsigned char>> scfin_records() {
        std::vector<std::vector<unsigned char>> v;
        fio::rewind(io_units.iscr_scfin);
        for (;;) {
            fio::RecordReader r(io_units.iscr_scfin);
            if (r.read() != 0) break;
            std::vector<unsigned char> b(r.size());
            r.bytes(b.data(), b.size());
            v.push_back(b);
        }
        fio::rewind(io_units.iscr_scfin);
        return v;
    }
};

}  // namespace krv::test
