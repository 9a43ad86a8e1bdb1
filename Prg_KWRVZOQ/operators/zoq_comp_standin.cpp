// The matrix-element phase is not available yet: one listing line says so.
#include "Prg_KWRVZOQ/operators/zoq_comp.h"

#include "Prg_GenUtils/trace.h"

namespace krv {

void ZOQ_COMP() {
    NameGuard guard("zoq_comp");
    listing(" Matrix-element phase: not available yet, the operator of this case is not evaluated");
}

}  // namespace krv
