#pragma once
// Page bookkeeping of the listing: the line counter, the page length and number of the case, and
// the page heads written by WR_TITL.
#include <string>

namespace krv {

constexpr int kTitleLength = 80;    // case title, as read from the title card
constexpr int kDefaultPageLength = 75;

struct ListingState {
    std::string title = std::string(kTitleLength, ' ');  // case title (80 characters)
    // (positions 77-79 the energy-option word, 80 "." for a point nucleus; these four characters
    // keep that meaning everywhere)
    int nline = 0;                 // lines written on the current page
    int nline0 = kDefaultPageLength;  // page length
    int npage = 0;                 // pages started in this case
    bool prt_ener = false;         // true exactly when the last WR_TITL started a page
                                   // (also called lnew_page)
};
inline ListingState listing_state;

// Counts one listing line; starts a page when newpage is true or when the page is full.
void WR_TITL(bool newpage);

// Local date and time of the page stamps.
struct DateTime {
    int year = 2000, month = 1, day = 1;  // month 1..12
    int hour = 0, minute = 0, second = 0;
};
// The 19-character stamp: "hh:mm:ss" then "dd-Mon-yyyy" with a leading zero of the day blanked,
// e.g. "14:03:07 5-Mar-2005".
std::string date_time_stamp(const DateTime& t);
// The clock of the page stamps; tests may replace it (nullptr restores the system clock).
using DateTimeSource = DateTime (*)();
void set_date_time_source(DateTimeSource src);
DateTime current_date_time();

}  // namespace krv
