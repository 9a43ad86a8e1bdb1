// The continuum phase is not available yet: one listing line says so.
#include "Prg_KWRVZOQ/continuum/free_podbound.h"

#include "Prg_GenUtils/trace.h"

namespace krv {

void FREE_PODBOUND() {
    NameGuard guard("free_podbound");
    listing(" Bound potential for the continuum: not available yet");
}

}  // namespace krv
