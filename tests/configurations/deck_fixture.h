#pragma once
// A deck on the input unit and a listing file, in a temporary folder of the test's own, with the
// scanner, trace and case modules reset: the readers under test then see only this deck.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/input_scanner.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/run_stop.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_configparam.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/operator_sel.h"
#include "Prg_KWRVZOQ/modules/state_pair.h"
#include "tests/Prg_GenUtils/listing_fixture.h"

namespace krv::testing {

class DeckTest : public test::ListingTest {
protected:
    void SetUp() override {
        ListingTest::SetUp();
        Mod_CfgList = {};
        Mod_CfgList.lsqnur.allocate(maxorb);
        Mod_ConfigParam = {};
        nucleus_param = {};
        state_pair = {};
        operator_sel = {};
    }

    std::string listing_text() {
        std::string all;
        for (const auto& l : listing_lines()) all += l + "\n";
        return all;
    }
    bool has_line(const std::string& line) {
        for (const auto& l : listing_lines())
            if (l == line) return true;
        return false;
    }
    // Expects these lines in the listing, in this order.
    void expect_lines_in_order(const std::vector<std::string>& want) {
        const auto lines = listing_lines();
        std::size_t at = 0;
        for (const std::string& w : want) {
            while (at < lines.size() && lines[at] != w) ++at;
            EXPECT_LT(at, lines.size()) << "missing: " << w << "\n" << listing_text();
        }
    }
};

}  // namespace krv::testing
