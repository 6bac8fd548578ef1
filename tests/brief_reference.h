// A second brief, written for the tests only: obvious code over the whole
// input as one string, with no buffers, no reads in chunks, no searches and
// no copying in place. What the real program answers, this answers too,
// byte for byte: the output file, the exit status and standard error. It
// shares nothing with the program's code; the fuzzer includes it as well.
#pragma once

#include <string>

namespace brief_reference {

struct Answer {
  std::string output;  // the output file's bytes
  int status = 0;
  std::string error;   // standard error
};

inline bool is_white(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

inline bool in_link_alphabet(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == ':' || c == '/';
}

// The input as text: a byte 26 ends it, and a CR directly before a LF goes
// with the line break.
inline std::string as_text(const std::string& input) {
  std::string text;
  for (std::size_t k = 0; k < input.size(); ++k) {
    if (input[k] == 26) break;
    if (input[k] == '\r' && k + 1 < input.size() && input[k + 1] == '\n') continue;
    text += input[k];
  }
  return text;
}

// The message after its links are shortened, from left to right, until it
// fits `limit` or no link is left; `excess` is what still does not fit.
// Precondition: limit < s.size().
inline std::string shorten(const std::string& s, int limit, int& excess) {
  const std::size_t n = s.size();
  excess = static_cast<int>(n) - limit;
  std::string result;
  std::size_t i = 0;
  while (i < n) {
    const bool link_starts = i + 7 < n && (i == 0 || s[i - 1] == ' ') && s.compare(i, 7, "http://") == 0 &&
                             s[i + 7] != ' ';
    if (!link_starts) {
      result += s[i];
      i += 1;
      continue;
    }
    std::size_t j = i;
    bool refused = false;
    while (j < n && s[j] != ' ') {
      if (!in_link_alphabet(s[j])) {
        refused = true;
        break;
      }
      j += 1;
    }
    if (refused) {
      result += s.substr(i, j - i + 1);
      i = j + 1;
      continue;
    }
    const int link_length = static_cast<int>(j - i);
    int keep = link_length - excess - 3;
    if (keep < 0) keep = 0;
    result += s.substr(i, static_cast<std::size_t>(keep));
    result += "...";
    excess = excess + 3 + keep - link_length;
    if (excess == 0) {
      result += s.substr(j);
      break;
    }
    i = j;
  }
  return result;
}

inline Answer refuse(const std::string& condition, const std::string& why) {
  Answer answer;
  answer.status = 1;
  answer.error = "brief: brief.in: input limit violated: " + condition + (why.empty() ? "" : " (" + why + ")") + "\n";
  return answer;
}

// What brief does with `input` as the bytes of brief.in.
inline Answer run(const std::string& input) {
  const std::string limit_condition = "1 <= l && l <= 10000";
  const std::string message_condition = "1 < s.size() && s.size() <= 10000";
  const std::string text = as_text(input);
  std::size_t i = 0;
  while (i < text.size() && is_white(text[i])) i += 1;
  if (i == text.size()) return refuse(limit_condition, "no limit before the end of the input");
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    i += 1;
  }
  if (i == text.size() || text[i] < '0' || text[i] > '9') return refuse(limit_condition, "no number where the limit should be");
  // The digits without their leading zeros, compared with 2^31 - 1 (2^31 for
  // a negative number) as text of the same length.
  while (i + 1 < text.size() && text[i] == '0' && text[i + 1] >= '0' && text[i + 1] <= '9') i += 1;
  std::string digits;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') digits += text[i++];
  const std::string largest = negative ? "2147483648" : "2147483647";
  if (digits.size() > largest.size() || (digits.size() == largest.size() && digits > largest)) {
    return refuse(limit_condition, "the limit is beyond 32 bits");
  }
  const long long magnitude = std::stoll(digits);
  const long long l = negative ? -magnitude : magnitude;
  if (!(1 <= l && l <= 10000)) return refuse(limit_condition, "");

  while (i < text.size() && is_white(text[i])) i += 1;
  const std::size_t line_end = text.find('\n', i);
  const std::string s = text.substr(i, line_end == std::string::npos ? std::string::npos : line_end - i);
  if (!(1 < s.size() && s.size() <= 10000)) return refuse(message_condition, "");

  Answer answer;
  int excess = 0;
  const std::string result = static_cast<std::size_t>(l) >= s.size() ? s : shorten(s, static_cast<int>(l), excess);
  answer.output = result + "\r\n" + std::to_string(excess) + "\r\n";
  return answer;
}

}  // namespace brief_reference
