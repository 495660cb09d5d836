// The test engine for tests that also see the SMS module's records (whose
// packet shares the engine's packet name): installed in the engine's
// place, what its viewer drew.
#pragma once

#include <string>
#include <vector>

namespace bnxview {
void Install();
void Remove();
// The lines the viewer drew, the packets it was given, its client state.
std::vector<std::string> Lines();
size_t Played();
unsigned Active();
// The chain MU_BuildMessage gives: n SUBMIT parts to 1002, each with a
// concatenation element announcing n.
void BuildParts(unsigned n);
}  // namespace bnxview
