// Dial-string analysis and external activation, until they are built: no
// code is recognised, so the phone editors only echo what is typed.
#include "edp0int.h"

bool edp2_CheckPasswordCode(t_RtkObject*, t_edp_EditorDef*, bool) { return false; }
void edp2_CheckDirectPhonebookAccess(t_RtkObject*, t_edp_EditorDef*) {}
void edp2_AnalyseDialString(t_RtkObject*, t_edp_EditorDef*) {}
const t_OperationDescriptor* edp2_1StartActivationExterne(t_RtkObject*) { return nullptr; }
