#pragma once
namespace krv {
// Runs the whole job from krvzoq.dat in the working directory; returns the exit status.
int KRVZOQ();
}  // namespace krv
