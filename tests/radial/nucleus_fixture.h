#pragma once
// A listing in a temporary folder, the radial arrays allocated and the nucleus, grid and option
// modules reset, for the tests of the nucleus and the nuclear potential.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Prg_GenUtils/run_stop.h"
#include "Prg_KWRVZOQ/modules/grid_param.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/run_options.h"
#include "Prg_KWRVZOQ/radial/nucpot_par.h"
#include "Prg_KWRVZOQ/modules/reset_modules.h"
#include "tests/Prg_GenUtils/listing_fixture.h"

namespace krv::test {

class NucleusTest : public ListingTest {
  protected:
    void SetUp() override {
        ListingTest::SetUp();
        reset_modules();  // no option or array of an earlier test leaks into this one
        nucleus_param = {};
        grid_param = {};
        run_options = {};
        exo_opts = {};
        origin_series = {};
        Mod_RadMesh = {};
        const int n = grid_param.npts;
        for (FArray<double, 1> *a : {&Mod_RadMesh.r, &Mod_RadMesh.drt, &Mod_RadMesh.work,
                                     &Mod_RadMesh.vnuc, &Mod_RadMesh.cdnuc})
            a->allocate(n);
    }
    // Atomic number (and orbiting particle) as the case options leave them.
    static void atom(int z, int iparti = -1) {
        nucleus_param.nz = z;
        nucleus_param.znuc = z;
        nucleus_param.iparti = iparti;
    }
    // Nucleus records: mass, then optionally rms, thickness and nuc (a negative count of
    // numbers given means none).
    static NucleusInput records(double mass, std::vector<double> rest = {}) {
        NucleusInput in;
        in.data_given = true;
        in.mass = mass;
        if (rest.size() > 0) {
            in.rms_read = true;
            in.rms = rest[0];
        }
        if (rest.size() > 1) {
            in.thick_read = true;
            in.thick = rest[1];
        }
        if (rest.size() > 2) {
            in.nuc_read = true;
            in.nuc = static_cast<int>(rest[2]);
        }
        return in;
    }
    bool listed(const std::string &text) {
        for (const std::string &l : listing_lines())
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Runs fn, which must end the run with a fatal report holding text.
    void expect_fatal(const std::function<void()> &fn, const std::string &text) {
        bool stopped = false;
        try {
            fn();
        } catch (const RunStop &s) {
            stopped = true;
            EXPECT_EQ(s.status, kExitFatal) << text;
        }
        EXPECT_TRUE(stopped) << text;
        EXPECT_TRUE(listed(text)) << text;
        EXPECT_TRUE(listed(" FATAL ERROR JOB ENDED")) << text;
    }
};

} // namespace krv::test
