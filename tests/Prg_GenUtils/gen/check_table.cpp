// Stand-alone comparison of the formatting layer with a gfortran output table (any size, read
// from standard input), for the large local runs of make_cases.py.  Build from the repo root:
//   g++ -std=c++20 -O2 -I. tests/Prg_GenUtils/gen/check_table.cpp
//       Prg_GenUtils/fortran_format.cpp -o check_table
#include <cstdio>
#include <iostream>
#include <string>

#include "tests/Prg_GenUtils/fortran_format_table.h"

int main()
{
    std::ios::sync_with_stdio(false);
    const auto res = krv::fmt_table::check_table(
        [](std::string& line) { return static_cast<bool>(std::getline(std::cin, line)); });
    for (const auto& e : res.errors) std::printf("error: %s\n", e.c_str());
    for (const auto& m : res.mismatches)
        std::printf("line %zu %s %s: gfortran [%s] ours [%s]\n", m.line, m.descriptor.c_str(),
                    m.value.c_str(), m.expected.c_str(), m.got.c_str());
    std::printf("rows %zu items %zu mismatches %zu errors %zu\n", res.rows, res.items,
                res.n_mismatch, res.errors.size());
    return res.n_mismatch == 0 && res.errors.empty() ? 0 : 1;
}
