#include "roads.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "passes.h"

namespace roads {

namespace {

void flush(Sink& out) {
  const char* bytes = out.buffer;
  std::size_t left = out.write_error == 0 ? out.used : 0;
  out.used = 0;
  if (out.fd < 0) {
    out.text->append(bytes, left);
    return;
  }
  while (left > 0) {
    const ssize_t written = ::write(out.fd, bytes, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      out.write_error = written < 0 && errno ? errno : EIO;
      return;
    }
    bytes += written;
    left -= static_cast<std::size_t>(written);
  }
}

void put(Sink& out, const char* bytes, std::size_t length) {
  if (out.used + length > Sink::chunk) flush(out);
  std::memcpy(out.buffer + out.used, bytes, length);
  out.used += length;
}

// The decimal text of the road numbers 1, 2, 3, ... followed by a blank,
// counted up in place: the roads are written in order, and counting up costs
// less than converting each number anew.
struct RoadText {
  char text[16] = {'0', ' '};  // digits, then the blank, from the front
  std::size_t digits = 1;

  void count_up() {
    std::size_t i = digits;
    while (i > 0 && text[i - 1] == '9') text[--i] = '0';
    if (i > 0) {
      ++text[i - 1];
      return;
    }
    text[0] = '1';  // all nines: one digit more
    text[digits] = '0';
    text[++digits] = ' ';
  }
};

// Writes a road number and its blank: a whole 16-byte copy, since the buffer
// has room past its chunk.
void put_road(Sink& out, const RoadText& road) {
  if (out.used > Sink::chunk) flush(out);
  std::memcpy(out.buffer + out.used, road.text, sizeof road.text);
  out.used += road.digits + 1;
}

}  // namespace

void open_memory(Sink& out, std::string& text) {
  out.fd = -1;
  out.text = &text;
  out.used = 0;
  out.write_error = 0;
}

void open_file(Sink& out, int fd) {
  out.fd = fd;
  out.text = nullptr;
  out.used = 0;
  out.write_error = 0;
}

Outcome run(Source& in, Sink& out, Refusal& refusal, Path path) {
  tables::use_huge_pages();
  Network network;
  const Outcome read = read_network(in, network, refusal, path);
  if (read != Outcome::done) return read;

  if (!select_roads(network)) {
    put(out, "-1\r\n", 4);
  } else {
    const std::int32_t* const taken_flag = tables::start(tables::taken_flag);
    RoadText road;
    for (std::int32_t i = 1; i <= network.roads; ++i) {
      road.count_up();
      if (taken_flag[i]) put_road(out, road);
    }
  }
  flush(out);
  return out.write_error ? Outcome::write_failed : Outcome::done;
}

}  // namespace roads
