// Numbered channels: the console (5 in, 6 out), the answer file (50) and the
// numbered files of each program.  A channel is opened by name, read or written
// line by line, and closed by the program that opened it.  Every failure stops the
// run with the diagnostic naming the channel and its file.  An interrupt
// (interrupt.h) stops the run at the next open, the next read, or the end of the
// next line written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

inline constexpr int CONSOLE_IN = 5;
inline constexpr int CONSOLE_OUT = 6;
inline constexpr int ANSWER_CHANNEL = 50;
inline constexpr int SAVED_ANSWERS_CHANNEL = 51;  // --save-answers

// Opens an existing file for reading; a missing file stops with "file not found",
// any other failure with "open failure".  The name is used without trailing blanks.
// A file that an output of the run is to replace (open, or closed and waiting for
// the end of the run) is refused with "open failure" too, and that output is
// dropped: the file keeps what it held (outfile.h).
void open_input(int channel, std::string_view name);

// Creates or replaces a file for writing; an existing file is replaced only when the
// run ends, at the normal end or at a stop (outfile.h).  A name that is the same
// regular file as a file the run has open, has read, or writes, is refused with
// "open failure" and left untouched.
void open_output(int channel, std::string_view name);

// Writes out what an output channel holds so far; a failure stops with
// "write failure".  Every write failure, on any channel, first drops every output
// file of the run not yet in place: the files are left as they were before the run.
void flush_channel(int channel);

// Flushes and closes a channel; a failed flush stops with "write failure".  An
// output file is then complete, and takes its place with the others when the run
// ends (close_all_channels).
void close_channel(int channel);

// Repositions an input channel at the start of its file.
void rewind_channel(int channel);

// Whether an input channel reads a regular file (not the console, a pipe or a
// device): rewound, it gives the same data again, as no run writes a file it reads.
bool channel_reads_file(int channel);

bool channel_is_open(int channel);

// The file name of a channel as opened ("stdin" and "stdout" for the console).
std::string channel_file_name(int channel);

// Reads the next line of an input channel, without its line end (LF or CR LF).
// Returns false at the end of the data.
bool read_line(int channel, std::string& line);

// As read_line, but the end of the data stops with "end-of-file during read".
void read_line_or_stop(int channel, std::string& line);

// The next line of an input channel, without copying it: the view stays valid
// until the next read of that channel.  The end of the data stops the run.
std::string_view next_line(int channel);

// Replay of an input file that a program reads again and again from its start (a
// file copied once per element): the bytes one pass took are kept, and a later
// pass that meets the same bytes takes them all at once instead of line by line,
// so that its caller can write again what it wrote from them.  Only a pass that
// the channel's input block (64 KiB) still holds from the start of the file is
// kept.
class InputReplay {
 public:
  // Keeps the bytes the channel has given since it was opened or last rewound and
  // the lines they hold; when the block no longer holds them all, keeps nothing.
  // Returns whether they are kept.
  bool keep(int channel);
  // Whether a pass is kept.
  bool kept() const { return kept_; }
  // When a pass is kept and the coming bytes of the channel are its bytes, takes
  // them (their lines count as read) and returns true; otherwise takes nothing
  // and returns false.
  bool take_again(int channel);
  // Keeps nothing.
  void forget() { kept_ = false; }

 private:
  std::string bytes_;
  std::uint64_t lines_ = 0;
  std::uint64_t stamp_ = 0;  // the channel's block when the pass was kept
  bool kept_ = false;
};

// Writes text and ends the line.  Text may hold line ends.
void write_line(int channel, std::string_view text);

// Writes lines, each ended by a line end, as write_line would write them one by
// one; a large text to a device or a pipe goes there at once, past the channel's
// buffer.  An interrupt is noticed after the last of them.
void write_lines(int channel, std::string_view lines);

// Writes text and leaves the line open (a prompt): the next output to the
// channel continues on the same line.
void write_open(int channel, std::string_view text);

// Writes the characters in lines of at most per_line characters.  No characters
// at all write one empty line.
void write_wrapped(int channel, std::string_view chars, std::size_t per_line);

// Ends an open line, flushes and closes every channel the run has open; then the
// output files, also those closed before, take the place of the files they
// replace, or, when a flush failed, are all dropped.  At the normal end a failed
// flush stops with "write failure"; with quiet set (at a stop) the run already has
// its diagnostic.
void close_all_channels(bool quiet);

// Resets the channel table to the console alone (start of a run).  The console
// streams default to standard input and output; tests pass files of their own.
void reset_channels(std::FILE* console_in = stdin, std::FILE* console_out = stdout);

// The lines an input channel has given since it was opened or last rewound.
std::uint64_t lines_read(int channel);

// Whether an output channel's current line was left open by write_open.
bool line_is_open(int channel);

// Whether the channel is a terminal (the console channel 5 at the keyboard).
bool channel_is_terminal(int channel);

// From now on every line read from channel `from` is also written, as read (without
// its line end) and ended by "\n", to the output channel `to`, and written out at
// once.  While copies are held, the lines wait: released, they are written; dropped,
// they are forgotten (an answer that is asked again).
void copy_lines_read(int from, int to);
void hold_copies();
void release_copies();
void drop_copies();
