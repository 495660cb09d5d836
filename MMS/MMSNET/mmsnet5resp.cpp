// HTTP response: status line, header fields and body by length, chunks or
// up to the close; every count is bounded.
#include <cstddef>
#include <cstring>

#include "mmsnet.h"

// Parses an HTTP response from blocks of any size and passes the body octets to a sink.
// HTTP_ResponseInit comes first; HTTP_ResponseFeed then collects the header in a_Header, turns its
// status line into an engine status and picks one of three body modes: chunk decoder, remaining
// count, or up to the close. Progress is kept in t_HttpResponse, so a block may end at any octet.
// Finish latches v_Done and v_Status, and later feeds change nothing. HTTP_ResponseClosed settles
// a response that is still open when the connection goes.
V3_ESTATUS _ConvertHTTPCode(const char* pp_Text, u32 vp_Length) {
  u32 vl_At = 0;
  if (!_Q7_HTTP_FindString(pp_Text, vp_Length, "HTTP/1.1 ", &vl_At) &&
      !_Q7_HTTP_FindString(pp_Text, vp_Length, "HTTP/1.0 ", &vl_At))
    return V3_EUnknownError;
  u32 vl_Code = 0, vl_Digits = 0;
  for (; vl_At < vp_Length && pp_Text[vl_At] >= '0' && pp_Text[vl_At] <= '9'; ++vl_At) {
    // Three digits at most, so "HTTP/1.1 2000" is refused instead of being read as 200.
    if (++vl_Digits > 3) return V3_EUnknownError;
    vl_Code = vl_Code * 10 + (u32)(pp_Text[vl_At] - '0');
  }
  if (vl_Digits == 0) return V3_EUnknownError;
  // The code has to end here: "200x" fails, while "200" followed by a blank, CR, NUL or the end of
  // the text passes.
  if (vl_At < vp_Length && pp_Text[vl_At] != ' ' && pp_Text[vl_At] != '\r' && pp_Text[vl_At] != 0)
    return V3_EUnknownError;
  return _TranslateHTTPErrorCode(vl_Code);
}

void HTTP_ResponseInit(t_HttpResponse* pp_Resp, t_HttpBodySink pp_Sink, void* pp_Ctx) {
  // Clears only what lies before a_Header. The old header text stays behind and counts for nothing
  // once v_HeaderLength is 0; a field that needs resetting must be declared before the buffer.
  std::memset(pp_Resp, 0, offsetof(t_HttpResponse, a_Header));
  pp_Resp->p_Sink = pp_Sink;
  pp_Resp->p_Ctx = pp_Ctx;
}

namespace {
u8 Finish(t_HttpResponse* r, V3_ESTATUS vp_Status) {
  r->v_Done = true;
  r->v_Status = vp_Status;
  return HTTP_RESP_DONE;
}

// The value of a header field (the line start included in pp_Name), blanks
// skipped; null when the header has none.
const char* FieldValue(const t_HttpResponse* r, const char* pp_Name) {
  const u32 n = (u32)std::strlen(pp_Name);
  const char* p = MMS_StrNStrNI(r->a_Header, r->v_HeaderLength, pp_Name, n);
  // Both names searched for begin with CR, so a result pointing at any other character counts as
  // not found.
  if (p == nullptr || p[0] != '\r') return nullptr;  // the header holds no NUL before its end
  p += n;
  const char* pl_End = r->a_Header + r->v_HeaderLength;
  while (p < pl_End && (*p == ' ' || *p == '\t')) ++p;
  return p;
}

// Content-Length: -1 without one, -2 when malformed or over the limit.
s64 ContentLength(const t_HttpResponse* r) {
  const char* p = FieldValue(r, "\r\nContent-Length:");
  if (p == nullptr) return -1;
  const char* pl_End = r->a_Header + r->v_HeaderLength;
  s64 v = 0;
  u32 vl_Digits = 0;
  for (; p < pl_End && *p >= '0' && *p <= '9'; ++p, ++vl_Digits) {
    v = v * 10 + (*p - '0');
    // Tested after each digit, so v stops growing just past the limit and a long run of digits
    // cannot overflow it.
    if (v > HTTP_MAX_BODY) return -2;
  }
  while (p < pl_End && (*p == ' ' || *p == '\t')) ++p;
  // Only blanks may stand between the number and CRLF: "12 34" stops at the 3 and gives -2, not
  // 12.
  if (vl_Digits == 0 || pl_End - p < 2 || p[0] != '\r' || p[1] != '\n') return -2;
  return v;
}

bool IsChunked(const t_HttpResponse* r) {
  const char* p = FieldValue(r, "\r\nTransfer-Encoding:");
  if (p == nullptr) return false;
  const char* pl_End = r->a_Header + r->v_HeaderLength;
  return pl_End - p >= 7 && MMS_StrNStrNI(p, 7, "chunked", 7) == p;
}

// The complete header: true when the response ends with it.
bool OnHeader(t_HttpResponse* r) {
  const V3_ESTATUS vl_Status = _ConvertHTTPCode(r->a_Header, r->v_HeaderLength);
  // The state is still EHttpHdrOK here; HTTP_ResponseFeed sets it back to incomplete, and the rest
  // of the block is read as the next header.
  if (vl_Status == V3_EFailNoError) {  // an interim answer: the real one follows
    r->v_HeaderLength = 0;
    return false;
  }
  // Ends before EHttpHdrComplete is set, so a 404 delivers no body and the client can tell it from
  // an opened response.
  if (vl_Status != V3_ENoError) return Finish(r, vl_Status), true;
  r->v_HeaderState = EHttpHdrComplete;
  r->v_IsChunked = IsChunked(r);
  // Chunked coding wins: a Content-Length beside it is not even read.
  if (r->v_IsChunked) return false;
  const s64 vl_Len = ContentLength(r);
  if (vl_Len == -2) return Finish(r, V3_EWAPDataError), true;
  if (vl_Len == -1) {
    r->v_UntilClose = true;
    return false;
  }
  r->v_Remaining = (u32)vl_Len;
  // Has to end now, since the body branch of HTTP_ResponseFeed runs only when more octets arrive.
  if (vl_Len == 0) return Finish(r, V3_ENoError), true;
  return false;
}

// Takes header bytes; answers the bytes used of the block.
u32 TakeHeader(t_HttpResponse* r, const MByte* d, u32 n) {
  const u32 vl_Old = r->v_HeaderLength;
  const u32 vl_Take = n < HTTP_MAX_HEADER - vl_Old ? n : HTTP_MAX_HEADER - vl_Old;
  std::memcpy(r->a_Header + vl_Old, d, vl_Take);
  const u32 vl_Len = vl_Old + vl_Take;
  // The blank line may straddle two blocks. With 50 octets held, ending in CR LF CR, the search
  // starts at 47; a block starting with LF gives an end of 51, and 1 octet is used.
  const u32 vl_From = vl_Old >= 3 ? vl_Old - 3 : 0;
  u32 vl_End = 0;
  if (_Q7_HTTP_FindString(r->a_Header + vl_From, vl_Len - vl_From, "\r\n\r\n", &vl_End)) {
    vl_End += vl_From;
    r->v_HeaderLength = vl_End;
    r->v_HeaderState = EHttpHdrOK;
    // Octets copied past the blank line are not counted as used, so the caller reads them again
    // from the block as body.
    return vl_End - vl_Old;
  }
  r->v_HeaderLength = vl_Len;
  return vl_Take;
}

void Deliver(t_HttpResponse* r, const MByte* d, u32 n) {
  r->v_Delivered += n;
  if (r->p_Sink != nullptr) r->p_Sink(r->p_Ctx, d, n);
}

int HexValue(MByte c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Runs the chunk decoder over the block; answers the bytes used, or
// 0xFFFFFFFF once the response ended (status set).
constexpr u32 k_Ended = 0xFFFFFFFF;
u32 _HandleChunkData(t_HttpResponse* r, const MByte* d, u32 n) {
  u32 i = 0;
  for (;;) {
    switch (r->v_ChunkState) {
      case EParsingStartOfChunk:
      case EParsingChunkedHeaderLength:
      case EParsedChunkedHeaderCR: {
        if (i == n) return i;
        const MByte c = d[i++];
        const int h = HexValue(c);
        if (h >= 0 && r->v_ChunkState != EParsedChunkedHeaderCR) {
          // The size line is bounded by 32 bits and by the receive limit.
          if (++r->v_ChunkDigits > 8) return (void)Finish(r, V3_EWAPDataError), k_Ended;
          // The length needs no reset between chunks, because the data state has run it down to 0.
          // "1A" gives 1, then 16 + 10 = 26.
          r->v_ChunkedLen = (r->v_ChunkedLen << 4) | (u32)h;
          if (r->v_ChunkedLen > HTTP_MAX_BODY) return (void)Finish(r, V3_EWAPDataError), k_Ended;
          r->v_ChunkState = EParsingChunkedHeaderLength;
        } else if (c == '\r' && r->v_ChunkState == EParsingChunkedHeaderLength) {
          r->v_ChunkState = EParsedChunkedHeaderCR;
        } else if (c == '\n' && r->v_ChunkState == EParsedChunkedHeaderCR) {
          r->v_ChunkState = EParsedChunkedHeader;
        } else {
          return (void)Finish(r, V3_EWAPDataError), k_Ended;
        }
        break;
      }
      case EParsedChunkedHeader:
        r->v_ChunkDigits = 0;
        r->v_ChunkState = EParsingChunkedData;
        break;
      case EParsingChunkedData: {
        if (r->v_ChunkedLen == 0) {  // the last chunk
          // Clearing the flag marks the end: the closing CRLF passes through the same states as
          // after any chunk, and EParsedEndOfChunk then finishes instead of expecting another
          // size.
          r->v_IsChunked = false;
          r->v_ChunkState = EParsedChunkedData;
          break;
        }
        if (i == n) return i;
        const u32 k = n - i < r->v_ChunkedLen ? n - i : r->v_ChunkedLen;
        // Bounds the sum of all chunks, where the test on the size line bounds just one.
        if (r->v_Delivered + k > HTTP_MAX_BODY) return (void)Finish(r, V3_EWAPDataError), k_Ended;
        Deliver(r, d + i, k);
        i += k;
        r->v_ChunkedLen -= k;
        if (r->v_ChunkedLen == 0) r->v_ChunkState = EParsedChunkedData;
        break;
      }
      case EParsedChunkedData:
        r->v_ChunkState = EParsingStartOfTrailer;
        break;
      case EParsingStartOfTrailer:
        if (i == n) return i;
        if (d[i++] != '\r') return (void)Finish(r, V3_EWAPDataError), k_Ended;
        r->v_ChunkState = EParsedChunkedTrailerCR;
        break;
      case EParsedChunkedTrailerCR:
        if (i == n) return i;
        if (d[i++] != '\n') return (void)Finish(r, V3_EWAPDataError), k_Ended;
        r->v_ChunkState = EParsedEndOfChunk;
        break;
      case EParsedEndOfChunk:
        if (!r->v_IsChunked) return (void)Finish(r, V3_ENoError), k_Ended;
        r->v_ChunkState = EParsingStartOfChunk;
        break;
    }
  }
}
}  // namespace

u8 HTTP_ResponseFeed(t_HttpResponse* r, const MByte* d, u32 n) {
  if (r->v_Done) return HTTP_RESP_DONE;
  if (d == nullptr) n = 0;
  // Runs once more with n at 0 when the header ended exactly with the block, so that OnHeader
  // still judges it.
  while (n > 0 || r->v_HeaderState == EHttpHdrOK) {
    if (r->v_HeaderState == EHttpHdrIncomplete) {
      const u32 k = TakeHeader(r, d, n);
      d += k;
      n -= k;
      if (r->v_HeaderState == EHttpHdrIncomplete) {
        // A full buffer without a blank line can take no more, so the header could never complete.
        if (r->v_HeaderLength == HTTP_MAX_HEADER) return Finish(r, V3_EWAPDataError);
        return HTTP_RESP_MORE;
      }
      continue;
    }
    if (r->v_HeaderState == EHttpHdrOK) {
      if (OnHeader(r)) return HTTP_RESP_DONE;
      if (r->v_HeaderState == EHttpHdrOK) r->v_HeaderState = EHttpHdrIncomplete;  // after a 1xx
      continue;
    }
    // The state test matters after the last chunk's size line: v_IsChunked is already false, but
    // the final CRLF may come in the next block.
    if (r->v_IsChunked || r->v_ChunkState != EParsingStartOfChunk) {
      const u32 k = _HandleChunkData(r, d, n);
      if (k == k_Ended) return HTTP_RESP_DONE;
      return HTTP_RESP_MORE;
    }
    if (r->v_UntilClose) {
      if (r->v_Delivered + n > HTTP_MAX_BODY) return Finish(r, V3_EWAPDataError);
      Deliver(r, d, n);
      return HTTP_RESP_MORE;
    }
    // Octets past the announced length are dropped: with 10 remaining, a block of 12 delivers 10.
    const u32 k = n < r->v_Remaining ? n : r->v_Remaining;
    Deliver(r, d, k);
    r->v_Remaining -= k;
    if (r->v_Remaining == 0) return Finish(r, V3_ENoError);
    return HTTP_RESP_MORE;
  }
  return HTTP_RESP_MORE;
}

V3_ESTATUS HTTP_ResponseClosed(t_HttpResponse* r) {
  // The close is a good end only for a body without a length; a short counted body or an
  // unfinished chunk sequence is a data error.
  if (!r->v_Done) Finish(r, r->v_HeaderState == EHttpHdrComplete && r->v_UntilClose ? V3_ENoError : V3_EWAPDataError);
  return r->v_Status;
}
