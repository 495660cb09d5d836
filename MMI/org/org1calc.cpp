// Calculator: expression check, postfix order with a bounded operator
// stack, evaluation in double precision, decimal record and text of a
// result; unit converter tables.
#include <cmath>
#include <cstring>

#include "edp.h"
#include "orgcalc.h"

// Turns typed arithmetic into a number and a number back into text, and converts measures by
// factor tables. org_Calculate drives one run: the check, a copy into insert_string, then postfix,
// which reads it through get_token and writes expr, then result_string, which works expr off on
// complet_cal. These buffers, the operator stack and Err are shared globals, so one calculation
// must end before the next starts. For output, double_to_struct rounds a value into a cal_num_def
// record and the text writers print that record.
extern u8 Err;

char insert_string[CAL_INPUT];
char expr[CAL_EXPR];
double complet_cal[CAL_STACK];
u8 CurOp;

namespace {

// By token code: the operator's character in expr, its priority on the
// stack and when arriving.
constexpr char k_Operators[] = {' ', ' ', '+', '-', '*', '/', '%', 's', 'c', 't', 'm', 'p', '\0', ' '};
// These tables are indexed by token, so their order must follow the precedence enum. A stacked
// operator is written out while its k_Isp is at least the arriving k_Icp. Equal values, as for
// plus and minus, therefore group from the left: 8-3-2 becomes 8 3 - 2 -.
constexpr u8 k_Isp[] = {0, 0, 12, 12, 13, 13, 13, 15, 15, 15, 15, 15, 0, 0};
// Signs and functions arrive with 16 but wait with 15, so a second sign is stacked on the first
// instead of pushing it out.
constexpr u8 k_Icp[] = {20, 0, 12, 12, 13, 13, 13, 16, 16, 16, 16, 16, 0, 0};

// Operator stack of the postfix conversion, eos at the bottom.
precedence s_Stack[CAL_STACK];
int s_Top;
// Set when expr or the stack ran out of room, so that result_string can tell this from an
// expression that is merely empty.
bool s_PostfixOverflow;

constexpr double k_IntMax = 2147483647.0;

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

double Pow10(int n) {
  double p = 1;
  for (int i = 0; i < n; ++i) p *= 10;
  return p;
}

// Appends a character to expr; false when it is full.
bool Append(size_t* pp_Len, char c) {
  if (*pp_Len + 1 >= sizeof expr) return false;
  expr[(*pp_Len)++] = c;
  expr[*pp_Len] = '\0';
  return true;
}

bool AppendOp(size_t* pp_Len, precedence t) { return Append(pp_Len, ' ') && Append(pp_Len, k_Operators[t]); }

char Digit(double d) { return static_cast<char>('0' + (d < 0 ? 0 : d > 9 ? 9 : static_cast<int>(d))); }

// Writes the decimal digits of a whole number, the highest first.
void WriteWhole(double v, char* s, size_t size, size_t* pp_At) {
  // p becomes the highest power of ten not above v: 305 starts at 100 and gives 3, 0 and 5. v must
  // be finite and not negative.
  double p = 1;
  while (p * 10 <= v) p *= 10;
  for (; p >= 10; p /= 10) {
    const double d = std::floor(v / p);
    if (*pp_At + 1 < size) s[(*pp_At)++] = Digit(d);
    v -= d * p;
  }
  // The units digit is written outside the loop, so that 0 still gives one digit.
  if (*pp_At + 1 < size) s[(*pp_At)++] = Digit(std::fmod(v, 10.0));
}

}  // namespace

u8 Calculator_CheckString(const char* str) {
  if (str == nullptr) return 1;
  const char first = str[0];
  if (!(first == '+' || first == '-' || first == '(' || first == '.' || IsDigitChar(first))) return 1;
  int open = 0, close = 0;
  bool point = false;
  for (size_t i = 0; str[i] != '\0'; ++i) {
    const char c = str[i], p = i > 0 ? str[i - 1] : '\0', q = str[i + 1];
    // Digits lie outside the range from % to /, so this refuses 2(3) and (2)3: a multiplication
    // must be written out.
    if ((c < '%' || c > '/') && (p == ')' || q == '(')) return 1;
    switch (c) {
      case '%':
      case '*':
      case '/':
        if (!(IsDigitChar(p) || p == ')')) return 1;
        // No sign may follow directly: 2*-3 is refused, 2*(-3) is accepted.
        if (!(IsDigitChar(q) || q == '(' || q == '.')) return 1;
        point = false;
        break;
      case '+':
      case '-':
        if (!(IsDigitChar(q) || q == '(' || q == '+' || q == '-' || q == '.')) return 1;
        point = false;
        break;
      case '(': ++open; break;
      case ')':
        // Catches a closing bracket ahead of its opening one, which equal totals at the end would
        // miss, as in 1)+(2.
        if (close >= open) return 1;
        ++close;
        break;
      case '.':
        // One point per number, with a digit after it: .5 passes, 5. and 1.2.3 do not.
        if (!IsDigitChar(q) || point) return 1;
        point = true;
        break;
      default: break;
    }
  }
  return open == close ? 0 : 1;
}

u8 is_digit(char d) { return (IsDigitChar(d) || d == '.') ? 1 : 0; }

// Steps *n before reading, so the first call needs -1. A sign is binary after a digit, a point or
// a closing bracket, otherwise unary: in 2--3 the first is minus, the second mnu.
precedence get_token(char* symbol, int* n) {
  ++*n;
  const int i = *n;
  if (i < 0 || i >= static_cast<int>(sizeof insert_string)) {
    *symbol = '\0';
    return eos;
  }
  *symbol = insert_string[i];
  const char p = i > 0 ? insert_string[i - 1] : '\0';
  switch (*symbol) {
    case '\0': return eos;
    case '%': return mod;
    case '(': return lparen;
    case ')': return rparen;
    case '*': return times;
    case '/': return divide;
    case 's': return SIN;
    case 'c': return COS;
    case 't': return TAN;
    case '+':
      if (i == 0) return pus;
      return (is_digit(p) || p == ')') ? plus : pus;
    case '-':
      if (i == 0) return mnu;
      return (is_digit(p) || p == ')') ? minus : mnu;
    default: return operand;
  }
}

// Operands go straight to expr, while operators wait on s_Stack until an equal or weaker one, a
// closing bracket or the end releases them. The priority loop has no test for an empty stack: it
// relies on the eos at the bottom ranking below whatever arrives.
void postfix() {
  size_t len = 0;
  expr[0] = '\0';
  s_PostfixOverflow = false;
  s_Top = 0;
  s_Stack[0] = eos;
  int n = -1;
  char symbol = 0;
  for (precedence t = get_token(&symbol, &n); t != eos; t = get_token(&symbol, &n)) {
    bool ok = true;
    if (t == operand) {
      ok = Append(&len, symbol);
    } else if (t == rparen) {
      while (ok && s_Top > 0 && s_Stack[s_Top] != lparen) ok = AppendOp(&len, s_Stack[s_Top--]);
      if (s_Top > 0) --s_Top;  // the lparen
    } else {
      while (ok && k_Isp[s_Stack[s_Top]] >= k_Icp[t]) ok = AppendOp(&len, s_Stack[s_Top--]);
      if (s_Top + 1 >= static_cast<int>(sizeof s_Stack / sizeof s_Stack[0])) ok = false;
      else s_Stack[++s_Top] = t;
      // This blank keeps the next number apart from the last one; without it 1+2 would begin as
      // 12.
      ok = ok && Append(&len, ' ');
    }
    if (!ok) {
      s_PostfixOverflow = true;
      expr[0] = '\0';
      return;
    }
  }
  while (s_Top > 0) {
    if (!AppendOp(&len, s_Stack[s_Top--])) {
      s_PostfixOverflow = true;
      expr[0] = '\0';
      return;
    }
  }
}

// One pass over expr: numbers are pushed, an operator takes its operands from the top and leaves
// its result there. Failures return 0.0 as well, so the caller must look at Err.
double result_string() {
  Err = CAL_ERR_NONE;
  if (s_PostfixOverflow) {
    Err = CAL_ERR_RANGE;
    return 0.0;
  }
  int top = -1;
  auto fail = [](u8 e) {
    Err = e;
    return 0.0;
  };
  for (size_t i = 0; i < sizeof expr && expr[i] != '\0';) {
    const char c = expr[i];
    if (is_digit(c)) {
      char al_Num[32];
      size_t k = 0;
      while (i < sizeof expr && is_digit(expr[i])) {
        if (k + 1 >= sizeof al_Num) return fail(CAL_ERR_RANGE);
        al_Num[k++] = expr[i++];
      }
      al_Num[k] = '\0';
      if (top + 1 >= CAL_STACK) return fail(CAL_ERR_RANGE);
      complet_cal[++top] = struct_to_double(string_to_struct(al_Num));
      continue;
    }
    ++i;
    switch (c) {
      case '+':
      case '-':
      case '*':
      case '/': {
        if (top < 1) return fail(CAL_ERR_SYNTAX);
        // The right operand was pushed last and comes off first; a then refers to the slot that
        // takes the result.
        const double b = complet_cal[top--];
        double& a = complet_cal[top];
        if (c == '+') a = a + b;
        else if (c == '-') a = a - b;
        else if (c == '*') a = a * b;
        else if (b == 0.0) return fail(CAL_ERR_DIV_ZERO);
        else a = a / b;
        break;
      }
      case '%': {
        if (top < 1) return fail(CAL_ERR_SYNTAX);
        const double b = complet_cal[top--];
        double& a = complet_cal[top];
        // Written as a negated range so that NaN is refused too. The cast is undefined beyond s32,
        // and the lower bound leaves out -2147483648, whose remainder by -1 overflows.
        if (!(a >= -k_IntMax && a <= k_IntMax && b >= -k_IntMax && b <= k_IntMax)) return fail(CAL_ERR_RANGE);
        const s32 ib = static_cast<s32>(b);
        // Tested after the fraction is cut, so 5%0.4 counts as a division by zero; 7.9%3 gives 1.
        if (ib == 0) return fail(CAL_ERR_DIV_ZERO);
        a = static_cast<double>(static_cast<s32>(a) % ib);
        break;
      }
      case 'm':
      case 'p':
        if (top < 0) return fail(CAL_ERR_SYNTAX);
        complet_cal[top] *= c == 'm' ? -1.0 : 1.0;
        break;
      case 's':
      case 'c':
      case 't':
        if (top < 1) return fail(CAL_ERR_SYNTAX);
        break;
      default: break;
    }
  }
  // One value left: anything else (nothing, or numbers side by side) is not
  // an expression.
  if (top != 0) return fail(CAL_ERR_SYNTAX);
  return complet_cal[0];
}

double utod_define(const char* p) {
  double v = 0;
  for (; p != nullptr && IsDigitChar(*p); ++p) v = v * 10 + (*p - '0');
  return v;
}

// Does not check its characters: s must hold digits, at most one point and perhaps a leading
// minus. 3.05 gives num 3, nbNum_pos 1 for the zero after the point, num_pos 5 and position 2.
cal_num_def string_to_struct(const char* s) {
  cal_num_def r{};
  if (s == nullptr) return r;
  if (*s == '-') {
    r.sign = 1;
    ++s;
  }
  for (; *s != '\0' && *s != '.'; ++s) {
    r.num = r.num * 10 + (*s - '0');
    ++r.nbNum;
  }
  if (*s == '.') {
    ++s;
    bool lead = true;
    for (; *s != '\0'; ++s) {
      const int d = *s - '0';
      if (lead && d == 0) ++r.nbNum_pos;
      else lead = false;
      if (!lead) r.num_pos = r.num_pos * 10 + d;
      ++r.position;
    }
    // Trailing zeros are digits of the whole number: 0.0500 is 500 / 10^4.
  }
  return r;
}

double struct_to_double(cal_num_def src) {
  const double v = src.num + src.num_pos / Pow10(src.position);
  return src.sign == 1 ? -v : v;
}

cal_num_def double_to_struct(double CalNum, u16 Eff_Pos) {
  cal_num_def r{};
  if (CalNum == 0.0 || !std::isfinite(CalNum)) return r;
  if (Eff_Pos != 0) {
    // Half a unit of the last place, 0.005 for two places, added away from zero so that the floor
    // below rounds: 1.236 becomes 1.241 and then 1.24.
    const double half = 5.0 / Pow10(Eff_Pos + 1);
    CalNum += CalNum < 0 ? -half : half;
  }
  if (CalNum < 0) {
    r.sign = 1;
    CalNum = -CalNum;
  }
  if (CalNum >= 0.999999 && CalNum < 1.0) CalNum = 1.0;
  r.num = std::floor(CalNum);
  r.nbNum = 1;
  for (double p = 10; p <= r.num; p *= 10) ++r.nbNum;
  double frac = CalNum - r.num;
  int zeros = -1;
  for (int k = 1; k <= Eff_Pos; ++k) {
    frac *= 10;
    if (zeros < 0 && frac >= 1) zeros = k - 1;
  }
  // No decimal is left to show; position 0 makes double_to_string leave out the point.
  if (zeros < 0) {
    r.position = 0;
    r.nbNum_pos = Eff_Pos;
    r.num_pos = 0;
  } else {
    r.position = Eff_Pos;
    r.nbNum_pos = zeros;
    r.num_pos = std::floor(frac);
  }
  // Nothing left to show: no sign either ("-0" is not a result).
  if (r.num == 0 && r.position == 0) r.sign = 0;
  return r;
}

void double_to_string(cal_num_def number, char* ptr, size_t size) {
  if (ptr == nullptr || size == 0) return;
  size_t at = 0;
  if (number.sign == 1 && at + 1 < size) ptr[at++] = '-';
  WriteWhole(number.num, ptr, size, &at);
  // Trailing zeros are stripped in this branch only, so a whole 100 keeps its own.
  if (number.position > 0) {
    if (at + 1 < size) ptr[at++] = '.';
    for (int i = 0; i < number.nbNum_pos && at + 1 < size; ++i) ptr[at++] = '0';
    if (number.num_pos >= 1) WriteWhole(number.num_pos, ptr, size, &at);
    while (at > 0 && ptr[at - 1] == '0') --at;
  }
  ptr[at] = '\0';
}

void double_to_string_exp(cal_num_def number, char* ptr, size_t size) {
  if (ptr == nullptr || size == 0) return;
  ptr[0] = '\0';
  if (number.num == 0.0 && number.num_pos == 0.0) return;
  char al_Digits[24];
  double_to_string(cal_num_def{0, number.num, number.nbNum, 0, 0, 0}, al_Digits, sizeof al_Digits);
  size_t at = 0, k = 0;
  auto put = [&](char c) {
    if (at + 1 < size) ptr[at++] = c;
  };
  if (number.sign == 1) put('-');
  put(al_Digits[k] != '\0' ? al_Digits[k++] : '0');
  put('.');
  for (int i = 0; i < 9; ++i) put(al_Digits[k] != '\0' ? al_Digits[k++] : '0');
  put('e');
  put('+');
  const int e = number.nbNum < 100 ? number.nbNum : 99;
  if (e >= 10) put(static_cast<char>('0' + e / 10));
  put(static_cast<char>('0' + e % 10));
  ptr[at] = '\0';
}

double Calculator_add(double num1, double num2) { return num1 + num2; }
double Calculator_sub(double num1, double num2) { return num1 - num2; }
double Calculator_mul(double num1, double num2) { return num1 * num2; }
// Below 1e-11 the divisor counts as zero: 0.0 comes back.
double Calculator_div(double num1, double num2) { return std::fabs(num2) < 1e-11 ? 0.0 : num1 / num2; }

// The length test must precede the copy, as strcpy has no bound of its own. Too long a text is
// reported as a syntax error, like a refused one, and *pp_Value is then 0.0.
u8 org_Calculate(const char* pp_Text, double* pp_Value) {
  *pp_Value = 0.0;
  if (pp_Text == nullptr || std::strlen(pp_Text) >= sizeof insert_string || Calculator_CheckString(pp_Text) != 0) {
    Err = CAL_ERR_SYNTAX;
    return Err;
  }
  std::strcpy(insert_string, pp_Text);
  postfix();
  *pp_Value = result_string();
  return Err;
}

// ---- converter

const double MetreMul[8] = {1000, 100, 1, 0.001, 39.37, 3.2808, 1.0936, 0.0006214};
const double KilogramMul[7] = {35.273, 2.20459, 0.001, 15432, 1000000, 1000, 1};
const double Metre3Mul[7] = {219.969, 61027, 35.3165, 1.3082, 1000, 1000000, 1};
const double Metre2Mul[8] = {1550, 10.764, 1.196, 10000, 1, 0.000001, 0.0002471, 0.0001};
// Units per conversion type, in the order of k_Tables. Each count must equal its table's length,
// being the bound on the index; the last belongs to temperature, which has no table.
const int OrgConversionSpinNum[ORG_NB_CONVERSIONS] = {8, 7, 7, 8, 2};

bool org_ConvertUnits(u8 vp_Type, u8 vp_From, u8 vp_To, double v, double* pp_Out) {
  if (vp_Type >= ORG_NB_CONVERSIONS || vp_From >= OrgConversionSpinNum[vp_Type] ||
      vp_To >= OrgConversionSpinNum[vp_Type])
    return false;
  if (vp_Type == TEMPERATURE) {
    *pp_Out = vp_From == vp_To ? v : vp_From == 0 ? v * 1.8 + 32 : (v - 32) / 1.8;
    return true;
  }
  static const double* const k_Tables[] = {MetreMul, KilogramMul, Metre3Mul, Metre2Mul};
  // A factor tells how many of a unit make one base unit, so the value goes through the base: 5
  // from unit 1 of MetreMul to unit 0 is 5 / 100 * 1000 = 50.
  const double* f = k_Tables[vp_Type];
  *pp_Out = v / f[vp_From] * f[vp_To];
  return true;
}

// Types up to TEMPERATURE are handed on counted from 1; higher values pass unchanged.
void Org_SetConversionType(u8 Type) {
  edp1_SetCurConversionType(Type <= TEMPERATURE ? static_cast<u8>(Type + 1) : Type);
}
void Org_SetConversionFocus(u8 Focus) { edp1_SetCurConversionFocus(Focus); }
