#pragma once
// Angular factor c^k(j_a m_a, j_c m_c) of the Racah tensor C^k between two spin-orbitals:
//     c^k = (-1)^((2m_a + s)/2) sqrt((2j_a+1)(2j_c+1)) (j_a j_c k; s/2 -s/2 0)
//           (j_a j_c k; -m_a m_c m_a-m_c),
// s = spin field of orbital a (1 Dirac, 0 Klein-Gordon).  No parity selection is applied.
//
// SCKVAM(2) tabulates it for spin-1/2 orbitals with 2j <= 9; RCKVAM reads the table through the
// two symmetries
//     c^k(a m_a, c m_c)   = (-1)^((2m_a - 2m_c)/2) c^k(c m_c, a m_a)
//     c^k(a -m_a, c -m_c) = (-1)^((2j_a + 2j_c + 2 - 2k)/2) c^k(a m_a, c m_c)
// and falls back on two 3j symbols otherwise.  SCKVAM(2) must have run before the first table
// look-up (EIGSAM builds the table for every level).
#include <array>

namespace krv {

constexpr int kCkMaxJ2 = 9;     // largest 2j of the table
constexpr int kCkRows = 280;    // rows: all (j_a >= j_c, m_c > 0, m_a) with 2j <= 9
constexpr int kCkMaxK = 9;      // columns k = 0..9

// Process-wide table: ck(row)(k), rows 1-based as in the row formula; offsets by 2j_a = 1..9.
struct Mod_CkTab_t {
    std::array<std::array<double, kCkMaxK + 1>, kCkRows + 1> ck{};
    std::array<int, 5> ioff = {0, 2, 14, 50, 130};  // rows before the group of 2j_a = 1, 3, .., 9
    bool built = false;
};
inline Mod_CkTab_t Mod_CkTab;

// mode 2 builds the table; any other mode does nothing.  Returns 0.
double SCKVAM(int mode);
// c^k between orbitals ia, ic of jjqnum with doubled projections ma, mc; k plain.
double RCKVAM(int ia, int ma, int ic, int mc, int k);
// The definition through two 3j symbols (the fallback of RCKVAM; for tests and callers that
// have no orbital table entry).
double ck_from_3j(int ja2, int ma, int jc2, int mc, int k, int s);

}  // namespace krv
