#pragma once
// mixing_state: what the configuration-mixing step (HDIKRV) keeps from one call to the next
// within a level.
namespace krv {

struct mixing_state_t {
    double e_prev = 0.0;   // eigenvalue followed at the previous call (0 at istep 0)
    double cw_lead = 0.0;  // new coefficient of the CSF with the largest component last time
    double acc_e = 0.0;    // relative change of the followed eigenvalue
    double acc_v = 0.0;    // largest relative change of a mixing coefficient ...
    int icsf_v = 0;        //   ... and its CSF
    double acc_c = 0.0;    // relative change of the largest component ...
    int icsf_c = 0;        //   ... and its CSF
};
inline mixing_state_t mixing_state;

}  // namespace krv
