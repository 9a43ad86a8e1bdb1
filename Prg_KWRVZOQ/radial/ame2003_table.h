#pragma once
// AME2003 atomic-mass table (G. Audi, A.H. Wapstra and C. Thibault), compiled in at build time
// from data/ame2003_atomic_masses.txt. Masses and uncertainties are kept as the published
// decimal text in micro-u.
namespace krv {
struct AmeEntry {
    int z;               // proton number (0 = neutron)
    int a;               // mass number
    int n;               // neutron number
    const char* symbol;  // element code of the evaluation
    const char* mass;    // atomic mass in micro-u, published digits
    const char* unc;     // uncertainty in micro-u, published digits
    int estimated;       // 1 for an estimated ('#') value
};
extern const AmeEntry kAme2003[];
extern const int kAme2003Count;
}  // namespace krv
