// Calculator and converter: the typed expression's check, postfix order and
// evaluation, the decimal record and text of results, the unit tables;
// results checked against Python and GNU units where they are installed.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "orgcalc.h"

// Tests the calculator from typed text to printed result, and the converter's factors. Most
// calculator cases go through Calc, which runs the whole check, postfix and evaluation chain,
// while others call one stage directly through the shared buffers insert_string and expr. Fixed
// tables pin exact values and error codes. Two further tests run python3 and GNU units through
// Shell as independent references and are skipped where the tool is absent.
extern u8 Err;

namespace {

// Output of a command, empty when it cannot run.
std::string Shell(const std::string& vp_Cmd) {
  std::string out;
  FILE* f = popen((vp_Cmd + " 2>/dev/null").c_str(), "r");
  if (f == nullptr) return out;
  char b[256];
  while (std::fgets(b, sizeof b, f) != nullptr) out += b;
  // A failing command may still have printed something; dropping it lets callers take an empty
  // string as the one sign of failure.
  if (pclose(f) != 0) out.clear();
  return out;
}
bool Have(const char* vp_Tool) { return !Shell(std::string("command -v ") + vp_Tool).empty(); }

double Calc(const char* s, u8* pp_Err) {
  // Starts at 0 so that a refused expression, for which no value may be stored, still compares
  // equal to 0.
  double v = 0;
  *pp_Err = org_Calculate(s, &v);
  return v;
}

std::string Format(double v, u16 decimals = 6) {
  char s[40];
  double_to_string(double_to_struct(v, decimals), s, sizeof s);
  return s;
}

}  // namespace

TEST(Calculator, EvaluatesAndReportsErrors) {
  // The sign rules show in pairs: 2*-3 is a syntax error but 2*(-3) gives -6, while 1-+2 is
  // accepted. Remainder has limits of its own: 5%0.5 expects the division-by-zero code, and
  // 3000000000, above the signed 32-bit maximum of 2147483647, expects out of range.
  struct {
    const char* s;
    double v;
    u8 err;
  } const k_Cases[] = {
      {"1+2*3", 7, 0},          {"(1+2)*3", 9, 0},       {"-5+2", -3, 0},       {"7%3", 1, 0},
      {"-7%3", -1, 0},          {"1/0", 0, 4},           {"5%0.5", 0, 4},       {"3000000000%2", 0, 2},
      {"2*-3", 0, 1},  {"2*(-3)", -6, 0},          {"-(2+3)*2", -10, 0},    {"12-3-4", 5, 0},      {"2.5*.4", 1, 0},
      {"8/2/2", 2, 0},          {"+4", 4, 0},            {"1-+2", -1, 0},       {"(1)-(2)", -1, 0},
      {"1/(2-2)", 0, 4},        {"()", 0, 1},            {"(1)(2)", 0, 1},
  };
  for (const auto& c : k_Cases) {
    u8 err = 0xFF;
    const double v = Calc(c.s, &err);
    EXPECT_EQ(err, c.err) << c.s;
    EXPECT_DOUBLE_EQ(v, c.v) << c.s;
    // The global must agree with the returned code, also after a success that follows an error.
    EXPECT_EQ(Err, c.err) << c.s;
  }
}

TEST(Calculator, SyntaxCheckRefusesMalformedExpressions) {
  // Multiplication is never implied, so 2(3) and (2)3 are refused, and a point needs a digit after
  // it: 1. fails here while .5 passes below.
  for (const char* s : {"2(3)", "(2)3", "1..2", "1.2.3", "(1+2", "*3", "1+", "1.", "", ")1(", "1*/2", "%2", "1)"})
    EXPECT_EQ(Calculator_CheckString(s), 1) << s;
  for (const char* s : {"1+2*3", "(1+2)*3", "-5+2", ".5", "1--2", "((1))", "-(-1)"})
    EXPECT_EQ(Calculator_CheckString(s), 0) << s;
  u8 err = 0;
  Calc("1..2", &err);
  EXPECT_EQ(err, 1);
}

TEST(Calculator, PostfixOrder) {
  // postfix takes its input from this global, so the test fills it directly instead of going
  // through org_Calculate.
  std::strcpy(insert_string, "12+3*4");
  postfix();
  std::string compact;
  for (const char* p = expr; *p != '\0'; ++p)
    if (*p != ' ') compact += *p;
  // Stripping the spaces leaves the exact spacing open but also hides where 12 ends and 3 begins,
  // hence the separate search for "12 ".
  EXPECT_EQ(compact, "1234*+");
  EXPECT_NE(std::strstr(expr, "12 "), nullptr);  // a number ends at the operator's space
}

TEST(Calculator, DeepestAndLongestInputs) {
  // 59 unary minuses fill the 60-deep operator stack with eos.
  std::string s(59, '-');
  // Makes 60 characters, which with the terminator exactly fill the 61 bytes of insert_string. An
  // odd number of minuses leaves -1.
  s += "1";
  u8 err = 0xFF;
  EXPECT_DOUBLE_EQ(Calc(s.c_str(), &err), -1);
  EXPECT_EQ(err, 0);
  // Longer than the editor allows: refused, nothing written past insert_string.
  std::string l(70, '1');
  EXPECT_EQ(Calc(l.c_str(), &err), 0.0);
  EXPECT_EQ(err, 1);
  // A run of digits longer than the evaluation's buffer is out of range.
  std::string big(40, '9');
  // Forty characters still fit insert_string, so the text passes the length check and fails later,
  // with 2 instead of 1.
  EXPECT_EQ(Calc(big.c_str(), &err), 0.0);
  EXPECT_EQ(err, 2);
}

TEST(Calculator, DecimalRecords) {
  const cal_num_def r = string_to_struct("-0.0500");
  EXPECT_EQ(r.sign, 1);
  EXPECT_EQ(r.num, 0);
  EXPECT_EQ(r.nbNum, 1);
  // Trailing zeros count: the fraction 0500 is kept as 500 with one leading zero and four digits,
  // and 500 / 10^4 gives back 0.05.
  EXPECT_EQ(r.num_pos, 500);
  EXPECT_EQ(r.nbNum_pos, 1);
  EXPECT_EQ(r.position, 4);
  EXPECT_DOUBLE_EQ(struct_to_double(r), -0.05);
  const cal_num_def q = string_to_struct("12.045");
  EXPECT_EQ(q.num, 12);
  EXPECT_EQ(q.nbNum, 2);
  EXPECT_EQ(q.num_pos, 45);
  EXPECT_EQ(q.nbNum_pos, 1);
  EXPECT_EQ(q.position, 3);
  EXPECT_EQ(utod_define("123abc"), 123);
  EXPECT_EQ(utod_define("x1"), 0);

  // Six decimals at most, with trailing zeros dropped. Rounding can carry into the integer part,
  // as 0.9999995 becomes 1, and a negative value that rounds to zero loses its minus sign.
  struct {
    double v;
    const char* text;
  } const k_Texts[] = {
      {2.0 / 3, "0.666667"}, {1.5, "1.5"},           {0.9999995, "1"},   {0.05, "0.05"},      {-0.05, "-0.05"},
      {0, "0"},              {100, "100"},           {-1234.5, "-1234.5"}, {0.0000004, "0"},  {3.0000001, "3"},
      {12345678.125, "12345678.125"}, {-0.0000004, "0"},           {0.1 + 0.2, "0.3"}, {-2.0 / 3, "-0.666667"},
  };
  for (const auto& c : k_Texts) EXPECT_EQ(Format(c.v), c.text) << c.v;
  // The fraction rounds to 000000: six leading zeros are counted, yet no fraction digits remain,
  // so the text is a plain 3.
  const cal_num_def z = double_to_struct(3.0000001, 6);
  EXPECT_EQ(z.position, 0);
  EXPECT_EQ(z.nbNum_pos, 6);
  char e[32];
  double_to_string_exp(double_to_struct(123456, 0), e, sizeof e);
  EXPECT_STREQ(e, "1.234560000e+6");
  // Room for three characters and the terminator, so the cut falls inside the integer part.
  char tiny[4];
  double_to_string(double_to_struct(123456.5, 6), tiny, sizeof tiny);
  EXPECT_STREQ(tiny, "123");  // cut to the buffer, terminated
}

TEST(Calculator, ResultsMatchPython) {
  if (!Have("python3")) GTEST_SKIP() << "python3 is not installed";
  const std::vector<std::string> k_Exprs = {
      "1+2*3", "(1+2)*3", "-5+2", "7%3", "2/3", "1.5*1.5-0.25", "((2+3)*(4-1))/5", "100/7*7", "0.1+0.2",
      "-(3-10)*2.5", "17%5*3", "123456789*1000", "1/3+1/3+1/3", "2*(-3)+-4", "99999.5/0.5", "1-2-3-4-5",
  };
  // Single quotes surround each expression because the shell command puts the whole script in
  // double quotes; an expression holding either quote would break it. The script prints one line
  // for each expression, in order.
  std::string py = "import math\nfor e in [";
  for (const auto& e : k_Exprs) py += "'" + e + "',";
  py += "]:\n  print(repr(float(eval(e))))\n";
  const std::string out = Shell("python3 -c \"" + py + "\"");
  ASSERT_FALSE(out.empty());
  size_t at = 0;
  for (const auto& e : k_Exprs) {
    const size_t nl = out.find('\n', at);
    ASSERT_NE(nl, std::string::npos);
    const double want = std::stod(out.substr(at, nl - at));
    at = nl + 1;
    u8 err = 0xFF;
    // The tolerance is relative above 1 and absolute below it: 123456789*1000 may differ by about
    // 123, 2/3 by 1e-9.
    EXPECT_NEAR(Calc(e.c_str(), &err), want, 1e-9 * std::max(1.0, std::fabs(want))) << e;
    EXPECT_EQ(err, 0) << e;
  }
  // The remainder keeps the dividend's sign: C's fmod, not Python's %.
  const std::string f = Shell("python3 -c 'import math; print(math.fmod(-7, 3), math.fmod(7, -3))'");
  u8 err = 0;
  // Both remainders are whole, so casting to int and adding ".0" rebuilds Python's text "-1.0
  // 1.0". Python's own % would give 2 and -2.
  EXPECT_EQ(f, std::to_string(static_cast<int>(Calc("-7%3", &err))) + ".0 " +
                   std::to_string(static_cast<int>(Calc("7%(-3)", &err))) + ".0\n");
}

TEST(Converter, FactorsAndConversions) {
  double v = 0;
  ASSERT_TRUE(org_ConvertUnits(LENGTH, 7, 3, 1, &v));  // mile to km
  // The international mile is 1.609344 km, so with this tolerance a more exact factor would fail
  // here and the expected value must change with the table.
  EXPECT_NEAR(v, 1.609269, 1e-6);
  ASSERT_TRUE(org_ConvertUnits(TEMPERATURE, 0, 1, 100, &v));
  EXPECT_DOUBLE_EQ(v, 212);
  // -40 is where the two scales meet.
  ASSERT_TRUE(org_ConvertUnits(TEMPERATURE, 1, 0, -40, &v));
  EXPECT_DOUBLE_EQ(v, -40);
  ASSERT_TRUE(org_ConvertUnits(AREA, 4, 4, 5, &v));
  EXPECT_DOUBLE_EQ(v, 5);
  // Each refused index is one past the end: WEIGHT has units 0-6, TEMPERATURE 0-1, and the types
  // end at 4.
  EXPECT_FALSE(org_ConvertUnits(WEIGHT, 7, 0, 1, &v));
  EXPECT_FALSE(org_ConvertUnits(TEMPERATURE, 2, 0, 1, &v));
  EXPECT_FALSE(org_ConvertUnits(5, 0, 0, 1, &v));
  const int k_Units[] = {8, 7, 7, 8, 2};
  for (u8 t = 0; t < ORG_NB_CONVERSIONS; ++t) EXPECT_EQ(OrgConversionSpinNum[t], k_Units[t]);
}

TEST(Converter, FactorsMatchGnuUnits) {
  if (!Have("units")) GTEST_SKIP() << "GNU units is not installed";
  struct {
    u8 type;
    const char* base;
    // The names must stand in the order of the factor table, since the position in this list is
    // the index into it.
    std::vector<const char*> names;
  } const k_Tables[] = {
      {LENGTH, "m", {"mm", "cm", "m", "km", "inch", "ft", "yard", "mile"}},
      {WEIGHT, "kg", {"oz", "lb", "tonne", "grain", "mg", "g", "kg"}},
      {VOLUME, "m^3", {"brgallon", "inch^3", "ft^3", "yard^3", "L", "cm^3", "m^3"}},
      {AREA, "m^2", {"inch^2", "ft^2", "yard^2", "cm^2", "m^2", "km^2", "acre", "hectare"}},
  };
  // Indexed by the type's number, so the order follows the enum. Temperature is left out because
  // its conversion has an offset as well as a factor.
  const double* const k_Factors[] = {MetreMul, KilogramMul, Metre3Mul, Metre2Mul};
  for (const auto& t : k_Tables) {
    for (size_t u = 0; u < t.names.size(); ++u) {
      // How many of the unit make one base unit.
      const std::string out = Shell(std::string("units -t '1 ") + t.base + "' '" + t.names[u] + "'");
      ASSERT_FALSE(out.empty()) << t.names[u];
      const double want = std::stod(out), have = k_Factors[t.type][u];
      // Comparing the ratio with 1 gives the same relative tolerance to large and small factors,
      // such as grains and tonnes in a kilogram.
      EXPECT_NEAR(have / want, 1.0, 5e-4) << t.names[u] << ": " << have << " against " << want;
    }
  }
}
