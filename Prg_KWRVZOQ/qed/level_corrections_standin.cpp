// The QED corrections of a level are not available yet: HYDQED returns zeros and says so once
// per level, GM2PBA gives 0, BETHELOG finds nothing (silently).  AFUNC is the real formula.
#include <cmath>

#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/qed/level_corrections.h"

namespace krv {

namespace {
double no_bethe_log(int, int, bool& found) {
    found = false;
    return 0.0;
}
BethelogFn g_bethelog = &no_bethe_log;
}  // namespace

void HYDQED(double, std::array<double, 14>& h, bool, bool& no_realqed) {
    h.fill(0.0);
    no_realqed = true;
    listing(" QED corrections: not available yet, their rows of the energy table are 0");
}

double GM2PBA(int, double, int) { return 0.0; }

double BETHELOG(int n, int l, bool& found) { return g_bethelog(n, l, found); }

void set_bethelog(BethelogFn fn) { g_bethelog = fn != nullptr ? fn : &no_bethe_log; }

double AFUNC(int n, int l) {
    if (l > 0) return 1.0 / (static_cast<double>(l) * (l + 1) * (2 * l + 1));
    double harmonic = 0.0;
    for (int k = 1; k <= n; ++k) harmonic += 1.0 / k;
    return -2.0 * (std::log(2.0 / n) + 1.0 - 1.0 / (2.0 * n) + harmonic);
}

}  // namespace krv
