#pragma once
// A log-linear radial grid t = b r + ln(r / r1), t_i = b r1 + (i-1) h, for the tests of the grid
// calculus (the library below the radial tier has no grid of its own).
#include <cmath>
#include <vector>

namespace krv::test {

struct LogLinearGrid {
    double r1, h, b;
    int n;
    std::vector<double> r, drt, t;
    LogLinearGrid(double r1_, double h_, double b_, int n_) : r1(r1_), h(h_), b(b_), n(n_) {
        r.resize(n);
        drt.resize(n);
        t.resize(n);
        double x = r1;
        for (int i = 0; i < n; ++i) {
            t[i] = b * r1 + i * h;
            for (int it = 0; it < 100; ++it) {
                const double dx = (t[i] - b * x - std::log(x / r1)) * x / (b * x + 1.0);
                x += dx;
                if (std::fabs(dx) <= 1e-15 * x)
                    break;
            }
            r[i] = x;
            drt[i] = x / (b * x + 1.0);
        }
    }
};

} // namespace krv::test
