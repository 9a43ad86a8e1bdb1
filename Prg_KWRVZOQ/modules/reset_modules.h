#pragma once
// Returns every shared data module of Prg_KWRVZOQ/modules to its start-up state (all arrays
// freed, counts and options at their defaults).  The run-wide records of Prg_GenUtils
// (Mod_TracErr, io_units, input_buffer, listing_state) are not touched.
namespace krv {
void reset_modules();
}  // namespace krv
