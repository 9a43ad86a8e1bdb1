// The B-spline configuration-interaction basis is not available yet.
#include "Prg_KWRVZOQ/two_photon/mbpt.h"

#include "Prg_GenUtils/trace.h"

namespace krv {

void MBPT_INIT(int, int) {
    NameGuard guard("mbpt_init");
    WR_ERM(true, true, " B-spline configuration-interaction basis not available yet");
}

}  // namespace krv
