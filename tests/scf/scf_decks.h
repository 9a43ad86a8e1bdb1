#pragma once
// The decks of the SCF-stage jobs: the base case he1 (He 1s^2, point nucleus, infinitely heavy,
// hydrogenic Z = 2 orbitals, no SCF iterations, integral tables) with named records replaced.
#include <map>
#include <string>
#include <vector>

namespace krv::test {

// The records of one case, in deck order, by name.
struct ScfCase {
    std::string title = "he1 He 1s2  hydrogenic orbitals Z = 2, integral tables, no SCF iterations";
    std::string debug = ":";
    std::string c = "n";
    std::string z = "2";
    std::string energy = "krv";
    std::string files = "y n y y";
    std::string breit = "neg";   // with its answers, one record per line
    std::string vp = "n";
    std::string op = "ener";
    std::string nn = "n n :";
    std::string grid = "n";
    std::string exotic = "n";
    std::string nucleus = "y 401 0 :";
    std::string particles = "2";
    std::string configs = "given\n    1s(2) :\nend";  // from "given" (or "build") to "end"
    std::string jj = "0 :";
    std::string projection = "n";
    std::string neigv = "1";
    std::string icmul = "0 :";
    std::string mode = "-1 2 0 0 0 0 1 :";
    std::string nbstep = "0";
    std::string four_n = "n\n    n\n    n\n    n";
    std::string radial = ":";

    std::string text() const {
        std::string s = "*" + title + "\n";
        for (const std::string* r : {&debug, &c, &z, &energy, &files, &breit, &vp, &op, &nn, &grid,
                                     &exotic, &nucleus, &particles, &configs, &jj, &projection,
                                     &neigv, &icmul, &mode, &nbstep, &four_n, &radial}) {
            std::string rec = *r;
            // every record from column 5, except "end", which stands in column 1
            std::string out;
            std::size_t p = 0;
            while (p <= rec.size()) {
                const std::size_t e = rec.find('\n', p);
                std::string line = rec.substr(p, e == std::string::npos ? std::string::npos : e - p);
                const auto b = line.find_first_not_of(' ');
                line = b == std::string::npos ? std::string() : line.substr(b);
                out += (line == "end" ? line : "    " + line) + "\n";
                if (e == std::string::npos) break;
                p = e + 1;
            }
            s += out;
        }
        return s;
    }
};

inline std::string job_deck(const std::vector<ScfCase>& cases) {
    std::string s;
    for (const ScfCase& c : cases) s += c.text();
    return s + "**\n";
}

}  // namespace krv::test
