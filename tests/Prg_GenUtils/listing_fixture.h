#pragma once
// A temporary folder with the listing (and optionally a deck) connected to the run's units, and
// the listing read back as lines; the checks of a run that ends.  Shared by the tests of every
// folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/input_scanner.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/run_stop.h"
#include "Prg_GenUtils/trace.h"
#include "tests/support/deck_runner.h"

namespace krv::test {

class ListingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Files the code opens by relative name (units without a file name become fort.N) land
        // in this test's own folder, not in the folder that ctest shares between test processes.
        std::error_code ec;
        old_cwd_ = std::filesystem::current_path(ec);
        std::filesystem::current_path(dir_.path(), ec);
        fio::close_all();
        io_units = {};
        reset_trace_state();
        reset_input_buffer();
        listing_state = {};
        reopen_listing();
    }
    void TearDown() override {
        fio::close_all();
        reset_trace_state();
        reset_input_buffer();
        set_orbital_label_source(nullptr);
        std::error_code ec;
        if (!old_cwd_.empty()) std::filesystem::current_path(old_cwd_, ec);
    }

    std::string file(const std::string& name) const { return (dir_.path() / name).string(); }

    // A fresh, empty listing (a stop closes every unit).
    void reopen_listing() {
        fio::close_all();
        ASSERT_EQ(fio::open(io_units.iout, file("listing.txt"), fio::Status::Replace), 0);
    }
    // A fresh, empty listing and a fresh trace state.
    void fresh_listing() {
        reset_trace_state();
        reopen_listing();
    }

    // Writes the deck and connects it to the input unit.
    void deck(std::string_view text) {
        dir_.write("deck.f05", text);
        ASSERT_EQ(fio::open(io_units.iin, file("deck.f05"), fio::Status::Old), 0);
    }

    // The listing so far, one string per line (closes nothing; flushes all units).
    std::vector<std::string> listing_lines() {
        fio::flush_all();
        return lines(dir_.read("listing.txt"));
    }

    // The last n lines of the listing.
    std::vector<std::string> tail(std::size_t n) {
        std::vector<std::string> all = listing_lines();
        if (all.size() < n)
            return all;
        return std::vector<std::string>(all.end() - static_cast<std::ptrdiff_t>(n), all.end());
    }

    static std::string pad(std::string s, std::size_t w) {
        s.resize(w, ' ');
        return s;
    }

    // Runs fn, which must end the run, and returns the exit status it carried.
    static int stop_status(const std::function<void()>& fn) {
        try {
            fn();
        } catch (const RunStop& s) {
            return s.status;
        }
        ADD_FAILURE() << "the run did not stop";
        return -1;
    }

    JobDir dir_;
    std::filesystem::path old_cwd_;
};

} // namespace krv::test

// Runs stmt and expects it to end the run with the fatal status.
#define KRV_EXPECT_FATAL(stmt)                                     \
    do {                                                           \
        try {                                                      \
            stmt;                                                  \
            ADD_FAILURE() << "the run did not end: " #stmt;        \
        } catch (const ::krv::RunStop& stop) {                     \
            EXPECT_EQ(stop.status, ::krv::kExitFatal);             \
        }                                                          \
    } while (0)
