// generate <folder> [towns]: writes the benchmark's inputs into
// <folder>/<case>/<program>.in: brief's and haircut's largest, and roads'
// two networks of <towns> towns and as many roads (400,000 by default, the
// largest the default build takes). The same bytes on every machine: the
// generator has its own random numbers and shuffle.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// splitmix64: small, fast and fully specified.
std::uint64_t state = 20261221;
std::uint64_t next_random() {
  std::uint64_t z = (state += 0x9E3779B97F4A7C15u);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  return z ^ (z >> 31);
}
std::int32_t below(std::int32_t n) { return static_cast<std::int32_t>(next_random() % static_cast<std::uint64_t>(n)); }

template <typename T>
void shuffle(std::vector<T>& items) {
  for (std::size_t i = items.size(); i > 1; --i) std::swap(items[i - 1], items[static_cast<std::size_t>(below(static_cast<std::int32_t>(i)))]);
}

struct Road {
  std::int32_t first, second, type;
};

bool write(const std::string& folder, const std::string& name, const std::string& bytes) {
  ::mkdir(folder.c_str(), 0755);
  const std::string path = folder + "/" + name;
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

std::string roads_input(std::int32_t n, std::int32_t k, const std::vector<Road>& roads) {
  std::string text = std::to_string(n) + " " + std::to_string(roads.size()) + " " + std::to_string(k) + "\n";
  for (const Road& r : roads) {
    text += std::to_string(r.first) + " " + std::to_string(r.second) + " " + std::to_string(r.type) + "\n";
  }
  return text;
}

// A random tree over all towns plus one more road of type 0, in random order;
// k is the tree's number of type-1 roads, so the answer is a whole tree.
std::string connected_network(std::int32_t towns) {
  std::vector<std::int32_t> label(static_cast<std::size_t>(towns));
  for (std::int32_t i = 0; i < towns; ++i) label[static_cast<std::size_t>(i)] = i + 1;
  shuffle(label);
  std::vector<Road> roads;
  std::int32_t type_1 = 0;
  for (std::int32_t i = 1; i < towns; ++i) {
    const std::int32_t type = below(2);
    type_1 += type;
    roads.push_back({label[static_cast<std::size_t>(i)], label[static_cast<std::size_t>(below(i))], type});
  }
  roads.push_back({1 + below(towns), 1 + below(towns), 0});
  shuffle(roads);
  return roads_input(towns, type_1, roads);
}

// As many random roads as towns: a giant group and many left out, so -1.
std::string random_network(std::int32_t towns) {
  std::vector<Road> roads;
  for (std::int32_t i = 0; i < towns; ++i) roads.push_back({1 + below(towns), 1 + below(towns), below(2)});
  return roads_input(towns, towns / 4, roads);
}

// A 10,000-byte message of links and words, and a limit far below it.
std::string long_message() {
  std::string message;
  while (message.size() < 10000) {
    if (!message.empty()) message += ' ';
    if (below(4) == 0) {
      message += "word";
    } else {
      message += "http://";
      const std::int32_t length = 5 + below(40);
      for (std::int32_t i = 0; i < length; ++i) message += "abcdefghijklmnopqrstuvwxyz0123456789./:"[below(39)];
    }
  }
  message.resize(10000);
  if (message.back() == ' ') message.back() = 'x';
  return "100\n" + message + "\n";
}

}  // namespace

int main(int argc, char** argv) {
  const long towns = argc == 3 ? std::strtol(argv[2], nullptr, 10) : 400000;
  if (argc < 2 || argc > 3 || towns < 2 || towns > 100000000) {
    std::fprintf(stderr, "usage: generate <folder> [towns, 2 to 100000000]\n");
    return 2;
  }
  const std::string folder = argv[1];
  ::mkdir(folder.c_str(), 0755);
  const auto n = static_cast<std::int32_t>(towns);
  const bool ok = write(folder + "/roads-connected", "roads.in", connected_network(n)) &&
                  write(folder + "/roads-random", "roads.in", random_network(n)) &&
                  write(folder + "/haircut", "haircut.in", "100000 7\n") &&
                  write(folder + "/brief", "brief.in", long_message());
  if (!ok) {
    std::perror("generate");
    return 1;
  }
  return 0;
}
