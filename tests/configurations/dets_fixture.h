#pragma once
// Hand-filled jj orbital tables and jj configuration lists for the determinant, J^2 and LSJ
// tests, with a listing file and the scratch units in a temporary folder of the test's own.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/run_stop.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/jj_expansion.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/group_alloc.h"
#include "Prg_KWRVZOQ/modules/level_state.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "tests/Prg_GenUtils/listing_fixture.h"

namespace krv::testing {

// One occupied subshell of a hand-built jj configuration: orbital index and occupation.
struct Occ {
    int iorb;
    int q;
};

using Det = std::vector<std::pair<int, int>>;  // (orbital, 2m) per spin-orbital

// <psi|J^2|psi> of a normalised determinant expansion, by J^2 = J-J+ + Jz^2 + Jz: J+ is applied
// in the canonical order (orbital ascending, 2m descending), where raising one projection never
// passes another occupied spin-orbital, so J+ carries no sign there.
inline double jsquare_expectation(const std::vector<Det>& dets, const std::vector<double>& c) {
    std::map<Det, double> raised;
    int m2tot = 0;
    for (const auto& [o, m] : dets[0]) m2tot += m;
    for (std::size_t d = 0; d < dets.size(); ++d) {
        Det det = dets[d];
        // sort to canonical order, counting the transpositions
        int sign = 1;
        auto before = [](const std::pair<int, int>& a, const std::pair<int, int>& b) {
            return a.first < b.first || (a.first == b.first && a.second > b.second);
        };
        for (std::size_t i = 0; i < det.size(); ++i)
            for (std::size_t j = 0; j + 1 < det.size() - i; ++j)
                if (before(det[j + 1], det[j])) {
                    std::swap(det[j], det[j + 1]);
                    sign = -sign;
                }
        for (std::size_t p = 0; p < det.size(); ++p) {
            const auto [o, m] = det[p];
            const int jj2 = Mod_deforbit.jjqnum(o).jj2;
            if (m + 2 > jj2 || std::find(det.begin(), det.end(), std::pair{o, m + 2}) != det.end()) continue;
            Det up = det;
            up[p].second = m + 2;
            raised[up] += sign * c[d] * 0.5 * std::sqrt(static_cast<double>(jj2 * (jj2 + 2) - m * (m + 2)));
        }
    }
    double norm2 = 0.0;
    for (const auto& [det, v] : raised) norm2 += v * v;
    const double M = m2tot / 2.0;
    return norm2 + M * M + M;
}

class DetsTest : public test::ListingTest {
protected:
    void SetUp() override {
        ::setenv("TMPDIR", dir_.path().c_str(), 1);  // scratch units in the test's own folder
        ListingTest::SetUp();
        Mod_TracErr.track_alloc = 0;  // allocation counting on, as inside a case
        Mod_CfgList = {};
        Mod_ConfigParam = {};
        Mod_deforbit = {};
        Mod_JEigen = {};
        level_state = {};
        run_options = {};
    }
    void TearDown() override {
        fio::flush_all();
        const char* show = std::getenv("KRV_SHOW_LISTING");
        if (show != nullptr && (HasFailure() || std::string(show) == "all")) {
            std::ifstream in(file("listing.txt"));
            std::cerr << in.rdbuf();
        }
        ListingTest::TearDown();
        ::unsetenv("TMPDIR");
    }

    // Appends a jj orbital; 2j from kappa (spin 1/2) or 2l (spin 0).  Returns its index.
    static int orbital(int n, int l, int kappa, int kind = 0, int spin = 1, int dif = 0) {
        Mod_deforbit_t& od = Mod_deforbit;
        const int k = ++od.norb;
        jjqnum_rec& r = od.jjqnum(k);
        r.n = n;
        r.l = l;
        r.kappa = kappa;
        r.jj2 = spin == 1 ? 2 * std::abs(kappa) - 1 : 2 * l;
        r.dif = dif;
        r.kind = static_cast<int8_t>(kind);
        r.spin = static_cast<int8_t>(spin);
        SETJJ_LABORB(od.laborb_jj(k), r);
        return k;
    }
    // The usual electron orbitals by name: s, p-, p+, d-, d+, ...
    static int s(int n) { return orbital(n, 0, -1); }
    static int pm(int n) { return orbital(n, 1, 1); }
    static int pp(int n) { return orbital(n, 1, -2); }

    struct Cfg {
        std::vector<Occ> occ;
        int itype;
        int icfg_ls;
    };
    // Fills the jj configuration list of the level (positions in the order given).
    static void configurations(const std::vector<Cfg>& cfgs) {
        Mod_CfgList_t& cl = Mod_CfgList;
        Mod_ConfigParam_t& cp = Mod_ConfigParam;
        const int n = static_cast<int>(cfgs.size());
        int docc = 1, ntypes = 0, nls = 0;
        for (const Cfg& c : cfgs) {
            docc = std::max(docc, static_cast<int>(c.occ.size()));
            ntypes = std::max(ntypes, c.itype);
            nls = std::max(nls, c.icfg_ls);
        }
        KRVZOQ_ALOC("jj_cfg", true, n, docc);
        KRVZOQ_ALOC("norcon", true, Mod_deforbit.norb, n);
        cl.norcon.fill(0);
        for (int k = 1; k <= n; ++k) {
            const Cfg& c = cfgs[static_cast<std::size_t>(k - 1)];
            cl.jj_conf(k) = jj_conf_rec{static_cast<int>(c.occ.size()), c.itype, 0, c.icfg_ls};
            int p = 0;
            for (const Occ& o : c.occ) {
                ++p;
                cl.jj_cfgind(p, k) = o.iorb;
                cl.jj_cfgful(p, k) = o.q == Mod_deforbit.jjqnum(o.iorb).jj2 + 1 ? kLogTrue8 : kLogFalse8;
                cl.norcon(o.iorb, k) = static_cast<int16_t>(o.q);
            }
            cl.avoid_cfg(k) = 0;
        }
        cp.nconf = n;
        cp.ncls_ls = ntypes;
        cp.ncfg_ls = nls;
        cp.dim_jjcfg = n;
        cp.dim_jjocc = docc;
        cp.dim_jjorb = Mod_deforbit.norb;
    }
    static void level(int jjtot, int mjjtot, int npart) {
        level_state.jjtot = jjtot;
        level_state.mjjtot = mjjtot;
        level_state.npart_lev = npart;
    }
    // jmde as the main program allocates it for H columns.
    static int allocate_jmde(int H) {
        const int ndetmax = jmde_cells / H;
        Mod_JEigen.jmde.allocate(ndetmax, H);
        return ndetmax;
    }

    static std::string rtrim(std::string s) {
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
    // A listing line equal to `line` once trailing blanks are dropped.
    bool has_line(const std::string& line) {
        for (const auto& l : listing_lines())
            if (rtrim(l) == line) return true;
        return false;
    }
    bool has_text(const std::string& part) {
        for (const auto& l : listing_lines())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }
};

}  // namespace krv::testing
