#pragma once
// Listing fixture for the numerical library: runs a call that must end the run and returns the
// listing it left, or checks that a call only counted an error.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Prg_GenUtils/run_stop.h"
#include "tests/Prg_GenUtils/listing_fixture.h"

namespace krv::test {

class MathListing : public ListingTest {
protected:
    // Runs fn, expects it to end the run with a non-zero status and returns the listing lines.
    std::vector<std::string> stop_listing(const std::function<void()>& fn) {
        EXPECT_NE(stop_status(fn), 0);
        return listing_lines();
    }
    static bool contains(const std::vector<std::string>& lines, const std::string& text) {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
    // Index of the first line equal to text, or -1.
    static int find_line(const std::vector<std::string>& lines, const std::string& text) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i] == text) return static_cast<int>(i);
        return -1;
    }
};

}  // namespace krv::test
