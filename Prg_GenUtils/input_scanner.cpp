// Free-field deck scanner and the typed field readers.
#include "Prg_GenUtils/input_scanner.h"

#include <climits>
#include <cmath>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/fortran_io.h"
#include "Prg_GenUtils/io_units.h"
#include "Prg_GenUtils/run_stop.h"
#include "Prg_GenUtils/trace.h"

namespace krv {

namespace {

constexpr int kTabStop = 8;                        // tabs move to columns 9, 17, ...
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// FIN_RV stops adding exponent digits once the value reaches this cap, so a very long exponent
// stays below a million and cannot overflow the integer.
constexpr long long kExponentCap = 100000;
// Reasons of an error 2 (" Error: invalid character in the field of an integer."), printed on a
// line of their own after it: the code serves reals, integers and fractions alike.
constexpr std::string_view kNotANumber = "not a number";
constexpr std::string_view kOutOfRange = "value out of range";
constexpr std::string_view kZeroDivisor = "division by zero";
constexpr std::string_view kIntegerWanted = "integer expected, not a real";

// Error 2 with its reason.
void bad_value(int& ierr, std::string_view reason) {
    ierr = 2;
    // The reason waits in the shared buffer until FIN_ER prints it, which it does for code 2
    // alone, and clears it.
    input_buffer.reason = reason;
}        // beyond any double: the result overflows or is 0
// Digits are added only while the value is below 2^40, so it ends at about 1.1e13 at most. That
// fits a long long and still fails the later 32-bit range check.
constexpr long long kIntMagnitudeCap = 1LL << 40; // accumulation stops growing past 32 bits

bool is_digit(char c) { return c >= '0' && c <= '9'; }

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Integer power by repeated squaring; a negative power is the reciprocal of the positive one.
double power_of_ten(long long n) {
    const bool reciprocal = n < 0;
    unsigned long long k =
        reciprocal ? static_cast<unsigned long long>(-n) : static_cast<unsigned long long>(n);
    double base = 10.0;
    double r = 1.0;
    for (;;) {
        // Each set bit of k multiplies in the matching square. For n = 5 (binary 101) r becomes
        // 10, base goes through 100 to 10000, and r ends as 100000. A power too large for a double
        // leaves r infinite, which returns as infinity, or as 0 for a negative n.
        if (k & 1ULL)
            r *= base;
        k >>= 1;
        if (k == 0)
            break;
        base *= base;
    }
    return reciprocal ? 1.0 / r : r;
}

// Reads the next record that is not a comment.  Returns false when the record is a list end
// reported to the caller (at_end = -1).
bool read_next_record(int lpass, int& at_end) {
    InputBuffer& b = input_buffer;
    std::string rec;
    for (;;) {
        if (!fio::read_line(io_units.iin, rec))
            FIN_EOF(io_units.iin);
        const int line = fio::record_number(io_units.iin);
        // The byte order mark must go before the tests below, or a '#' or a label at the start of
        // the file's first line would not be recognised.
        rec = prepare_record(std::move(rec), line == 1);
        if (!rec.empty() && rec[0] == '#')
            continue;
        // Comment lines are not counted here but do count in line_file, so the two numbers in an
        // error report can differ for the same record.
        ++b.nrec_inp;
        b.inprec = rec;
        // A fixed width lets FIN_CH index every column up to kRecordWidth without a length check;
        // text beyond that column is ignored.
        b.inprec.resize(kRecordWidth, ' ');
        b.line_file = line;
        b.file = fio::inquire_name(io_units.iin);
        for (int i = 0; i < kFirstFieldCol - 1; ++i)
            b.inplab[static_cast<std::size_t>(i)] = lower(b.inprec[static_cast<std::size_t>(i)]);
        // An end card stops the list only when lpass is 0; otherwise it is passed over and reading
        // goes on with the next record.
        if (b.inplab == "end ") {
            if (lpass != 0)
                continue;
            at_end = -1;
            // Leaves the scan position just before the first field column, so the next FIN_CH call
            // starts with whatever follows the label on this same card.
            b.icol_last = kFirstFieldCol - 1;
            return false;
        }
        return true;
    }
}

// Record line and the marker line with asterisks under the current field's columns.
void write_record_and_marker() {
    const InputBuffer& b = input_buffer;
    listing({" ", b.inprec});
    // Index 0 stands for column kFirstFieldCol. The stars fall under the record because it is
    // printed after one blank and the marker after five, which fits a first field column of 5:
    // column 7 prints at position 8 in both lines. Change the prefix together with that constant.
    std::string mark(static_cast<std::size_t>(kFieldWidth), ' ');
    for (int c = b.icol_first; c <= b.icol_last; ++c)
        if (c >= kFirstFieldCol && c <= kRecordWidth)
            mark[static_cast<std::size_t>(c - kFirstFieldCol)] = '*';
    listing({"     ", mark});
}

// Shows the counted record number first, then the record with its field underlined, then the
// physical line and file, which is what a user needs to find it in an editor.
void write_input_line_block() {
    listing({" for input line ", fmt::I(input_buffer.nrec_inp, 6), ":"});
    listing({" ", std::string(14, '*')});
    listing("");
    write_record_and_marker();
    write_record_location();
}

void length_report(bool too_short) {
    listing(" In subroutine fin_ch ");
    listing("");
    write_input_line_block();
    listing("");
    listing(too_short ? " underlined string has not enough characters"
                      : " underlined string has too many charcters");
}

// FIN_ER only counts and prints the error, so the run is stopped here; the value readers rely on
// this call not returning and do no cleanup after it.
[[noreturn]] void reader_error(std::string_view reader, int ierr) {
    FIN_ER(reader, ierr);
    stop_run(kExitFatal);
}

} // namespace

void reset_input_buffer() { input_buffer = {}; }

std::string prepare_record(std::string record, bool first_of_file) {
    // A record shorter than the mark is no problem, since substr cuts its length to what is there.
    if (first_of_file && std::string_view(record).substr(0, kByteOrderMark.size()) == kByteOrderMark)
        record.erase(0, kByteOrderMark.size());
    if (record.find('\t') == std::string::npos)
        return record;
    std::string out;
    out.reserve(record.size() + kTabStop);
    for (char c : record) {
        // The padding depends on the length written so far: a tab after 2 characters adds 6
        // blanks, one after 8 adds 8, so the next character lands in column 9 or 17. The mark has
        // to be removed first, as its three bytes would shift the stops.
        if (c == '\t')
            out.append(kTabStop - out.size() % kTabStop, ' ');
        else
            out.push_back(c);
    }
    return out;
}

void write_record_location() {
    const InputBuffer& b = input_buffer;
    if (b.line_file > 0 && !b.file.empty())
        listing({" (line ", std::to_string(b.line_file), " of ", b.file, ")"});
}

// With the position at the last column, the next FIN_CH call finds nothing left to scan and reads
// a new record; unread fields of the present one are dropped.
void scanner_next_record() { input_buffer.icol_last = kRecordWidth; }

std::string current_field() {
    const InputBuffer& b = input_buffer;
    // The bounds are 1-based and inclusive. A token such as "name=" with nothing after it leaves
    // ifld_last at 0, which gives an empty string.
    if (b.ifld_last < b.ifld_first)
        return std::string();
    return b.inpfld.substr(static_cast<std::size_t>(b.ifld_first - 1),
                           static_cast<std::size_t>(b.ifld_last - b.ifld_first + 1));
}

// Puts the next blank-separated token into inpfld. On entry nlen >= 0 asks for at least that many
// characters (0 accepts any length), while a negative nlen allows at most -nlen and returns the
// length. at_end comes back as 0 for a field, 1 for a lone ":" and -1 for an end card; the last
// two occur only with lpass 0 and leave inpfld as it was.
void FIN_CH(int& at_end, int lpass, int& nlen) {
    InputBuffer& b = input_buffer;
    const bool max_rule = nlen < 0;
    const int limit = max_rule ? -nlen : nlen;
    at_end = 0;
    int col = b.icol_last + 1;
    for (;;) {
        int c = col < kFirstFieldCol ? kFirstFieldCol : col;
        while (c <= kRecordWidth && b.inprec[static_cast<std::size_t>(c - 1)] == ' ')
            ++c;
        if (c > kRecordWidth) {
            if (!read_next_record(lpass, at_end))
                return;
            col = kFirstFieldCol;
            continue;
        }
        int e = c;
        // c and e are 1-based, so index e looks at the column after e. The loop stops with e on
        // the token's last character, or on the last column of the record.
        while (e < kRecordWidth && b.inprec[static_cast<std::size_t>(e)] != ' ')
            ++e;
        b.icol_first = c;
        b.icol_last = e;
        std::string_view token(b.inprec.data() + (c - 1), static_cast<std::size_t>(e - c + 1));
        const std::size_t eq = token.find('=');
        if (eq != std::string_view::npos)
            token.remove_prefix(eq + 1); // drop a "name=" prefix
        // Tested after the prefix is dropped, so "x=:" ends a list too. With lpass 0 the position
        // stays on the colon and the next call goes on behind it in the same record.
        if (token == ":") {
            if (lpass == 0) {
                at_end = 1;
                return;
            }
            if (!read_next_record(lpass, at_end))
                return; // rest of the record ignored
            col = kFirstFieldCol;
            continue;
        }
        int n = 0;
        for (char ch : token) {
            // Parentheses are only decoration: "(1/2)" is stored as "1/2", and the length rules
            // count the stored characters, not the columns.
            if (ch == '(' || ch == ')')
                continue;
            b.inpfld[static_cast<std::size_t>(n++)] = lower(ch);
        }
        // Blanks overwrite the previous field. REC_LOG and REC_YN look at the first character
        // without checking the length, so an empty field has to show a blank there.
        for (int i = n; i < kFieldWidth; ++i)
            b.inpfld[static_cast<std::size_t>(i)] = ' ';
        b.ifld_first = 1;
        b.ifld_last = n;
        if (!max_rule) {
            if (n < limit) {
                length_report(true);
                stop_run(kExitFatal);
            }
            return;
        }
        if (n <= limit) {
            nlen = n;
        } else {
            // Too many characters are reported without stopping the run, unlike too few, and the
            // caller gets the limit as the length.
            length_report(false);
            nlen = limit;
        }
        return;
    }
}

// Splits a repetition factor from the field: "3*0.5" gives nrep 3 and istart 3, the position after
// the star. Without a star nrep is 1 and the value starts at the field's start. A missing or zero
// factor is error 1, and a star with nothing behind it is error 3.
void FIN_RP(int& nrep, int& istart, int& ierr) {
    const InputBuffer& b = input_buffer;
    const std::string& f = b.inpfld;
    ierr = 0;
    nrep = 1;
    istart = b.ifld_first;
    int star = 0;
    for (int i = b.ifld_first; i <= b.ifld_last; ++i)
        if (f[static_cast<std::size_t>(i - 1)] == '*') {
            star = i;
            break;
        }
    if (star == 0)
        return;
    if (star == b.ifld_first) {
        ierr = 1;
        return;
    }
    long long n = 0;
    for (int i = b.ifld_first; i < star; ++i) {
        const char c = f[static_cast<std::size_t>(i - 1)];
        if (!is_digit(c)) {
            bad_value(ierr, kNotANumber);
            return;
        }
        if (n < kIntMagnitudeCap)
            n = n * 10 + (c - '0');
    }
    if (n > INT_MAX) {
        bad_value(ierr, kOutOfRange);
        return;
    }
    if (n <= 0) {
        ierr = 1;
        return;
    }
    if (star == b.ifld_last) {
        ierr = 3;
        return;
    }
    nrep = static_cast<int>(n);
    istart = star + 1;
}

// Reads from istart to the end of the field. ivalue is set only on success, when istart moves past
// the last digit; at a bad character istart points to it instead.
void FIN_IV(int& ivalue, int& istart, int& ierr) {
    const InputBuffer& b = input_buffer;
    const std::string& f = b.inpfld;
    const int last = b.ifld_last;
    ierr = 0;
    int i = istart;
    bool negative = false;
    if (i <= last && f[static_cast<std::size_t>(i - 1)] == '-') {
        negative = true;
        ++i;
    }
    if (i <= last && f[static_cast<std::size_t>(i - 1)] == '+')
        ++i;
    if (i > last) {
        ierr = 3;
        return;
    }
    long long v = 0;
    for (; i <= last; ++i) {
        const char c = f[static_cast<std::size_t>(i - 1)];
        if (!is_digit(c)) {
            // Lower case is enough because FIN_CH has already folded the field. "1.5" is reported
            // as a real, "1/2" as not a number.
            const bool real = c == '.' || c == 'e' || c == 'd';
            bad_value(ierr, real ? kIntegerWanted : kNotANumber);
            istart = i;
            return;
        }
        if (v < kIntMagnitudeCap)
            v = v * 10 + (c - '0');
    }
    if (negative)
        v = -v;
    // The sign is applied before this test, so -2147483648 is accepted while 2147483648 is
    // refused.
    if (v < INT_MIN || v > INT_MAX) { // a 32-bit integer is wanted
        bad_value(ierr, kOutOfRange);
        return;
    }
    ivalue = static_cast<int>(v);
    istart = i;
}

// The caller gives the end position, so that REC_NR can have each side of a fraction read
// separately. rvalue and istart change only on success.
void FIN_RV(double& rvalue, int& istart, int iend, int& ierr) {
    const std::string& f = input_buffer.inpfld;
    auto at = [&](int i) { return f[static_cast<std::size_t>(i - 1)]; };
    ierr = 0;
    int i = istart;
    bool negative = false;
    if (i <= iend && at(i) == '-') {
        negative = true;
        ++i;
    }
    if (i <= iend && at(i) == '+')
        ++i;
    if (i > iend) {
        ierr = 3;
        return;
    }
    double mantissa = 0.0;
    int ndigits = 0;
    int nafter = 0;
    bool point = false;
    for (; i <= iend; ++i) {
        const char c = at(i);
        if (is_digit(c)) {
            // Digits are gathered as if there were no point, and nafter corrects the power later:
            // "12.5e2" gives mantissa 125, nafter 1 and power 2 - 1 = 1, hence 1250.
            mantissa = mantissa * 10.0 + (c - '0');
            ++ndigits;
            if (point)
                ++nafter;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            // Any other character, a second point included, is left for the exponent part below,
            // which rejects what is not a letter e or d, a sign or a digit.
            break;
        }
    }
    if (ndigits == 0) { // ".", "e5", "-.e1": no number at all
        bad_value(ierr, kNotANumber);
        return;
    }
    // The letter is optional, as in Fortran input: "1.5-3" means 1.5e-3. A letter without digits
    // after it leaves the exponent 0.
    if (i <= iend && (at(i) == 'e' || at(i) == 'd'))
        ++i;
    bool exp_negative = false;
    if (i <= iend && at(i) == '-') {
        exp_negative = true;
        ++i;
    }
    if (i <= iend && at(i) == '+')
        ++i;
    long long exponent = 0;
    for (; i <= iend; ++i) {
        const char c = at(i);
        if (!is_digit(c)) {
            bad_value(ierr, kNotANumber);
            return;
        }
        if (exponent < kExponentCap)
            exponent = exponent * 10 + (c - '0');
    }
    if (exp_negative)
        exponent = -exponent;
    const long long power = exponent - nafter;
    double v = mantissa;
    // A zero mantissa skips the scaling, because 0 times an infinite power would be NaN and
    // "0e999" would be refused instead of giving 0.
    if (power != 0 && mantissa != 0.0)
        v = mantissa * power_of_ten(power);
    if (negative)
        v = -v;
    if (!std::isfinite(v)) {
        bad_value(ierr, kOutOfRange);
        return;
    }
    rvalue = v;
    istart = i;
}

// Reads one real or fraction with an optional repetition factor: "2*1/4" gives rvalue 0.25 and
// nrep 2. When at_end is not 0 neither output is touched, so callers must look at at_end first.
void REC_NR(double& rvalue, int& nrep, int lpass, int& at_end) {
    int nlen = 0;
    FIN_CH(at_end, lpass, nlen);
    if (at_end != 0)
        return;
    int n = 1;
    int istart = 0;
    int ierr = 0;
    FIN_RP(n, istart, ierr);
    if (ierr != 0)
        reader_error("rec_nr", ierr);
    const InputBuffer& b = input_buffer;
    int slash = 0;
    for (int i = istart; i <= b.ifld_last; ++i)
        if (b.inpfld[static_cast<std::size_t>(i - 1)] == '/') {
            slash = i;
            break;
        }
    double v = 0.0;
    if (slash == 0) {
        FIN_RV(v, istart, b.ifld_last, ierr);
        if (ierr != 0)
            reader_error("rec_nr", ierr);
    } else {
        double denominator = 1.0;
        // The numerator ends just before the slash; for "/3" that range is empty and FIN_RV
        // answers with error 3.
        FIN_RV(v, istart, slash - 1, ierr);
        if (ierr != 0)
            reader_error("rec_nr", ierr);
        int second = slash + 1;
        FIN_RV(denominator, second, b.ifld_last, ierr);
        if (ierr != 0)
            reader_error("rec_nr", ierr);
        v /= denominator;
        // A zero divisor gives infinity or NaN in floating point, so this one test catches it as
        // well as a quotient too large for a double.
        if (!std::isfinite(v)) {
            input_buffer.reason = denominator == 0.0 ? kZeroDivisor : kOutOfRange;
            reader_error("rec_nr", 2);
        }
    }
    rvalue = v;
    nrep = n;
}

void REC_1I(int& ivalue, int lpass, int& at_end) {
    int nlen = 0;
    FIN_CH(at_end, lpass, nlen);
    if (at_end != 0)
        return;
    int nrep = 1;
    int istart = 0;
    int ierr = 0;
    FIN_RP(nrep, istart, ierr);
    if (ierr != 0)
        reader_error("rec_1i", ierr);
    // Only one value is wanted, so "2*7" is refused while "1*7" passes. Code 0 has no message in
    // FIN_ER, which then prints just the input line block.
    if (nrep != 1)
        reader_error("rec_1i", 0);
    int v = 0;
    FIN_IV(v, istart, ierr);
    if (ierr != 0)
        reader_error("rec_1i", ierr);
    ivalue = v;
}

void REC_LOG(bool& lvalue) {
    int at_end = 0;
    int nlen = 0;
    // With lpass 1 colons and end cards are skipped, so at_end stays 0 and needs no test. Only the
    // first character decides: "yes" counts as y.
    FIN_CH(at_end, 1, nlen);
    const char c = input_buffer.inpfld[0];
    if (c == 'y')
        lvalue = true;
    else if (c == 'n')
        lvalue = false;
    else
        reader_error("rec_log", 4);
}

void REC_YN(int& ivalue, bool& lvalue) {
    int at_end = 0;
    int nlen = 0;
    FIN_CH(at_end, 1, nlen);
    const char c = input_buffer.inpfld[0];
    if (c == 'y') {
        ivalue = 1;
        lvalue = true;
    } else if (c == 'n') {
        ivalue = 0;
        lvalue = false;
    } else {
        reader_error("rec_yn", 4);
    }
}

void FIN_ER(std::string_view reader, int ierr) {
    ++Mod_TracErr.nerr;
    static constexpr std::string_view kMessages[] = {
        " Error: repetition factor without a multiplicator.",
        " Error: invalid character in the field of an integer.",
        " Error: no more space in the field to read input value.",
        " Error: only y (or n) character is allowed as input",
    };
    // Codes 1 to 4 select the message by index; another code prints only the input line.
    if (ierr >= 1 && ierr <= 4) {
        listing("");
        listing("");
        listing({" In subroutine ", reader});
        listing(kMessages[ierr - 1]);
        if (ierr == 2 && !input_buffer.reason.empty())
            listing({" Reason: ", input_buffer.reason});
    }
    // Cleared after each report, so that a later error 2 cannot show an old reason.
    input_buffer.reason = {};
    write_input_line_block();
}

// Reports the field scanned last without naming a cause and, unlike FIN_ER, stops the run itself.
void FIN_PL() {
    ++Mod_TracErr.nerr;
    listing("");
    listing({" Error was detected in input line ", fmt::I(input_buffer.nrec_inp, 6), ":"});
    listing({" ", std::string(32, '*')});
    listing("");
    write_record_and_marker();
    write_record_location();
    stop_run(kExitFatal);
}

void FIN_EOF(int unit) {
    const InputBuffer& b = input_buffer;
    // The name comes from the unit, since the shared buffer still names the previous file when
    // this one gave no record.
    std::string file = fio::inquire_name(unit);
    if (file.empty())
        file = "(no file)";
    listing("");
    listing({" Error in programme ", routine_cell()});
    listing({" ", std::string(40, '*')});
    listing({" End of file on unit", fmt::I(unit, 5), " (file ", file, ") after input line",
             fmt::I(b.nrec_inp, 6)});
    listing(" The input ended before the data being read were complete;");
    listing(" a list end or the end card \"**\" may be missing.");
    // The file's own last record (not a record of the file read before it).
    if (const int line = fio::record_number(unit); line > 0) {
        // The same preparation as in normal reading, so the echoed record shows the columns the
        // scanner works with.
        std::string last = prepare_record(fio::last_record(unit), line == 1);
        last.resize(kRecordWidth, ' ');
        listing(" The last record read was:");
        listing({" ", last});
        listing({" (line ", std::to_string(line), " of ", file, ")"});
    } else {
        listing(" No record was read from this file.");
    }
    if (Mod_TracErr.nsub > 0) {
        listing("");
        listing(
            {" The calling sequence to subroutine ", Mod_TracErr.labsub[Mod_TracErr.nsub], " was"});
        write_calling_sequence();
    }
    fatal_job_end();
}

} // namespace krv
