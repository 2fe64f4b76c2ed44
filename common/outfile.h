// How an output reaches its file without harming a file the run reads, and what
// becomes of it when the run ends early.
//
// An existing regular file is never written in place: the output goes into a new
// file beside it (same folder, so the exchange is one rename), which takes the
// target's place when the output is finished.  Until then the target keeps what it
// held, so an input that turns out to be the same file can still be refused and
// the output dropped with nothing changed.  A device, a pipe or the console is
// written directly.
//
// Each output is opened under one of two rules for a run that ends before the
// output is complete (a stop, an interrupt):
//   - Cut::KEEP_WRITTEN: what was written is in the file.  A name that does not
//     exist yet is created directly; an existing file's new file takes its place
//     at the stop as at the normal end.  The generators' files.
//   - Cut::KEEP_OLD: the file is replaced only by a complete output.  A new name
//     is written through a new file beside it too, and a stop removes that file.
//     tmomview's pictures and scatterer file.
// A write that fails is the one exception to KEEP_WRITTEN: the caller drops every
// output of the run that is still open (a file cut mid-line, or a new file beside
// an old one that belongs with it, is worth less than what the run found).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

enum class Cut { KEEP_WRITTEN, KEEP_OLD };

struct OutputFile {
  std::FILE* file = nullptr;  // the stream written to, until close_output_file
  Cut cut = Cut::KEEP_WRITTEN;
  bool sync = false;     // the bytes reach the disk before the new file takes the target's place
  bool regular = false;  // the name stands for a regular file with the identity below
  dev_t dev = 0;         // the file the name stands for (the target, not the new file)
  ino_t ino = 0;
  std::string target;    // the path the new file is renamed to, or the file created
  std::string temp;      // the new file beside the target (empty: written directly)
  bool created = false;  // the target did not exist: dropping the output removes it
  int slot = -1;         // its entry in the table that an interrupt ending the run settles
  // Where each large write has its space reserved first (reserve_output_space).
  bool reserves = false;
  std::uint64_t reserved_to = 0;  // the bytes written so far: where the next write starts
};

// Opens `name` for writing by the rule `cut` (with `sync`, the new file is synced
// before it takes its target's place); false (errno set) when it cannot be opened.
// A regular file that this run may not write (a read-only file, for a run without
// the privilege to write it) is refused, as a direct open would refuse it.
bool open_output_file(const std::string& name, OutputFile& f, Cut cut, bool sync = false);

// Whether the output would replace the existing regular file (dev, ino): an output
// that is one of the run's own files is refused by the caller, and dropped.
bool output_replaces(const OutputFile& f, dev_t dev, ino_t ino);

// To be called before every write of `size` bytes to the file, with the bytes of
// each write in turn.  On a file system where writing into space already reserved
// is much cheaper than having each block found as it is written (ext4 with its
// delayed allocation: writing a large new file takes about a third less time),
// the space of a large write is reserved just before it, and only that space, so
// the file never holds blocks past its end.  Where the reservation fails (no room,
// no such call), writing goes on as it would without, and the writes themselves
// report what is wrong.
void reserve_output_space(OutputFile& f, std::size_t size);

// Writes every byte to a descriptor (a write cut short is carried on); false, with
// errno, when a write fails.
bool write_fully(int fd, std::string_view bytes);

// Closes the stream (synced first when the output asks for it); the output waits
// to be finished or dropped.  False when the close or the sync fails.
bool close_output_file(OutputFile& f);

// Puts a closed output in its place: the new file is renamed over its target.
// False (and the output dropped) when that fails.  Nothing to do for a file
// written directly.
bool finish_output_file(OutputFile& f);

// Drops an output, closing it first if it is open: the new file is removed and
// the target keeps its old content; a file this run created is removed again.
void drop_output_file(OutputFile& f);

// Writes `text` as the whole of what the output holds and closes it; it then
// waits to be finished.  On a failure the output is dropped and `reason` says
// what failed ("write failure (No space left on device)").
bool write_whole_output(OutputFile& f, std::string_view text, std::string& reason);
// The same for an output written in pieces: each piece in turn (false, with
// errno, when it fails), then the close with the errno of the piece that failed
// (0: none did).
bool write_output_piece(OutputFile& f, std::string_view piece);
bool close_written_output(OutputFile& f, int write_error, std::string& reason);

// "open failure (<what errno says>)", the reason for an output that does not open,
// and "write failure (...)" for one that cannot be written or put in place.
std::string open_failure_reason();
std::string write_failure_reason();

// Settles every output not yet in place at once, each by its rule: under
// KEEP_WRITTEN the new file takes its target's place, under KEEP_OLD it is removed.
// Safe in a signal handler: it only reads a fixed table and calls rename and unlink.
void settle_outputs_now() noexcept;
