// Written from brief/sink.cpp by `cmake -P tools/copy_layers.cmake`: change that file and run it, not this one.
// haircut's output (sink.h).
#include "sink.h"

#include <unistd.h>

#include <cerrno>

namespace haircut {

void open_memory(Sink& out, Append append, void* context) {
  out.fd = -1;
  out.append = append;
  out.context = context;
  out.used = 0;
  out.write_error = 0;
}

void open_file(Sink& out, int fd) {
  out.fd = fd;
  out.append = nullptr;
  out.context = nullptr;
  out.used = 0;
  out.write_error = 0;
}

void flush(Sink& out) {
  if (out.used > 0 && out.write_error == 0) {
    if (out.fd < 0) {
      out.append(out.context, out.buffer, out.used);
    } else {
      const char* p = out.buffer;
      std::size_t left = out.used;
      while (left > 0) {
        // At most a buffer: a count that every system's write() takes
        // (Windows' C runtime takes an unsigned int).
        const ssize_t written = ::write(out.fd, p, static_cast<unsigned>(left));
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
          out.write_error = written < 0 && errno != 0 ? errno : EIO;
          break;
        }
        p += written;
        left -= static_cast<std::size_t>(written);
      }
    }
  }
  out.used = 0;
}

}  // namespace haircut
