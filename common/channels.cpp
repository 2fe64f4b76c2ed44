#include "channels.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "interrupt.h"
#include "outfile.h"
#include "stop.h"
#include "text_tools.h"

namespace {

constexpr int MAX_CHANNEL = 100;
// Large writes are much cheaper for the file system per byte than 64 KiB ones; a
// megabyte per output channel is a fixed cost, whatever the size of the model.
constexpr std::size_t OUTPUT_BUFFER = 1 << 20;
constexpr std::size_t INPUT_BUFFER = 1 << 16;

struct Channel {
  std::string name;
  std::FILE* file = nullptr;
  bool input = false;
  bool console = false;
  bool line_open = false;
  bool has_id = false;
  dev_t dev = 0;
  ino_t ino = 0;
  // Input is read in blocks of the channel's own; a line that spans blocks is
  // gathered in `carry`.
  std::unique_ptr<char[]> in_buffer;
  std::uint64_t in_base = 0;  // where the block starts in the data
  std::size_t in_pos = 0;
  std::size_t in_len = 0;
  bool in_end = false;
  std::string carry;
  // Changes whenever bytes go into the block: two equal stamps, of any channels,
  // mean the block holds the same bytes.
  std::uint64_t block_stamp = 0;
  std::uint64_t lines = 0;  // lines given since the channel was opened or rewound
  // Output goes through a buffer of the channel's own straight to its descriptor;
  // a terminal gets every line at once.
  std::unique_ptr<char[]> buffer;
  std::size_t used = 0;
  int fd = -1;
  bool each_line = false;
  // An output file: where it goes when the channel is closed.
  OutputFile out;
  bool terminal = false;
};

// Everything the channel layer knows about the run.  Channel numbers are shared by
// every routine of a program (each writes to the channel it is given, or that its
// program names), so there is one table for the whole process; reset_channels
// starts it afresh.
struct ChannelTable {
  std::array<std::unique_ptr<Channel>, MAX_CHANNEL> slots;
  // The regular files this run has opened for reading, also those closed again: an
  // output never goes to one of them.
  std::vector<std::pair<dev_t, ino_t>> files_read;
  // The output files the program has closed: complete, and put in place with the
  // others when the run ends, so that a write failure still drops them.
  struct Closed {
    int channel;
    std::string name;
    OutputFile out;
  };
  std::vector<Closed> closed;
  // The copy of the lines read from one channel (the saved answers): the channel
  // copied, the channel written, and the lines held back while an answer may still
  // be refused.
  int copy_from = -1;
  int copy_to = -1;
  bool copies_held = false;
  std::string held_copies;

  // The slot of a channel number.  Channels are fixed numbers chosen by the
  // programs, never by input: a number outside the table is a fault of the program.
  std::unique_ptr<Channel>& slot(int channel) {
    if (channel < 0 || channel >= MAX_CHANNEL) std::abort();
    return slots[static_cast<std::size_t>(channel)];
  }
  // The channel of a number, or null when it has none.
  Channel* find(int channel) {
    return channel < 0 || channel >= MAX_CHANNEL ? nullptr : slots[static_cast<std::size_t>(channel)].get();
  }
};
ChannelTable table;

// The stamp of the next bytes put into an input block.
std::uint64_t next_block_stamp = 0;

Channel& channel_or_abort(int channel) {
  Channel* u = table.find(channel);
  if (!u) std::abort();
  return *u;
}

void remember_identity(Channel& u) {
  struct stat st;
  if (u.file && fstat(fileno(u.file), &st) == 0 && S_ISREG(st.st_mode)) {
    u.has_id = true;
    u.dev = st.st_dev;
    u.ino = st.st_ino;
  }
}

void install(int channel, std::unique_ptr<Channel> u) {
  if (const Channel* old = table.slot(channel).get(); old && !old->console) close_channel(channel);
  table.slot(channel) = std::move(u);
}

// Writes out what the channel's buffer holds; false when the write fails.
bool drain(Channel& u) {
  if (u.out.reserves) reserve_output_space(u.out, u.used);
  bool ok = write_fully(u.fd, std::string_view(u.buffer.get(), u.used));
  u.used = 0;
  return ok;
}

// Closes an output channel without putting its file in place: the file it would
// have replaced keeps what it held, a file it created is removed.
void drop_output(int channel) {
  Channel& u = channel_or_abort(channel);
  u.used = 0;
  u.file = nullptr;
  drop_output_file(u.out);
  table.slot(channel).reset();
}

// Drops every output file of the run not yet in place (the console stays).
void drop_open_outputs() {
  for (int k = 0; k < MAX_CHANNEL; ++k) {
    const Channel* u = table.find(k);
    if (u && !u->input && !u->console) drop_output(k);
  }
  for (ChannelTable::Closed& c : table.closed) drop_output_file(c.out);
  table.closed.clear();
}

// The closed output, waiting for the end of the run, that writes the regular file
// (dev, ino), or null.
ChannelTable::Closed* closed_output(dev_t dev, ino_t ino) {
  for (ChannelTable::Closed& c : table.closed)
    if (c.out.regular && c.out.dev == dev && c.out.ino == ino) return &c;
  return nullptr;
}

// A write to the channel failed: the run could not write, so every output still
// open is dropped and the files stay as they were before the run.
[[noreturn]] void write_failed(int channel) {
  const std::string name = channel_file_name(channel);
  drop_open_outputs();
  Stop::io_named(condition::WRITE, channel, name);
}

// Prepares an output channel for writing through its own buffer.
void start_output(Channel& u) {
  u.buffer = std::make_unique_for_overwrite<char[]>(OUTPUT_BUFFER);
  u.used = 0;
  u.fd = fileno(u.file);
  u.each_line = isatty(u.fd) != 0;
}

// Appends raw bytes; a failed write stops with "write failure".
void put(int channel, Channel& u, const char* data, std::size_t size) {
  if (u.used + size > OUTPUT_BUFFER) {
    if (!drain(u)) write_failed(channel);
    if (size > OUTPUT_BUFFER) {
      if (u.out.reserves) reserve_output_space(u.out, size);
      if (!write_fully(u.fd, std::string_view(data, size))) write_failed(channel);
      return;
    }
  }
  std::memcpy(u.buffer.get() + u.used, data, size);
  u.used += size;
}

// Ends a line: the line end goes into the buffer, and a terminal sees the line.
// An interrupt is noticed here, after a whole line, so every file it leaves ends
// at a line end.
void end_line(int channel, Channel& u) {
  if (u.used == OUTPUT_BUFFER && !drain(u)) write_failed(channel);
  u.buffer[u.used++] = '\n';
  u.line_open = false;
  if (u.each_line && !drain(u)) write_failed(channel);
  if (pending_interrupt) Stop::interrupted();
}

// Writes out what an output channel holds (ending a line left open) and closes its
// file; an output file then waits to be put in place or dropped.
bool settle(Channel& u) {
  bool ok = true;
  if (!u.input && u.buffer) {
    if (u.line_open) {
      if (u.used == OUTPUT_BUFFER) ok = drain(u);
      u.buffer[u.used++] = '\n';
      u.line_open = false;
    }
    ok = drain(u) && ok;
  }
  if (!u.console) {
    ok = (u.input ? std::fclose(u.file) == 0 : close_output_file(u.out)) && ok;
    u.file = nullptr;
  }
  return ok;
}

// Flushes and closes a channel's file; an output file then takes its place, or
// is dropped when its last bytes could not be written.
bool close_quietly(Channel& u) {
  const bool ok = settle(u);
  if (u.console || u.input) return ok;
  if (!ok) {
    drop_output_file(u.out);
    return false;
  }
  return finish_output_file(u.out);
}

// The channel, other than `channel`, that has the regular file (dev, ino) open.
int channel_with_file(int channel, dev_t dev, ino_t ino) {
  for (int k = 0; k < MAX_CHANNEL; ++k) {
    const Channel* u = table.find(k);
    if (k == channel || !u || !u->has_id) continue;
    if (u->dev == dev && u->ino == ino) return k;
  }
  return -1;
}

}  // namespace

void reset_channels(std::FILE* console_in, std::FILE* console_out) {
  // A file left open is closed before its channel (and its buffer) goes.
  for (auto& u : table.slots) {
    if (u && u->file && !u->console) close_quietly(*u);
  }
  for (ChannelTable::Closed& c : table.closed) finish_output_file(c.out);
  table = ChannelTable{};
  auto in = std::make_unique<Channel>();
  in->name = "stdin";
  in->file = console_in;
  in->input = true;
  in->console = true;
  in->terminal = console_in && isatty(fileno(console_in)) != 0;
  remember_identity(*in);
  table.slot(CONSOLE_IN) = std::move(in);
  auto out = std::make_unique<Channel>();
  out->name = "stdout";
  out->file = console_out;
  out->console = true;
  std::fflush(console_out);
  start_output(*out);
  remember_identity(*out);
  table.slot(CONSOLE_OUT) = std::move(out);
}

void open_input(int channel, std::string_view name) {
  if (pending_interrupt) Stop::interrupted();
  auto u = std::make_unique<Channel>();
  u->name = trim_trailing_blanks(name);
  u->input = true;
  install(channel, std::move(u));
  Channel& nu = channel_or_abort(channel);
  if (nu.name.find('\0') != std::string::npos) Stop::io(condition::OPEN, channel);
  errno = 0;
  nu.file = std::fopen(nu.name.c_str(), "r");
  if (!nu.file) {
    if (pending_interrupt) Stop::interrupted();
    // The slot keeps the name (without a file) so the diagnostic can name it.
    Stop::io(errno == ENOENT ? condition::NOT_FOUND : condition::OPEN, channel);
  }
  struct stat st;
  if (fstat(fileno(nu.file), &st) != 0 || S_ISDIR(st.st_mode)) Stop::io(condition::OPEN, channel);
  remember_identity(nu);
  if (!nu.has_id) return;
  // A file that an output of this run is to replace is not read: the output is
  // dropped, and the file stays as it was before the run.
  for (int k = 0; k < MAX_CHANNEL; ++k) {
    const Channel* w = table.find(k);
    if (!w || w->input || w->console || !w->has_id || w->dev != nu.dev || w->ino != nu.ino) continue;
    drop_output(k);
    Stop::io(condition::OPEN, channel);
  }
  if (ChannelTable::Closed* c = closed_output(nu.dev, nu.ino)) {
    drop_output_file(c->out);
    table.closed.erase(table.closed.begin() + (c - table.closed.data()));
    Stop::io(condition::OPEN, channel);
  }
  for (const auto& [dev, ino] : table.files_read)
    if (dev == nu.dev && ino == nu.ino) return;
  table.files_read.emplace_back(nu.dev, nu.ino);
}

void open_output(int channel, std::string_view name) {
  if (pending_interrupt) Stop::interrupted();
  auto u = std::make_unique<Channel>();
  u->name = trim_trailing_blanks(name);
  install(channel, std::move(u));
  Channel& nu = channel_or_abort(channel);
  if (nu.name.find('\0') != std::string::npos) Stop::io(condition::OPEN, channel);
  OutputFile& out = nu.out;
  if (!open_output_file(nu.name, out, Cut::KEEP_WRITTEN)) {
    if (pending_interrupt) Stop::interrupted();
    Stop::io(condition::OPEN, channel);
  }
  // Nothing has changed yet: a file that the run has open, or has read, is refused
  // and left as it is.
  bool refused = false;
  if (out.regular && !out.created) {
    refused = channel_with_file(channel, out.dev, out.ino) >= 0 || closed_output(out.dev, out.ino);
    for (const auto& [dev, ino] : table.files_read) refused = refused || output_replaces(out, dev, ino);
  }
  if (refused) {
    drop_output_file(out);
    Stop::io(condition::OPEN, channel);
  }
  nu.file = out.file;
  start_output(nu);
  nu.has_id = out.regular;
  nu.dev = out.dev;
  nu.ino = out.ino;
}

void close_channel(int channel) {
  Channel* found = table.find(channel);
  if (!found) return;
  Channel& u = *found;
  if (!u.file) {
    table.slot(channel).reset();
    return;
  }
  if (u.input) {
    close_quietly(u);
    table.slot(channel).reset();
    return;
  }
  if (!settle(u)) write_failed(channel);
  if (u.console) return;
  if (u.out.regular) table.closed.push_back({channel, u.name, u.out});
  table.slot(channel).reset();
}

void flush_channel(int channel) {
  Channel& u = channel_or_abort(channel);
  if (u.buffer && !drain(u)) write_failed(channel);
}

void rewind_channel(int channel) {
  Channel& u = channel_or_abort(channel);
  if (!u.file) return;
  // While the block still holds the data from its first byte on, the descriptor
  // stands right after the block and reading goes on from there: moving back
  // within the block is all it takes.
  u.lines = 0;
  if (u.in_buffer && u.in_base == 0) {
    u.in_pos = 0;
    return;
  }
  // Otherwise input is read straight from the descriptor, so the descriptor is
  // what moves.
  ::lseek(fileno(u.file), 0, SEEK_SET);
  u.in_base = 0;
  u.in_pos = u.in_len = 0;
  u.in_end = false;
}

bool channel_reads_file(int channel) {
  const Channel* u = table.find(channel);
  return u && u->input && !u->console && u->file && u->has_id;
}

bool channel_is_open(int channel) {
  const Channel* u = table.find(channel);
  return u && u->file;
}

std::string channel_file_name(int channel) {
  const Channel* u = table.find(channel);
  return u ? u->name : "";
}

namespace {

// Reads from a descriptor.  An interrupt while the read waits (the keyboard
// waiting for a line) stops the run; any other cut is read again.  The wait is a
// ppoll that lets the signals in only while it waits: one that comes after the
// look at pending_interrupt and before the wait still ends the wait, where a plain
// read begun just after it would wait for the next line.
ssize_t read_some(int fd, char* into, std::size_t size) {
  for (;;) {
    {
      const InterruptsHeld held;
      if (pending_interrupt) Stop::interrupted();
      pollfd ready{fd, POLLIN, 0};
      if (::ppoll(&ready, 1, nullptr, &held.before()) < 0 && errno == EINTR) continue;
    }
    const ssize_t n = ::read(fd, into, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

// Writes one line read from the copied channel to the copy, at once (a run that
// stops keeps what it has read so far), or holds it back.
void copy_line(std::string_view line) {
  if (!channel_is_open(table.copy_to)) return;  // closed with the others at the end
  if (table.copies_held) {
    table.held_copies.append(line).append(1, '\n');
    return;
  }
  write_line(table.copy_to, line);
  flush_channel(table.copy_to);
}

// Reads the next line into the channel's buffer; false at the end of the data.
bool fetch_line(int channel, Channel& u, std::string_view& line) {
  if (pending_interrupt) Stop::interrupted();
  if (!u.file) return false;
  if (channel == CONSOLE_IN || channel == ANSWER_CHANNEL) {
    // An interactive user sees the prompt before typing.
    Channel* console = table.find(CONSOLE_OUT);
    if (console && console->buffer && !drain(*console)) write_failed(CONSOLE_OUT);
  }
  if (!u.in_buffer) u.in_buffer = std::make_unique_for_overwrite<char[]>(INPUT_BUFFER);
  u.carry.clear();
  bool carried = false;
  for (;;) {
    const char* start = u.in_buffer.get() + u.in_pos;
    const std::size_t left = u.in_len - u.in_pos;
    const void* nl = left > 0 ? std::memchr(start, '\n', left) : nullptr;
    if (nl) {
      const std::size_t len = static_cast<std::size_t>(static_cast<const char*>(nl) - start);
      u.in_pos += len + 1;
      if (carried) {
        u.carry.append(start, len);
        line = u.carry;
      } else {
        line = std::string_view(start, len);
      }
      break;
    }
    if (left > 0) {
      u.carry.append(start, left);
      carried = true;
    }
    u.in_base += u.in_len;
    u.in_pos = u.in_len = 0;
    ssize_t n = 0;
    if (!u.in_end) n = read_some(fileno(u.file), u.in_buffer.get(), INPUT_BUFFER);
    u.block_stamp = ++next_block_stamp;
    if (n <= 0) {
      // The end of the data (a read error counts as the end): a last line
      // without a line end is still a line.
      u.in_end = true;
      if (!carried) return false;
      line = u.carry;
      break;
    }
    u.in_len = static_cast<std::size_t>(n);
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  ++u.lines;
  if (channel == table.copy_from) copy_line(line);
  return true;
}

}  // namespace

bool read_line(int channel, std::string& line) {
  std::string_view view;
  if (!fetch_line(channel, channel_or_abort(channel), view)) return false;
  line.assign(view);
  return true;
}

void read_line_or_stop(int channel, std::string& line) {
  if (!read_line(channel, line)) Stop::io(condition::END_OF_FILE, channel);
}

std::string_view next_line(int channel) {
  std::string_view view;
  if (!fetch_line(channel, channel_or_abort(channel), view)) Stop::io(condition::END_OF_FILE, channel);
  return view;
}

namespace {

// The bytes the channel has given since it was opened or rewound, when its block
// still holds them all (false otherwise).  The view stays valid until the next
// read of that channel.
bool input_from_start(Channel& u, std::string_view& bytes) {
  if (!u.input || !u.in_buffer || u.in_base != 0) return false;
  bytes = std::string_view(u.in_buffer.get(), u.in_pos);
  return true;
}

// Up to n of the coming bytes of an input channel (fewer at the end of the data),
// without taking them; n is at most the block's size.
std::string_view peek_input(Channel& u, std::size_t n) {
  if (pending_interrupt) Stop::interrupted();
  if (!u.input || n > INPUT_BUFFER) std::abort();
  if (!u.file) return {};
  if (!u.in_buffer) u.in_buffer = std::make_unique_for_overwrite<char[]>(INPUT_BUFFER);
  if (u.in_len - u.in_pos < n && !u.in_end) {
    // What is left moves to the front of the block, and the block fills up behind it.
    const std::size_t left = u.in_len - u.in_pos;
    std::memmove(u.in_buffer.get(), u.in_buffer.get() + u.in_pos, left);
    u.block_stamp = ++next_block_stamp;
    u.in_base += u.in_pos;
    u.in_pos = 0;
    u.in_len = left;
    while (u.in_len < n) {
      ssize_t got = read_some(fileno(u.file), u.in_buffer.get() + u.in_len, INPUT_BUFFER - u.in_len);
      if (got <= 0) {
        u.in_end = true;
        break;
      }
      u.in_len += static_cast<std::size_t>(got);
    }
  }
  const std::size_t have = u.in_len - u.in_pos;
  return std::string_view(u.in_buffer.get() + u.in_pos, have < n ? have : n);
}

// Takes n of the coming bytes, looked at with peek_input; they hold `lines` lines,
// which count as read.
void skip_input(Channel& u, std::size_t n, std::uint64_t lines) {
  if (n > u.in_len - u.in_pos) std::abort();
  u.in_pos += n;
  u.lines += lines;
}

}  // namespace

bool InputReplay::keep(int channel) {
  Channel& u = channel_or_abort(channel);
  std::string_view bytes;
  kept_ = input_from_start(u, bytes);
  if (kept_) {
    bytes_.assign(bytes);
    lines_ = u.lines;
    stamp_ = u.block_stamp;
  }
  return kept_;
}

bool InputReplay::take_again(int channel) {
  if (!kept_) return false;
  Channel& u = channel_or_abort(channel);
  // Every line of the kept pass ended in a line end, so the same bytes give the
  // same lines.  A block that has not changed since the pass was kept, read again
  // from its start, holds them still.
  const bool unchanged = u.input && u.file && u.in_buffer && u.block_stamp == stamp_ && u.in_base == 0 &&
                         u.in_pos == 0 && u.in_len >= bytes_.size();
  if (unchanged) {
    if (pending_interrupt) Stop::interrupted();
  } else if (peek_input(u, bytes_.size()) != bytes_) {
    return false;
  }
  skip_input(u, bytes_.size(), lines_);
  return true;
}

void write_line(int channel, std::string_view text) {
  Channel& u = channel_or_abort(channel);
  if (u.used + text.size() < OUTPUT_BUFFER) {
    // Room for the line and its end: the copy needs no other check.
    std::memcpy(u.buffer.get() + u.used, text.data(), text.size());
    u.used += text.size();
  } else {
    put(channel, u, text.data(), text.size());
  }
  end_line(channel, u);
}

void write_lines(int channel, std::string_view lines) {
  if (lines.empty() || lines.back() != '\n') std::abort();
  Channel& u = channel_or_abort(channel);
  // A large text to a device or a pipe goes there at once, after what the buffer
  // holds, without being copied into it.  A regular file takes it through the
  // buffer, so that its writes stay those of whole buffers: written past it, a
  // file's pages cost more when it later replaces another (the rename).
  constexpr std::size_t AT_ONCE = OUTPUT_BUFFER / 8;
  if (lines.size() >= AT_ONCE && !u.has_id) {
    if (!drain(u)) write_failed(channel);
    if (!write_fully(u.fd, lines)) write_failed(channel);
  } else {
    put(channel, u, lines.data(), lines.size());
  }
  u.line_open = false;
  if (u.each_line && !drain(u)) write_failed(channel);
  if (pending_interrupt) Stop::interrupted();
}

void write_open(int channel, std::string_view text) {
  Channel& u = channel_or_abort(channel);
  put(channel, u, text.data(), text.size());
  u.line_open = true;
}

void write_wrapped(int channel, std::string_view chars, std::size_t per_line) {
  if (chars.empty()) {
    write_line(channel, "");
    return;
  }
  while (!chars.empty()) {
    std::size_t n = chars.size() < per_line ? chars.size() : per_line;
    write_line(channel, chars.substr(0, n));
    chars.remove_prefix(n);
  }
}

void close_all_channels(bool quiet) {
  // Every file is written out and closed before any output takes its place, so
  // that a write that fails still finds every output open and drops them all.
  // Files first, the console last, so that output already on its way is kept.
  int failed = -1;
  std::string failed_name;
  auto note = [&](int k, const Channel& u, bool ok) {
    if (!ok && !u.input && failed < 0) {
      failed = k;
      failed_name = u.name;
    }
  };
  for (int k = 0; k < MAX_CHANNEL; ++k) {
    Channel* u = table.find(k);
    if (u && !u->console && u->file) note(k, *u, settle(*u));
  }
  if (failed >= 0) drop_open_outputs();
  for (ChannelTable::Closed& c : table.closed) {
    if (!finish_output_file(c.out) && failed < 0) {
      failed = c.channel;
      failed_name = c.name;
    }
  }
  table.closed.clear();
  for (int k = 0; k < MAX_CHANNEL; ++k) {
    Channel* u = table.find(k);
    if (!u || u->console) continue;
    if (!u->input) note(k, *u, finish_output_file(u->out));
    table.slot(k).reset();
  }
  for (int k : {CONSOLE_OUT, CONSOLE_IN}) {
    if (Channel* u = table.find(k)) note(k, *u, settle(*u));
  }
  if (failed >= 0 && !quiet) Stop::io_named(condition::WRITE, failed, failed_name);
}

std::uint64_t lines_read(int channel) {
  const Channel* u = table.find(channel);
  return u ? u->lines : 0;
}

bool line_is_open(int channel) {
  const Channel* u = table.find(channel);
  return u && u->line_open;
}

bool channel_is_terminal(int channel) {
  const Channel* u = table.find(channel);
  return u && u->terminal;
}

void copy_lines_read(int from, int to) {
  table.copy_from = from;
  table.copy_to = to;
}

void hold_copies() { table.copies_held = table.copy_from >= 0; }

void release_copies() {
  if (!table.copies_held) return;
  table.copies_held = false;
  std::string lines;
  lines.swap(table.held_copies);
  if (lines.empty() || !channel_is_open(table.copy_to)) return;
  lines.pop_back();  // the last line end is the one write_line adds
  write_line(table.copy_to, lines);
  flush_channel(table.copy_to);
}

void drop_copies() {
  table.copies_held = false;
  table.held_copies.clear();
}
