// haircut's core: reads and checks n and k, writes every position's run number.
#include "haircut.h"

#include <cstdint>
#include <cstring>

namespace haircut {
namespace {

constexpr Unreadable unreadable_n = {"no n before the end of the input", "no number where n should be", "n is beyond 32 bits"};
constexpr Unreadable unreadable_k = {"no k before the end of the input", "no number where k should be", "k is beyond 32 bits"};

// Puts `count` copies of the `length` bytes at `text`: one copy, then copies
// of what is laid, doubling, so that a long run costs a few large moves
// instead of one small one per position.
void put_copies(Sink& out, const char* text, std::size_t length, int count) {
  while (count > 0) {
    const std::size_t room = (Sink::chunk - out.used) / length;
    if (room == 0) {
      flush(out);
      continue;
    }
    const std::size_t copies = room < static_cast<std::size_t>(count) ? room : static_cast<std::size_t>(count);
    char* const start = out.buffer + out.used;
    const std::size_t size = copies * length;
    std::memcpy(start, text, length);
    for (std::size_t laid = length; laid < size; laid *= 2) std::memcpy(start + laid, start, laid < size - laid ? laid : size - laid);
    out.used += size;
    count -= static_cast<int>(copies);
  }
}

// The refusal of an input, read without fault, that breaks `condition`, for
// `reason` where a number could not be read.
Outcome refuse(Refusal& refusal, const char* condition, const char* reason) {
  refusal = Refusal{condition, reason};
  return Outcome::refused;
}

}  // namespace

void assign_runs(int n, int k, Sink& out) {
  const int q = n / k;
  const int r = n % k;

  // The runs are laid on positions 2, 3, ..., n, 1: the first r of them take
  // q + 1 positions, the others q. Position 1 is thus the last position of
  // run k and comes first in the output; the rest follow in the order laid.
  out.used = static_cast<std::size_t>(put_number(out.buffer, k) - out.buffer);
  for (int run = 1; run <= k; ++run) {
    int size = run <= r ? q + 1 : q;
    if (run == k) --size;  // its last position is position 1, written above
    char number[16];  // a blank and the digits of any int
    number[0] = ' ';
    const std::size_t length = static_cast<std::size_t>(put_number(number + 1, run) - number);
    put_copies(out, number, length, size);
  }
  put_copies(out, "\r\n", 2, 1);
  flush(out);
}

Outcome run(Source& in, Sink& out, Refusal& refusal) {
  refusal = Refusal{};
  // Both numbers are read before either is checked; an unreadable number
  // counts as outside its limits.
  std::int32_t n = 0, k = 0;
  const char* n_reason = "";
  bool have_n = read_int(in, unreadable_n, n, n_reason);
  if (in.read_error) return Outcome::read_failed;
  if (!have_n) return refuse(refusal, n_condition, n_reason);
  const char* k_reason = "";
  bool have_k = read_int(in, unreadable_k, k, k_reason);
  if (in.read_error) return Outcome::read_failed;

  if (n < 2 || n > max_n) return refuse(refusal, n_condition, "");
  if (!have_k || k < 1 || k > n) return refuse(refusal, k_condition, k_reason);
  assign_runs(n, k, out);
  return out.write_error ? Outcome::write_failed : Outcome::done;
}

}  // namespace haircut
