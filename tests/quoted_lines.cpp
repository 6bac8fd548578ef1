// Holds every line the documents quote a program as saying to the lines the
// suite saw the programs say: each quoted line must match, byte for byte, a
// line that some run of the suite wrote on standard error, which the harness
// appends to the corpus (HARNESS_ERROR_LINES). Placeholders match any bytes,
// one at least: a page's italic words (reason, signal), a Markdown file's
// <reason>, <file> and the like, and its <name>, one of the programs, the
// same one throughout the line.
//
// Quoted are a page's bold texts and its examples' lines, and a Markdown
// file's code spans and console lines, that start with a program's name and
// a colon (a whole line), with "Try '" (a usage error's second line), with
// "; " (the end of a line, after any start of that program's), or with
// "cannot " (what follows the name, which any end may follow).
//
// Usage: quoted_lines <corpus> <document>...
// A page is <name>.1 and quotes its own program; the programs are those the
// pages name. The corpus is renamed to <corpus>.checked once read, so that
// it is held to once only: a check that finds none was run without the runs
// that make it (the fixture in tests/CMakeLists.txt).
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// What ctest reads as a skipped test (SKIP_RETURN_CODE).
constexpr int skipped = 77;

// A part of a quoted line: literal bytes, a placeholder, or the program's name.
enum class Kind { literal, placeholder, name };
struct Part {
  Kind kind;
  std::string text;  // the literal bytes, or the placeholder as the document writes it
};
struct Quote {
  std::string where;  // document:line
  std::vector<Part> parts;
  bool unread = false;  // holds roff that this test does not read
  bool open_end = false;  // the start of a line, which may go on
};

bool starts_with(const std::string& text, const std::string& start) { return text.compare(0, start.size(), start) == 0; }

std::string read_file(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string shown(const Quote& quote) {
  std::string text;
  for (const Part& part : quote.parts) text += part.text;
  return quote.open_end ? text + "..." : text;
}

// Whether `line` is `segments` with one or more bytes in place of each gap
// between them, and, with `open_end`, any bytes after them. The leftmost
// place of each segment leaves the most room for the rest, so it is the one
// to take.
bool matches(const std::string& line, const std::vector<std::string>& segments, bool open_end) {
  if (!starts_with(line, segments[0])) return false;
  if (segments.size() == 1) return open_end || line == segments[0];
  std::size_t at = segments[0].size();
  const std::size_t found_to = open_end ? segments.size() : segments.size() - 1;
  for (std::size_t i = 1; i < found_to; ++i) {
    const std::size_t found = line.find(segments[i], at + 1);
    if (found == std::string::npos) return false;
    at = found + segments[i].size();
  }
  const std::string& last = segments.back();
  return open_end ||
         (line.size() >= at + 1 + last.size() && line.compare(line.size() - last.size(), last.size(), last) == 0);
}

// The quote with `program` for its name, as literal segments between gaps.
std::vector<std::string> segments(const std::vector<Part>& parts, const std::string& program) {
  std::vector<std::string> result(1);
  for (const Part& part : parts) {
    if (part.kind == Kind::placeholder) {
      result.emplace_back();
    } else {
      result.back() += part.kind == Kind::name ? program : part.text;
    }
  }
  return result;
}

// Whether the quote is a quoted line; a line's end, or what follows the name
// ("cannot ..."), becomes a whole line of `program`, or of any of them where
// `program` is empty.
bool as_line(Quote& quote, const std::string& program, const std::vector<std::string>& programs) {
  std::vector<Part>& parts = quote.parts;
  if (parts.empty()) return false;
  const bool named_first = parts[0].kind == Kind::name && parts.size() > 1 && parts[1].kind == Kind::literal &&
                           starts_with(parts[1].text, ": ");
  if (named_first) return true;
  if (parts[0].kind != Kind::literal) return false;
  const std::string& start = parts[0].text;
  for (const std::string& each : programs) {
    if (starts_with(start, each + ": ")) return true;
  }
  if (starts_with(start, "Try '")) return true;
  const bool end = starts_with(start, "; ");
  if (!end && !starts_with(start, "cannot ")) return false;
  const Part name = program.empty() ? Part{Kind::name, "<name>"} : Part{Kind::literal, program};
  if (end) {
    parts.insert(parts.begin(), {name, {Kind::literal, ": "}, {Kind::placeholder, "..."}});
  } else {
    parts.insert(parts.begin(), {name, {Kind::literal, ": "}});
    quote.open_end = true;
  }
  return true;
}

// ---- Pages

// A roff escape as the text it shows; false for one this test does not read.
bool unescape(const std::string& raw, std::string& text) {
  bool ok = true;
  text.clear();
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '\\' || i + 1 == raw.size()) {
      text += raw[i];
      continue;
    }
    const char c = raw[++i];
    if (c == ' ' || c == '~') {
      text += ' ';
    } else if (c == '-') {
      text += '-';
    } else if (c == 'e') {
      text += '\\';
    } else if (c == '&') {
    } else if (c == '(' && i + 2 < raw.size()) {
      const std::string glyph = raw.substr(i + 1, 2);
      i += 2;
      if (glyph == "aq") {
        text += '\'';
      } else if (glyph == "dq") {
        text += '"';
      } else if (glyph == "lq") {
        text += "\u201c";
      } else if (glyph == "rq") {
        text += "\u201d";
      } else {
        text += "\\(" + glyph;
        ok = false;
      }
    } else {
      text += std::string("\\") + c;
      ok = false;
    }
  }
  return ok;
}

// A request's arguments, raw: quoted ones without their quotes ("" inside
// is a quote), escapes kept.
std::vector<std::string> arguments(const std::string& line) {
  std::vector<std::string> result;
  std::size_t i = line.find(' ');
  while (i != std::string::npos && i < line.size()) {
    while (i < line.size() && line[i] == ' ') ++i;
    if (i == line.size()) break;
    std::string argument;
    if (line[i] == '"') {
      for (++i; i < line.size(); ++i) {
        if (line[i] == '"' && i + 1 < line.size() && line[i + 1] == '"') {
          argument += '"';
          ++i;
        } else if (line[i] == '"') {
          ++i;
          break;
        } else {
          argument += line[i];
        }
      }
    } else {
      for (; i < line.size() && line[i] != ' '; ++i) {
        argument += line[i];
        if (line[i] == '\\' && i + 1 < line.size()) argument += line[++i];
      }
    }
    result.push_back(argument);
  }
  return result;
}

// The bold and italic texts of a font request, as quotes: italic words are
// placeholders, and roman arguments end a text. A last argument of sentence
// punctuation alone is the sentence's, in whatever font.
void font_request(const std::string& line, const std::string& where, std::vector<Quote>& quotes) {
  const std::string request = line.substr(1, line.find(' ') == std::string::npos ? std::string::npos : line.find(' ') - 1);
  static const std::set<std::string> requests = {"B", "I", "BI", "IB", "BR", "RB", "IR", "RI"};
  if (requests.count(request) == 0) return;
  std::vector<std::string> raw = arguments(line);
  if (request.size() == 1) {
    // .B and .I join their arguments with blanks, in one font.
    std::string joined;
    for (const std::string& argument : raw) joined += (joined.empty() ? "" : " ") + argument;
    raw.assign(1, joined);
  }
  if (raw.size() > 1 && raw.back().find_first_not_of(".,;:") == std::string::npos) raw.pop_back();
  Quote quote{where, {}, false};
  const auto finish = [&] {
    if (!quote.parts.empty()) quotes.push_back(quote);
    quote.parts.clear();
    quote.unread = false;
  };
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const char font = request[i % request.size()];
    if (font == 'R') {
      finish();
      continue;
    }
    std::string text;
    if (!unescape(raw[i], text)) quote.unread = true;
    if (font == 'I') {
      quote.parts.push_back({Kind::placeholder, "<" + text + ">"});
    } else if (!quote.parts.empty() && quote.parts.back().kind == Kind::literal) {
      quote.parts.back().text += text;
    } else {
      quote.parts.push_back({Kind::literal, text});
    }
  }
  finish();
}

std::vector<Quote> page_quotes(const std::string& document, const std::string& text) {
  std::vector<Quote> quotes;
  bool example = false;
  const std::vector<std::string> lines = split_lines(text);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    const std::string where = document + ":" + std::to_string(n + 1);
    if (line == ".EX" || line == ".EE") {
      example = line == ".EX";
    } else if (starts_with(line, ".")) {
      font_request(line, where, quotes);
    } else if (example) {
      Quote quote{where, {{Kind::literal, ""}}, false};
      quote.unread = !unescape(line, quote.parts[0].text);
      quotes.push_back(quote);
    }
  }
  return quotes;
}

// ---- Markdown

// A code span's text, with <name> as the program's name and any other
// <placeholder> as a placeholder.
std::vector<Part> markdown_parts(const std::string& text) {
  std::vector<Part> parts;
  const auto literal = [&](const std::string& bytes) {
    if (bytes.empty()) return;
    if (!parts.empty() && parts.back().kind == Kind::literal) {
      parts.back().text += bytes;
    } else {
      parts.push_back({Kind::literal, bytes});
    }
  };
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('<', i);
    const std::size_t close = open == std::string::npos ? open : text.find('>', open);
    const std::string inside = close == std::string::npos ? "" : text.substr(open + 1, close - open - 1);
    const bool placeholder = !inside.empty() && inside[0] >= 'a' && inside[0] <= 'z' &&
                             inside.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789 ") == std::string::npos;
    if (!placeholder) {
      literal(text.substr(i, open == std::string::npos ? std::string::npos : open + 1 - i));
      if (open == std::string::npos) break;
      i = open + 1;
      continue;
    }
    literal(text.substr(i, open - i));
    parts.push_back({inside == "name" ? Kind::name : Kind::placeholder, "<" + inside + ">"});
    i = close + 1;
  }
  return parts;
}

// The console lines and the code spans. The section on Windows is left out:
// its lines are said by the Windows build, whose runs are not in this
// build's corpus.
std::vector<Quote> markdown_quotes(const std::string& document, const std::string& text) {
  std::vector<Quote> quotes;
  const std::vector<std::string> lines = split_lines(text);
  bool fenced = false, console = false, windows = false;
  std::string paragraph;
  std::size_t paragraph_start = 0;
  const auto spans = [&] {
    std::size_t line = paragraph_start;
    for (std::size_t i = 0; i < paragraph.size(); ++i) {
      if (paragraph[i] == '\n') ++line;
      if (paragraph[i] != '`') continue;
      std::size_t ticks = paragraph.find_first_not_of('`', i) - i;
      const std::string fence(ticks, '`');
      std::size_t end = paragraph.find(fence, i + ticks);
      while (end != std::string::npos && end + ticks < paragraph.size() && paragraph[end + ticks] == '`')
        end = paragraph.find(fence, paragraph.find_first_not_of('`', end));
      if (end == std::string::npos) break;
      std::string code;
      for (std::size_t j = i + ticks; j < end; ++j) {
        if (paragraph[j] != '\n') {
          code += paragraph[j];
          continue;
        }
        code += ' ';
        while (j + 1 < end && paragraph[j + 1] == ' ') ++j;
      }
      if (!windows) quotes.push_back({document + ":" + std::to_string(line), markdown_parts(code), false});
      for (std::size_t j = i; j < end; ++j) line += paragraph[j] == '\n';
      i = end + ticks - 1;
    }
    paragraph.clear();
  };
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    const std::size_t indent = line.find_first_not_of(' ');
    const std::string body = indent == std::string::npos ? "" : line.substr(indent);
    if (starts_with(body, "```")) {
      spans();
      fenced = !fenced;
      console = fenced && body == "```console";
      continue;
    }
    if (fenced) {
      if (console && !windows) quotes.push_back({document + ":" + std::to_string(n + 1), {{Kind::literal, body}}, false});
      continue;
    }
    if (starts_with(line, "#")) {
      spans();
      windows = line == "## On Windows";
      continue;
    }
    if (body.empty()) {
      spans();
      continue;
    }
    if (paragraph.empty()) paragraph_start = n + 1;
    paragraph += (paragraph.empty() ? "" : "\n") + body;
  }
  spans();
  return quotes;
}

std::string file_name(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: quoted_lines <corpus> <document>...\n";
    return 1;
  }
  const std::string corpus_path = argv[1];
  std::vector<std::string> documents(argv + 2, argv + argc);
  std::vector<std::string> programs;
  for (const std::string& document : documents) {
    const std::string name = file_name(document);
    if (name.size() > 2 && name.compare(name.size() - 2, 2, ".1") == 0) programs.push_back(name.substr(0, name.size() - 2));
  }

  bool failed = false;
  std::vector<Quote> quotes;
  for (const std::string& document : documents) {
    bool ok = false;
    const std::string text = read_file(document, ok);
    if (!ok) {
      std::cout << "quoted_lines: cannot read " << document << "\n";
      return 1;
    }
    const std::string name = file_name(document);
    const bool page = name.size() > 2 && name.compare(name.size() - 2, 2, ".1") == 0;
    const std::string program = page ? name.substr(0, name.size() - 2) : "";
    std::size_t found = 0;
    for (Quote& quote : page ? page_quotes(document, text) : markdown_quotes(document, text)) {
      if (!as_line(quote, program, programs)) continue;
      ++found;
      if (quote.unread) {
        std::cout << quote.where << ": a quoted line in roff that this test does not read: " << shown(quote) << "\n";
        failed = true;
        continue;
      }
      quotes.push_back(quote);
    }
    if (found == 0) {
      std::cout << document << ": quotes no line of a program\n";
      failed = true;
    }
  }

  bool ok = false;
  const std::string corpus = read_file(corpus_path, ok);
  if (!ok) {
    std::cout << "quoted_lines: no corpus " << corpus_path << ": the suite's runs make it, in the same ctest run "
              << "(the fixture quoted_corpus), and this test takes it up once\n";
    return 1;
  }
  std::rename(corpus_path.c_str(), (corpus_path + ".checked").c_str());
  const std::vector<std::string> said = split_lines(corpus);
  const std::set<std::string> lines(said.begin(), said.end());

  std::size_t unsaid = 0;
  for (const Quote& quote : quotes) {
    bool held = false;
    for (const std::string& program : programs) {
      const std::vector<std::string> wanted = segments(quote.parts, program);
      for (auto line = lines.begin(); !held && line != lines.end(); ++line) held = matches(*line, wanted, quote.open_end);
      if (held) break;
    }
    if (!held) {
      std::cout << quote.where << ": no case of the suite says: " << shown(quote) << "\n";
      ++unsaid;
    }
  }
  if (unsaid > 0) {
    const std::string skips = read_file(corpus_path + ".skipped", ok);
    if (ok && !skips.empty()) {
      std::cout << unsaid << " of " << quotes.size() << " quoted lines said by no case; but these tests were skipped here, "
                << "and may be the ones that say them:\n" << skips;
      return failed ? 1 : skipped;
    }
    std::cout << unsaid << " of " << quotes.size() << " quoted lines said by no case of the suite (" << lines.size()
              << " lines seen)\n";
    return 1;
  }
  if (failed) return 1;
  std::cout << "each of the " << quotes.size() << " quoted lines is said by a case of the suite (" << lines.size()
            << " lines seen)\n";
  return 0;
}
