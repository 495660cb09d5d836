// HTTP status codes to the engine's status values.
#include "mmsnet.h"

namespace {
struct t_HttpCodeRange {
  u16 v_First, v_Last;
  V3_ESTATUS v_Base;  // the status of v_First
  bool v_Step;        // each code one status further
};
constexpr t_HttpCodeRange k_HttpCodes[] = {
    {100, 199, V3_EFailNoError, false},          {200, 206, V3_ENoError, false},
    {300, 305, V3_EWAPMessageNotFound, false},   {400, 400, V3_EWAPBadRequest, false},
    {401, 403, V3_EWAPSecurityError, false},     {404, 404, V3_EWAPMessageNotFound, false},
    {405, 417, V3_EHTTPMethodNotAllowed, true},  {500, 500, V3_EWAPServerError, false},
    {501, 505, V3_EHTTPNotImplemented, true},
};
}  // namespace

V3_ESTATUS _TranslateHTTPErrorCode(u32 vp_HttpCode) {
  for (const t_HttpCodeRange& r : k_HttpCodes) {
    if (vp_HttpCode >= r.v_First && vp_HttpCode <= r.v_Last)
      return r.v_Step ? (V3_ESTATUS)(r.v_Base + (vp_HttpCode - r.v_First)) : r.v_Base;
  }
  return V3_EUnknownError;
}
