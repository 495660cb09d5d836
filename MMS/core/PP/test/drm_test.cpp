// DRM messages in multipart entries: boundaries, headers, transfer
// encodings, content cut across stored parts, faults; messages built by
// Python's email package decode to the bytes it reads back.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ppfixture.h"

namespace {

using pptest::Bytes;
using pptest::Cat;
using pptest::Text;

// The length is given because the string holds a NUL byte, which would end a plain C string after
// 8 bytes: 4 + 4 (JFIF) + 1 + 2 + 4 (--XY) + 2 = 17. The CR LF --XY inside is the start of the
// delimiter CR LF --XYZ that Msg writes, so a scan for the delimiter has to give up this partial
// match and keep those bytes as content.
const std::string kJpeg("\xFF\xD8\xFF\xE0JFIF\x00\x0D\x0A--XY\xFF\xD9", 17);

// A multipart/mixed body of one DRM entry: its message text, its boundary
// parameter (none when empty) and binary headers.
Bytes DrmBody(const std::string& msg, const std::string& boundary, const Bytes& headers = {}) {
  // With an empty boundary the type is bare text with no parameters, so the parser has to learn
  // the boundary from the message itself.
  const Bytes type = boundary.empty() ? Text("application/vnd.oma.drm.message")
                                      : pptest::Valued(Cat({Text("application/vnd.oma.drm.message"),
                                                            Text("boundary"), Text(boundary.c_str())}));
  // The third byte is the number of entries, one here; it has to agree with the entries that
  // follow.
  return Cat({{0x84, 0xA3, 0x01}, pptest::Entry(type, headers, Bytes(msg.begin(), msg.end()))});
}

// Each line in headers must bring its own CR LF; the one added after them makes the blank line
// that ends the headers. The CR LF after content belongs to the closing delimiter and not to the
// data, which is why 17 bytes of content are expected back as size 17.
std::string Msg(const std::string& headers, const std::string& content) {
  return "--XYZ\r\n" + headers + "\r\n" + content + "\r\n--XYZ--\r\n";
}

// Reduces a parse to a status and one line of text, so that a case can state type, DRM bit, size
// and bytes in a single comparison.
class DrmTest : public PpTest {
 protected:
  struct Result {
    V3_ESTATUS status;
    // Stays empty when the parse fails or does not give exactly one object, so an empty
    // expectation also shows that no single object came out.
    std::string object;  // type/drm/size/data
    std::string loc = "";
  };
  // The cuts are offsets into body at which it is split into stored parts; without cuts it is not
  // split. What the result needs is copied out before the session is closed.
  Result Parse(const Bytes& body, std::vector<size_t> cuts = {}) {
    PP_MESSAGE_HANDLE h = 0;
    Result res{Mime_OpenParserSession(pptest::Message(body, cuts), &h), ""};
    const auto objs = pptest::Objects(h);
    if (res.status == V3_ENoError && objs.size() == 1) {
      const MIME_S_OBJECT_INFO_TABLE* o = objs[0];
      const Bytes d = pptest::Data(o);
      // The data gathered from the object's stored pieces must add up to the size the object
      // states; this is checked in each test that goes through Parse.
      EXPECT_EQ(d.size(), o->lObjDataSize);
      // For the JPEG sample this gives "8 drm=1 size=17 " and then the bytes. The data is added by
      // its iterators, so the NUL inside it is kept.
      res.object = std::to_string(o->contType.eContTypeEnum) + " drm=" + std::to_string(o->dRMBit) +
                   " size=" + std::to_string(o->lObjDataSize) + " " + std::string(d.begin(), d.end());
      if (o->pContLoc != nullptr) res.loc = pptest::Utf8(o->pContLoc);
    }
    // Runs after a failed open too, and comes last because objs points into the session's tables.
    Mime_CloseParseSession(h);
    return res;
  }
};

// An encoder of the test's own, so that the decoder is not checked against the engine's encoder. A
// last group short of three bytes is filled with zero bits and padded with '='.
std::string Base64(const std::string& s, size_t line = 76) {
  static const char a[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string o;
  for (size_t i = 0; i < s.size(); i += 3) {
    // Three bytes make one 24-bit number. The casts to u8 keep bytes of 0x80 and above from being
    // sign-extended over their neighbours. FF D8 FF gives 0xFFD8FF, whose four 6-bit digits 63,
    // 61, 35, 63 are written "/9j/".
    const u32 n = static_cast<u8>(s[i]) << 16 | (i + 1 < s.size() ? static_cast<u8>(s[i + 1]) << 8 : 0) |
                  (i + 2 < s.size() ? static_cast<u8>(s[i + 2]) : 0);
    o += a[n >> 18];
    o += a[n >> 12 & 63];
    o += i + 1 < s.size() ? a[n >> 6 & 63] : '=';
    o += i + 2 < s.size() ? a[n & 63] : '=';
    if (o.size() % (line + 2) == line) o += "\r\n";
  }
  return o;
}

// Runs a table of whole bodies through Parse. The good cases vary where the boundary comes from
// and how the content is encoded; the faults expect V3_EParseError and no object.
TEST_F(DrmTest, ForwardLockMessagesBecomeObjectsOfTheirInnerType) {
  // The 8 is the type number expected for image/jpeg, the inner type, and not one for the DRM
  // wrapper.
  const std::string jpeg = "8 drm=1 size=17 " + kJpeg;
  const std::string ct = "Content-Type: image/jpeg\r\n";
  const struct {
    Bytes body;
    V3_ESTATUS status;
    std::string object;
  } cases[] = {
      {DrmBody(Msg(ct + "Content-Transfer-Encoding: binary\r\n", kJpeg), "XYZ"), V3_ENoError, jpeg},
      // The boundary from the first delimiter line only; 8bit.
      {DrmBody(Msg(ct + "Content-Transfer-Encoding: 8BIT\r\n", kJpeg), ""), V3_ENoError, jpeg},
      {DrmBody(Msg(ct + "content-transfer-encoding: base64\r\n", Base64(kJpeg, 8)), "XYZ"), V3_ENoError, jpeg},
      // A name parameter of the entry is skipped; a location from the DRM headers.
      {Cat({{0x84, 0xA3, 0x01},
            pptest::Entry(pptest::Valued(Cat({Text("application/vnd.oma.drm.message"), {0x85}, Text("x.dm"),
                                              Text("Boundary"), Text("\"XYZ")})),
                          {},
                          [&] {
                            // The message gets a name because the Bytes below are built from its
                            // begin and end, which must come from the same string.
                            const std::string m = Msg(ct + "Content-Location: p.jpg\r\nContent-Transfer-Encoding: "
                                                           "binary\r\n", kJpeg);
                            return Bytes(m.begin(), m.end());
                          }())}),
       V3_ENoError, jpeg},
      // Without a transfer encoding: no data for a picture, the bytes of a text.
      {DrmBody(Msg(ct, kJpeg), "XYZ"), V3_ENoError, "8 drm=1 size=0 "},
      {DrmBody(Msg("Content-Type: text/plain\r\n", "hello\r\nworld"), "XYZ"), V3_ENoError,
       "17 drm=1 size=12 hello\r\nworld"},
      // An inner type the table does not know is type 0.
      {DrmBody(Msg("Content-Type: x-foo/bar\r\nContent-Transfer-Encoding: binary\r\n", "abc"), "XYZ"),
       V3_ENoError, "0 drm=1 size=3 abc"},
      // Faults: a parameter after the type, unknown headers and encodings, no
      // delimiter, no close delimiter, another first parameter.
      {DrmBody(Msg("Content-Type: image/jpeg; name=a.jpg\r\nContent-Transfer-Encoding: binary\r\n", kJpeg), "XYZ"),
       V3_EParseError, ""},
      {DrmBody(Msg(ct + "X-Other: 1\r\n", kJpeg), "XYZ"), V3_EParseError, ""},
      {DrmBody(Msg(ct + "Content-Transfer-Encoding: quoted-printable\r\n", kJpeg), "XYZ"), V3_EParseError, ""},
      {DrmBody(Msg(ct, kJpeg), "ABC"), V3_EParseError, ""},
      {DrmBody("--XYZ\r\n" + ct + "\r\n" + kJpeg, "XYZ"), V3_EParseError, ""},
      {DrmBody("", ""), V3_EParseError, ""},
      {Cat({{0x84, 0xA3, 0x01},
            pptest::Entry(pptest::Valued(Cat({Text("application/vnd.oma.drm.message"), Text("start"), Text("x")})),
                          {}, Text("--XYZ\r\n\r\n\r\n--XYZ--", false))}),
       V3_EParseError, ""},
  };
  for (const auto& c : cases) {
    const Result r = Parse(c.body);
    EXPECT_EQ(r.status, c.status) << std::string(c.body.begin(), c.body.end());
    EXPECT_EQ(r.object, c.object) << std::string(c.body.begin(), c.body.end());
    const std::string text(c.body.begin(), c.body.end());
    // Cases are not marked for this check; the one with a location is known by the header text in
    // its body. The location is not compared for the others.
    if (text.find("Content-Location: p.jpg") != std::string::npos) {
      EXPECT_EQ(r.loc, "p.jpg");
    }
  }
}

// Two cuts walk over the whole body together, so they fall inside entry headers, delimiter lines,
// DRM headers, Base64 groups and the near match in the sample. The result must not depend on where
// they fall.
TEST_F(DrmTest, ContentCutAnywhereAcrossStoredPartsDecodesTheSame) {
  const std::string ct = "Content-Type: image/jpeg\r\n";
  for (const std::string& msg : {Msg(ct + "Content-Transfer-Encoding: base64\r\n", Base64(kJpeg, 6)),
                                 Msg(ct + "Content-Transfer-Encoding: binary\r\n", kJpeg)}) {
    const Bytes body = DrmBody(msg, "XYZ");
    for (size_t a = 0; a <= body.size(); ++a) {
      // The distances 0, 1, 3 and 5 put two cuts in one place or leave a short piece between them,
      // so a token can be spread over three parts.
      for (size_t b : {a, a + 1, a + 3, a + 5}) {
        // The second cut is held to the end of the body: with 200 bytes and a = 198, a + 5 = 203
        // becomes 200.
        const Result r = Parse(body, {a, std::min(b, body.size())});
        EXPECT_EQ(r.object, "8 drm=1 size=17 " + kJpeg) << a << " " << b;
      }
    }
  }
}

// Forward-lock messages built by Python's email package: each message and
// the payload email decodes from it.
const char kGen[] = R"(import email, email.policy, sys, os
from email.mime.base import MIMEBase
from email.mime.multipart import MIMEMultipart
from email import encoders
out = sys.argv[1]
k = 0
for n in (1, 57, 58, 300, 5000):
    data = bytes((i * 37 + n) % 256 for i in range(n))
    for enc in ('base64', 'binary'):
        for param in (True, False):
            part = MIMEBase('image', 'gif')
            del part['MIME-Version']
            part.set_payload(data)
            if enc == 'base64':
                encoders.encode_base64(part)
            else:
                part['Content-Transfer-Encoding'] = 'binary'
            m = MIMEMultipart(boundary='b%04d-xyz' % k)
            m.attach(part)
            raw = m.as_bytes(policy=email.policy.SMTP)
            body = raw[raw.index(b'\r\n\r\n') + 4:]
            body = body[body.index(b'--b'):]
            back = email.message_from_bytes(raw, policy=email.policy.SMTP).get_payload()[0]
            with open(os.path.join(out, '%d.%s.msg' % (k, 'p' if param else 'n')), 'wb') as f:
                f.write(body)
            with open(os.path.join(out, '%d.pay' % k), 'wb') as f:
                f.write(back.get_payload(decode=True))
            k += 1
print(k)
)";

// Opened as binary so that CR LF and other bytes come through unchanged. A file that cannot be
// opened reads as an empty string.
std::string Read(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

TEST_F(DrmTest, AgainstPythonEmail) {
  // Python is needed to build the messages, so without it the test is skipped rather than failed.
  if (std::system("python3 -c 'import email' > /dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  // The process id in the name keeps test processes that run at the same time out of each other's
  // files.
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("drmgen." + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  // The stream is a temporary, so the script is flushed and closed at the end of this statement,
  // before Python reads it.
  std::ofstream(dir / "gen.py") << kGen;
  ASSERT_EQ(std::system(("python3 " + (dir / "gen.py").string() + " " + dir.string() + " > /dev/null").c_str()), 0);
  int checked = 0;
  // Twenty messages: five sizes, two encodings, and each with and without the boundary parameter.
  for (int k = 0; k < 20; ++k) {
    const std::string pay = Read(dir / (std::to_string(k) + ".pay"));
    // The script writes one of the two names for each number: "p" for a message to be given a
    // boundary parameter, "n" for one without. The other name is passed over.
    for (const char* which : {"p", "n"}) {
      const std::filesystem::path f = dir / (std::to_string(k) + "." + which + ".msg");
      if (!std::filesystem::exists(f)) continue;
      const std::string msg = Read(f);
      // Takes the first line without its two dashes. For "--b0000-xyz" the CR LF is at 11, so 9
      // characters from offset 2 give "b0000-xyz".
      const std::string boundary = msg.substr(2, msg.find("\r\n") - 2);
      const Bytes body = DrmBody(msg, which[0] == 'p' ? boundary : "");
      // Three cuts, two of them one byte apart: a body of 300 bytes is cut at 100, 101 and 200,
      // which leaves a part of a single byte.
      const Result r = Parse(body, {body.size() / 3, body.size() / 3 + 1, 2 * body.size() / 3});
      EXPECT_EQ(r.status, V3_ENoError) << f;
      // The expected bytes are those Python decoded from the finished message, not the ones the
      // script started from. The 9 is the type number expected for image/gif.
      EXPECT_EQ(r.object, "9 drm=1 size=" + std::to_string(pay.size()) + " " + pay) << f;
      ++checked;
    }
  }
  // Missing files are passed over in the loop, so without this count a script that wrote too few
  // would go unnoticed.
  EXPECT_EQ(checked, 20);
  // With an error code the removal does not throw, so a failed cleanup does not fail the test.
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace
