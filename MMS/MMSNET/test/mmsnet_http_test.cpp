// HTTP of the MMS network module: URLs, request texts, status mapping and
// responses fed in every block split.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mmsnet.h"

namespace {

// ---------------------------------------------------------------- URLs

struct UrlCase {
  // Also the base that the parsed offsets are applied to.
  const char* url;
  u8 result;
  // The default 80 when the URL names no port. The refusal rows hold 0 here and null in the two
  // texts, which are not compared.
  u16 port;
  // The host with its port as written, so ":8080" is part of the expected text.
  const char* hostPort;
  // Starts at the slash and includes the query; empty when the URL ends after the host.
  const char* path;
};

TEST(HttpUrl, PartsPortsAndRefusals) {
  const UrlCase k_Cases[] = {
      {"http://mms.example/servlets/mms", HTTP_URL_OK, 80, "mms.example", "/servlets/mms"},
      {"http://host:8080/path?x=1", HTTP_URL_OK, 8080, "host:8080", "/path?x=1"},
      {"http://host", HTTP_URL_OK, 80, "host", ""},
      {"http://host:65535", HTTP_URL_OK, 65535, "host:65535", ""},
      {"hhttp://h/p", HTTP_URL_OK, 80, "h", "/p"},  // the scheme found after a false start
      {"http://host:65536/p", HTTP_URL_BAD_PORT, 0, nullptr, nullptr},
      {"http://host:80a/p", HTTP_URL_BAD_PORT, 0, nullptr, nullptr},
      {"http://host:/p", HTTP_URL_BAD_PORT, 0, nullptr, nullptr},
      {"http://", HTTP_URL_NO_HOST, 0, nullptr, nullptr},  // a profile's URL left empty
      {"http:///mms", HTTP_URL_NO_HOST, 0, nullptr, nullptr},
      {"http://:8002/mms", HTTP_URL_NO_HOST, 0, nullptr, nullptr},
      {"ftp://host/p", HTTP_URL_NO_SCHEME, 0, nullptr, nullptr},
      {"HTTP://host/p", HTTP_URL_NO_SCHEME, 0, nullptr, nullptr},
  };
  for (const UrlCase& c : k_Cases) {
    SCOPED_TRACE(c.url);
    t_HttpUrl u;
    ASSERT_EQ(_HTTP_ParseURL(c.url, &u), c.result);
    // Refused rows must stop here, since their expected texts are null pointers.
    if (c.result != HTTP_URL_OK) continue;
    EXPECT_EQ(u.v_Port, c.port);
    // The parser gives offsets and lengths into the caller's string, not copies.
    EXPECT_EQ(std::string(c.url + u.v_HostOffset, u.v_HostPortLength), c.hostPort);
    EXPECT_EQ(std::string(c.url + u.v_AbsPathOffset, u.v_AbsPathLength), c.path);
  }
}

TEST(HttpUrl, SearchesAndAddresses) {
  u32 at = 0;
  EXPECT_TRUE(_Q7_HTTP_FindString("aab", 3, "ab", &at));
  // The position returned is just past the match: "ab" starts at 1 and ends at 3. The second "a"
  // has to be tried as a new start after the first one fails.
  EXPECT_EQ(at, 3u);
  EXPECT_FALSE(_Q7_HTTP_FindString("abab", 3, "bab", &at));  // bounded by the count
  const char* text = "x-Content-LENGTH: 5";
  EXPECT_EQ(MMS_StrNStrNI(text, 19, "content-length", 14), text + 2);
  // Ten characters hold only "x-Content-", too few for the 14 of the name.
  EXPECT_EQ(MMS_StrNStrNI(text, 10, "content-length", 14), nullptr);
  // An empty search text matches at the start.
  EXPECT_EQ(MMS_StrNStrNI(text, 19, "", 0), text);

  // The check takes UCS2 text, so each character is widened to 16 bits first.
  auto ip = [](const char* s) {
    std::u16string w(s, s + std::char_traits<char>::length(s));
    return _IsIpAddress(reinterpret_cast<const UCS2*>(w.c_str()));
  };
  EXPECT_TRUE(ip("10.0.0.1"));
  EXPECT_TRUE(ip("10.0.0.1:80"));
  // The check is looser than a strict IPv4 parse: six groups pass, while three groups or a
  // four-digit group do not.
  EXPECT_TRUE(ip("1.2.3.4.5.6"));
  EXPECT_FALSE(ip("10.0.0"));
  EXPECT_FALSE(ip("10.0.0.1000"));
  EXPECT_FALSE(ip("mms.example"));
  // A null pointer counts as an address.
  EXPECT_TRUE(_IsIpAddress(nullptr));
}

// ---------------------------------------------------------------- requests

HTTP_S_REQUEST Request(const char* url, bool proxy, u32 size = 0) {
  HTTP_S_REQUEST r{};
  // The request is given the pointer itself, so the URL must outlive it; the callers pass
  // literals.
  r.pFullUrl = url;
  // EXPECT is used because ASSERT needs a function returning void.
  EXPECT_EQ(_HTTP_ParseURL(url, &r.s_Url), HTTP_URL_OK);
  r.v_ViaProxy = proxy;
  r.pduSize = size;
  return r;
}

std::string Formed(bool post, const HTTP_S_REQUEST& r, const char* prof) {
  Q7_DATA_BUFFER* b = nullptr;
  // The two functions take the same arguments in a different order.
  const V3_ESTATUS s = post ? HTTP_FormPOSTRequest(&r, &b, prof) : HTTP_FormGETRequest(&b, prof, &r);
  EXPECT_EQ(s, V3_ENoError);
  // Without a buffer the empty text makes the caller's comparison fail instead of crashing the
  // test.
  if (b == nullptr) return {};
  std::string text(b->pData, b->size);
  EXPECT_EQ(b->pData[b->size], 0);  // terminated, the NUL not counted
  // The buffer goes to its own memHeader function last, after its text has been copied and
  // checked.
  b->memHeader(b);
  return text;
}

TEST(HttpRequest, GetLinesInOrder) {
  const std::string ua = DeviceMMSGetUserAgentText();
  // The profile text is written as given, its quotes included. The order of the lines is part of
  // what is checked.
  EXPECT_EQ(Formed(false, Request("http://host:8080/m/1", false), "\"http://p/x.xml\""),
            "GET /m/1 HTTP/1.1\r\nHost: host:8080\r\nx-wap-profile: \"http://p/x.xml\"\r\nUser-Agent: " + ua +
                "\r\nAccept: */*\r\naccept-language: en\r\naccept-charset: utf-8\r\n\r\n");
  // Through a proxy the whole URL is the URI; without a path, "/".
  EXPECT_TRUE(Formed(false, Request("http://host", false), nullptr).starts_with("GET / HTTP/1.1\r\nHost: host\r\nUser-A"));
  // An empty profile text drops the x-wap-profile line just as a null one does, so User-Agent
  // follows Host directly.
  EXPECT_TRUE(Formed(false, Request("http://h:81/a", true), "").starts_with("GET http://h:81/a HTTP/1.1\r\nHost: h:81\r\nU"));
}

TEST(HttpRequest, PostLinesInOrder) {
  const std::string ua = DeviceMMSGetUserAgentText();
  // The pduSize of 30720 becomes the Content-Length. Unlike in the GET, Accept and the content
  // lines come before the profile and User-Agent.
  EXPECT_EQ(Formed(true, Request("http://mmsc/", true, 30720), DeviceMMSGetUAProfUrlText()),
            std::string("POST http://mmsc/ HTTP/1.1\r\nHost: mmsc\r\nAccept: */*\r\n"
                        "Content-Type: application/vnd.wap.mms-message\r\nContent-Length: 30720\r\nx-wap-profile: ") +
                DeviceMMSGetUAProfUrlText() + "\r\nUser-Agent: " + ua + "\r\n\r\n");
  HTTP_S_REQUEST r = Request("http://mmsc/", false, 0);
  Q7_DATA_BUFFER* b = nullptr;
  EXPECT_EQ(HTTP_FormPOSTRequest(&r, &b, nullptr), V3_EBadArgument);  // no body length
  // A refused request must leave the output pointer untouched.
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(HTTP_FormGETRequest(nullptr, nullptr, &r), V3_EBadArgument);
}

TEST(HttpRequest, ProxyFromProfile) {
  char host[260];
  // The first four bytes are the address and the last two the port, high byte first: 0x1F * 256 +
  // 0x90 = 7936 + 144 = 8080.
  t_MmsnetProxyConf c{{10, 1, 2, 3, 0x1F, 0x90}, "proxy.example", 1};
  EXPECT_EQ(DeviceMMSGetProxyPort(&c), 8080);
  EXPECT_EQ(DeviceMMSGetProxyServer(&c, host, sizeof host), V3_ENoError);
  EXPECT_STREQ(host, "10.1.2.3");
  // With an all-zero address the server name comes from p_ProxyUrl instead.
  c.a_UpLink[0] = c.a_UpLink[1] = c.a_UpLink[2] = c.a_UpLink[3] = 0;
  EXPECT_EQ(DeviceMMSGetProxyServer(&c, host, sizeof host), V3_ENoError);
  EXPECT_STREQ(host, "proxy.example");
  // With neither an address nor a name there is no server to give.
  c.p_ProxyUrl = "";
  EXPECT_EQ(DeviceMMSGetProxyServer(&c, host, sizeof host), V3_ESysBadConfig);
  // The port bytes still hold 8080 here, so the -1 comes from v_ProxyUse alone.
  c.v_ProxyUse = 0;
  EXPECT_EQ(DeviceMMSGetProxyPort(&c), -1);
  c.v_ProxyUse = 1;
  // With the proxy in use, a port of zero also gives -1.
  c.a_UpLink[4] = c.a_UpLink[5] = 0;
  EXPECT_EQ(DeviceMMSGetProxyPort(&c), -1);
}

// ---------------------------------------------------------------- responses

TEST(HttpResponse, StatusMapping) {
  // The pairs sit on the edges of the ranges, such as 206 and 207, 417 and 418, 505 and 506. A 302
  // is reported as not found rather than followed.
  const std::pair<u32, V3_ESTATUS> k_Map[] = {
      {100, V3_EFailNoError}, {199, V3_EFailNoError}, {200, V3_ENoError}, {206, V3_ENoError},
      {207, V3_EUnknownError}, {302, V3_EWAPMessageNotFound}, {400, V3_EWAPBadRequest},
      {403, V3_EWAPSecurityError}, {404, V3_EWAPMessageNotFound}, {405, V3_EHTTPMethodNotAllowed},
      {417, V3_EHTTPExpectationFailed}, {418, V3_EUnknownError}, {500, V3_EWAPServerError},
      {501, V3_EHTTPNotImplemented}, {503, V3_EHTTPServiceUnavailable}, {505, V3_EHTTPVersionNotSupported},
      {506, V3_EUnknownError}, {99, V3_EUnknownError}};
  for (auto [code, status] : k_Map) EXPECT_EQ(_TranslateHTTPErrorCode(code), status) << code;
  // The reason text does not matter, and versions 1.0 and 1.1 are both taken. "2000" must not be
  // read as 200 with a digit left over.
  const std::pair<const char*, V3_ESTATUS> k_Lines[] = {
      {"HTTP/1.1 200 Fine\r\n", V3_ENoError}, {"HTTP/1.0 404 x\r\n", V3_EWAPMessageNotFound},
      {"HTTP/1.1 2000 x\r\n", V3_EUnknownError}, {"HTTP/1.1 x\r\n", V3_EUnknownError},
      {"ICY 200 OK\r\n", V3_EUnknownError}};
  for (auto [line, status] : k_Lines)
    EXPECT_EQ(_ConvertHTTPCode(line, (u32)std::char_traits<char>::length(line)), status) << line;
}

struct Outcome {
  // True when the parser reported the end, or when Feed closed a response still open.
  bool done;
  V3_ESTATUS status;
  // What reached the sink, including bytes delivered before an error.
  std::string body;
};

// The sink may be called many times for one body, so it appends; ctx is the string given to
// HTTP_ResponseInit.
void Collect(void* ctx, const MByte* d, u32 n) { static_cast<std::string*>(ctx)->append((const char*)d, n); }

// Feeds the response in blocks of `step` bytes; closes when `close`.
Outcome Feed(const std::string& bytes, size_t step, bool close = false) {
  // One object serves every call, so HTTP_ResponseInit has to clear what the previous response
  // left.
  static t_HttpResponse r;
  Outcome o{};
  HTTP_ResponseInit(&r, Collect, &o.body);
  // Feeding stops at the first DONE; later blocks are never offered.
  for (size_t at = 0; at < bytes.size() && !o.done; at += step) {
    // The last block may be shorter: 11 bytes in steps of 3 go as 3, 3, 3 and 2.
    const size_t n = std::min(step, bytes.size() - at);
    o.done = HTTP_ResponseFeed(&r, (const MByte*)bytes.data() + at, (u32)n) == HTTP_RESP_DONE;
  }
  // The close is signalled only to a response still waiting for bytes. Without it the caller sees
  // done as false.
  if (!o.done && close) {
    HTTP_ResponseClosed(&r);
    o.done = true;
  }
  o.status = r.v_Status;
  return o;
}

std::string Chunked(const std::vector<size_t>& sizes, std::string* body) {
  std::string out = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
  char c = 'a';
  for (size_t s : sizes) {
    char line[16];
    // Chunk sizes are written in hex: 1360 becomes "550".
    std::snprintf(line, sizeof line, "%zx\r\n", s);
    // Each chunk has its own letter, so a lost, repeated or swapped chunk shows in the comparison.
    const std::string data(s, c++);
    out += line + data + "\r\n";
    *body += data;
  }
  // The zero-size chunk and the empty line after it end the body.
  return out + "0\r\n\r\n";
}

TEST(HttpResponse, BodiesInEverySplit) {
  std::string chunkedBody;
  // The sizes lie just below, at and above 1360, which is also one of the feed steps, so chunk and
  // block edges fall close together without always meeting.
  const std::string chunked = Chunked({1, 1359, 1360, 1361}, &chunkedBody);
  const std::string body(3000, 'z');
  const std::string withLength = "HTTP/1.1 200 OK\r\nContent-Length: 3000\r\n\r\n" + body + "trailing junk";
  // The 100 response must be skipped and the next header parsed afresh. The length line also has a
  // lower-case name and spaces on both sides of the 4.
  const std::string interim = "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 Done\r\ncontent-length:  4 \r\n\r\nabcd";
  // Step 1 cuts between every pair of bytes, so each line end and chunk size arrives in pieces;
  // 100000 is larger than any of these responses and delivers them whole.
  for (size_t step : {1u, 2u, 3u, 7u, 1360u, 100000u}) {
    SCOPED_TRACE(step);
    Outcome o = Feed(chunked, step);
    EXPECT_TRUE(o.done);
    EXPECT_EQ(o.status, V3_ENoError);
    EXPECT_EQ(o.body, chunkedBody);
    o = Feed(withLength, step);
    EXPECT_EQ(o.status, V3_ENoError);
    EXPECT_EQ(o.body, body);  // bytes past the length are not delivered
    o = Feed(interim, step);
    EXPECT_TRUE(o.done);
    EXPECT_EQ(o.status, V3_ENoError);
    EXPECT_EQ(o.body, "abcd");
    o = Feed("HTTP/1.0 200 Whatever\r\n\r\nuntil close", step);
    // With neither a length nor chunks, only the close can end the body. The same bytes are
    // therefore unfinished here and complete in the next call.
    EXPECT_FALSE(o.done);
    o = Feed("HTTP/1.0 200 Whatever\r\n\r\nuntil close", step, true);
    EXPECT_EQ(o.status, V3_ENoError);
    EXPECT_EQ(o.body, "until close");
  }
}

TEST(HttpResponse, ErrorsAndBounds) {
  // Together with the status line in its row this passes HTTP_MAX_HEADER without an empty line
  // ever ending the header.
  const std::string big(HTTP_MAX_HEADER, 'h');
  // The length row 100353 and the chunk row 18801 ask for the same size, as 0x18801 = 98304 + 2049
  // = 100353, and both are refused before any body arrives. Chunk extensions and a nine-digit
  // chunk size are refused as well.
  const struct {
    std::string bytes;
    // Set in the rows that are cut short, where only the close can reveal the missing bytes.
    bool close;
    V3_ESTATUS status;
    // The bytes delivered before the end. In the "abcX" row "abc" has gone out before the X is met
    // where a line end belongs; an error status delivers nothing, even with a body present.
    const char* body;
  } k_Cases[] = {
      {"HTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nabc", false, V3_EWAPMessageNotFound, ""},
      {"HTTP/1.1 503 Busy\r\n\r\n", false, V3_EHTTPServiceUnavailable, ""},
      {"garbage\r\n\r\n", false, V3_EUnknownError, ""},
      {"HTTP/1.1 200 OK\r\nContent-Length: 100353\r\n\r\n", false, V3_EWAPDataError, ""},
      {"HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n", false, V3_EWAPDataError, ""},
      {"HTTP/1.1 200 OK\r\nContent-Length: 12x\r\n\r\n", false, V3_EWAPDataError, ""},
      {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", false, V3_ENoError, ""},
      {"HTTP/1.1 200 OK\r\n" + big, false, V3_EWAPDataError, ""},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabcX", false, V3_EWAPDataError, "abc"},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;ext\r\nabc\r\n", false, V3_EWAPDataError, ""},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n000000001\r\n", false, V3_EWAPDataError, ""},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n18801\r\n", false, V3_EWAPDataError, ""},
      {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n\r\n", false, V3_EWAPDataError, ""},
      {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nab", true, V3_EWAPDataError, "ab"},
      {"HTTP/1.1 200 OK\r\nContent-", true, V3_EWAPDataError, ""},
  };
  for (const auto& c : k_Cases) {
    // Shortened because one row carries a header of more than HTTP_MAX_HEADER bytes.
    SCOPED_TRACE(c.bytes.substr(0, 60));
    // The outcome must not depend on how the bytes are split, so each row is fed in all three
    // sizes.
    for (size_t step : {1u, 5u, 100000u}) {
      const Outcome o = Feed(c.bytes, step, c.close);
      EXPECT_TRUE(o.done);
      EXPECT_EQ(o.status, c.status);
      EXPECT_EQ(o.body, c.body);
    }
  }
}

TEST(HttpResponse, UntilCloseBoundedByTheLimit) {
  const std::string head = "HTTP/1.1 200 OK\r\n\r\n";
  // A body of exactly the limit is still accepted.
  Outcome o = Feed(head + std::string(HTTP_MAX_BODY, 'b'), 1360, true);
  EXPECT_EQ(o.status, V3_ENoError);
  EXPECT_EQ(o.body.size(), HTTP_MAX_BODY);
  o = Feed(head + std::string(HTTP_MAX_BODY + 1, 'b'), 1360, true);
  EXPECT_EQ(o.status, V3_EWAPDataError);
  // Part of the body may have been delivered before the extra byte was seen, so only the upper
  // bound is checked.
  EXPECT_LE(o.body.size(), HTTP_MAX_BODY);
}

}  // namespace
