#pragma once
// Nuclear potential and charge density on the radial grid: point nucleus, uniformly charged
// sphere or Fermi distribution, with the finite size of an orbiting hadron; and the nucleus
// block of the listing.
#include "Prg_GenUtils/farray.h"

namespace krv {

constexpr double bohr_to_fm = 52917.7210798205;
constexpr double four_ln3 = 4.394449154672439;                  // thickness / Fermi diffuseness
constexpr double hadron_rms_to_radius = 2.4396259370060248e-05; // sqrt(5/3) fm -> bohr
constexpr double fermi_density_floor = 1.0e20;    // cut the density below 1e-20 of its centre
constexpr double negligible_correction = 1.0e-15; // relative size that ends an added term

// rms charge radius (fm) of the orbiting hadrons by iparti (2 antiproton, 3 kaon, 4 pion,
// 5 Sigma); 0 for particles without a size.
extern const double hadron_rms_fm[8];

// Potential energy vnuc of a charge -1 in the field of the nucleus of charge z, with its origin
// series ser_vnuc (vnuc(r) = sum_k ser_vnuc(k) r^(k-2)), and the normalised radial density cdnuc
// with its series ser_vnuc2 (cdnuc(r) = sum_k ser_vnuc2(k) r^(k+1)), for the model of
// nucleus_param.  The finite-size correction of an orbiting hadron is scaled to the charge z.
void NUCPOT_BLD(double z);

// Change of the potential energy at distance r (bohr) when the orbiting hadron is a uniformly
// charged sphere instead of a point, the nucleus being a uniform sphere of radius r(nuc) and
// charge znuc.  Zero for r >= R + a.
double TFPPV(double r);

// Origin series of TFPPV below r(1), in the convention of ser_vnuc (TFPPV(r) = sum_k ser(k)
// r^(k-2)): a constant and an r^2 term inside |R - a|, the overlap polynomial with its 1/r term
// when r(1) lies in the overlap region.  Zeros for a particle without size or a point nucleus.
void TFPPV_SERIES(FArray<double, 1> &ser);

// The nucleus block of the listing (charge model, isotope box, reduced masses).
void NUCPOT_PRT();

} // namespace krv
