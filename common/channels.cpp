#include "channels.h"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "stop.h"

namespace {

constexpr int MAX_UNIT = 100;
constexpr std::size_t OUTPUT_BUFFER = 1 << 16;

struct Unit {
  std::string name;
  std::FILE* file = nullptr;
  bool input = false;
  bool console = false;
  bool line_open = false;
  bool has_id = false;
  dev_t dev = 0;
  ino_t ino = 0;
  char* line_buffer = nullptr;
  std::size_t line_capacity = 0;
  // The stream buffer of an output file (the stream only takes a size with it).
  std::unique_ptr<char[]> buffer;
};

std::array<std::unique_ptr<Unit>, MAX_UNIT> units;

Unit& unit_or_abort(int unit) {
  // Channels are fixed numbers chosen by the programs, never by input.
  if (unit < 0 || unit >= MAX_UNIT || !units[unit]) std::abort();
  return *units[unit];
}

std::string trimmed(std::string_view name) {
  std::size_t n = name.size();
  while (n > 0 && name[n - 1] == ' ') --n;
  return std::string(name.substr(0, n));
}

void remember_identity(Unit& u) {
  struct stat st;
  if (u.file && fstat(fileno(u.file), &st) == 0 && S_ISREG(st.st_mode)) {
    u.has_id = true;
    u.dev = st.st_dev;
    u.ino = st.st_ino;
  }
}

void install(int unit, std::unique_ptr<Unit> u) {
  if (unit < 0 || unit >= MAX_UNIT) std::abort();
  if (units[unit] && !units[unit]->console) close_unit(unit);
  units[unit] = std::move(u);
}

// Writes raw bytes; a short write stops with "write failure".
void put(int unit, Unit& u, const char* data, std::size_t size) {
  if (size == 0) return;
  // The run has one thread: the stream needs no lock per write.
  if (fwrite_unlocked(data, 1, size, u.file) != size) Stop::io(condition::WRITE, unit);
}

bool close_quietly(Unit& u) {
  bool ok = true;
  if (!u.input && u.line_open) {
    ok = std::fputc('\n', u.file) != EOF && ok;
    u.line_open = false;
  }
  if (u.console) {
    if (!u.input) ok = std::fflush(u.file) == 0 && ok;
  } else {
    ok = std::fclose(u.file) == 0 && ok;
  }
  std::free(u.line_buffer);
  u.line_buffer = nullptr;
  return ok;
}

}  // namespace

void reset_units(std::FILE* console_in, std::FILE* console_out) {
  // A file left open is closed before its channel (and its buffer) goes.
  for (auto& u : units) {
    if (u && u->file && !u->console) close_quietly(*u);
    u.reset();
  }
  auto in = std::make_unique<Unit>();
  in->name = "stdin";
  in->file = console_in;
  in->input = true;
  in->console = true;
  remember_identity(*in);
  units[CONSOLE_IN] = std::move(in);
  auto out = std::make_unique<Unit>();
  out->name = "stdout";
  out->file = console_out;
  out->console = true;
  remember_identity(*out);
  units[CONSOLE_OUT] = std::move(out);
}

void open_input(int unit, std::string_view name) {
  auto u = std::make_unique<Unit>();
  u->name = trimmed(name);
  u->input = true;
  install(unit, std::move(u));
  Unit& nu = *units[unit];
  if (nu.name.find('\0') != std::string::npos) Stop::io(condition::OPEN, unit);
  errno = 0;
  nu.file = std::fopen(nu.name.c_str(), "r");
  if (!nu.file) {
    // The slot keeps the name (without a file) so the diagnostic can name it.
    Stop::io(errno == ENOENT ? condition::NOT_FOUND : condition::OPEN, unit);
  }
  struct stat st;
  if (fstat(fileno(nu.file), &st) != 0 || S_ISDIR(st.st_mode)) Stop::io(condition::OPEN, unit);
  remember_identity(nu);
}

void open_output(int unit, std::string_view name) {
  auto u = std::make_unique<Unit>();
  u->name = trimmed(name);
  install(unit, std::move(u));
  Unit& nu = *units[unit];
  if (nu.name.find('\0') != std::string::npos) Stop::io(condition::OPEN, unit);
  struct stat st;
  if (stat(nu.name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    for (int k = 0; k < MAX_UNIT; ++k) {
      if (k == unit || !units[k] || !units[k]->has_id) continue;
      if (units[k]->dev == st.st_dev && units[k]->ino == st.st_ino) Stop::io(condition::OPEN, unit);
    }
  }
  nu.file = std::fopen(nu.name.c_str(), "w");
  if (!nu.file) Stop::io(condition::OPEN, unit);
  nu.buffer = std::make_unique<char[]>(OUTPUT_BUFFER);
  std::setvbuf(nu.file, nu.buffer.get(), _IOFBF, OUTPUT_BUFFER);
  remember_identity(nu);
}

void close_unit(int unit) {
  if (unit < 0 || unit >= MAX_UNIT || !units[unit]) return;
  Unit& u = *units[unit];
  if (!u.file) {
    units[unit].reset();
    return;
  }
  bool ok = close_quietly(u);
  if (u.console) {
    if (!ok) Stop::io(condition::WRITE, unit);
    return;
  }
  std::string name = u.name;
  bool was_input = u.input;
  units[unit].reset();
  if (!ok && !was_input) Stop::io_named(condition::WRITE, unit, name);
}

void rewind_unit(int unit) {
  Unit& u = unit_or_abort(unit);
  if (u.file) std::rewind(u.file);
}

bool unit_is_open(int unit) {
  return unit >= 0 && unit < MAX_UNIT && units[unit] && units[unit]->file;
}

std::string unit_file_name(int unit) {
  if (unit < 0 || unit >= MAX_UNIT || !units[unit]) return "";
  return units[unit]->name;
}

namespace {

// Reads the next line into the channel's buffer; false at the end of the data.
bool fetch_line(int unit, Unit& u, std::string_view& line) {
  if (!u.file) return false;
  if (unit == CONSOLE_IN || unit == ANSWER_FILE) {
    // An interactive user sees the prompt before typing.
    if (units[CONSOLE_OUT] && std::fflush(units[CONSOLE_OUT]->file) != 0)
      Stop::io(condition::WRITE, CONSOLE_OUT);
  }
  ssize_t n = getline(&u.line_buffer, &u.line_capacity, u.file);
  if (n < 0) return false;
  std::size_t len = static_cast<std::size_t>(n);
  if (len > 0 && u.line_buffer[len - 1] == '\n') --len;
  if (len > 0 && u.line_buffer[len - 1] == '\r') --len;
  line = std::string_view(u.line_buffer, len);
  return true;
}

}  // namespace

bool read_line(int unit, std::string& line) {
  std::string_view view;
  if (!fetch_line(unit, unit_or_abort(unit), view)) return false;
  line.assign(view);
  return true;
}

void read_line_or_stop(int unit, std::string& line) {
  if (!read_line(unit, line)) Stop::io(condition::END_OF_FILE, unit);
}

std::string_view next_line(int unit) {
  std::string_view view;
  if (!fetch_line(unit, unit_or_abort(unit), view)) Stop::io(condition::END_OF_FILE, unit);
  return view;
}

void write_line(int unit, std::string_view text) {
  Unit& u = unit_or_abort(unit);
  put(unit, u, text.data(), text.size());
  if (fputc_unlocked('\n', u.file) == EOF) Stop::io(condition::WRITE, unit);
  u.line_open = false;
}

void write_open(int unit, std::string_view text) {
  Unit& u = unit_or_abort(unit);
  put(unit, u, text.data(), text.size());
  u.line_open = true;
}

void write_wrapped(int unit, std::string_view chars, std::size_t per_line) {
  if (chars.empty()) {
    write_line(unit, "");
    return;
  }
  while (!chars.empty()) {
    std::size_t n = chars.size() < per_line ? chars.size() : per_line;
    write_line(unit, chars.substr(0, n));
    chars.remove_prefix(n);
  }
}

void close_all_units(bool quiet) {
  int failed = -1;
  std::string failed_name;
  // Files first, the console last, so that output already on its way is kept.
  for (int k = 0; k < MAX_UNIT; ++k) {
    if (!units[k] || units[k]->console) continue;
    Unit& u = *units[k];
    bool ok = u.file ? close_quietly(u) : true;
    if (!ok && !u.input && failed < 0) {
      failed = k;
      failed_name = u.name;
    }
    units[k].reset();
  }
  for (int k : {CONSOLE_OUT, CONSOLE_IN}) {
    if (!units[k]) continue;
    bool ok = close_quietly(*units[k]);
    if (!ok && !units[k]->input && failed < 0) {
      failed = k;
      failed_name = units[k]->name;
    }
  }
  if (failed >= 0 && !quiet) Stop::io_named(condition::WRITE, failed, failed_name);
}
