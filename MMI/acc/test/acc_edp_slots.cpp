// The editor process's slots in use, for the screen tests (its header and
// the framework's clash in one file).
#include "edp.h"

int acctest_EditorsOpen() {
  if (p_edp_Data == nullptr) return 0;
  int n = 0;
  for (const t_edp_EditorDef& e : p_edp_Data->s_edp_Editor) n += e.v_EditorType != EDP_NOT_EDIT ? 1 : 0;
  return n;
}
