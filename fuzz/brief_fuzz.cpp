// Feeds arbitrary bytes to brief as the content of brief.in and checks what
// holds for every input: a refusal, or two CR LF lines whose second is the
// excess, with the first line limit + excess bytes long when shortening ran,
// every blank-separated word either copied or a link cut to a prefix and "...",
// and the same answer on a second run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "brief.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The limit and the message as the input states them, found over the whole
// text at once: byte 26 cuts it, CR LF becomes LF.
bool parse(std::string_view raw, long& limit, std::string& message) {
  std::string text;
  for (std::size_t i = 0; i < raw.size() && raw[i] != 26; ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text += raw[i];
  }
  std::size_t i = 0;
  while (i < text.size() && is_space(text[i])) ++i;
  bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = i;
  limit = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9' && limit <= 100000) limit = limit * 10 + (text[i++] - '0');
  if (i == digits) return false;
  if (negative) limit = -limit;
  while (i < text.size() && is_space(text[i])) ++i;
  std::size_t end = text.find('\n', i);
  message = text.substr(i, end == std::string::npos ? std::string::npos : end - i);
  return true;
}

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> result;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == ' ') {
      result.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static brief::Source source;
  static brief::Sink sink;
  std::string output;
  const char* reason = "";
  brief::open_memory(source, data, size);
  brief::open_memory(sink, output);
  brief::Outcome outcome = brief::run(source, sink, reason);
  require(outcome != brief::Outcome::read_failed && outcome != brief::Outcome::write_failed);

  std::string again;
  const char* reason_again = "";
  brief::open_memory(source, data, size);
  brief::open_memory(sink, again);
  require(brief::run(source, sink, reason_again) == outcome && again == output &&
          std::string(reason_again) == reason);

  long limit = 0;
  std::string message;
  bool has_limit = parse(std::string_view(reinterpret_cast<const char*>(data), size), limit, message);
  bool limit_ok = has_limit && limit >= 1 && limit <= 10000;
  if (!limit_ok) {
    require(outcome == brief::Outcome::limit_refused);
    return 0;
  }
  if (message.size() < 2 || message.size() > 10000) {
    require(outcome == brief::Outcome::message_refused);
    return 0;
  }
  require(outcome == brief::Outcome::done);

  std::size_t first_break = output.find("\r\n");
  require(first_break != std::string::npos);
  std::string_view first(output.data(), first_break);
  std::string_view second = std::string_view(output).substr(first_break + 2);
  require(second.size() >= 3 && second.substr(second.size() - 2) == "\r\n");
  std::string_view excess_text = second.substr(0, second.size() - 2);
  require(excess_text.find_first_not_of("0123456789") == std::string_view::npos);
  require(excess_text.size() == 1 || excess_text[0] != '0');
  long excess = std::strtol(std::string(excess_text).c_str(), nullptr, 10);

  if (static_cast<std::size_t>(limit) >= message.size()) {
    require(first == message && excess == 0);
    return 0;
  }
  require(static_cast<long>(first.size()) == limit + excess);
  std::vector<std::string_view> before = words(message), after = words(first);
  require(before.size() == after.size());
  for (std::size_t w = 0; w < before.size(); ++w) {
    if (before[w] == after[w]) continue;
    // A shortened link: a prefix of the original word, then "...".
    std::string_view original = before[w], cut = after[w];
    require(original.substr(0, 7) == "http://" && original.size() > 7);
    require(cut.size() >= 3 && cut.size() < original.size() && cut.substr(cut.size() - 3) == "...");
    require(original.substr(0, cut.size() - 3) == cut.substr(0, cut.size() - 3));
  }
  return 0;
}
