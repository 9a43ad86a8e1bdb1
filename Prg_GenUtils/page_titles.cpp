// Page heads of the listing.
#include "Prg_GenUtils/page_titles.h"

#include <ctime>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/trace.h"

namespace krv {

namespace {

constexpr const char* kMonthNames = "JanFebMarAprMayJunJulAugSepOctNovDec";
constexpr int kStampDateIndent = 46;   // blanks before the date on a page's date line
constexpr int kStampPageGap = 5;       // blanks between the time and "Page"
constexpr int kLinesAfterHead = 4;     // line count of a page after its head

DateTime system_date_time() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    DateTime d;
    d.year = tm.tm_year + 1900;
    d.month = tm.tm_mon + 1;
    d.day = tm.tm_mday;
    d.hour = tm.tm_hour;
    d.minute = tm.tm_min;
    d.second = tm.tm_sec;
    return d;
}

DateTimeSource g_date_source = &system_date_time;

}  // namespace

void set_date_time_source(DateTimeSource src) { g_date_source = src ? src : &system_date_time; }

DateTime current_date_time() { return g_date_source(); }

std::string date_time_stamp(const DateTime& t) {
    // A month outside 1..12 falls back to January, which keeps the pointer into the packed month
    // names within their 36 characters. March (3) starts at offset 6.
    const int month = (t.month >= 1 && t.month <= 12) ? t.month : 1;
    std::string s;
    s.reserve(19);
    s += fmt::I(t.hour, 2, 2) + ":" + fmt::I(t.minute, 2, 2) + ":" + fmt::I(t.second, 2, 2);
    // The day is padded with a blank rather than a zero, so the time always fills positions 0-7
    // and the date positions 8-18. WR_TITL cuts the stamp at these fixed places.
    s += fmt::I(t.day, 2) + "-" + std::string(kMonthNames + 3 * (month - 1), 3) + "-" +
         fmt::I(t.year, 4);
    return s;
}

void WR_TITL(bool newpage) {
    ListingState& ls = listing_state;
    ls.prt_ener = false;
    // Asking for a new page sets m to the page length, so the test below fails and a page starts.
    // Otherwise, with length 75, a count of 74 becomes 75 and returns, while 75 starts a page.
    const int m = newpage ? ls.nline0 : ls.nline;
    if (m < ls.nline0) {
        ls.nline = m + 1;
        return;
    }
    const std::string stamp = date_time_stamp(current_date_time());
    // This line closes the page just ended, so it is written before npage is raised. The first
    // page of a case has no predecessor and skips it.
    if (ls.npage > 0) {
        listing("");
        listing("");
        listing({fmt::X(kStampDateIndent), std::string_view(stamp).substr(8, 11), " ",
                 std::string_view(stamp).substr(0, 8), fmt::X(kStampPageGap), "Page",
                 fmt::I(ls.npage, 5)});
    }
    ++ls.npage;
    flush_listing_files();  // every page break brings the files up to date
    std::string title = ls.title;
    title.resize(kTitleLength, ' ');
    listing("1");
    listing(title);
    listing("");
    ls.prt_ener = true;
    // Set last, because every listing() call above has also raised nline.
    ls.nline = kLinesAfterHead;
}

}  // namespace krv
