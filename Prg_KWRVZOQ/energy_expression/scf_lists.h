#pragma once
// The SCF lists of the energy expression and the cursors that walk them.
//
// INKWRV(thr_cw, fac_cw, icmul, first_pass) completes the level's mixing coefficients cw from
// the SCF input (or reads the threshold and factor of the small-coefficient replacement when
// icmul >= 3) and normalises them, then reads the totals record and the three coefficient
// blocks of the energy-expression file (positioned at its totals record) into cofcoul, cofbreit
// and cofret of Mod_CofAng, with the counts in cofang_counts.  What it reads from the deck on
// the level's first pass it writes to the level's SCF-input file (after the records of the SCF
// input), and later passes read it back from there.
//   - cw of a Brillouin-excluded CSF is 0 in every mode; a coefficient given for one is dropped
//     with a listing line.  The statistical weights (icmul <= -2) are products of binomials
//     formed in floating point.
//   - cofcoul entries are in canonical orbital form, cofbreit and cofret in file slot order;
//     every R^k entry doubles the iorb_flag codes +-1 of its orbitals.
//   - The Breit blocks are read only when nbreit > 0; otherwise their counts are 0.
//   - The unscaled copies cofcoul_plain, cofbreit_plain and cofret_plain start equal to the
//     coefficients read.
//
// SCF_LISTS_SCALE() puts the lists in the scaled state of the current cw: the R^k and
// one-electron entries of cofcoul, both coefficients of cofbreit and cofret (the Breit ones
// when nbreit >= 0) become their unscaled value times cw(i) cw(j).  SCF_LISTS_UNSCALE() copies
// the unscaled values back (entries with an excluded CSF untouched).
//
// SCF_LISTS_RELEASE() frees the three lists and their copies (the end of a level's SCF stage).
//
// The cursors (positions 1-based within their block: R^k entries for CRKHDF, one-electron
// entries for COEHDF, cofbreit and cofret for CRKBRE and CRKRET):
//   iorb < 0  the entry at the position, coefficient(s) halved, position unchanged;
//   iorb = 0  the run of entries with the same multipole and orbitals starting there, summed;
//             the position is left on the run's last entry;
//   iorb > 0  the run as for 0 when iorb is one of the entry's orbitals (first match in slot
//             order), the sum halved and divided by the generalised occupation of iorb (0 when
//             that occupation is below 1e-40 in magnitude); the other orbitals are returned as
//             (partner, other pair).  No match: coefficient 0, nothing else changes.
//             CRKBRE returns only its first coefficient in this mode.
// The slot flag of CRKBRE and CRKRET is 1 when iorb matched in slot 2 or 4.
namespace krv {

void INKWRV(double& thr_cw, double& fac_cw, int icmul, bool first_pass);

void SCF_LISTS_SCALE();
void SCF_LISTS_UNSCALE();
void SCF_LISTS_RELEASE();

void CRKHDF(double& coef, int& iorb, int& i2, int& i3, int& i4, int& k, int& pos);
void COEHDF(double& coef, int& iorb, int& i2, int& pos);
void CRKBRE(double& coef1, double& coef2, int& iorb, int& i2, int& i3, int& i4, int& k, int& pos,
            int& islot);
void CRKRET(double& coef, int& iorb, int& i2, int& i3, int& i4, int& k, int& pos, int& islot);

}  // namespace krv
