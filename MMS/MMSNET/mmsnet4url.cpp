// URLs, text searches and the GET and POST request texts.
#include <cstring>

#include "mmsdevice.h"
#include "mmsnet.h"

bool _Q7_HTTP_FindString(const char* pp_Text, u32 vp_MaxLength, const char* pp_Pattern, u32* pp_Found) {
  if (pp_Text == nullptr || pp_Pattern == nullptr) return false;
  const u32 vl_PatLen = (u32)std::strlen(pp_Pattern);
  if (vl_PatLen == 0 || vl_PatLen > vp_MaxLength) return false;
  // Every start position is tried: a mismatching byte may begin the match.
  for (u32 i = 0; i + vl_PatLen <= vp_MaxLength; ++i) {
    if (std::memcmp(pp_Text + i, pp_Pattern, vl_PatLen) == 0) {
      if (pp_Found != nullptr) *pp_Found = i + vl_PatLen;
      return true;
    }
  }
  return false;
}

static char Lower(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c - 'A' + 'a') : c; }

const char* MMS_StrNStrNI(const char* pp_Buf, u32 vp_BufLen, const char* pp_Sub, u32 vp_SubLen) {
  if (pp_Buf == nullptr) return nullptr;
  if (pp_Sub == nullptr || vp_SubLen == 0 || pp_Sub[0] == 0 || vp_BufLen == 0) return pp_Buf;
  for (u32 i = 0; i < vp_BufLen && pp_Buf[i] != 0; ++i) {
    u32 j = 0;
    while (j < vp_SubLen && pp_Sub[j] != 0 && i + j < vp_BufLen && pp_Buf[i + j] != 0 &&
           Lower(pp_Buf[i + j]) == Lower(pp_Sub[j]))
      ++j;
    if (j == vp_SubLen || pp_Sub[j] == 0) return pp_Buf + i;
  }
  return nullptr;
}

bool _IsIpAddress(const UCS2* pp_Name) {
  if (pp_Name == nullptr) return true;
  u32 i = 0;
  for (u8 vl_Group = 1;; ++vl_Group) {
    u8 vl_Digits = 0;
    while (pp_Name[i] >= '0' && pp_Name[i] <= '9') {
      if (++vl_Digits > 3) return false;
      ++i;
    }
    if (vl_Digits == 0) return false;
    if (pp_Name[i] != '.') return vl_Group == 4 || vl_Group == 6;
    if (vl_Group == 6) return false;
    ++i;
  }
}

u8 _HTTP_ParseURL(const char* pp_Url, t_HttpUrl* pp_Out) {
  if (pp_Url == nullptr || pp_Out == nullptr) return HTTP_URL_NO_SCHEME;
  *pp_Out = t_HttpUrl{};
  const size_t vl_Len = std::strlen(pp_Url);
  if (vl_Len > 0xFFFF) return HTTP_URL_NO_SCHEME;
  u32 vl_Host = 0;
  if (!_Q7_HTTP_FindString(pp_Url, (u32)vl_Len, "http://", &vl_Host)) return HTTP_URL_NO_SCHEME;
  u32 i = vl_Host;
  while (i < vl_Len && pp_Url[i] != '/' && pp_Url[i] != ':') ++i;
  if (i == vl_Host) return HTTP_URL_NO_HOST;
  pp_Out->v_HostOffset = (u16)vl_Host;
  pp_Out->v_HostLength = (u16)(i - vl_Host);
  pp_Out->v_Port = 80;
  if (i < vl_Len && pp_Url[i] == ':') {
    ++i;
    u32 vl_Port = 0, vl_Digits = 0;
    for (; i < vl_Len && pp_Url[i] != '/'; ++i, ++vl_Digits) {
      if (pp_Url[i] < '0' || pp_Url[i] > '9') return HTTP_URL_BAD_PORT;
      vl_Port = vl_Port * 10 + (u32)(pp_Url[i] - '0');
      if (vl_Port > 0xFFFF) return HTTP_URL_BAD_PORT;
    }
    if (vl_Digits == 0) return HTTP_URL_BAD_PORT;
    pp_Out->v_Port = (u16)vl_Port;
  }
  pp_Out->v_AbsPathOffset = (u16)i;
  pp_Out->v_HostPortLength = (u16)(i - vl_Host);
  pp_Out->v_AbsPathLength = (u16)(vl_Len - i);
  return HTTP_URL_OK;
}

void ConvertDWordToByteString(u32 vp_Value, char* pp_Buffer) {
  char a_Rev[10];
  u8 n = 0;
  for (; vp_Value != 0; vp_Value /= 10) a_Rev[n++] = (char)('0' + vp_Value % 10);
  for (u8 i = 0; i < n; ++i) pp_Buffer[i] = a_Rev[n - 1 - i];
  pp_Buffer[n] = 0;
}

namespace {
// Writes into the text, or only counts with a null output.
struct Writer {
  char* p_Out;
  u32 v_Len;
  void Put(const char* pp_Bytes, u32 n) {
    if (p_Out != nullptr) std::memcpy(p_Out + v_Len, pp_Bytes, n);
    v_Len += n;
  }
  void Put(const char* pp_Text) { Put(pp_Text, (u32)std::strlen(pp_Text)); }
  void Line(const char* pp_Name, const char* pp_Value, u32 n) {
    Put(pp_Name);
    Put(" ", 1);
    Put(pp_Value, n);
    Put("\r\n", 2);
  }
  void Line(const char* pp_Name, const char* pp_Value) { Line(pp_Name, pp_Value, (u32)std::strlen(pp_Value)); }
};

void RequestLine(Writer& w, const char* pp_Method, const HTTP_S_REQUEST* pp_Req) {
  const t_HttpUrl& u = pp_Req->s_Url;
  w.Put(pp_Method);
  w.Put(" ", 1);
  if (pp_Req->v_ViaProxy) {
    w.Put(pp_Req->pFullUrl);
  } else if (u.v_AbsPathLength == 0) {
    w.Put("/", 1);  // a URL without a path asks for the root
  } else {
    w.Put(pp_Req->pFullUrl + u.v_AbsPathOffset, u.v_AbsPathLength);
  }
  w.Put(" HTTP/1.1\r\n");
  w.Line("Host:", pp_Req->pFullUrl + u.v_HostOffset, u.v_HostPortLength);
}
}  // namespace

u32 HTTP_WriteGETRequest(char* pp_Out, const HTTP_S_REQUEST* pp_Req, const char* pp_UAProf) {
  Writer w{pp_Out, 0};
  RequestLine(w, "GET", pp_Req);
  if (pp_UAProf != nullptr && pp_UAProf[0] != 0) w.Line("x-wap-profile:", pp_UAProf);
  w.Line("User-Agent:", DeviceMMSGetUserAgentText());
  w.Line("Accept:", k_HttpAcceptType);
  w.Line("accept-language:", k_HttpAcceptLanguage);
  w.Line("accept-charset:", k_HttpAcceptCharSet);
  // No proxy credentials are configured: no authorisation line.
  w.Put("\r\n", 2);
  return w.v_Len;
}

u32 HTTP_WritePOSTRequest(char* pp_Out, const HTTP_S_REQUEST* pp_Req, const char* pp_UAProf) {
  Writer w{pp_Out, 0};
  RequestLine(w, "POST", pp_Req);
  w.Line("Accept:", k_HttpAcceptType);
  w.Line("Content-Type:", k_HttpContentType);
  char a_Size[11];
  ConvertDWordToByteString(pp_Req->pduSize, a_Size);
  w.Line("Content-Length:", a_Size);
  if (pp_UAProf != nullptr && pp_UAProf[0] != 0) w.Line("x-wap-profile:", pp_UAProf);
  w.Line("User-Agent:", DeviceMMSGetUserAgentText());
  w.Put("\r\n", 2);
  return w.v_Len;
}

void FreeHTTPQ7DataBuffer(void* pp_Buffer) {
  Q7_DATA_BUFFER* pl_Buf = static_cast<Q7_DATA_BUFFER*>(pp_Buffer);
  if (pl_Buf == nullptr) return;
  DeviceMmsFree(pl_Buf->pData);
  DeviceMmsFree(pl_Buf);
}

static V3_ESTATUS Form(Q7_DATA_BUFFER** appOut, const HTTP_S_REQUEST* pp_Req, const char* pp_UAProf,
                       u32 (*fp_Write)(char*, const HTTP_S_REQUEST*, const char*)) {
  if (appOut == nullptr || pp_Req == nullptr || pp_Req->pFullUrl == nullptr) return V3_EBadArgument;
  *appOut = nullptr;
  const u32 vl_Len = fp_Write(nullptr, pp_Req, pp_UAProf);
  Q7_DATA_BUFFER* pl_Buf = static_cast<Q7_DATA_BUFFER*>(DeviceMmsMalloc(sizeof(Q7_DATA_BUFFER)));
  if (pl_Buf == nullptr) return V3_EOutOfMemory;
  pl_Buf->memHeader = FreeHTTPQ7DataBuffer;
  pl_Buf->pData = static_cast<char*>(DeviceMmsMalloc(vl_Len + 1));
  if (pl_Buf->pData == nullptr) {
    DeviceMmsFree(pl_Buf);
    return V3_EOutOfMemory;
  }
  fp_Write(pl_Buf->pData, pp_Req, pp_UAProf);
  pl_Buf->pData[vl_Len] = 0;
  pl_Buf->size = vl_Len;
  *appOut = pl_Buf;
  return V3_ENoError;
}

V3_ESTATUS HTTP_FormGETRequest(Q7_DATA_BUFFER** appRequest, const char* pp_UAProf, const HTTP_S_REQUEST* pGet) {
  return Form(appRequest, pGet, pp_UAProf, HTTP_WriteGETRequest);
}

V3_ESTATUS HTTP_FormPOSTRequest(const HTTP_S_REQUEST* pPostStart, Q7_DATA_BUFFER** appPost, const char* pp_UAProf) {
  DeviceDebugAssert(pPostStart != nullptr && pPostStart->pduSize != 0, __FILE__, __LINE__);
  if (pPostStart != nullptr && pPostStart->pduSize == 0) return V3_EBadArgument;
  return Form(appPost, pPostStart, pp_UAProf, HTTP_WritePOSTRequest);
}
