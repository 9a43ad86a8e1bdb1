#pragma once
// A temporary folder with the listing (and optionally a deck) connected to the run's units, and
// the listing read back as lines.  Shared by the reporter and scanner tests.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/input_scanner.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/trace.h"
#include "tests/support/deck_runner.h"

namespace krv::test {

class ListingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fio::close_all();
        io_units = {};
        reset_trace_state();
        reset_input_buffer();
        listing_state = {};
        ASSERT_EQ(fio::open(io_units.iout, file("listing.txt"), fio::Status::Replace), 0);
    }
    void TearDown() override {
        fio::close_all();
        reset_trace_state();
        reset_input_buffer();
        set_orbital_label_source(nullptr);
    }

    std::string file(const std::string& name) const { return (dir_.path() / name).string(); }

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

    JobDir dir_;
};

} // namespace krv::test
