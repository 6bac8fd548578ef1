// What haircut must answer for an input, worked out the plain way: the whole
// input as one string, each number read as its whole run of digits, the run
// table filled one position at a time with a cursor around the circle, the
// output line built with std::to_string. No buffer, chunk or block of the
// program's own, and nothing of its code, so that a slip there shows as a
// difference here. Used by the differential tests and by the fuzzer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace haircut_reference {

struct Answer {
  std::string output;  // the bytes of haircut.out
  int status = 0;
  std::string error;  // the bytes of standard error
};

// A number as the input spells it: `spelled` is false when no digits stand
// where it should begin; `why` then says why, as the program does.
struct Number {
  bool spelled = false;
  bool fits = false;  // within the signed 32-bit range
  std::int64_t value = 0;
  std::string why;
};

inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
inline bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads the number named `name` from `text` at `at` and moves `at` past it.
inline Number read_number(const std::string& text, std::size_t& at, const std::string& name) {
  Number number;
  while (at < text.size() && is_blank(text[at])) ++at;
  if (at == text.size()) {
    number.why = "no " + name + " before the end of the input";
    return number;
  }
  bool negative = false;
  if (text[at] == '+' || text[at] == '-') negative = text[at++] == '-';
  std::string digits;
  while (at < text.size() && is_digit(text[at])) digits += text[at++];
  if (digits.empty()) {
    number.why = "no number where " + name + " should be";
    return number;
  }
  number.spelled = true;
  // Leading zeros carry no value, however many there are.
  const std::size_t first = digits.find_first_not_of('0');
  const std::string significant = first == std::string::npos ? "0" : digits.substr(first);
  const std::string bound = negative ? "2147483648" : "2147483647";
  number.fits = significant.size() < bound.size() || (significant.size() == bound.size() && significant <= bound);
  if (!number.fits) {
    number.why = name + " is beyond 32 bits";
    return number;
  }
  number.value = std::stoll(significant) * (negative ? -1 : 1);
  return number;
}

inline Answer refusal(const std::string& condition, const std::string& why) {
  Answer answer;
  answer.status = 1;
  answer.error = "haircut: haircut.in: input limit violated: " + condition + (why.empty() ? "" : " (" + why + ")") + "\n";
  return answer;
}

// The answer for the bytes of haircut.in.
inline Answer answer(const std::string& input) {
  // Byte 26 ends the text. A CR before a LF goes with the line break, but
  // both are blanks to a number, so the text needs no other change.
  const std::string text = input.substr(0, input.find('\x1a'));
  const std::string n_condition = "2 <= n && n <= 100000";
  const std::string k_condition = "1 <= k && k <= n";

  std::size_t at = 0;
  const Number n = read_number(text, at, "n");
  if (!n.spelled || !n.fits) return refusal(n_condition, n.why);
  const Number k = read_number(text, at, "k");
  if (n.value < 2 || n.value > 100000) return refusal(n_condition, "");
  if (!k.spelled || !k.fits) return refusal(k_condition, k.why);
  if (k.value < 1 || k.value > n.value) return refusal(k_condition, "");

  const int positions = static_cast<int>(n.value), runs = static_cast<int>(k.value);
  const int q = positions / runs, r = positions % runs;
  std::vector<int> run_of(static_cast<std::size_t>(positions) + 1, 0);
  int cursor = 2;
  for (int g = 1; g <= runs; ++g) {
    const int size = g <= r ? q + 1 : q;
    for (int i = 0; i < size; ++i) {
      run_of[static_cast<std::size_t>(cursor)] = g;
      ++cursor;
      if (cursor > positions) cursor = 1;
    }
  }
  Answer answer;
  for (int p = 1; p <= positions; ++p) {
    answer.output += std::to_string(run_of[static_cast<std::size_t>(p)]);
    answer.output += p < positions ? " " : "\r\n";
  }
  return answer;
}

}  // namespace haircut_reference
