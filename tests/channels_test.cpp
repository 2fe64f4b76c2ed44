#include "channels.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "console.h"
#include "fields.h"
#include "interrupt.h"
#include "outfile.h"
#include "stop.h"

namespace {

TEST(Channels, OutputFilesKeepWhatWasWrittenAndTheOpenConsoleLineIsEnded) {
  ConsoleFixture fx;
  open_output(41, fx.dir().file("a.tor"));
  write_line(41, "first");
  // Text written open gets no line end, so the next write carries on the same line.
  write_open(41, "open ");
  write_line(41, "continued");
  write_open(CONSOLE_OUT, " Enter something ");
  // The argument true marks a close at a stop. It also ends the console line that the prompt above
  // left open.
  close_all_channels(true);
  EXPECT_EQ(fx.dir().read("a.tor"), "first\nopen continued\n");
  EXPECT_EQ(fx.console_out(), " Enter something \n");
}

TEST(Channels, WrappedCharactersAndEmptyLines) {
  ConsoleFixture fx;
  open_output(41, fx.dir().file("w"));
  // 100 characters at width 80 give a line of 80 and one of 20. The empty text still gives one
  // line end, so the file has three.
  write_wrapped(41, std::string(100, 'x'), 80);
  write_wrapped(41, "", 80);
  close_channel(41);
  EXPECT_EQ(fx.dir().read("w"), std::string(80, 'x') + "\n" + std::string(20, 'x') + "\n\n");
}

TEST(Channels, OpenFailuresNameTheChannelAndFile) {
  ConsoleFixture fx;
  // The two blanks after the name are dropped before it is used and do not appear in the message.
  EXPECT_EQ(ConsoleFixture::stop_message([&] { open_input(32, fx.dir().file("none.isp") + "  "); }),
            "file not found, unit 32, file " + fx.dir().file("none.isp"));
  // A failed open for reading must not leave a new file behind.
  EXPECT_FALSE(fx.dir().exists("none.isp"));
  EXPECT_EQ(ConsoleFixture::stop_message([&] { open_output(41, fx.dir().file("no/such/dir.tor")); }),
            "open failure, unit 41, file " + fx.dir().file("no/such/dir.tor"));
  // A folder exists but cannot be read as a file, so the condition is an open failure and not a
  // missing file.
  EXPECT_EQ(ConsoleFixture::stop_message([&] { open_input(33, fx.dir().path()); }),
            "open failure, unit 33, file " + fx.dir().path());
}

TEST(Channels, AnOutputNamedLikeAnOpenFileIsRefusedAndTheFileKept) {
  ConsoleFixture fx;
  fx.dir().write("answers", "keep me\n");
  open_input(ANSWER_CHANNEL, fx.dir().file("answers"));
  EXPECT_EQ(ConsoleFixture::stop_message([&] { open_output(41, fx.dir().file("answers")); }),
            "open failure, unit 41, file " + fx.dir().file("answers"));
  EXPECT_EQ(fx.dir().read("answers"), "keep me\n");
  open_output(40, fx.dir().file("mesh"));
  // The added "/./" spells the same file differently, so comparing the names as text would miss
  // the clash.
  EXPECT_EQ(ConsoleFixture::stop_message([&] { open_output(41, fx.dir().path() + "/./mesh"); }),
            "open failure, unit 41, file " + fx.dir().path() + "/./mesh");
}

TEST(Channels, LinesReadWithoutTheirEndsAndRewound) {
  ConsoleFixture fx;
  // The text mixes the cases: a line ended by CR LF, one by LF, an empty line, and a last line
  // with a CR but no LF. The brackets added below make the empty line visible.
  fx.dir().write("in", "a\r\nb\n\nc\r");
  open_input(33, fx.dir().file("in"));
  std::string line, all;
  while (read_line(33, line)) all += "[" + line + "]";
  EXPECT_EQ(all, "[a][b][][c]");
  // The rewind also restarts the line count, which the message at the end of this test depends on.
  rewind_channel(33);
  read_line_or_stop(33, line);
  EXPECT_EQ(line, "a");
  read_line_or_stop(33, line);
  read_line_or_stop(33, line);
  read_line_or_stop(33, line);
  // Four lines since the rewind: the end of the data is line 5.
  EXPECT_EQ(ConsoleFixture::stop_message([&] { read_line_or_stop(33, line); }),
            "end-of-file during read, unit 33, file " + fx.dir().file("in") + ", line 5");
}

TEST(Channels, ARewindWithinTheFirstBlockAndBeyondItGivesEveryLineOnceInOrder) {
  ConsoleFixture fx;
  std::string big, line;
  // The 9000 lines come to 88890 bytes, and the number in each makes a lost or repeated line
  // visible.
  for (int k = 0; k < 9000; ++k) big += "line " + std::to_string(k) + "\n";
  fx.dir().write("big", big);
  open_input(34, fx.dir().file("big"));
  // Going back within the first block, then on past it: every line once, in order.
  for (int k = 0; k < 3; ++k) next_line(34);
  rewind_channel(34);
  std::string all;
  while (read_line(34, line)) all += line + "\n";
  EXPECT_EQ(all, big);
  // Going back from beyond the first block.
  rewind_channel(34);
  EXPECT_EQ(next_line(34), "line 0");
  // The count starts again at the rewind: one line since then, although the whole file was read
  // before it.
  EXPECT_EQ(lines_read(34), 1u);
}

TEST(Channels, AFullDeviceIsAWriteFailure) {
  ConsoleFixture fx;
  open_output(41, "/dev/full");
  // The device /dev/full refuses writes as if the disk were full. The lines are buffered, so the
  // failure may come in a later write or only when the close empties the buffer; the function
  // therefore covers both.
  std::string stop = ConsoleFixture::stop_message([&] {
    for (int k = 0; k < 20000; ++k) write_line(41, "some text that fills the buffer");
    close_channel(41);
  });
  EXPECT_EQ(stop, "write failure, unit 41, file /dev/full");
}

// A pipe takes large groups of lines at once, past the buffer, in their place
// among the lines before and after them.
TEST(Channels, LinesWrittenAtOnceToAPipeComeInOrder) {
  ConsoleFixture fx;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_GE(::fcntl(ends[1], F_SETPIPE_SZ, 1 << 20), 1 << 20);  // the whole output fits
  open_output(41, "/proc/self/fd/" + std::to_string(ends[1]));
  ::close(ends[1]);
  const std::string large = std::string(200 << 10, 'x') + "\n" + std::string(1000, 'y') + "\n";
  write_line(41, "before");
  write_lines(41, large);
  write_lines(41, "small\ngroup\n");
  write_lines(41, large);
  write_line(41, "after");
  close_channel(41);
  std::string got;
  char block[65536];
  for (ssize_t n; (n = ::read(ends[0], block, sizeof block)) > 0;) got.append(block, static_cast<std::size_t>(n));
  ::close(ends[0]);
  EXPECT_TRUE(got == "before\n" + large + "small\ngroup\n" + large + "after\n");
}

}  // namespace

// Output files that would replace a file, and the files a run reads.
namespace outputs {

namespace fs = std::filesystem;

// Every name in the folder and below it (hidden ones too), the console files left out.
std::set<std::string> names_in(const TempDir& dir) {
  // Paths are taken relative to the folder, so a file in a subfolder appears as "sub/real.tor".
  // Comparing the whole set exposes leftover temporary files as well as missing ones.
  std::set<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    std::string name = e.path().lexically_relative(dir.path()).string();
    if (name != "console.in" && name != "console.out") names.insert(name);
  }
  return names;
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  // Keeps the permission bits with the set-id and sticky bits and drops the file type. A file that
  // cannot be examined gives 0. Symbolic links are followed, so the mode is that of the file they
  // name.
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A privileged run gives the new file the old one's owner and group with its
// set-ID bits (an unprivileged run: programs_output_faults_test).
TEST(ChannelsOutputs, AReplacedFileKeepsItsOwnerAndItsBits) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file another owner takes root";
  ConsoleFixture fx;
  const std::string path = fx.dir().file("a.tor");
  fx.dir().write("a.tor", "old\n");
  ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chmod(path.c_str(), 06754), 0);
  open_output(41, path);
  write_line(41, "new");
  close_all_channels(false);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 06754u);
  EXPECT_EQ(fx.dir().read("a.tor"), "new\n");
}

// The program may close the channel before the end: the new file is complete then
// and takes the old one's place with every other output when the run ends.
TEST(ChannelsOutputs, AnExistingFileKeepsItsContentUntilTheRunEndsAndKeepsItsMode) {
  for (bool at_stop : {false, true}) {
    SCOPED_TRACE(at_stop ? "closed at a stop" : "closed by the program");
    ConsoleFixture fx;
    fx.dir().write("a.tor", "old content\n");
    ::chmod(fx.dir().file("a.tor").c_str(), 0640);
    open_output(41, fx.dir().file("a.tor"));
    write_line(41, "new");
    flush_channel(41);
    // The new text is in a file of its own beside the old one.
    EXPECT_EQ(fx.dir().read("a.tor"), "old content\n");
    EXPECT_EQ(names_in(fx.dir()).size(), 2u);
    write_line(41, "text");
    if (!at_stop) {
      close_channel(41);
      EXPECT_EQ(fx.dir().read("a.tor"), "old content\n");
    }
    close_all_channels(at_stop);
    EXPECT_EQ(fx.dir().read("a.tor"), "new\ntext\n");
    EXPECT_EQ(mode_of(fx.dir().file("a.tor")), 0640u);
    EXPECT_EQ(names_in(fx.dir()), std::set<std::string>{"a.tor"});
  }
}

// Large outputs have the space of each write reserved just before it: the file
// holds exactly what was written, in order, and no space past its end, whether it
// is new or replaces a file, and whether it closes normally or at a stop.
TEST(ChannelsOutputs, ALargeOutputHoldsEveryByteAndNoSpacePastItsEnd) {
  // Lines of many lengths, more than three buffers of them, and one line longer
  // than a whole buffer, which goes out in a write of its own.
  std::string expected;
  std::vector<std::string> lines;
  for (int k = 0; expected.size() < (7u << 19); ++k) {
    std::string line(static_cast<std::size_t>(k * 37 % 301), static_cast<char>('a' + k % 26));
    if (k == 5000) line.assign((1u << 20) + 77, 'L');
    expected.append(line).push_back('\n');
    lines.push_back(std::move(line));
  }
  // The same lines also in groups written at once: some small enough to join the
  // buffer, some large enough to go out past it, after what the buffer holds.
  std::vector<std::string> groups(1);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    groups.back().append(lines[k]).push_back('\n');
    if (k % 997 == 0 || groups.back().size() > (300u << 10)) groups.emplace_back();
  }
  if (groups.back().empty()) groups.pop_back();
  for (bool grouped : {false, true}) {
    for (bool existing : {false, true}) {
      for (bool at_stop : {false, true}) {
        SCOPED_TRACE(std::string(existing ? "over an existing file" : "a new file") +
                     (at_stop ? ", closed at a stop" : ", closed by the program") + (grouped ? ", in groups" : ""));
        ConsoleFixture fx;
        if (existing) fx.dir().write("big.tor", "old\n");
        open_output(41, fx.dir().file("big.tor"));
        if (grouped) {
          for (const std::string& group : groups) write_lines(41, group);
        } else {
          for (const std::string& line : lines) write_line(41, line);
        }
        if (!at_stop) close_channel(41);
        close_all_channels(at_stop);
        EXPECT_TRUE(fx.dir().read("big.tor") == expected);
        struct stat st;
        ASSERT_EQ(::stat(fx.dir().file("big.tor").c_str(), &st), 0);
        // The blocks of the bytes, with room for the file system's own extent blocks.
        const auto size = static_cast<std::uint64_t>(st.st_size);
        EXPECT_LE(static_cast<std::uint64_t>(st.st_blocks) * 512, (size + 4095) / 4096 * 4096 + 16384);
        EXPECT_EQ(names_in(fx.dir()), std::set<std::string>{"big.tor"});
      }
    }
  }
}

TEST(ChannelsOutputs, ASymbolicLinkAsOutputNameStaysAndTheFileItNamesIsWritten) {
  ConsoleFixture fx;
  fs::create_directory(fx.dir().file("sub"));
  fx.dir().write("sub/real.tor", "old\n");
  ::chmod(fx.dir().file("sub/real.tor").c_str(), 0604);
  // A relative link target is resolved from the link's own folder. The chain leads from chain.tor
  // through link.tor to sub/real.tor, while dangling.tor names a file that does not exist yet.
  fs::create_symlink("sub/real.tor", fx.dir().file("link.tor"));
  fs::create_symlink("link.tor", fx.dir().file("chain.tor"));
  fs::create_symlink("sub/none.tor", fx.dir().file("dangling.tor"));
  open_output(41, fx.dir().file("chain.tor"));
  write_line(41, "through two links");
  open_output(40, fx.dir().file("dangling.tor"));
  write_line(40, "to a new file");
  close_all_channels(false);
  EXPECT_EQ(fx.dir().read("sub/real.tor"), "through two links\n");
  EXPECT_EQ(mode_of(fx.dir().file("sub/real.tor")), 0604u);
  EXPECT_EQ(fx.dir().read("sub/none.tor"), "to a new file\n");
  // The links' own text is read back, because replacing a link by a regular file would leave the
  // right content under the name but break the link.
  EXPECT_EQ(fs::read_symlink(fx.dir().file("chain.tor")), "link.tor");
  EXPECT_EQ(fs::read_symlink(fx.dir().file("link.tor")), "sub/real.tor");
  EXPECT_EQ(fs::read_symlink(fx.dir().file("dangling.tor")), "sub/none.tor");
  EXPECT_EQ(names_in(fx.dir()),
            (std::set<std::string>{"sub", "sub/real.tor", "sub/none.tor", "link.tor", "chain.tor", "dangling.tor"}));
}

TEST(ChannelsOutputs, AnInputThatAnOutputWouldReplaceIsRefusedAndTheOutputDropped) {
  struct Case {
    const char* what;
    const char* output;  // the name the output channel is opened with
    const char* input;   // the name the input channel is opened with
  };
  // "in.isp" holds data; "link" is a symbolic link to it and "hard" a second name.
  const Case cases[] = {
      {"same name", "in.isp", "in.isp"},
      {"output through a symbolic link", "link", "in.isp"},
      {"input through a symbolic link", "in.isp", "link"},
      {"output through a hard link", "hard", "in.isp"},
      {"input through a hard link", "in.isp", "hard"},
      {"file made by the output", "new.isp", "new.isp"},
      {"file made by the output through a link", "to_new", "new.isp"},
  };
  // The output is still open, or closed by the program and waiting for the end of
  // the run.
  for (const Case& c : cases) {
    for (bool closed : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (closed ? ", output closed" : ""));
      ConsoleFixture fx;
      fx.dir().write("in.isp", "data\n");
      fs::create_symlink("in.isp", fx.dir().file("link"));
      fs::create_hard_link(fx.dir().file("in.isp"), fx.dir().file("hard"));
      fs::create_symlink("new.isp", fx.dir().file("to_new"));
      const std::set<std::string> before = names_in(fx.dir());
      open_output(31, fx.dir().file(c.output));
      write_line(31, "output");
      flush_channel(31);
      if (closed) {
        close_channel(31);
        // Nor does another output go to that file.
        EXPECT_EQ(ConsoleFixture::stop_message([&] { open_output(33, fx.dir().file(c.output)); }),
                  "open failure, unit 33, file " + fx.dir().file(c.output));
      }
      EXPECT_EQ(ConsoleFixture::stop_message([&] { open_input(32, fx.dir().file(c.input)); }),
                "open failure, unit 32, file " + fx.dir().file(c.input));
      EXPECT_FALSE(channel_is_open(31));
      close_all_channels(true);
      EXPECT_EQ(fx.dir().read("in.isp"), "data\n");
      EXPECT_EQ(fx.dir().read("hard"), "data\n");
      EXPECT_EQ(names_in(fx.dir()), before);
    }
  }
}

TEST(ChannelsOutputs, AnOutputToAFileReadEarlierOrThatMayNotBeWrittenIsRefused) {
  ConsoleFixture fx;
  fx.dir().write("in", "one\n");
  open_input(32, fx.dir().file("in"));
  std::string line;
  read_line_or_stop(32, line);
  // The channel is closed before the output is opened, so the refusal rests on the file having
  // been read earlier in the run and not on its still being open.
  close_channel(32);
  EXPECT_EQ(ConsoleFixture::stop_message([&] { open_output(40, fx.dir().file("in")); }),
            "open failure, unit 40, file " + fx.dir().file("in"));
  EXPECT_EQ(fx.dir().read("in"), "one\n");
  EXPECT_EQ(ConsoleFixture::stop_message([&] { open_output(40, fx.dir().path()); }),
            "open failure, unit 40, file " + fx.dir().path());
  if (::geteuid() != 0) {  // a privileged run may write any file
    fx.dir().write("locked", "kept\n");
    ::chmod(fx.dir().file("locked").c_str(), 0444);
    EXPECT_EQ(ConsoleFixture::stop_message([&] { open_output(41, fx.dir().file("locked")); }),
              "open failure, unit 41, file " + fx.dir().file("locked"));
    EXPECT_EQ(fx.dir().read("locked"), "kept\n");
  }
  // The locked file was made only for an unprivileged run, so the expected names depend on the
  // same condition.
  std::set<std::string> left{"in"};
  if (::geteuid() != 0) left.insert("locked");
  EXPECT_EQ(names_in(fx.dir()), left);
}

// The stop an interrupt gives: its message and signal, "" when there was none.
std::string interrupt_of(const std::function<void()>& f) {
  try {
    f();
  } catch (const Stop& s) {
    // A stop of another kind gets its own prefix, so it cannot pass for the expected interrupt
    // text.
    if (s.kind() != Stop::Kind::Interrupted) return "other stop: " + s.message();
    return s.message() + " " + std::to_string(s.signal_number());
  }
  return "";
}

TEST(ChannelsOutputs, AnInterruptStopsTheRunAfterTheLineBeingWrittenOrAtTheNextRead) {
  ConsoleFixture fx("answer\n");
  fx.dir().write("a.tor", "old\n");
  open_output(41, fx.dir().file("a.tor"));
  write_line(41, "first");
  pending_interrupt = SIGTERM;
  EXPECT_EQ(interrupt_of([] { write_line(41, Line("second").nl().t("third")); }), "interrupted 15");
  EXPECT_EQ(interrupt_of([] { write_lines(41, "fourth\nfifth\n"); }), "interrupted 15");
  EXPECT_EQ(interrupt_of([] { write_lines(41, std::string(400 << 10, 'y') + "\n"); }), "interrupted 15");
  std::string line;
  EXPECT_EQ(interrupt_of([&] { read_line(CONSOLE_IN, line); }), "interrupted 15");
  EXPECT_EQ(interrupt_of([&] { open_input(32, fx.dir().file("a.tor")); }), "interrupted 15");
  pending_interrupt = 0;
  close_all_channels(true);
  EXPECT_EQ(fx.dir().read("a.tor"), "first\nsecond\nthird\nfourth\nfifth\n" + std::string(400 << 10, 'y') + "\n");
  EXPECT_EQ(names_in(fx.dir()), std::set<std::string>{"a.tor"});
}

// A write that fails, wherever it fails, drops every output of the run not yet in
// place, also one the program has closed: a file that existed keeps what it held,
// a file the run made is gone.  Only the channel that failed is named.
TEST(ChannelsOutputs, AWriteFailureDropsEveryOutputStillOpen) {
  const std::vector<std::pair<const char*, std::function<void()>>> failures = {
      {"a line that fills the buffer", [] { write_line(42, std::string(3 << 20, 'x')); }},
      {"lines written at once", [] { write_lines(42, std::string(400 << 10, 'x') + "\n"); }},
      {"a flush", [] { flush_channel(42); }},
      {"the close of its channel", [] { close_channel(42); }},
      {"the normal end", [] { close_all_channels(false); }},
  };
  for (const auto& [when, fail] : failures) {
    SCOPED_TRACE(when);
    ConsoleFixture fx;
    fx.dir().write("old.tor", "old\n");
    fx.dir().write("old.msh", "old\n");
    fx.dir().write("in.isp", "1 2 3\n");
    open_output(33, fx.dir().file("closed.tor"));
    open_output(34, fx.dir().file("old.msh"));
    for (int channel : {33, 34}) {
      write_line(channel, "done");
      close_channel(channel);
    }
    open_input(32, fx.dir().file("in.isp"));
    open_output(40, fx.dir().file("new.msh"));
    open_output(41, fx.dir().file("old.tor"));
    open_output(42, "/dev/full");
    for (int channel : {40, 41, 42}) write_line(channel, "written");
    flush_channel(40);
    EXPECT_EQ(ConsoleFixture::stop_message(fail), "write failure, unit 42, file /dev/full");
    close_all_channels(true);
    EXPECT_EQ(names_in(fx.dir()), (std::set<std::string>{"in.isp", "old.msh", "old.tor"}));
    EXPECT_EQ(fx.dir().read("old.tor"), "old\n");
    EXPECT_EQ(fx.dir().read("old.msh"), "old\n");
  }
}

// An interrupt that ends the run at once settles each output by the rule it was
// opened with: a generator's file holds what was written, a file that is to be
// replaced only when complete keeps what it held, and a new one is not made.
TEST(ChannelsOutputs, AnOutputEndedAtOnceFollowsItsRule) {
  ConsoleFixture fx;
  fx.dir().write("kept.tor", "old\n");
  fx.dir().write("whole.svg", "old\n");
  open_output(41, fx.dir().file("kept.tor"));
  write_line(41, "written");
  flush_channel(41);
  OutputFile whole, fresh;
  ASSERT_TRUE(open_output_file(fx.dir().file("whole.svg"), whole, Cut::KEEP_OLD, true));
  ASSERT_TRUE(open_output_file(fx.dir().file("fresh.svg"), fresh, Cut::KEEP_OLD, true));
  for (OutputFile* f : {&whole, &fresh}) ASSERT_TRUE(write_fully(fileno(f->file), "half"));
  settle_outputs_now();
  EXPECT_EQ(names_in(fx.dir()), (std::set<std::string>{"kept.tor", "whole.svg"}));
  EXPECT_EQ(fx.dir().read("kept.tor"), "written\n");
  EXPECT_EQ(fx.dir().read("whole.svg"), "old\n");
  drop_output_file(whole);
  drop_output_file(fresh);
  close_all_channels(true);
}

// A file written whole is in place only once complete: until then its name gives
// the old file, or none.
TEST(ChannelsOutputs, AFileWrittenWholeAppearsOnlyComplete) {
  ConsoleFixture fx;
  fx.dir().write("old.svg", "old\n");
  ASSERT_EQ(::chmod(fx.dir().file("old.svg").c_str(), 0640), 0);
  for (const char* name : {"old.svg", "new.svg"}) {
    SCOPED_TRACE(name);
    OutputFile f;
    ASSERT_TRUE(open_output_file(fx.dir().file(name), f, Cut::KEEP_OLD, true));
    std::string reason;
    ASSERT_TRUE(write_whole_output(f, "new\n", reason)) << reason;
    EXPECT_EQ(fx.dir().read(name), std::string(name) == "old.svg" ? "old\n" : "");
    EXPECT_EQ(fx.dir().exists(name), std::string(name) == "old.svg");
    ASSERT_TRUE(finish_output_file(f));
    EXPECT_EQ(fx.dir().read(name), "new\n");
  }
  EXPECT_EQ(mode_of(fx.dir().file("old.svg")), 0640u);
  EXPECT_EQ(names_in(fx.dir()), (std::set<std::string>{"new.svg", "old.svg"}));
  OutputFile full;
  ASSERT_TRUE(open_output_file("/dev/full", full, Cut::KEEP_OLD, true));
  std::string reason;
  EXPECT_FALSE(write_whole_output(full, "text", reason));
  EXPECT_EQ(reason, "write failure (No space left on device)");
}

}  // namespace outputs
