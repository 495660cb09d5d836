// The predictive-text editor side until it is built: no records, no key
// taken, an empty state record and a bar cursor.
#include "predict.h"

void T9ResInit() {}
void edp4_InitT9(st_RtkObject*, st_edp_EditorDef*) {}
void T9Destroy(st_edp_EditorDef*) {}
void edp4_ClearCharT9(st_RtkObject*, st_edp_EditorDef*, u8) {}
u16 edp4_T9KeyInfoParser(st_RtkObject*, st_edp_EditorDef*) { return 0; }
u16 edp4_T9BrenixParser(st_RtkObject*, st_edp_EditorDef*) { return 0; }
void edp4_SendT9ChangeInd(st_RtkObject*, st_edp_EditorDef*, u8) {}
void edp4_GetT9State(const st_edp_EditorDef*, st_edp_State*) {}
u8 edp4_GetCursorType(const st_edp_EditorDef*) { return 1; }
u8 GetCurModule() { return 0; }
void EditT9StateChange(st_edp_EditorDef*, u8) {}
void edp4_T9Timeout(st_RtkObject*, st_edp_EditorDef*) {}
void edp_SetT9Mode(st_RtkObject*) {}
void T9SetCursorPos(st_edp_EditorDef*, u16) {}
