// How an output channel reaches its file without harming a file the run reads.
//
// An existing regular file is never written in place: the output goes into a new
// file beside it (same folder, so the exchange is one rename), which takes the
// target's place when the channel is closed, at the normal end and at every stop.
// Until then the target keeps what it held, so an input that turns out to be the
// same file can still be refused and the output dropped with nothing changed.  A
// name that does not exist yet is created directly; a device, a pipe or the
// console is written directly.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>

struct OutputFile {
  std::FILE* file = nullptr;  // the stream written to; the caller closes it
  bool regular = false; // the name stands for a regular file with the identity below
  dev_t dev = 0;        // the file the name stands for (the target, not the new file)
  ino_t ino = 0;
  std::string target;   // the path the new file is renamed to, or the file created
  std::string temp;     // the new file beside the target (empty: written directly)
  bool created = false; // the target did not exist: dropping the output removes it
  int slot = -1;        // its entry in the table that a second interrupt finishes
  // Where each large write has its space reserved first (reserve_output_space).
  bool reserves = false;
  std::uint64_t reserved_to = 0;  // the bytes written so far: where the next write starts
};

// Opens `name` for writing; false (errno set) when it cannot be opened.  A regular
// file that this run may not write keeps refusing, as a direct open would.  Files are
// opened with fopen, as every input file is.
bool open_output_file(const std::string& name, OutputFile& f);

// To be called before every write of `size` bytes to the file, with the bytes of
// each write in turn.  On a file system where writing into space already reserved
// is much cheaper than having each block found as it is written (ext4 with its
// delayed allocation: writing a large new file takes about a third less time),
// the space of a large write is reserved just before it, and only that space, so
// the file never holds blocks past its end.  Where the reservation fails (no room,
// no such call), writing goes on as it would without, and the writes themselves
// report what is wrong.
void reserve_output_space(OutputFile& f, std::size_t size);

// Puts a closed output in its place: the new file is renamed over its target.
// False when that fails.  Nothing to do for a file written directly.
bool finish_output_file(OutputFile& f);

// Drops a closed output: the new file is removed and the target keeps its old
// content; a file this run created is removed again.
void drop_output_file(OutputFile& f);

// Renames every pending new file over its target at once.  Safe in a signal
// handler: it only reads a fixed table and calls rename.
void finish_output_files_now() noexcept;
