/*
 * Compares rows of expected text with what the fmt functions produce and collects the differences
 * instead of stopping at the first. check_table pulls lines through a callback, so the source can
 * be a file or memory. A header line sets the mode and the descriptors, and both stay in force for
 * the rows below it until the next header. parse_descriptor splits the header text, format_real
 * and format_int turn the parts into fmt calls, and values written in hex are rebuilt bit by bit
 * so that no decimal conversion affects the test. Wrong output and unusable input are kept apart
 * in the result.
 */
#pragma once
// Reader of the gfortran output tables (fortran_format_cases.txt and the large local tables made
// by gen/make_cases.py): sections "@MODE DESC..." followed by rows "value|out1|out2|...|", each
// out the gfortran output of one descriptor (or one list-directed record) for the value.
// Shared by test_fortran_format.cpp and the stand-alone checker gen/check_table.cpp.
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"

namespace krv::fmt_table {

// An edit descriptor kPXw.dEe split into its parts (absent numbers are -1, k absent is 0).
struct Descriptor {
    int k = 0;
    std::string kind;  // F E D ES G I L A
    int w = -1, d = -1, e = -1;
};

// Reads strictly from left to right with one shared position i. For example, 1PE12.4E3 gives k =
// 1, kind E, w = 12, d = 4, e = 3. Anything that does not fit yields nullopt.
inline std::optional<Descriptor> parse_descriptor(std::string_view s)
{
    Descriptor r;
    std::size_t i = 0;
    auto number = [&](int& out) {
        const std::size_t start = i;
        int v = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0');
        // With no digits, out keeps its old value, so an absent width stays -1 and can be told
        // from a written 0.
        if (i > start) out = v;
        return i > start;
    };
    if (const auto p = s.find('P'); p != std::string_view::npos) {
        bool neg = false;
        if (s[0] == '-' || s[0] == '+') {
            neg = s[0] == '-';
            ++i;
        }
        int k = 0;
        // The digits must run right up to the P; otherwise the P is not a scale factor and the
        // text is rejected. A sign is accepted only in this prefix.
        if (!number(k) || i != p) return std::nullopt;
        r.k = neg ? -k : k;
        i = p + 1;
    }
    while (i < s.size() && s[i] >= 'A' && s[i] <= 'Z') r.kind.push_back(s[i++]);
    // The result is ignored on purpose: a kind without a width, such as a plain A, is valid and
    // leaves w at -1.
    number(r.w);
    if (i < s.size() && s[i] == '.') {
        ++i;
        if (!number(r.d)) return std::nullopt;
    }
    // The kind letters are already consumed, so an E at this point can only start the exponent
    // width.
    if (i < s.size() && s[i] == 'E') {
        ++i;
        if (!number(r.e)) return std::nullopt;
    }
    // Leftover characters or a missing kind letter make the whole descriptor invalid, so 12.4
    // alone is refused.
    if (i != s.size() || r.kind.empty()) return std::nullopt;
    return r;
}

// Our output for a REAL(8) value under an F, E, D, ES or G descriptor; nullopt when the
// descriptor is not one the formatting layer offers.
inline std::optional<std::string> format_real(const Descriptor& f, double v)
{
    // fmt::E and fmt::ES receive 0 for an absent exponent width. f.e itself stays -1, because the
    // tests below use it to refuse an exponent width on F, D and G.
    const int e = f.e < 0 ? 0 : f.e;
    if (f.w < 0 || f.d < 0) return std::nullopt;
    if (f.kind == "F" && f.e < 0) return fmt::F(v, f.w, f.d, f.k);
    if (f.kind == "E") return fmt::E(v, f.w, f.d, f.k, e);
    if (f.kind == "D" && f.e < 0) return fmt::D(v, f.w, f.d, f.k);
    if (f.kind == "ES" && f.k == 0) return fmt::ES(v, f.w, f.d, e);
    if (f.kind == "G" && f.k == 0 && f.e < 0) return fmt::G(v, f.w, f.d);
    return std::nullopt;
}

inline std::optional<std::string> format_int(const Descriptor& f, long long v)
{
    if (f.kind != "I" || f.w < 0 || f.k != 0 || f.e >= 0) return std::nullopt;
    // d is the minimum number of digits and may be absent: I8.3 passes 3, I8 passes -1.
    return fmt::I(v, f.w, f.d);
}

inline double double_from_hex(std::string_view h)
{
    std::uint64_t bits = 0;
    // Most significant digit first, and letters must be upper case: 3FF0000000000000 gives 1.0. At
    // most 16 digits fit; further ones would shift the leading ones out.
    for (const char c : h) bits = bits * 16 + static_cast<std::uint64_t>(c <= '9' ? c - '0' : c - 'A' + 10);
    double v;
    // Copying the bits keeps negative zero, infinities and NaN patterns intact and avoids aliasing
    // through a pointer cast.
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline float float_from_hex(std::string_view h)
{
    std::uint32_t bits = 0;
    for (const char c : h) bits = bits * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// One disagreement between the table and our output.
struct Mismatch {
    // Counted from 1 over all lines read, blank and comment lines included, so it matches the
    // position in the input.
    std::size_t line;
    std::string descriptor, value, expected, got;
};

// rows counts rows with the right number of fields, items the single comparisons. An unsupported
// descriptor adds an error but no item, so a full pass needs n_mismatch at zero and errors empty.
struct CheckResult {
    std::size_t rows = 0, items = 0;
    std::vector<Mismatch> mismatches;  // the first max_kept of them
    // Counts beyond max_kept too, so it can be larger than the size of mismatches.
    std::size_t n_mismatch = 0;
    std::vector<std::string> errors;  // malformed lines or descriptors we do not offer
};

// Splits "a|b|c|" into a, b, c.
inline std::vector<std::string_view> split_row(std::string_view line)
{
    // The views point into the caller's line and become invalid when that string changes. Text
    // after the last bar is dropped: "a|b" gives just a.
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i < line.size(); ++i)
        if (line[i] == '|') {
            parts.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

// Checks every row given by next_line (returns false at the end of the input).
inline CheckResult check_table(const std::function<bool(std::string&)>& next_line,
                               std::size_t max_kept = 50)
{
    CheckResult res;
    std::string mode;
    std::vector<std::string> names;
    std::vector<Descriptor> descs;
    std::string line;
    std::size_t lineno = 0;
    auto record = [&](const std::string& name, std::string_view value, std::string_view want,
                      const std::string& got) {
        ++res.items;
        // Exact comparison, blanks included, since padding is part of the formatted field.
        if (want == got) return;
        ++res.n_mismatch;
        if (res.mismatches.size() < max_kept)
            res.mismatches.push_back({lineno, name, std::string(value), std::string(want), got});
    };
    while (next_line(line)) {
        ++lineno;
        // Tested before the mode is looked at, so a row in a char section cannot have a value that
        // begins with # or @.
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '@') {
            names.clear();
            descs.clear();
            std::size_t i = 1, j;
            j = line.find(' ', i);
            mode = line.substr(i, j == std::string::npos ? std::string::npos : j - i);
            // For "@real F10.3 E12.4" the mode is real and the loop runs twice. A header without a
            // blank, such as "@ld8", skips it and leaves no descriptors. Names are separated by
            // single blanks; a double one would give an empty name and a bad-descriptor error.
            while (j != std::string::npos) {
                i = j + 1;
                j = line.find(' ', i);
                names.push_back(line.substr(i, j == std::string::npos ? std::string::npos : j - i));
                const auto d = parse_descriptor(names.back());
                if (!d) res.errors.push_back("line " + std::to_string(lineno) + ": bad descriptor " + names.back());
                // A bad descriptor still takes a place, which keeps descs, names and the row's
                // columns aligned.
                descs.push_back(d.value_or(Descriptor{}));
            }
            continue;
        }
        const auto parts = split_row(line);
        const bool per_desc = mode == "real" || mode == "int" || mode == "logical" || mode == "char";
        // One field for the value plus one per descriptor, so two descriptors need three fields;
        // list-directed rows hold the value and one output.
        if (parts.size() != (per_desc ? descs.size() + 1 : 2)) {
            res.errors.push_back("line " + std::to_string(lineno) + ": wrong number of fields");
            continue;
        }
        ++res.rows;
        const std::string_view value = parts[0];
        if (mode == "real") {
            const double v = double_from_hex(value);
            for (std::size_t i = 0; i < descs.size(); ++i) {
                const auto got = format_real(descs[i], v);
                if (!got) {
                    res.errors.push_back("line " + std::to_string(lineno) + ": unsupported " + names[i]);
                    // Skips this column only; the remaining descriptors of the row are still
                    // checked.
                    continue;
                }
                record(names[i], value, parts[i + 1], *got);
            }
        } else if (mode == "int") {
            const long long v = std::stoll(std::string(value));
            for (std::size_t i = 0; i < descs.size(); ++i) {
                const auto got = format_int(descs[i], v);
                if (!got) {
                    res.errors.push_back("line " + std::to_string(lineno) + ": unsupported " + names[i]);
                    continue;
                }
                record(names[i], value, parts[i + 1], *got);
            }
        } else if (mode == "logical") {
            for (std::size_t i = 0; i < descs.size(); ++i)
                record(names[i], value, parts[i + 1], fmt::L(value == "T", descs[i].w));
        } else if (mode == "char") {
            for (std::size_t i = 0; i < descs.size(); ++i)
                record(names[i], value, parts[i + 1], fmt::A(value, descs[i].w));
        } else if (mode == "ld8") {
            record("*", value, parts[1], fmt::ld(double_from_hex(value)));
        } else if (mode == "ld4") {
            // The value stays a float here, because the argument type tells fmt::ld which kind of
            // record to write.
            record("*", value, parts[1], fmt::ld(float_from_hex(value)));
        } else if (mode == "ldi4") {
            // The cast to int separates this section from ldi8, which passes the same parsed
            // number as long long.
            record("*", value, parts[1], fmt::ld(static_cast<int>(std::stoll(std::string(value)))));
        } else if (mode == "ldi8") {
            record("*", value, parts[1], fmt::ld(std::stoll(std::string(value))));
        } else {
            res.errors.push_back("line " + std::to_string(lineno) + ": unknown section " + mode);
        }
    }
    return res;
}

}  // namespace krv::fmt_table
