#include "Prg_KWRVZOQ/run/krvzoq_main.h"
namespace krv {
int KRVZOQ() { return 0; }  // replaced by the run frame
}  // namespace krv
