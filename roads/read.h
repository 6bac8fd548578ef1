// Reading roads.in: the input's bytes, the number rules and the network with
// its checks. The common line of a road, three plain decimal numbers with
// single blanks and a line end, is recognised whole with vector compares where
// the processor has them; every other layout goes through the plain reader,
// one number at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sink.h"  // Outcome

namespace roads {

// The input: its bytes, over memory or a file descriptor, read into a fixed-size
// buffer so that memory stays bounded whatever the input's size. A byte 26
// always stands just after the bytes held, so that every scan stops at the
// end of the buffer as it does at a byte 26 of the input. More bytes are asked
// for only when a scan reaches that end and needs what follows, so a pipe
// whose writer holds it open is never waited on for bytes the answer does not
// need.
struct Input {
  static constexpr std::size_t chunk = 1 << 16;
  static constexpr std::size_t spare = 64;  // room after `chunk` for the byte 26, and for loads past it
  int fd = -1;                            // -1: the bytes come from memory
  const unsigned char* memory = nullptr;  // the bytes not yet taken into the buffer
  std::size_t memory_left = 0;
  std::size_t memory_piece = chunk;       // the most one refill takes from memory
  const unsigned char* next = nullptr;    // the next byte to read, in `buffer`
  const unsigned char* end = nullptr;     // where the held bytes end (at the byte 26)
  bool drained = false;                   // no more bytes will come into the buffer
  int read_error = 0;                     // errno of a failed read, 0 otherwise
  std::int64_t line = 1;                  // the line `next` stands on, counted from 1 by LF bytes
  unsigned char buffer[chunk + spare] = {};
};

// Precondition: `data` outlives the input. `piece` (1 to Input::chunk)
// bounds the bytes one refill takes, as a short read from a pipe would.
void open_memory(Input& in, const void* data, std::size_t size, std::size_t piece = Input::chunk);
// Precondition: `fd` is open for reading. The input never closes it.
void open_file(Input& in, int fd);

// The instructions that recognise lines of roads. Every set reads every
// input alike; they differ only in speed.
enum class InstructionSet {
  plain,  // one number at a time, a byte at a time: any processor
  sse2,   // whole lines with 16-byte compares: any x86-64 processor
  avx2,   // whole lines with 32-byte compares: x86-64 processors with AVX2, BMI1 and BMI2
};

bool available(InstructionSet instructions);  // whether this processor runs it
InstructionSet best_instruction_set();        // the fastest available set
const char* name(InstructionSet instructions);

// Why an input was refused: the line of roads.in and what is wrong there.
struct Refusal {
  std::int64_t line = 0;
  char message[192] = {};  // room for the longest (read.cpp)
};

// n, m and k as read; the roads are in the road tables.
struct Network {
  std::int32_t towns = 0;
  std::int32_t roads = 0;
  std::int32_t k = 0;
};

// Reads n, m and k, then m roads into the first town, second town and type
// tables, checking each number and each road as it comes. Returns done,
// refused (with `refusal` filled in) or read_failed. Reads nothing after the
// byte that ends the m-th road's type, or k's when m is at most 0.
Outcome read_network(Input& in, Network& network, Refusal& refusal, InstructionSet instructions);

}  // namespace roads
