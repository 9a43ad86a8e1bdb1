#pragma once
// The SCF-stage records of one level as the small test decks give them: eigenstate 1, free
// mixing coefficients, SCF mode 0 with default orbital kind 1 and the converged run written
// (nec 1), default steps, no magnetic regularisation, no new convergence parameters, no
// per-orbital options, no multiplier changes.  Each level that reaches the SCF stage reads one
// set and, after its SCF, its own radial-output request: the empty one is kRadialOutputEnd.
#include <string>
#include <string_view>

namespace krv::test {

inline constexpr const char* kScfRecords =
    "    1\n"
    "    0 :\n"
    "    0 1 0 1 :\n"
    "    0\n"
    "    n\n"
    "    n\n"
    "    n\n"
    "    n\n";

inline constexpr const char* kRadialOutputEnd = "    :\n";

// The SCF records and the empty radial-output request of each of `levels` levels, with the
// given line end (e.g. "\r\n") and SCF mode record (iscf ido_def nlec nec).
inline std::string scf_records(int levels = 1, std::string_view eol = "\n",
                               std::string_view mode = "    0 1 0 1 :") {
    std::string one;
    for (std::string_view rec : {std::string_view("    1"), std::string_view("    0 :"), mode,
                                 std::string_view("    0"), std::string_view("    n"),
                                 std::string_view("    n"), std::string_view("    n"),
                                 std::string_view("    n"), std::string_view("    :")}) {
        one += rec;
        one += eol;
    }
    std::string all;
    for (int l = 0; l < levels; ++l) all += one;
    return all;
}

}  // namespace krv::test
