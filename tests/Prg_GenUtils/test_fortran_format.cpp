// The formatting layer against gfortran 12: the generated table fortran_format_cases.txt (made
// by gen/make_cases.py from gfortran's own output) and a few literal gfortran records.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"
#include "tests/Prg_GenUtils/fortran_format_table.h"

namespace fmt = krv::fmt;

namespace {

// Compares every row of the stored table in one pass. The lambda gives check_table one line per
// call and turns the stream state into a bool, so end of file reads as false.
TEST(FortranFormat, MatchesGfortranTable)
{
    const std::string path = std::string(KRV_SOURCE_DIR) + "/tests/Prg_GenUtils/fortran_format_cases.txt";
    std::ifstream in(path);
    ASSERT_TRUE(in) << "cannot open " << path;
    // A table that could not be parsed must not pass as one without differences, so entries in
    // res.errors fail the test just as mismatches do.
    const auto res = krv::fmt_table::check_table(
        [&](std::string& line) { return static_cast<bool>(std::getline(in, line)); }, 30);
    for (const auto& e : res.errors) ADD_FAILURE() << e;
    for (const auto& m : res.mismatches)
        ADD_FAILURE() << "line " << m.line << ": " << m.descriptor << " of " << m.value
                      << "\n  gfortran [" << m.expected << "]\n  ours     [" << m.got << "]";
    // The count is checked apart from the list above, so the test fails on any counted mismatch,
    // whether or not the list has an entry for it.
    EXPECT_EQ(res.n_mismatch, 0u) << "of " << res.items << " items";
    // Without this lower bound, an empty or cut table would give no mismatch and pass.
    EXPECT_GT(res.items, 15000u);  // the whole table was read
}

// The behaviours the listing depends on most, as gfortran prints them (literal oracle output).
TEST(FortranFormat, KeyGfortranForms)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Both strings include their blanks, so width and alignment are tested along with the digits.
    // A field too narrow for its value is filled with stars: -0.5 in width 4 with three decimals
    // needs the five characters "-.500". A scale factor moves the point: with 2, F prints
    // 1234.5678 as 123456.7800, while E prints 12.346E+02, two digits before the point and the
    // exponent lowered from 4 to 2.
    struct Case {
        std::string got, want;
    } cases[] = {
        {fmt::F(0.125, 5, 2), " 0.12"},            // exact binary tie rounds to even
        {fmt::F(0.375, 5, 2), " 0.38"},
        {fmt::F(2.5, 3, 0), " 2."},
        {fmt::F(3.5, 3, 0), " 4."},
        {fmt::F(0.5, 4, 3), ".500"},               // optional leading zero dropped
        {fmt::F(-0.5, 4, 3), "****"},
        {fmt::F(0.4, 1, 0), "*"},                  // "0." needs its zero
        {fmt::F(-0.0, 6, 3), "-0.000"},            // negative zero keeps its sign
        {fmt::F(-0.0001, 7, 1), "   -0.0"},
        {fmt::F(1234.5678, 12, 4, 2), " 123456.7800"},
        {fmt::F(1234.5678, 12, 4, -5), "      0.0123"},
        {fmt::D(1e100, 15, 8), " 0.10000000+101"},  // three-digit exponent drops the letter
        {fmt::D(1e-101, 15, 8), " 0.10000000-100"},
        {fmt::D(1e-99, 15, 8), " 0.10000000D-98"},
        {fmt::PD(-1.0 / 3.0, 15, 7), " -3.3333333D-01"},
        {fmt::PE(0.0, 15, 7), "  0.0000000E+00"},
        {fmt::E(-1.0, 13, 7), "-.1000000E+01"},
        {fmt::E(1234.5678, 12, 4, 2), "  12.346E+02"},
        {fmt::E(1.0, 12, 4, 0, 3), " 0.1000E+001"},
        {fmt::ES(-0.0, 9, 3), "*********"},
        {fmt::ES(6.02214076e23, 15, 7), "  6.0221408E+23"},
        {fmt::G(9.95, 9, 2), "  10.    "},          // 9.95 as a double is taken as 9.95
        {fmt::G(0.0, 12, 5), "  0.0000    "},
        {fmt::G(1e5, 12, 5), " 0.10000E+06"},
        {fmt::F(inf, 10, 3), "  Infinity"},
        {fmt::F(-inf, 8, 1), "    -Inf"},
        {fmt::PD(std::nan(""), 15, 7), "            NaN"},
        {fmt::F(-inf, 3, 1), "***"},
        {fmt::I(-5, 0), "-5"},
        {fmt::I(-5, 0, 3), "-005"},
        {fmt::I(0, 4, 0), "    "},
        {fmt::I(LLONG_MIN, 20), "-9223372036854775808"},
        {fmt::I(12345, 4), "****"},
        {fmt::L(true, 3), "  T"},
        {fmt::A("abcdef", 3), "abc"},
        {fmt::A("ab", 4), "  ab"},
        {fmt::X(3) + fmt::X(0) + fmt::X(-2), "   "},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// Records written by gen/ld_records.f90 (WRITE(*,*) with mixed items).
TEST(FortranFormat, ListDirectedRecordsMatchGfortran)
{
    // Numbers bring their own leading blanks: a default integer fills 12 columns and a 64-bit one
    // 21. Neighbouring texts join without a gap, so "abc" and "def" give abcdef, but a text after
    // a number or logical gets one blank. A real printed without an exponent keeps blanks where
    // the exponent would stand, which explains the long gaps after such values.
    struct Case {
        std::string got, want;
    } cases[] = {
        {(fmt::ListLine() << " en_photon" << 2.4796838094753517).str(),
         "  en_photon   2.4796838094753517     "},
        {(fmt::ListLine() << 1 << "abc" << "def" << 2 << true << false << 3).str(),
         "           1 abcdef           2 T F           3"},
        {(fmt::ListLine() << true << "a" << false << 1.5 << "b").str(),
         " T a F   1.5000000000000000      b"},
        {(fmt::ListLine() << "Total energy" << -7.4780603224 << "au" << 123456789012LL).str(),
         " Total energy  -7.4780603224000002      au         123456789012"},
        {(fmt::ListLine() << 2.5f << 'x' << -1.0e-5 << 0.0 << -0.0).str(),
         "   2.50000000     x  -1.0000000000000001E-005   0.0000000000000000       "
         "-0.0000000000000000     "},
        {(fmt::ListLine() << "mass " << std::string("of ") << "isotope" << 4.0026032541 << "amu").str(),
         " mass of isotope   4.0026032541000003      amu"},
        {(fmt::ListLine() << INT_MIN << 0 << "x" << 9.1126705055207743e-2 << 1.0e100).str(),
         " -2147483648           0 x   9.1126705055207743E-002   1.0000000000000000E+100"},
        // separate items carry their own leading blank
        {fmt::ld(" en_photon") + fmt::ld(2.4796838094753517), "  en_photon   2.4796838094753517     "},
        {fmt::ld(7) + fmt::ld(7L) + fmt::ld(false), "           7                    7 F"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace

// k values per line: records as gfortran writes them with (1X,3D15.8) and (1X,3I5).
TEST(FortranFormat, ValuesPerLineRevertToNewRecords) {
    std::vector<std::string> items;
    double x = 1.0;
    for (int i = 1; i <= 7; ++i) {
        // Gives -1.5, -0.75, 0.375, 2.0625 and so on after subtracting 3. All seven values are
        // exact in binary, so the expected digits do not hang on an earlier rounding, and both
        // signs occur.
        x *= 1.5;
        items.push_back(krv::fmt::D(x - 3.0, 15, 8));
    }
    // Seven items at three per line give lines of 3, 3 and 1. A negative value fills all 15
    // columns, so it touches its left neighbour; the blank at the start of each line is the prefix
    // argument.
    const std::vector<std::string> expected = {
        " -0.15000000D+01-0.75000000D+00 0.37500000D+00",
        "  0.20625000D+01 0.45937500D+01 0.83906250D+01",
        "  0.14085938D+02"};
    EXPECT_EQ(krv::fmt::per_line(items, 3, " "), expected);
    const std::vector<std::string> ints = {krv::fmt::I(1, 5), krv::fmt::I(2, 5), krv::fmt::I(3, 5)};
    // A count that exactly fills the line must not start another, empty one.
    EXPECT_EQ(krv::fmt::per_line(ints, 3, " "), std::vector<std::string>{"     1    2    3"});
    // No items still give one line holding just the prefix, not an empty list.
    EXPECT_EQ(krv::fmt::per_line({}, 3, " "), std::vector<std::string>{" "});
}
