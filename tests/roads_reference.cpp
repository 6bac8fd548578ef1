#include "roads_reference.h"

#include <cstdio>

namespace roads_reference {

namespace {

// The input up to its first byte 26, and where reading stands in it.
struct Text {
  std::string bytes;
  std::size_t at = 0;
  std::int64_t line = 1;  // one more than the line feeds passed
};

bool separates(char c) { return static_cast<unsigned char>(c) <= 32; }

void skip_separators(Text& text) {
  while (text.at < text.bytes.size() && separates(text.bytes[text.at])) {
    if (text.bytes[text.at] == '\n') ++text.line;
    ++text.at;
  }
}

// Everything up to and including the next line feed; a lone CR is no line end.
void skip_line(Text& text) {
  while (text.at < text.bytes.size() && text.bytes[text.at] != '\n') ++text.at;
  if (text.at < text.bytes.size()) {
    ++text.at;
    ++text.line;
  }
}

std::string quoted(const std::string& run) {
  std::string result = "\"";
  for (const char c : run) {
    const unsigned byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      result += '\\';
      result += c;
    } else if (byte > 126) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
      result += escaped;
    } else {
      result += c;
    }
  }
  return result + "\"";
}

int digit_value(char c, int base) {
  int value = 99;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'f') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'F') value = c - 'A' + 10;
  return value < base ? value : -1;
}

// The value of a run of 1 to 32 bytes above 32, or an empty string and the
// reason it is no number.
std::string parse(const std::string& run, std::int64_t& value) {
  std::size_t i = 0;
  const bool negative = run[0] == '-';
  if (run[0] == '-' || run[0] == '+') i = 1;
  int base = 10;
  if (run.compare(i, 1, "$") == 0 || run.compare(i, 1, "x") == 0 || run.compare(i, 1, "X") == 0) {
    base = 16;
    i += 1;
  } else if (run.compare(i, 2, "0x") == 0 || run.compare(i, 2, "0X") == 0) {
    base = 16;
    i += 2;
  }
  if (i == run.size()) return quoted(run) + " is not a number";
  // Any magnitude above 2^36 is too large either way; holding it there keeps
  // 32 digits from overflowing.
  const std::uint64_t ceiling = std::uint64_t{1} << 36;
  std::uint64_t magnitude = 0;
  for (; i < run.size(); ++i) {
    const int digit = digit_value(run[i], base);
    if (digit < 0) return quoted(run) + " is not a number";
    magnitude = magnitude * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
    if (magnitude > ceiling) magnitude = ceiling;
  }
  if (base == 16) {
    if (magnitude > 0xFFFFFFFFu) return quoted(run) + " is wider than 32 bits";
    // The 32 bits are the value, as two's complement; a minus negates it.
    std::int64_t bits = static_cast<std::int64_t>(magnitude);
    if (negative) bits = (std::int64_t{1} << 32) - bits;
    bits %= std::int64_t{1} << 32;
    value = bits >= std::int64_t{1} << 31 ? bits - (std::int64_t{1} << 32) : bits;
    return "";
  }
  value = negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
  if (value < -2147483648LL || value > 2147483647LL) return quoted(run) + " is outside the signed 32-bit range";
  return "";
}

struct Number {
  std::int64_t value = 0;
  std::int64_t line = 0;
  bool missing = false;  // the input ended before it
};

// The next number; false, with the network refused, when its bytes are none.
bool next_number(Text& text, Number& number, Network& network) {
  skip_separators(text);
  number = Number{};
  number.line = text.line;
  if (text.at == text.bytes.size()) {
    number.missing = true;
    return true;
  }
  std::string run;
  while (run.size() < 32 && text.at < text.bytes.size() && !separates(text.bytes[text.at])) run += text.bytes[text.at++];
  const std::string why = parse(run, number.value);
  if (why.empty()) return true;
  network.refused = true;
  network.refusal_line = number.line;
  network.refusal = why;
  return false;
}

void refuse(Network& network, std::int64_t line, const std::string& why) {
  network.refused = true;
  network.refusal_line = line;
  network.refusal = why;
}

std::string town_outside(std::int64_t town, std::int64_t n) {
  if (n <= 0) return "town " + std::to_string(town) + " is named, but n = " + std::to_string(n) + " leaves no towns";
  return "town " + std::to_string(town) + " is outside 1.." + std::to_string(n);
}

// The root of a town's tree, walking up one parent at a time.
std::int64_t root(const std::vector<std::int64_t>& parent, std::int64_t town) {
  while (parent[static_cast<std::size_t>(town)] != town) town = parent[static_cast<std::size_t>(town)];
  return town;
}

}  // namespace

Network read(const std::string& input, std::int64_t capacity) {
  Text text;
  text.bytes = input.substr(0, input.find('\x1a'));
  Network network;
  Number n, m, k;
  if (!next_number(text, n, network)) return network;
  if (n.value > capacity) {
    refuse(network, n.line, "n = " + std::to_string(n.value) + " is above the capacity of " + std::to_string(capacity));
    return network;
  }
  if (!next_number(text, m, network)) return network;
  if (m.value > capacity) {
    refuse(network, m.line, "m = " + std::to_string(m.value) + " is above the capacity of " + std::to_string(capacity));
    return network;
  }
  if (!next_number(text, k, network)) return network;
  network.n = n.value;
  network.m = m.value;
  network.k = k.value;
  skip_line(text);
  for (std::int64_t i = 1; i <= network.m; ++i) {
    Number first, second, type;
    if (!next_number(text, first, network) || !next_number(text, second, network) || !next_number(text, type, network)) {
      return network;
    }
    skip_line(text);
    network.roads.push_back({first.value, second.value, type.value});
    // Only roads that a pass may take name towns that must exist.
    if ((type.value != 0 && type.value != 1) || first.value == second.value) continue;
    if (first.value < 1 || first.value > network.n) {
      refuse(network, first.line, town_outside(first.value, network.n));
    } else if (second.missing) {
      refuse(network, first.line, "road " + std::to_string(i) + " is cut short by the end of the input after its first town");
    } else if (second.value < 1 || second.value > network.n) {
      refuse(network, second.line, town_outside(second.value, network.n));
    }
    if (network.refused) return network;
  }
  return network;
}

Answer answer(const std::string& input, std::int64_t capacity) {
  const Network network = read(input, capacity);
  if (network.refused) return {"", 1, "roads: roads.in:" + std::to_string(network.refusal_line) + ": " + network.refusal + "\n"};

  const std::int64_t n = network.n;
  std::vector<std::int64_t> parent(static_cast<std::size_t>(n > 0 ? n + 1 : 1));
  for (std::size_t town = 0; town < parent.size(); ++town) parent[town] = static_cast<std::int64_t>(town);
  std::vector<bool> taken(network.roads.size(), false);
  std::int64_t k = network.k, taken_count = 0;
  // Road i is taken in a pass when it has the pass's type, joins two towns
  // not yet joined, and (first pass) fewer than k type-1 roads are taken.
  for (const std::int64_t pass_type : {1, 0}) {
    for (std::size_t i = 0; i < network.roads.size(); ++i) {
      const Road& road = network.roads[i];
      if (road.type != pass_type || (pass_type == 1 && k <= 0) || road.first == road.second) continue;
      const std::int64_t a = root(parent, road.first), b = root(parent, road.second);
      if (a == b || taken_count + 1 > n - 1) continue;
      parent[static_cast<std::size_t>(a)] = b;
      taken[i] = true;
      ++taken_count;
      if (pass_type == 1) --k;
    }
  }
  if (k > 0 || taken_count != n - 1) return {"-1\r\n", 0, ""};
  std::string output;
  for (std::size_t i = 0; i < taken.size(); ++i) {
    if (taken[i]) output += std::to_string(i + 1) + " ";
  }
  return {output, 0, ""};
}

}  // namespace roads_reference
