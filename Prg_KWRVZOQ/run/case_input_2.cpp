// IN2_KWRVZOQ: particles, configuration lists and angular momenta of the case's states.
#include "Prg_KWRVZOQ/run/case_input_2.h"

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/input_scanner.h"
#include "Prg_GenUtils/page_titles.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/configurations/cfg_read.h"
#include "Prg_KWRVZOQ/configurations/orbital_labels.h"
#include "Prg_KWRVZOQ/modules/capacities.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/nucleus_param.h"
#include "Prg_KWRVZOQ/modules/operator_sel.h"
#include "Prg_KWRVZOQ/modules/spl_options.h"
#include "Prg_KWRVZOQ/modules/state_pair.h"
#include "Prg_MathTRX/wigner.h"

namespace krv {

namespace {

constexpr int kCfgTextLen = 60;     // characters of configuration text per listing line
constexpr int kCfgIndent = 20;      // indentation of continuation lines
// Largest |2J| and |2M| accepted: far above the states of any atom, and it keeps the sums and
// differences of the angular momenta and the ln k! table of the 3j symbol small.
constexpr int kMaxJJ = 9999;

// Writes the configurations of state s, one " Configuration" line each (continued on indented
// lines when the text is longer than one line).
void print_state_configurations(const FArray<int16_t, 3>& norcfg_st, int nconf, int s) {
    const int norb = Mod_CfgList.norb_inp;
    const std::span<const std::string> labels(Mod_CfgList.laborb_inp.data(),
                                              static_cast<std::size_t>(norb));
    std::vector<int> iocc(static_cast<std::size_t>(norb));
    std::string text;
    for (int c = 1; c <= nconf; ++c) {
        for (int i = 1; i <= norb; ++i) {
            const int o = norcfg_st(i, c, s);
            iocc[static_cast<std::size_t>(i - 1)] = o == 0 ? -1 : o;
        }
        int istart = 0;
        SET_CF(labels, iocc, norb, istart, text, kCfgTextLen, 0);
        listing(" Configuration" + fmt::I(c, 5) + fmt::X(2) + text);
        while (istart < norb) {
            const int before = istart;
            SET_CF(labels, iocc, norb, istart, text, kCfgTextLen, 0);
            if (istart == before) break;  // an item longer than a whole line
            listing(fmt::X(kCfgIndent) + text);
        }
    }
}

// Particle number and parity (true: even) of configuration 1 of state s.
void count_first_configuration(const FArray<int16_t, 3>& norcfg_st, int s, int& npart,
                               bool& even) {
    npart = 0;
    int lsum = 0;
    for (int i = 1; i <= Mod_CfgList.norb_inp; ++i) {
        const int o = norcfg_st(i, 1, s);
        npart += o;
        lsum += o * Mod_CfgList.lsqnur(i).l;
    }
    even = lsum % 2 == 0;
}

// 2J, then 2M (2J when a list end comes first); 2J + 2M even and |2M| <= 2J.
void read_j_and_m(int& jj, int& mj, std::string_view message) {
    int at_end = 0;
    REC_1I(jj, 1, at_end);
    mj = jj;
    REC_1I(mj, 0, at_end);
    if (jj > kMaxJJ)
        WR_ERI(true, true, "jjtot", jj, " 2J is larger than this program accepts (9999)");
    // 64-bit: any 32-bit values were read.
    if ((static_cast<long long>(jj) + mj) % 2 != 0 || std::llabs(mj) > jj)
        WR_ERM(true, true, message);
}

}  // namespace

void IN2_KWRVZOQ(int& nconf_st1, int& nconf_st2, FArray<int16_t, 3>& norcfg_st) {
    state_pair_t& sp = state_pair;
    operator_sel_t& op = operator_sel;
    const int ivexpe = op.ivexpe;
    int at_end = 0;

    // The particle counts fill three columns wherever they are printed; a count beyond that
    // (or a negative one) cannot describe a configuration of this program.
    constexpr int kMaxParticles = 999;
    auto check_count = [](const char* name, int n) {
        if (n < 0 || n > kMaxParticles)
            WR_ERI(true, true, name, n,
                   " The number of particles must lie between 0 and 999");
    };
    REC_1I(sp.nbeli, 1, at_end);
    check_count("nbeli", sp.nbeli);
    if (sp.nlev == 2) {
        REC_1I(sp.nbelf, 1, at_end);
        check_count("nbelf", sp.nbelf);
        const bool ionising = ivexpe == kOpShak || ivexpe == kOpPhot || ivexpe == kOpAuge;
        const bool ok = ionising ? static_cast<long long>(sp.nbelf) + 1 == sp.nbeli
                                 : sp.nbelf == sp.nbeli;
        if (!ok)
            WR_ERI2(true, true, "nbeli", sp.nbeli, "nbelf", sp.nbelf,
                    " Number of particles in initial and final states incoherent");
        if (sp.nbelf == 0) sp.nlev = 1;  // ionisation of a one-particle system
    }

    int nlen = 4;
    FIN_CH(at_end, 1, nlen);
    const std::string key = current_field().substr(0, 5);
    int loptcfg = 0;
    if (key == "given")
        loptcfg = 1;
    else if (key == "build")
        loptcfg = kBuildFromBounds;
    else if (key == "lists")
        loptcfg = kBuildFromLists;
    else
        WR_ERL(true, true, "loptcfg", key, "Unknown keyword to define list of confifugurations");
    if (loptcfg == 1)
        CFGREAD_GIV(Mod_CfgList.laborb_inp, Mod_CfgList.lsqnur, norcfg_st, maxorb, maxncf,
                    Mod_CfgList.norb_inp, nconf_st1, nconf_st2, sp.nlev);
    else
        CFGREAD_BLD(Mod_CfgList.laborb_inp, Mod_CfgList.lsqnur, norcfg_st, maxorb, maxncf,
                    Mod_CfgList.norb_inp, nconf_st1, nconf_st2, sp.nlev, loptcfg);
    if (Mod_TracErr.nerr != 0) return;

    for (int s = 1; s <= sp.nlev; ++s) {
        int npart = 0;
        bool even = true;
        count_first_configuration(norcfg_st, s, npart, even);
        if (s == 1 && npart != sp.nbeli)
            WR_ERI(true, true, "nbelti", npart, "number of electron for initial state in error");
        if (s == 2 && npart != sp.nbelf)
            WR_ERI(true, true, "nbeltf", npart, "number of electron for final state in error");
        sp.ipar_state(s) = even ? 1 : 0;
    }

    WR_TITL(true);
    listing(" This calculation is based on the following LS configurations");
    listing("");
    print_state_configurations(norcfg_st, nconf_st1, 1);
    if (sp.nlev == 2) {
        listing("");
        listing(" For the initial state and");
        print_state_configurations(norcfg_st, nconf_st2, 2);
        listing(" For the final state");
    }

    read_j_and_m(sp.jjtoti, sp.mjtoti, " inconsistent value for projection of 1st J");
    sp.jjtotf = sp.jjtoti;
    sp.mjtotf = sp.mjtoti;
    if (ivexpe == kOpGm2p && nucleus_param.iparti != 2 && nucleus_param.iparti != 5)
        WR_ERM(true, true, "magnetic g-2 must be used only for antiprotons or sigma");
    if (sp.nlev == 2)
        read_j_and_m(sp.jjtotf, sp.mjtotf, " inconsistent value for projection of 2nd J");

    op.phase3j = 1.0;
    // The multipole order was read as any integer; an order past the limit of 2J fails the
    // triangle tests below.
    if (ivexpe != kOp2pho)
        op.mulpo2 = static_cast<int>(
            std::clamp(2LL * op.mulpol, -2LL * kMaxJJ - 2, 2LL * kMaxJJ + 2));
    if (ivexpe == kOpElec || ivexpe == kOpMagn || ivexpe == kOpHype || ivexpe == kOpPnca ||
        ivexpe == kOpGm2p || ivexpe == kOpLand) {
        if (std::abs(sp.jjtoti - sp.jjtotf) > op.mulpo2)
            WR_ERM(true, true, "For En/Mn or hfs error in the total angular momenta");
        if (sp.jjtoti + sp.jjtotf < op.mulpo2)
            WR_ERM(true, true, "For En/Mn or hfs error in the multipole order");
        const int mq = sp.mjtoti - sp.mjtotf;
        if (std::abs(mq) > op.mulpo2)
            WR_ERI(true, true, "mq", mq, " mji-mjf larger than operator multipole order");
        op.phase3j = CWIG3J(sp.jjtoti, op.mulpo2, sp.jjtotf, -sp.mjtoti, mq, 2);
        if (((sp.jjtoti - sp.mjtoti) / 2) % 2 != 0) op.phase3j = -op.phase3j;
    }
    if (ivexpe == kOpScal && sp.jjtotf != sp.jjtoti)
        WR_ERI(true, true, "jjtotf", sp.jjtotf, " not equal to jjtoti");

    bool lyn = false;
    REC_YN(spl_options.iproj_op, lyn);
    exo_opts.lpart_size = 0;
    if (nucleus_param.iparti >= 2 && nucleus_param.iparti <= 5) REC_YN(exo_opts.lpart_size, lyn);
}

}  // namespace krv
