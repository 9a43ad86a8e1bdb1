#pragma once
// operator_sel: the operator of the case (IN1_KWRVZOQ, IN2_KWRVZOQ).
namespace krv {

struct operator_sel_t {
    int ivexpe = 0;      // operator index 0..16: ener elec magn hype pnca star scal gm2p 2pho land
                         // born phot auge gene shak radi schi
    int mulpol = 0;      // multipole order L (for "2pho" the signed order of photon 1)
    int mulpo2 = 0;      // 2 L (for "2pho" the signed order of photon 2)
    int ispin_nuc = 0;   // nuclear spin ("hype", "gm2p")
    double xmom_nuc = 0.0;  // nuclear moment ("hype", "gm2p")
    double en_photon = 0.0; // photon energy of "phot" (hartree)
    bool use_etheo = true;  // use the computed transition energy
    double etrans = 0.0;    // input transition energy (hartree)
    bool opt_offset = false;  // apply an energy offset
    double offset = 0.0;
    bool opt_relax = false;   // relaxed (non-orthogonal) initial and final orbitals
    double phase3j = 1.0;     // 3j factor of the Wigner-Eckart reduction with its phase
};
inline operator_sel_t operator_sel;

}  // namespace krv
