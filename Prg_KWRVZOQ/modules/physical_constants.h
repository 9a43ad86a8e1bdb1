#pragma once
// One table of the physical constants and conversion factors that several subsystems use.
// Values are the program's own (exactly these doubles); a routine that needs a further constant
// used by one subsystem only keeps it beside that routine.
namespace krv::phys {

constexpr double alpha = 0.007297352567899266;       // fine-structure constant
constexpr double alpha_inv = 137.03599911;           // 1/alpha as written in the program
constexpr double alpha2 = 5.325135450022601e-05;     // alpha^2
constexpr double ev_per_hartree = 27.2113845;
constexpr double hartree_per_ev = 0.036749324533634074;
constexpr double cm_per_hartree = 219474.6313705;    // cm^-1 per hartree
constexpr double hartree_per_cm = 4.556335252760388e-06;
constexpr double hartree_per_mhz = 1.5198298472643934e-10;
constexpr double rate_au = 4.13413732e16;            // s^-1 per atomic unit of rate
constexpr double rate_au_2pho = 4.1341373623581976e+16;  // same, as the two-photon rates use it
constexpr double hbar_ev_s = 6.582119152403604e-16;  // hbar in eV s
constexpr double hc_ev_angstrom = 12398.41904737676; // hc in eV Angstrom
constexpr double hz_per_ev = 241798939531163.66;
constexpr double mhz_per_ev = 241798939.53116363;
constexpr double planck_js = 6.6260693e-34;          // h in J s
constexpr double inv_hartree_per_joule = 2.2937125769810064e+17;
constexpr double a0_2_megabarn = 28.002851778418155; // a0^2 in megabarn
constexpr double inv_2pi_a0_angstrom = 0.3007592538826227;
constexpr double four_pi = 12.566370614359172;
constexpr double fm_to_bohr = 1.889726125e-05;
constexpr double electron_mass_u = 0.0005485799109334434;
constexpr double me_per_u = 1822.88848;              // electron masses per atomic mass unit
constexpr double sqrt_5_3 = 1.2909944487358056;      // uniform sphere radius / rms radius
constexpr double fermi_a_per_t = 0.22755980665670933;  // 1/(4 ln 3)
constexpr double hadron_fm_to_bohr_sphere = 2.4396259370060248e-05;  // sqrt(5/3) fm in bohr

}  // namespace krv::phys
