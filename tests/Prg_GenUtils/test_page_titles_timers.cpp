// Page heads of the listing, the CPU stopwatches and limit, and the small in-place utilities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "Prg_GenUtils/farray.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/small_utils.h"
#include "Prg_GenUtils/timers.h"
#include "tests/Prg_GenUtils/listing_fixture.h"

namespace krv {
namespace {

// Stands in for the system clock in the page-head tests. The one-digit day, minute and second show
// the two paddings: the day gets a blank and the others a zero, giving " 5-Mar-2005 14:03:07".
DateTime march_fifth() { return DateTime{2005, 3, 5, 14, 3, 7}; }

// The page counters, page length and title live in the global listing_state, so the fixture sets
// them before each test and clears them afterwards.
class PageTitles : public test::ListingTest {
protected:
    void SetUp() override {
        test::ListingTest::SetUp();
        set_date_time_source(&march_fifth);
        listing_state.title = pad(" Neon ground state", kTitleLength);
        // What the title-card reader leaves at the start of a case.
        listing_state.npage = 0;
        // A line count equal to the page length means a full page, so the very first WR_TITL call
        // of a test prints a head.
        listing_state.nline = listing_state.nline0;
    }
    // A null source brings back the system clock, and the assignment of a default state drops
    // changes such as the six-line page, which would otherwise carry over into later tests.
    void TearDown() override {
        set_date_time_source(nullptr);
        listing_state = {};
        test::ListingTest::TearDown();
    }
};

// The time takes 8 characters and the date 11, with nothing between them. A one-digit day shows a
// gap only because of its own padding blank, while 31 follows the seconds directly, as in
// "23:59:5931-Dec-1999".
TEST(DateStamp, TimeThenDateWithTheDayBlankPadded) {
    const struct {
        DateTime t;
        const char* stamp;
    } cases[] = {
        {{2005, 3, 5, 14, 3, 7}, "14:03:07 5-Mar-2005"},
        {{1999, 12, 31, 23, 59, 59}, "23:59:5931-Dec-1999"},
        {{2026, 1, 10, 0, 0, 0}, "00:00:0010-Jan-2026"},
        {{2010, 9, 1, 9, 5, 0}, "09:05:00 1-Sep-2010"},
    };
    for (const auto& c : cases) EXPECT_EQ(date_time_stamp(c.t), c.stamp);
}

TEST(DateStamp, SystemClockGivesToday) {
    // The stamp's local time, every field, lies between two readings of the clock: no month or
    // day change between two separate readings can make this fail.
    set_date_time_source(nullptr);
    // std::time counts whole seconds, so both bounds are inclusive: all three readings may fall
    // within one second.
    const std::time_t before = std::time(nullptr);
    const DateTime d = current_date_time();
    const std::time_t after = std::time(nullptr);
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so March 2005 becomes 105 and 2.
    tm.tm_year = d.year - 1900;
    tm.tm_mon = d.month - 1;
    tm.tm_mday = d.day;
    tm.tm_hour = d.hour;
    tm.tm_min = d.minute;
    tm.tm_sec = d.second;
    // A negative flag makes mktime work out itself whether daylight saving time applies. A fixed 0
    // or 1 could shift the result by an hour and put it outside the two bounds.
    tm.tm_isdst = -1;
    const std::time_t stamp = std::mktime(&tm);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
}

// WR_TITL either prints a head, sets prt_ener and puts nline at 4, or it clears prt_ener and adds
// 1 to nline without printing. The calls below take nline through 4, 5, then from 74 to 75, and
// back to 4 once the page is full.
TEST_F(PageTitles, FirstPageHasNoDateLineLaterPagesAreNumbered) {
    const std::string title = listing_state.title;
    WR_TITL(false);  // fresh case: starts the first page
    EXPECT_TRUE(listing_state.prt_ener);
    EXPECT_EQ(listing_state.nline, 4);
    EXPECT_EQ(listing_state.npage, 1);
    WR_TITL(false);  // only counts a line
    EXPECT_FALSE(listing_state.prt_ener);
    EXPECT_EQ(listing_state.nline, 5);
    EXPECT_EQ(listing_lines(), (std::vector<std::string>{"1", title, ""}));

    listing_state.nline = 74;  // one line left on the page
    WR_TITL(false);
    EXPECT_FALSE(listing_state.prt_ener);
    EXPECT_EQ(listing_state.nline, 75);
    WR_TITL(false);  // page full: second page of the case, "Page 1"
    EXPECT_TRUE(listing_state.prt_ener);
    EXPECT_EQ(listing_state.nline, 4);
    WR_TITL(true);  // asked for: third page
    EXPECT_EQ(listing_state.npage, 3);

    // The page number printed is one less than npage, because the first page carries none. The
    // line is 46 blanks, 20 characters of date and time and 14 for the page, 80 in all; the date
    // comes before the time here, unlike in date_time_stamp.
    const std::string date_line1 = std::string(46, ' ') + " 5-Mar-2005 14:03:07     Page    1";
    const std::string date_line2 = std::string(46, ' ') + " 5-Mar-2005 14:03:07     Page    2";
    EXPECT_EQ(date_line1.size(), 80u);
    // The first head is three records: "1", the title and a blank. Each later one is six: two
    // blanks, the date line, then the same three. Calls that only count leave no record.
    EXPECT_EQ(listing_lines(), (std::vector<std::string>{"1", title, "", "", "", date_line1, "1",
                                                         title, "", "", "", date_line2, "1", title,
                                                         ""}));
}

TEST_F(PageTitles, PageLengthFromTheDriverAndShortTitles) {
    // With six lines to a page, nline runs 4, 5, 6 and then returns to 4, so a head falls on every
    // third call.
    listing_state.nline0 = 6;
    listing_state.nline = 6;
    listing_state.title = "short";  // printed as an 80-character record all the same
    int pages = 0;
    for (int call = 0; call < 9; ++call) {
        WR_TITL(false);
        if (listing_state.prt_ener) ++pages;
    }
    // Page heads at calls 1, 4 and 7 (4 lines after a head, 6 per page).
    EXPECT_EQ(pages, 3);
    // Call 7 printed the last head and set 4; calls 8 and 9 brought the count to 6, so a tenth
    // call would start another page.
    EXPECT_EQ(listing_state.nline, 6);
    const auto out = listing_lines();
    ASSERT_EQ(out.size(), 3u + 2 * 6u);
    EXPECT_EQ(out[1], pad("short", 80));
    // Records 0 to 2 are the first head, 3 to 8 the second and 9 to 14 the third, whose date line
    // is its third record. "Page    2" is 9 characters long and so starts at offset 71 of 80.
    EXPECT_EQ(out[11].substr(71), "Page    2");
}

// The stopwatches keep their starting points between calls. Each test therefore begins with reset
// timers and a clock that moves only through advance_cpu_clock, which makes exact comparisons
// possible.
class Timers : public ::testing::Test {
protected:
    void SetUp() override {
        use_manual_cpu_clock();
        reset_timers();
    }
    void TearDown() override {
        set_cpu_clock(nullptr);
        reset_timers();
    }
};

// The first CPUSECON call fixes the origin and returns 0, whatever the clock shows. Later calls
// measure from that origin and do not move it: after 2.5 s and one more second the result is 3.5,
// not 1.0.
TEST_F(Timers, PhaseStopwatchCountsFromItsFirstCall) {
    advance_cpu_clock(100.0);
    double t = -1.0;
    CPUSECON(t);
    EXPECT_EQ(t, 0.0);
    advance_cpu_clock(2.5);
    CPUSECON(t);
    EXPECT_EQ(t, 2.5);
    advance_cpu_clock(1.0);
    CPUSECON(t);
    EXPECT_EQ(t, 3.5);
}

// A true first argument restarts the stopwatch and returns 0, even when the second is true as
// well. A true second argument alone returns the time so far and then restarts. The steps are sums
// of powers of two, so single precision holds them exactly and EXPECT_EQ is allowed.
TEST_F(Timers, ElapsedStopwatchResetSemantics) {
    advance_cpu_clock(10.0);
    EXPECT_EQ(CPUELAPS(true, false), 0.0);
    advance_cpu_clock(1.0);
    EXPECT_EQ(CPUELAPS(false, false), 1.0);  // keeps accumulating
    advance_cpu_clock(1.0);
    EXPECT_EQ(CPUELAPS(false, true), 2.0);  // since the start, then restarts
    advance_cpu_clock(0.5);
    // The restart happened at clock time 12.0, so the reading at 12.5 is 0.5. Without it the
    // result would be 2.5.
    EXPECT_EQ(CPUELAPS(false, false), 0.5);
    EXPECT_EQ(CPUELAPS(true, true), 0.0);
    advance_cpu_clock(0.25);
    EXPECT_EQ(CPUELAPS(false, false), 0.25);
}

// A sample is rounded to float before it is widened to double. 0.1 has no exact binary form, so
// the float value, about 0.1000000015, differs from the double 0.1.
TEST_F(Timers, SamplesAreSinglePrecision) {
    advance_cpu_clock(0.1);
    EXPECT_EQ(CPUELAPS(false, false), static_cast<double>(0.1f));
    EXPECT_NE(CPUELAPS(false, false), 0.1);
}

TEST(ProcessCpuTime, AgreesWithTheCRuntimeClock) {
    set_cpu_clock(nullptr);
    // The volatile variable keeps the square roots from being optimised away, so the loop really
    // uses processor time.
    volatile double sink = 0.0;
    const std::clock_t c0 = std::clock();
    // The loop waits for 1/20 s of processor time. It has to compute rather than sleep, because a
    // sleeping process uses almost none.
    while (std::clock() - c0 < CLOCKS_PER_SEC / 20)
        for (int i = 0; i < 1000; ++i) sink = sink + std::sqrt(static_cast<double>(i));
    const double c = static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
    const double s = cpu_sample();
    EXPECT_GT(s, 0.04);
    // The two clocks are read one after the other and may tick in different steps, hence a
    // tolerance instead of equality.
    EXPECT_NEAR(s, c, 0.02);
}

class CpuLimit : public test::ListingTest {
protected:
    void SetUp() override {
        test::ListingTest::SetUp();
        use_manual_cpu_clock();
        reset_timers();
    }
    void TearDown() override {
        set_cpu_clock(nullptr);
        reset_timers();
        test::ListingTest::TearDown();
    }
};

TEST_F(CpuLimit, ArmedLimitAndTheForms) {
    const struct {
        const char* deck;
        bool expires;
    } cases[] = {
        {"    3600\n", true},
        {"    3600.0 :\n", true},
        {"    0\n", false},
        {"    -5\n", false},
        {"    :\n", false},  // list end: no limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deck);
        // Clock, timers and scanner buffer start afresh for each case, and the input unit is
        // closed before the next deck is connected. Otherwise the limit or the unread rest of one
        // deck could reach the next case.
        use_manual_cpu_clock();
        reset_timers();
        reset_input_buffer();
        fio::close(io_units.iin);
        deck(c.deck);
        advance_cpu_clock(7.0);  // arming is the first use of the stopwatch: counts from here
        // ICTIME(-1) arms the limit from the deck, and later calls compare the time used since
        // then. The clock shows 3606 s at the "not yet" check, so the test would fail if the 7 s
        // before arming were counted.
        EXPECT_FALSE(ICTIME(-1));
        EXPECT_FALSE(ICTIME(0));
        advance_cpu_clock(3599.0);
        EXPECT_FALSE(ICTIME(0));  // 3599 s: not yet
        advance_cpu_clock(2.0);
        EXPECT_EQ(ICTIME(0), c.expires);
        // After a million more seconds a limit of zero, a negative one or an empty list still does
        // not expire: these mean no limit, not an immediate stop.
        advance_cpu_clock(1.0e6);
        EXPECT_EQ(ICTIME(1), c.expires);
    }
}

// Each prime up to 31 is divided out as long as it divides every entry: {-12, 18} goes through
// {-6, 9} to {-2, 3}, signs kept. Zero is divisible by any prime, so it does not block a division
// by the others' factors, but a list of zeros alone would never stop dividing.
TEST(Pgcdim, CommonSmallPrimesAreDividedOut) {
    const struct {
        std::vector<int32_t> in, out;
    } cases[] = {
        {{4, 8, 12}, {1, 2, 3}},
        {{6, 9}, {2, 3}},
        {{37, 74}, {37, 74}},  // 37 is above the primes used
        {{0, 5}, {0, 1}},
        {{0, 0, 0}, {0, 0, 0}},  // zeros only: left alone (and the call returns)
        {{0}, {0}},
        {{-12, 18}, {-2, 3}},
        {{-8, -4}, {-2, -1}},
        {{1024}, {1}},
        {{2 * 3 * 31 * 37, 31 * 37}, {6 * 37, 37}},
        {{961, 31 * 5}, {31, 5}},
        {{7}, {1}},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> v = c.in;
        PGCDIM(v.data(), static_cast<int>(v.size()));
        EXPECT_EQ(v, c.out) << "first entry " << c.in[0];
    }
    FArray<int32_t, 1> a(Bounds{1, 3});
    a(1) = 10;
    a(2) = 20;
    a(3) = 7;
    // The first two entries, 10 and 20, lose 2 and then 5 and become 1 and 2. The third, 7, has no
    // factor in common with them, so including it would have left all three unchanged.
    PGCDIM(a, 2);  // only the first n entries take part
    EXPECT_EQ(a(1), 1);
    EXPECT_EQ(a(2), 2);
    EXPECT_EQ(a(3), 7);
}

TEST(Swap, ScalarsAndTexts) {
    int8_t a1 = 1, b1 = -2;
    SWAP_I1(a1, b1);
    int16_t a2 = 3, b2 = -4;
    SWAP_I2(a2, b2);
    int32_t a4 = 5, b4 = -6;
    SWAP_I4(a4, b4);
    float ar = 1.5f, br = -2.5f;
    SWAP_R4(ar, br);
    double ad = 7.5, bd = -8.5;
    SWAP_R8(ad, bd);
    EXPECT_EQ(a1, -2);
    EXPECT_EQ(b1, 1);
    EXPECT_EQ(a2, -4);
    EXPECT_EQ(b2, 3);
    EXPECT_EQ(a4, -6);
    EXPECT_EQ(b4, 5);
    EXPECT_EQ(ar, -2.5f);
    EXPECT_EQ(br, 1.5f);
    EXPECT_EQ(ad, -8.5);
    EXPECT_EQ(bd, 7.5);

    std::string s = "abcdef", t = "UVWXYZ";
    SWAP_CH(s, t, 3);
    EXPECT_EQ(s, "UVWdef");
    EXPECT_EQ(t, "abcXYZ");
    SWAP_CH(s, t, 0);
    EXPECT_EQ(s, "UVWdef");
    std::string shorter = "12";
    // The count is cut to the shorter length, so 5 becomes 2 here and only "UV" and "12" change
    // places.
    SWAP_CH(s, shorter, 5);  // never beyond the shorter text
    EXPECT_EQ(s, "12Wdef");
    EXPECT_EQ(shorter, "UV");
}

// A 3 x 4 matrix (leading dimension 3) with a(i,j) = 10*i + j.
template <class T>
FArray<T, 2> matrix34() {
    // Each value names its own place, so a wrongly moved element is recognised at once: 23 belongs
    // in row 2, column 3.
    FArray<T, 2> a(Bounds{1, 3}, Bounds{1, 4});
    for (int j = 1; j <= 4; ++j)
        for (int i = 1; i <= 3; ++i) a(i, j) = static_cast<T>(10 * i + j);
    return a;
}

// Storage runs down the columns, but this reads along the rows, so that the expected lists can be
// read four numbers at a time as the matrix itself.
template <class T>
std::vector<int> rows_of(const FArray<T, 2>& a) {
    std::vector<int> v;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 4; ++j) v.push_back(static_cast<int>(a(i, j)));
    return v;
}

// The names are easy to take the wrong way round: the COL routines exchange two rows, stepping
// across the columns, and the ROW routines exchange two columns. The arguments after the matrix
// are its leading dimension, the count n of elements to exchange, and the two row or column
// numbers, counted from 1.
template <class T>
void check_matrix_swaps(void (*swap_col)(T*, int, int, int, int),
                        void (*swap_row)(T*, int, int, int, int)) {
    // Rows 1 and 3 over the first 2 columns.
    FArray<T, 2> a = matrix34<T>();
    // With n = 2 only 11, 12 and 31, 32 change places, while columns 3 and 4 keep 13, 14 and 33,
    // 34.
    swap_col(a.data(), 3, 2, 1, 3);
    EXPECT_EQ(rows_of(a), (std::vector<int>{31, 32, 13, 14, 21, 22, 23, 24, 11, 12, 33, 34}));
    // Columns 2 and 4 over the first 2 rows.
    a = matrix34<T>();
    swap_row(a.data(), 3, 2, 2, 4);
    EXPECT_EQ(rows_of(a), (std::vector<int>{11, 14, 13, 12, 21, 24, 23, 22, 31, 32, 33, 34}));
    // Whole rows and columns; n <= 0 and i == j change nothing.
    a = matrix34<T>();
    swap_col(a.data(), 3, 4, 2, 3);
    EXPECT_EQ(rows_of(a), (std::vector<int>{11, 12, 13, 14, 31, 32, 33, 34, 21, 22, 23, 24}));
    a = matrix34<T>();
    swap_row(a.data(), 3, 3, 1, 4);
    EXPECT_EQ(rows_of(a), (std::vector<int>{14, 12, 13, 11, 24, 22, 23, 21, 34, 32, 33, 31}));
    a = matrix34<T>();
    swap_col(a.data(), 3, 0, 1, 2);
    swap_row(a.data(), 3, -1, 1, 2);
    swap_col(a.data(), 3, 4, 2, 2);
    EXPECT_EQ(rows_of(a), rows_of(matrix34<T>()));
}

TEST(Swap, RowsAndColumnsOfA3x4Matrix) {
    {
        SCOPED_TRACE("int16");
        check_matrix_swaps<int16_t>(&SWAP_I2COL, &SWAP_I2ROW);
    }
    {
        SCOPED_TRACE("int32");
        check_matrix_swaps<int32_t>(&SWAP_I4COL, &SWAP_I4ROW);
    }
    {
        SCOPED_TRACE("double");
        check_matrix_swaps<double>(&SWAP_R8COL, &SWAP_R8ROW);
    }
}

}  // namespace
}  // namespace krv
