// Allocation checks (WR_EAL, WR_DEAL) and the allocation log on unit 100.
#include "Prg_KWRVZOQ/modules/alloc_checks.h"

#include <algorithm>
#include <string>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/run_stop.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/run_files.h"

namespace krv {
namespace {

constexpr int kCellWidth = 12;        // name fields of the log's event line
constexpr int kLogTitleWidth = 76;    // characters of the case title written to the log
constexpr int kPairsPerLine = 4;      // calling-sequence pairs per log line
constexpr std::string_view kStars41 = "*****************************************";

// Returns exactly width characters: longer text is cut, shorter text is filled with blanks, so the
// columns built from it keep their positions.
std::string padded(std::string_view s, std::size_t width) {
    std::string out(s.substr(0, std::min(s.size(), width)));
    out.resize(width, ' ');
    return out;
}

// Right-aligned in 12 when shorter, else its first 12 characters.
std::string right12(std::string_view s) {
    // Text of 12 or more characters leaves here, so the unsigned subtraction below cannot wrap
    // around.
    if (s.size() >= static_cast<std::size_t>(kCellWidth)) return std::string(s.substr(0, kCellWidth));
    return std::string(kCellWidth - s.size(), ' ') + std::string(s);
}

std::string first12(std::string_view s) { return padded(s, kCellWidth); }

// Failure heading shared by both checks.
void failure_head() {
    listing("");
    listing({" Error in subroutine ", routine_cell()});
    listing({" ", kStars41});
}

// A failed check must not return to a caller that would use the array: the reporter ends the
// run or abandons the looping state; should it ever come back, abandon the state here.
[[noreturn]] void failure_end() {
    WR_TRACE(true, true);
    throw StateFailure{};
}

// Drops the line silently when the log unit is not open, so callers need no check of their own and
// a log that could not be opened does not disturb the run.
void log_line(std::string_view line) {
    if (fio::is_open(kAllocLogUnit)) fio::write_line(kAllocLogUnit, line);
}

// Writes one event line: word, array name, current routine, its caller and the allocation count.
// With deep tracing the whole call chain follows.
void log_event(std::string_view word, std::string_view name) {
    const TraceState& t = Mod_TracErr;
    std::string routine(kCellWidth, ' ');
    std::string caller(kCellWidth, ' ');
    std::string from(kCellWidth, ' ');
    // labsub is read from index 1 up to nsub, the current routine. At nsub 0 there is no label to
    // read and the three cells stay blank; at nsub 1 the caller is the main program.
    if (t.nsub > 0) {
        routine = first12(t.labsub[static_cast<std::size_t>(t.nsub)]);
        from = "called from ";
        caller = t.nsub >= 2 ? first12(t.labsub[static_cast<std::size_t>(t.nsub - 1)])
                             : first12("  MAIN");
    }
    std::string line(1, ' ');
    auto cell = [&line](std::string_view c) {
        line.push_back(' ');
        line.append(c);
    };
    // Both event words in use have 9 characters, so each gets 3 leading blanks and the following
    // columns line up.
    cell(right12(word));
    cell(right12(name));
    cell(routine);
    line.append(4, ' ');
    cell(from);
    cell(caller);
    // The callers change track_alloc before logging, so the line shows the count after the event.
    line += fmt::I(t.track_alloc, 4);
    log_line(line);
    if (t.idebug_alloc > 2 && t.nsub >= 2) {
        log_line("__________");
        std::string head = " Full calling sequence to subroutine ";
        head += padded(t.labsub[static_cast<std::size_t>(t.nsub)], 20);
        head += " was";
        log_line(head);
        std::string seq = " MAIN   ";
        int pairs = 0;
        for (int i = 1; i <= t.nsub; ++i) {
            // Testing before the append means a line is broken only when another pair follows: a
            // depth of 4 fills one line, a depth of 5 puts one pair on a second. The 8 blanks
            // match the width of " MAIN   ", which keeps the arrows aligned.
            if (pairs == kPairsPerLine) {
                log_line(seq);
                seq = std::string(8, ' ');
                pairs = 0;
            }
            seq += " ---> ";
            seq += padded(t.labsub[static_cast<std::size_t>(i)], 14);
            ++pairs;
        }
        log_line(seq);
        log_line("**********");
    }
}

// Removes trailing blanks only; text that is empty or all blank gives an empty string.
std::string trimmed(std::string_view s) {
    const auto last = s.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string() : std::string(s.substr(0, last + 1));
}

}  // namespace

// Each text is padded to 45 characters, so what WR_EAL prints after it starts in the same column
// for every status.
std::string alloc_reason(int status) {
    switch (status) {
        case 1: return "Error in system routine attempting allocation";
        case 2: return "An invalid data object has been specified    ";
        case 3: return " Error in system routine and invalid object  ";
        default: return " Unknown error type, check library reference ";
    }
}

std::string dealloc_reason(int status) {
    switch (status) {
        case 1: return "Error in system routine attempting deallocation             ";
        case 2: return "An invalid data object has been specified in deallocation   ";
        case 3: return "Error in system routine and invalid object in deallocation  ";
        default: return "Unknown deallocation error type, check library reference    ";
    }
}

// Differs from alloc_reason in status 3 and the default, whose texts have no leading blank here;
// the two are not interchangeable where output must match exactly.
std::string wr_alloc_reason(int status) {
    switch (status) {
        case 1: return "Error in system routine attempting allocation";
        case 2: return "An invalid data object has been specified    ";
        case 3: return "Error in system routine and invalid object   ";
        default: return "Unknown error type, check library reference  ";
    }
}

std::string alloc_log_name(std::string_view deck_name) {
    std::string name = trimmed(deck_name);
    // The first "." of the file name itself (a directory part, if any, is left alone).
    const auto slash = name.find_last_of('/');
    // Starting after the last slash keeps a dot in a directory name from being taken: "run.d/case"
    // has no dot in its file part and becomes "run.d/case.tra".
    const auto dot = name.find('.', slash == std::string::npos ? 0 : slash + 1);
    if (dot == std::string::npos) return name.empty() ? std::string("krvzoq.tra") : name + ".tra";
    std::string out = name.substr(0, dot + 1) + "tra";
    // Only the three characters after the dot are replaced and the rest is kept: "case.inp" gives
    // "case.tra", "case.input" gives "case.traut". The size test keeps substr from starting beyond
    // the end of a short name such as "a.b".
    if (name.size() > dot + 4) out += name.substr(dot + 4);
    return out;
}

// Takes the status of an allocation already attempted. A failure is listed and does not return; a
// success is counted and, if tracing is on, logged. A negative extent2 marks a one-dimensional
// array.
void WR_EAL(std::string_view name, int status, bool allocated, int extent1, int extent2) {
    TraceState& t = Mod_TracErr;
    if (status != kStatAllocOk) {
        failure_head();
        listing({" The allocatable array ", name, " could not be allocated, error#:",
                 fmt::I(status, 10)});
        listing({" ", alloc_reason(status), " ",
                 allocated ? " (array was already allocated)" : " (array was not allocated)    "});
        if (extent2 >= 0)
            listing({" Dimensions where ", fmt::I(extent1, 10), "x", fmt::I(extent2, 10)});
        else
            listing({" Dimension was ", fmt::I(extent1, 10)});
        failure_end();
    }
    // A negative count is left as it is, which keeps both the counting and the set-up at count 1
    // from happening.
    if (t.track_alloc >= 0) ++t.track_alloc;
    // This holds whenever the count rises from 0 to 1, so it can recur after all counted arrays
    // were released. The title is then written again, but a log that is still open is not
    // replaced.
    if (t.track_alloc == 1) {
        DEBUG_INI("alloc", t.idebug_alloc);
        DEBUG_SUBNAM(false, "alloc");
    }
    if (t.idebug_alloc <= 0) return;
    if (t.track_alloc == 1) {
        if (!fio::is_open(kAllocLogUnit)) {
            const std::string fn = alloc_log_name(run_files.fn_job(1));
            // A log that cannot be opened does not fail the allocation, which has already been
            // counted.
            if (fio::open(kAllocLogUnit, fn, fio::Status::Replace) != 0) return;
        }
        log_line(padded(listing_state.title, kLogTitleWidth));
        log_line("");
    }
    log_event("   alloc:", name);
}

void WR_DEAL(int status, std::string_view name) {
    TraceState& t = Mod_TracErr;
    if (status != kStatAllocOk) {
        failure_head();
        listing({" The allocatable array ", name, " could not be deallocated, error#:",
                 fmt::I(status, 10)});
        listing({" ", dealloc_reason(status)});
        failure_end();
    }
    // Counted down before logging, so the event line shows how many allocations remain. From 0,
    // one further release gives -1 and is reported.
    --t.track_alloc;
    if (t.track_alloc < 0) WR_ERM(true, true, "track_alloc should not become <0");
    if (t.idebug_alloc > 0) log_event(" dealloc:", name);
}

}  // namespace krv
