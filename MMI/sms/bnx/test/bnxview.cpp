#include "bnxview.h"

#include "bnxengine.h"

namespace bnxview {
void Install() { bnxengine::Install(); }
void Remove() { gp_bnx_ClientProcessMessage = nullptr; }
std::vector<std::string> Lines() { return bnxengine::g_Engine.lines; }
size_t Played() { return bnxengine::g_Engine.played.size(); }
unsigned Active() { return bnxengine::g_Engine.active; }
}  // namespace bnxview
