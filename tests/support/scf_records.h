#pragma once
// The SCF-stage records of one level as the small test decks give them: eigenstate 1, free
// mixing coefficients, SCF mode 0 with default orbital kind 1 and the converged run written
// (nec 1), default steps, no magnetic regularisation, no new convergence parameters, no
// per-orbital options, no multiplier changes.  A deck gives one set per level that reaches the
// SCF stage and closes the case with kRadialOutputEnd, the empty radial-output request read
// after the SCF.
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

}  // namespace krv::test
