#pragma once
// Eigenstates of J^2 and Jz of the level as determinant expansions.
//
// EIGSAM(ndetmax, H, ilev) turns every jj configuration of the level (Mod_CfgList, from the jj
// expansion) into its configuration state functions (CSFs) of 2J = level_state.jjtot and
// 2M = level_state.mjjtot.  The J^2 problem is solved once per configuration type (on its first
// configuration, determinants from TABSAM, eigenvectors from DJSQAM through the scratch unit
// io_units.iscr_ret); the other configurations of the type get the same coefficients with their
// own orbitals substituted position by position.
//
// Results (Mod_JEigen, Mod_ConfigParam): the jj lists rebuilt with one entry per CSF (istate =
// rank within its configuration; configurations without CSF dropped), nconf = number of CSFs,
// idetcf(1..3, CSF), iordet, defdet (a full subshell is one marker entry with orbital half
// -orbital and 2m half 0), cdet, ndet, the per-configuration ranges ndet_cfjjdif, icmi_cfjjdif,
// icma_cfjjdif (released again before return), the sizes idim_*(ilev), lablev allocated for
// the CSFs, and the c^k table.  jmde (Mod_JEigen.jmde, ndetmax x H) must be allocated.
//
// When the angular part is computed (run_options.lcompute) the energy-expression builder is
// called with the level's particle number; it is installed by the energy-expression phase
// (set_energy_expression_builder).  Without a builder the scratch units are closed here.
namespace krv {

using EnergyExpressionBuilder = void (*)(int npart);
void set_energy_expression_builder(EnergyExpressionBuilder fn);
EnergyExpressionBuilder energy_expression_builder();

void EIGSAM(int ndetmax, int H, int ilev);

}  // namespace krv
