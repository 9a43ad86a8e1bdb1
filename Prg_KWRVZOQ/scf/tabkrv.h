#pragma once
// Integral tables of a level after its SCF.
namespace krv {

// Evaluates every radial integral of the level's energy expression (average-level F^k, G^k and
// Breit terms, extra R^k, one-electron, magnetic and retardation entries) with the present
// orbitals, weights each with its coefficient into the energy components ecomp (1-5, 8-13,
// 15), and lists them when the SCF input's integral print switch (iprt_int) is on.
void TABKRV();

}  // namespace krv
