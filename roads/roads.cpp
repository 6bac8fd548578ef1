// roads' core: reads, runs the two passes, writes the roads taken or -1.
#include "roads.h"

#include <cstring>
#include <type_traits>

#include "passes.h"

namespace roads {

namespace {

// Sixteen bytes, for capacities whose road numbers outgrow 64 bits of text,
// where the compiler has them (not on 32-bit targets).
#if defined(__SIZEOF_INT128__)
__extension__ typedef unsigned __int128 Wide;
#endif

// Room for the largest road number and its blank: 64 bits below 10,000,000
// roads; above, 128 bits, or where there are none, the text counted up in
// memory.
#if defined(__SIZEOF_INT128__)
constexpr bool text_in_register = true;
#else
constexpr bool text_in_register = capacity < 10000000;
#endif

void put(Sink& out, const char* bytes, std::size_t length) {
  if (out.used + length > Sink::chunk) flush(out);
  std::memcpy(out.buffer + out.used, bytes, length);
  out.used += length;
}

// The decimal text of the road numbers 1, 2, 3, ... followed by a blank,
// counted up in place: the roads are written in order, and counting up costs
// less than converting each number anew. The text lives in an integer, byte
// j being its j-th byte, so that counting up and writing stay in a register;
// counting in bytes of memory and then copying them out would stall on every
// road, waiting for the narrow write to reach the wide read.
template <bool in_register = text_in_register>
struct RoadText {
#if defined(__SIZEOF_INT128__)
  using Word = std::conditional_t<(capacity < 10000000), std::uint64_t, Wide>;
#else
  using Word = std::uint64_t;
#endif
  Word text = Word{'0'} | Word{' '} << 8;
  unsigned digits = 1;

  unsigned byte(unsigned i) const { return static_cast<unsigned>(text >> (8 * i)) & 0xFFu; }

  // Adds 1 to the number, or, with `tens`, 10.
  void count_up(bool tens = false) {
    unsigned i = digits - tens;
    for (; i > 0 && byte(i - 1) == '9'; --i) text -= Word{9} << (8 * (i - 1));  // trailing nines become zeros
    if (i > 0) {
      text += Word{1} << (8 * (i - 1));
      return;
    }
    text = text << 8 | Word{'1'};  // all nines: one digit more
    ++digits;
  }
};

// The same in bytes of memory, for road numbers of more than 8 digits
// without a 128-bit type.
template <>
struct RoadText<false> {
  char text[16] = {'0', ' '};
  unsigned digits = 1;

  unsigned byte(unsigned i) const { return static_cast<unsigned char>(text[i]); }

  void count_up() {
    unsigned i = digits;
    for (; i > 0 && text[i - 1] == '9'; --i) text[i - 1] = '0';
    if (i > 0) {
      ++text[i - 1];
      return;
    }
    std::memmove(text + 1, text, digits + 1);
    text[0] = '1';
    ++digits;
  }
};

// Sets a road number and its blank at `to`: the whole word, since the
// buffer has room past its chunk.
void store(char* to, const RoadText<>& road) {
  static_assert(sizeof road.text <= Sink::spare, "a road's whole word fits in the room past the chunk");
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  std::memcpy(to, &road.text, sizeof road.text);
#else
  if constexpr (text_in_register) {
    for (unsigned j = 0; j <= road.digits; ++j) to[j] = static_cast<char>(road.byte(j));
  } else {
    std::memcpy(to, &road.text, sizeof road.text);
  }
#endif
}

// Writes the numbers of the roads 1 to `road_count` whose taken flag is set,
// each with its blank.
template <bool in_register = text_in_register>
void put_taken_roads(Sink& out, const std::int32_t* taken_flag, std::int32_t road_count) {
  RoadText<in_register> road;
  if constexpr (!in_register) {
    for (std::int32_t i = 1; i <= road_count; ++i) {
      road.count_up();
      if (!taken_flag[i]) continue;
      if (out.used > Sink::chunk) flush(out);
      store(out.buffer + out.used, road);
      out.used += road.digits + 1;
    }
  } else {
    // Ten roads at a time, from a multiple of ten: their numbers differ in
    // the last digit alone, so each is the decade's text plus that digit. A
    // road's text is stored whether it is taken or not, and the end moves on
    // only past the taken ones: the flags come in any order, and a branch on
    // each would often go the wrong way.
    using Word = typename RoadText<in_register>::Word;
    static_assert(Sink::chunk > 10 * sizeof(Word), "a decade of road numbers fits in the chunk");
    for (std::int32_t decade = 0; decade <= road_count; decade += 10) {
      if (out.used > Sink::chunk - 10 * sizeof(Word)) flush(out);
      const unsigned length = road.digits + 1;
      const Word one = Word{1} << (8 * (road.digits - 1));  // 1 in the last digit
      const std::int32_t* const flag = taken_flag + decade;
      const std::int32_t end = road_count - decade < 9 ? road_count - decade + 1 : 10;
      const std::int32_t first = decade == 0 ? 1 : 0;  // road 0 is no road
      RoadText<in_register> next = road;
      next.text += one * static_cast<unsigned>(first);
      // In a local: the bytes stored might otherwise be taken to change it.
      std::size_t used = out.used;
      for (std::int32_t digit = first; digit < end; ++digit) {
        store(out.buffer + used, next);
        used += length * static_cast<unsigned>(flag[digit]);
        next.text += one;
      }
      out.used = used;
      road.count_up(true);
    }
  }
}

}  // namespace

Outcome run(Input& in, Sink& out, Refusal& refusal, InstructionSet instructions) {
  Network network;
  const Outcome read = read_network(in, network, refusal, instructions);
  if (read != Outcome::done) return read;

  if (!select_roads(network, instructions)) {
    put(out, "-1\r\n", 4);
  } else {
    put_taken_roads(out, tables::start(tables::taken_flag), network.roads);
  }
  flush(out);
  return out.write_error ? Outcome::write_failed : Outcome::done;
}

}  // namespace roads
