#pragma once
// A deck on the input unit and a listing file, in a temporary folder of the test's own, with the
// scanner, trace and case modules reset: the readers under test then see only this deck.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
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

namespace krv::testing {

class DeckTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("krv_cfg_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        fio::close_all();
        io_units = {};
        input_buffer = {};
        Mod_TracErr = {};
        listing_state = {};
        Mod_CfgList = {};
        Mod_CfgList.lsqnur.allocate(maxorb);
        Mod_ConfigParam = {};
        nucleus_param = {};
        state_pair = {};
        operator_sel = {};
        listing_path_ = (dir_ / "listing.f06").string();
        ASSERT_EQ(fio::open(io_units.iout, listing_path_, fio::Status::Replace), 0);
    }
    void TearDown() override {
        fio::close_all();
        std::filesystem::remove_all(dir_);
    }

    // Puts the deck (records separated by newlines) on the input unit.
    void deck(const std::string& text) {
        const std::string path = (dir_ / "deck.f05").string();
        std::ofstream(path) << text;
        ASSERT_EQ(fio::open(io_units.iin, path, fio::Status::Old), 0);
    }

    std::vector<std::string> listing_lines() {
        fio::flush_all();
        std::ifstream in(listing_path_);
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        return lines;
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

    std::filesystem::path dir_;
    std::string listing_path_;
};

// Runs f, expects the run to end with the fatal status, and returns the listing text.
#define KRV_EXPECT_FATAL(stmt)                                     \
    do {                                                           \
        try {                                                      \
            stmt;                                                  \
            ADD_FAILURE() << "the run did not end: " #stmt;        \
        } catch (const ::krv::RunStop& stop) {                     \
            EXPECT_EQ(stop.status, ::krv::kExitFatal);             \
        }                                                          \
    } while (0)

}  // namespace krv::testing
