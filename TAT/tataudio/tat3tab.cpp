// The audio family's commands.
#include "tataudio.h"
#include "tattop.h"

namespace {

enum : u32 { TATAUDIO_GD_HANDLER = 0x531E0002 };

// Each command holds its own resource flag, so a loop command and an update do not block each
// other.
const t_tattop_Command a_tataudio_Commands[] = {
    {TATAUDIO_LOOP, TAT_RES_AUDIO_LOOP, TATAUDIO_COMMAND_LENGTH, TATTOP_ANSWER_LENGTH, false, tat31_00MainAudioLoop},
    {TATAUDIO_UPDATE, TAT_RES_AUDIO_UPDATE, TATAUDIO_COMMAND_LENGTH, TATTOP_ANSWER_LENGTH, false,
     tat31_05MainAudioLoopUpdate},
};

// The row count comes from the array itself, so a command added above reaches tattop_Dispatch
// without a change here.
const t_tattop_Family s_tataudio_Family = {&s_tataudio_ressources, a_tataudio_Commands,
                                           sizeof a_tataudio_Commands / sizeof a_tataudio_Commands[0],
                                           TATAUDIO_GD_HANDLER};

}  // namespace

const t_OperationDescriptor* tat30_00SemAUDIOMain(t_RtkObject* pp_Object) {
  return tattop_Dispatch(pp_Object, s_tataudio_Family);
}
