// Allocation of the shared data modules by group name: KRVZOQ_ALOC, KRVZOQ_ALOCW, AVEKRV_ALOC.
#include "Prg_KWRVZOQ/modules/group_alloc.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "Prg_GenUtils/fortran_format.h"
#include "Prg_GenUtils/run_stop.h"
#include "Prg_GenUtils/trace.h"
#include "Prg_KWRVZOQ/modules/alloc_checks.h"
#include "Prg_KWRVZOQ/modules/mod_cfglist.h"
#include "Prg_KWRVZOQ/modules/mod_cofang.h"
#include "Prg_KWRVZOQ/modules/mod_deforbit.h"
#include "Prg_KWRVZOQ/modules/mod_jeigen.h"
#include "Prg_KWRVZOQ/modules/mod_orbstore.h"
#include "Prg_KWRVZOQ/modules/mod_radmesh.h"
#include "Prg_KWRVZOQ/modules/run_options.h"

namespace krv {
namespace {

// Width of the name field that the checks and error texts receive. The group names below have
// their own, unpadded form.
constexpr int kNameField = 12;

// Pads on the left, so "wfpq" gets eight blanks in front. A name of 12 or more characters keeps
// its first 12, so the result has the same width for every input.
std::string right12(std::string_view s) {
    if (s.size() >= static_cast<std::size_t>(kNameField)) return std::string(s.substr(0, kNameField));
    return std::string(kNameField - s.size(), ' ') + std::string(s);
}

// An all-blank string gives an empty view. As a group name that matches no entry of the table, so
// KRVZOQ_ALOC stops the run on it.
std::string_view trim_right(std::string_view s) {
    const auto last = s.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
}

// Allocates and reports the status instead of throwing.
template <class T, int Rank, class... B>
int try_allocate(FArray<T, Rank>& a, B... b) {
    try {
        a.allocate(b...);
    } catch (const std::bad_alloc&) {
        // Both exceptions map to one status, so a size the container refuses is reported like
        // exhausted memory. Other exceptions pass through.
        return kStatNoMemory;
    } catch (const std::length_error&) {
        return kStatNoMemory;
    }
    return kStatAllocOk;
}

// The run ends after a group error, in eigenstate-looping mode too: the report is made as
// outside looping so that it stops the run instead of abandoning one state.
[[noreturn]] void group_fatal(std::string_view message) {
    // The flag must be cleared before WR_ERM is called. With looping still on, the failure would
    // be thrown as StateFailure and could be caught further up. The stop_run below ends the run
    // even if WR_ERM returns.
    Mod_TracErr.lloop = false;
    WR_ERM(true, true, message);
    stop_run(kExitFatal);
}

// Which of the group's sizes the allocation check is given.
enum class Report { S1, S2S1, S1S2, S2, S1p2 };

// Hides the element type and rank of one array behind three callables, so KRVZOQ_ALOC can run
// through a group in a plain loop. The callables hold references to members of the global modules,
// which outlive the temporary list.
struct GroupArray {
    std::string name;  // 12 characters, right-aligned
    int rank;          // 1 or 2 (chooses the wording of the state errors)
    Report report;
    std::function<bool()> allocated;
    std::function<int(int, int)> allocate;  // sizes already clipped at 0; returns the status
    std::function<void()> release;
};

// The report code also picks the size here: S2 takes the second size, every other code the first.
template <class T>
GroupArray vec(const char* name, FArray<T, 1>& a, Report rep, int extra = 0) {
    return {right12(name), 1, rep, [&a] { return a.allocated(); },
            [&a, rep, extra](int s1, int s2) {
                // The extra elements are added to a size already clipped at 0. For detb, s1 = 10
                // gives 12 elements and s1 = 0 still gives 2. The same 2 is written again in
                // report_alloc, so the two must change together.
                const int n = (rep == Report::S2 ? s2 : s1) + extra;
                return try_allocate(a, std::max(n, 0));
            },
            [&a] { a.deallocate(); }};
}

// Two-dimensional array; swapped: shape (s2, s1) instead of (s1, s2).
template <class T>
GroupArray mat(const char* name, FArray<T, 2>& a, Report rep, bool swapped) {
    // For a matrix the report code affects only the extents shown in the check; the shape depends
    // on swapped alone. With s1 = 50, s2 = 8 and swapped set, the array is (8, 50).
    return {right12(name), 2, rep, [&a] { return a.allocated(); },
            [&a, swapped](int s1, int s2) {
                return swapped ? try_allocate(a, s2, s1) : try_allocate(a, s1, s2);
            },
            [&a] { a.deallocate(); }};
}

// The order within each list is the allocation order, and KRVZOQ_ALOC frees in the reverse of it.
// "wfpq" has no entry because its records own arrays themselves and wfpq_group handles them. A
// name added to kGroupNames but not here would give an empty list, and the call would do nothing
// without an error.
std::vector<GroupArray> group_arrays(std::string_view g) {
    Mod_CfgList_t& c = Mod_CfgList;
    Mod_JEigen_t& j = Mod_JEigen;
    if (g == "jj_cfg")
        return {vec("jj_conf", c.jj_conf, Report::S1), mat("jj_cfgind", c.jj_cfgind, Report::S2S1, true),
                mat("jj_cfgful", c.jj_cfgful, Report::S2S1, true)};
    if (g == "ls_cfg")
        return {vec("ls_conf", c.ls_conf, Report::S1), mat("ls_cfgind", c.ls_cfgind, Report::S1, true)};
    if (g == "eigjj_mjv") return {vec("eigjj_mjv", j.eigjj_mjv, Report::S1)};
    if (g == "eigjj_mjx")
        return {vec("eigjj_mjp", j.eigjj_mjp, Report::S1), vec("eigjj_mjw", j.eigjj_mjw, Report::S1),
                vec("eigjj_mjoc1", j.eigjj_mjoc1, Report::S1),
                vec("eigjj_mjoc2", j.eigjj_mjoc2, Report::S1)};
    if (g == "hh") return {vec("eig", j.eig, Report::S1), mat("hh", j.hh, Report::S1, false)};
    if (g == "hjjls") return {mat("hjjls", j.hjjls, Report::S1, false)};
    if (g == "detab")
        return {vec("deta", j.deta, Report::S1), vec("detb", j.detb, Report::S1p2, 2)};
    if (g == "norcon")
        return {mat("norcon", c.norcon, Report::S1S2, false), vec("avoid_cfg", c.avoid_cfg, Report::S2)};
    if (g == "norcon_1wk") return {vec("norcon_1wk", c.norcon_1wk, Report::S1)};
    if (g == "norcon_2wk")
        return {mat("norcon_2wk", c.norcon_2wk, Report::S1S2, false),
                vec("avoidwk_cfg", c.avoidwk_cfg, Report::S2)};
    if (g == "lablev") return {vec("lablev", j.lablev, Report::S1)};
    if (g == "ia1i4_wk") return {vec("ia1i4_wk", j.ia1i4_wk, Report::S1)};
    if (g == "labc1_wk") return {vec("labc1_wk", j.labc1_wk, Report::S1)};
    if (g == "laborb_wk") return {vec("laborb_wk", j.laborb_wk, Report::S1)};
    if (g == "lsqnur") return {vec("lsqnur", c.lsqnur, Report::S1)};
    return {};
}

// Fresh elements of the label arrays are blank labels of their width.
void blank_labels(std::string_view g) {
    // A default std::string is empty, while the label tables promise a fixed width, so fresh
    // elements must be filled before use. Groups without labels pass through unchanged.
    if (g == "lablev") Mod_JEigen.lablev.fill(std::string(kLevLabelWidth, ' '));
    if (g == "laborb_wk") Mod_JEigen.laborb_wk.fill(std::string(kOrbLabelWidth, ' '));
    if (g == "labc1_wk") Mod_JEigen.labc1_wk.fill(' ');
}

// The check gets the sizes as the caller asked for them, not the clipped ones used to allocate.
// The flag is false because KRVZOQ_ALOC has already ended the run if the array was allocated.
void report_alloc(const GroupArray& a, int status, int s1, int s2) {
    switch (a.report) {
        case Report::S1: WR_EAL(a.name, status, false, s1); break;
        case Report::S2S1: WR_EAL(a.name, status, false, s2, s1); break;
        case Report::S1S2: WR_EAL(a.name, status, false, s1, s2); break;
        case Report::S2: WR_EAL(a.name, status, false, s2); break;
        case Report::S1p2: WR_EAL(a.name, status, false, s1 + 2); break;
    }
}

// The rank only selects the wording; both sizes are the requested ones.
[[noreturn]] void aloc_already(const std::string& name, int rank, int size1, int size2) {
    listing("");
    listing({" In krvzoq_aloc the array ", name, "  ", " is already allocated"});
    if (rank == 1)
        listing({" when trying to allocate it with single dimension", fmt::I(size1, 5)});
    else
        listing({" when trying to allocate it with double dimensions", fmt::I(size1, 5), " &",
                 fmt::I(size2, 5)});
    group_fatal(" above error(s) detected in krvzoq_aloc");
}

[[noreturn]] void aloc_not_allocated(const std::string& name, int rank) {
    listing("");
    listing({rank == 1 ? " In krvzoq_aloc the single dimension array "
                       : " In krvzoq_aloc the double dimension array ",
             name});
    listing(" is not allocated and thus cannot be deallocated");
    group_fatal(" above error(s) detected in krvzoq_aloc");
}

// A failed allocation whose check came back in looping mode (the check abandons the state by
// throwing StateFailure): the group allocator stops the run itself.
[[noreturn]] void aloc_trouble(const std::string& name, int status, bool allocating) {
    listing("");
    listing(allocating ? " In krvzoq_aloc trouble occurs during allocation"
                       : " In krvzoq_aloc trouble occurs during deallocation");
    DEBUG_SUBNAM(true, "krvzoq_aloc");
    listing({" File name was ", name, " and return code ", fmt::I(status, 10)});
    listing({" ", wr_alloc_reason(status)});
    group_fatal(" above error(s) detected in krvzoq_aloc");
}

// WR_EAL throws StateFailure for a failed allocation in looping mode. Catching it here turns an
// abandoned state into the end of the run, as a group error requires.
void checked_report(const GroupArray& a, int status, int s1, int s2) {
    try {
        report_alloc(a, status, s1, s2);
    } catch (const StateFailure&) {
        aloc_trouble(a.name, status, true);
    }
}

// Allocates in two levels: first the table of records, then P and Q inside each record, all
// checked under the one group name. On release the sizes are ignored and the stored norb_alloc is
// used.
void wfpq_group(bool alloc, int size1, int size2) {
    static const std::string name = right12("wfpq");
    Mod_OrbStore_t& o = Mod_OrbStore;
    if (alloc) {
        if (o.wfpq.allocated()) aloc_already(name, 1, size1, size2);
        const int n = std::max(size1, 0);
        const int npt = std::max(size2, 0);
        int status = try_allocate(o.wfpq, n);
        try {
            WR_EAL(name, status, false, size1);
        } catch (const StateFailure&) {
            aloc_trouble(name, status, true);
        }
        // Stored for the release branch, which gets no dependable size from its caller. It is the
        // unclipped request; a zero or negative value simply makes the release loop run no times.
        o.norb_alloc = size1;
        for (int i = 1; i <= n; ++i) {
            for (FArray<double, 1>* a : {&o.wfpq(i).p, &o.wfpq(i).q}) {
                status = try_allocate(*a, npt);
                try {
                    WR_EAL(name, status, false, size2);
                } catch (const StateFailure&) {
                    aloc_trouble(name, status, true);
                }
            }
        }
        return;
    }
    if (!o.wfpq.allocated()) aloc_not_allocated(name, 1);
    // The upper bound of wfpq caps the loop, so a norb_alloc larger than the table cannot index
    // past its end. The inner arrays go first, in reverse order of allocation, because their
    // descriptors live inside wfpq.
    for (int i = std::min<long>(o.norb_alloc, o.wfpq.ubound(1)); i >= 1; --i) {
        o.wfpq(i).q.deallocate();
        o.wfpq(i).p.deallocate();
    }
    o.wfpq.deallocate();
    WR_DEAL(kStatAllocOk, name);
}

constexpr const char* kGroupNames[] = {"wfpq",       "jj_cfg",     "ls_cfg",     "eigjj_mjv",
                                       "eigjj_mjx",  "hh",         "hjjls",      "detab",
                                       "norcon",     "norcon_1wk", "norcon_2wk", "lablev",
                                       "ia1i4_wk",   "labc1_wk",   "laborb_wk",  "lsqnur"};

}  // namespace

// Checks the name first, so an unknown group stops the run before any array is touched. Then
// "wfpq" takes its own path and the other groups go through the list from group_arrays.
void KRVZOQ_ALOC(std::string_view group, bool alloc, int size1, int size2) {
    NameGuard guard("kwrvzoq_aloc");
    const std::string_view g = trim_right(group);
    const bool known = std::find(std::begin(kGroupNames), std::end(kGroupNames), g) !=
                       std::end(kGroupNames);
    if (!known) {
        listing("");
        listing({" Subroutine krvzoq_aloc called with the non expected option ", group});
        stop_run(kExitFatal);
    }
    if (g == "wfpq") {
        wfpq_group(alloc, size1, size2);
        return;
    }
    std::vector<GroupArray> arrays = group_arrays(g);
    if (alloc) {
        for (const GroupArray& a : arrays) {
            if (a.allocated()) aloc_already(a.name, a.rank, size1, size2);
            // Negative sizes become 0, giving an empty but allocated array that must still be
            // freed later.
            const int status = a.allocate(std::max(size1, 0), std::max(size2, 0));
            checked_report(a, status, size1, size2);
        }
        // Runs after the loop because the label arrays must exist before they can be filled.
        blank_labels(g);
    } else {
        for (auto it = arrays.rbegin(); it != arrays.rend(); ++it) {
            if (!it->allocated()) aloc_not_allocated(it->name, it->rank);
            it->release();
            WR_DEAL(kStatAllocOk, it->name);
        }
    }
}

void KRVZOQ_ALOCW(int n, bool realloc) {
    NameGuard guard("kwrvzoq_alocw");
    Mod_RadMesh_t& m = Mod_RadMesh;
    // The position in this table is the link to the name: entry i must be the array that
    // grid_arrays[i] names, or the checks and messages would report the wrong one. The loops below
    // rely on there being 18 entries.
    FArray<double, 1>* arrays[18] = {&m.r,  &m.drt, &m.work,   &m.v,      &m.p,   &m.q,
                                     &m.ep, &m.eq,  &m.hp,     &m.hq,     &m.sp,  &m.sq,
                                     &m.ep_def, &m.eq_def, &m.epc, &m.eqc, &m.vnuc, &m.cdnuc};
    auto state_error = [](const char* name, bool allocating) {
        listing("");
        listing({" In krvzoq_alocw trouble with allocation/deallocation  of array ", name});
        listing(allocating ? " File is already allocated and thus cannot be allocated again"
                           : " File is not allocated and thus cannot be deallocated");
        group_fatal(" above error(s) detected in krvzoq_alocw");
    };
    auto trouble = [](int status, bool allocating) {
        listing("");
        listing(allocating ? " Trouble occurs during allocation" : " Trouble occurs during deallocation");
        listing({" Return code was ", fmt::I(status, 10)});
        listing({" ", wr_alloc_reason(status)});
        listing(" **** Warning: meaning of error code depends on the run-time library ****");
        group_fatal(" above error(s) detected in krvzoq_alocw");
    };
    // Here every array must be allocated, whereas without realloc every array must be free. All 18
    // are released before the first new one is requested, so old and new sets never occupy memory
    // together.
    if (realloc) {
        for (int i = 17; i >= 0; --i) {
            if (!arrays[i]->allocated()) state_error(grid_arrays[i], false);
            arrays[i]->deallocate();
            WR_DEAL(kStatAllocOk, grid_arrays[i]);
        }
    }
    for (int i = 0; i < 18; ++i) {
        if (arrays[i]->allocated()) state_error(grid_arrays[i], true);
        const int status = try_allocate(*arrays[i], std::max(n, 0));
        try {
            WR_EAL(grid_arrays[i], status, false, n);
        } catch (const StateFailure&) {
            // As in the group allocator, a StateFailure from the check is converted into the end
            // of the run.
            trouble(status, true);
        }
    }
}

// Freeing tolerates arrays that are not allocated, so it may be called at any time. Allocating
// needs norb and jjqnum to be set and the tables to be free. Unlike the other two routines it does
// not catch StateFailure, so in looping mode a failed allocation abandons only the state.
void AVEKRV_ALOC(bool alloc) {
    Mod_CofAng_t& c = Mod_CofAng;
    if (!alloc) {
        if (c.nplfg.allocated()) free_checked(c.nplfg, "nplfg");
        if (c.afgk.allocated()) free_checked(c.afgk, "afgk");
        if (c.nplmag.allocated()) free_checked(c.nplmag, "nplmag");
        if (c.amag.allocated()) free_checked(c.amag, "amag");
        if (c.nplret.allocated()) free_checked(c.nplret, "nplret");
        if (c.aret.allocated()) free_checked(c.aret, "aret");
        c.maxcoa = 0;
        c.maxbra = 0;
        c.maxret = 0;
        return;
    }
    NameGuard guard("avekrv_aloc");
    const int norb = Mod_deforbit.norb;
    const FArray<jjqnum_rec, 1>& q = Mod_deforbit.jjqnum;
    allocate_checked(c.nplfg, "nplfg", norb, norb);

    // Direct blocks: one slot per F^k, k = 0, 2, ..., min(2j_a, 2j_b).
    int slot = 1;
    for (int b = 1; b <= norb; ++b)
        for (int a = 1; a <= b; ++a) {
            // Stores the slot of F^0, so F^k sits at nplfg(a, b) + k/2. The diagonal and upper
            // triangle hold direct blocks, the lower triangle exchange blocks. For 2j = 3 and 3,
            // 3/2 + 1 = 2 slots cover k = 0 and 2.
            c.nplfg(a, b) = slot;
            slot += std::min(q(a).jj2, q(b).jj2) / 2 + 1;
        }
    // Exchange blocks: G^k for k = kmin, kmin + 2, ..., |kappa_a| + |kappa_b| - 1; the index is
    // shifted by kmin/2 so that G^k sits at nplfg(b, a) + k/2.
    for (int b = 2; b <= norb; ++b)
        for (int a = 1; a <= b - 1; ++a) {
            const int ka = std::abs(q(a).kappa);
            const int kb = std::abs(q(b).kappa);
            int kmin = std::abs(ka - kb);
            // G^k needs l_a + l_b + k even. With kappas of equal sign |ka - kb| already has that
            // parity; with opposite signs it is one off. For kappa = -1 and 1, kmin goes from 0 to
            // 1 and the block has the single slot k = 1.
            if ((q(a).kappa < 0) != (q(b).kappa < 0)) kmin += 1;
            // For kappa = -1 and -3, kmin = 2 and slot - 1 is stored, so G^2 is found at slot - 1
            // + 1 = slot. The stored number can therefore lie before the block and is valid only
            // with k of kmin or more.
            c.nplfg(b, a) = slot - kmin / 2;
            slot += (ka + kb - kmin - 1) / 2 + 1;
        }
    // By now slot is one past the last block, so afgk has one element more than the blocks fill,
    // and at least one even without orbitals.
    c.maxcoa = slot;
    allocate_checked(c.afgk, "afgk", c.maxcoa);

    // Breit table sizes, pairs of orbitals of the same particle kind.
    int cm = 1;
    // Both counters start at 1, so amag and aret keep at least one column, even when no pair adds
    // to them.
    int cr = 1;
    const bool lret = run_options.lret_scf;
    for (int a = 1; a <= norb; ++a)
        for (int b = 1; b <= a; ++b) {
            if (q(a).kind != q(b).kind) continue;
            const int la = q(a).l, lb = q(b).l;
            // 2j - l is the orbital angular momentum of the small component: s1/2 gives 1 and p1/2
            // gives 0.
            const int lbar_a = q(a).jj2 - la, lbar_b = q(b).jj2 - lb;
            int kmin = std::min(std::abs(lbar_a - lb), std::abs(la - lbar_b));
            const int kmax = std::max(lbar_b + la, lbar_a + lb);
            // Raising kmin by one gives the first allowed k, and steps of 2 keep the parity. For
            // p1/2 with s1/2, kmin = 0 and kmax = 2 already fit, so two slots are counted (k = 0,
            // 2).
            if ((kmin + la + lb) % 2 == 0) kmin += 1;  // magnetic k: l_a + l_b + k odd
            cm += (kmax - kmin) / 2 + 1;
            // Retardation slots are counted only for two different orbitals and only if the option
            // is on; otherwise cr stays 1.
            if (lret && b != a) {
                int kmr = std::abs(q(a).jj2 - q(b).jj2) / 2;
                const int kxr = (q(a).jj2 + q(b).jj2) / 2;
                // The parity is opposite to the magnetic case: l_a + l_b + k must be even. For
                // p1/2 with s1/2 the range 0 to 1 shrinks to k = 1, one slot.
                if ((kmr + la + lb) % 2 != 0) kmr += 1;
                cr += (kxr - kmr) / 2 + 1;
            }
        }
    c.maxbra = cm;
    allocate_checked(c.amag, "amag", 3, c.maxbra);
    c.maxret = cr;
    allocate_checked(c.aret, "aret", 4, c.maxret);
    // One entry per unordered orbital pair, diagonal included: 4 orbitals give 10. Pairs of
    // different particle kind, skipped in the counting above, are included here.
    c.mxbrai = norb * (norb + 1) / 2;
    allocate_checked(c.nplmag, "nplmag", c.mxbrai);
    allocate_checked(c.nplret, "nplret", c.mxbrai);
}

}  // namespace krv
