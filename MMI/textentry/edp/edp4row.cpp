// The predictive types' row functions: the predictive-text side's own.
#include "edp0int.h"
#include "predict.h"

void edp4_InitT9Row(t_RtkObject* pp_Rcv, t_edp_EditorDef* e) { edp4_InitT9(pp_Rcv, e); }
void edp4_ClearCharT9Row(t_RtkObject* pp_Rcv, t_edp_EditorDef* e, u8 vp_Type) {
  edp4_ClearCharT9(pp_Rcv, e, vp_Type);
}
