// The outputs of every program where they cannot be written: on a file system
// that is full, and over an existing file that the run may not write.
//
// A run that cannot write leaves the files as they were: every generator's output
// still open is dropped (an existing file keeps what it held, a new one is not
// made), each of tmomview's files and tmomsweep's manifest and commands is either
// as it was or complete, and what tmomsweep made for its members goes again when
// it cannot go on.  A read-only existing output is refused with "open failure" by
// every program.  The full file system is a small tmpfs that the test mounts (as
// root); the read-only case runs the program as an unprivileged user.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "run.h"

namespace fs = std::filesystem;

namespace {

constexpr std::size_t PAGE = 4096;

struct Output {
  const char* name;  // as the example's answer file names it
  int channel;
};

// One example run of a generator and the outputs it writes.
struct Case {
  const char* prog;
  const char* answers;
  std::vector<Output> outputs;
};

const std::vector<Case> CASES = {
    {"brenvik", "cup_crossed.ans", {{"cup_crossed.tor", 41}, {"cup_crossed.msh", 40}}},
    {"altrosk", "crossed.ans", {{"crossed.tor", 41}, {"crossed.msh", 40}}},
    {"pelvaro", "pelvaro.ans", {{"ground.msh", 40}}},
    {"sundrel", "helix_rh_taper_cup.ans", {{"helix_rh_taper_cup.tor", 41}, {"helix_rh_taper_cup.msh", 40}}},
    {"quenlot", "array.ans", {{"array.tor", 31}}},
    {"tmomjob", "all_objects.ans", {{"all_objects.tor", 41}}},
};

std::string replay(const std::string& answers) { return "1\n" + answers + "\n"; }

// The example's answer file with every output put into `folder`.
std::string outputs_into(const Case& c, const std::string& answers, const std::string& folder) {
  std::string out;
  for (const std::string& line : lines_of(answers)) {
    bool named = false;
    for (const Output& o : c.outputs) named = named || line == o.name;
    out += (named ? folder + "/" + line : line) + "\n";
  }
  return out;
}

// Everything in a folder and the folders in it, hidden names too: each file by
// its path from the folder with its content (the filler of a full file system by
// its size), each folder by its path and a slash.
std::map<std::string, std::string> contents(const std::string& folder) {
  std::map<std::string, std::string> all;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    const std::string name = e.path().lexically_relative(folder).string();
    if (e.is_directory())
      all[name + "/"] = "a folder";
    else
      all[name] = name == "filler" ? std::to_string(e.file_size()) + " bytes" : read_file(e.path().string());
  }
  return all;
}

// A small tmpfs mounted on the folder "full" of a test folder while it lives.
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const TempDir& dir, const char* size = "size=128k") : path_(dir.file("full")) {
    fs::create_directory(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, size) == 0;
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

  // Fills the file system up to `room` free bytes (a multiple of the page).
  void fill_but(std::size_t room) const {
    const int fd = ::open(file("filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    const std::string block(PAGE, 'f');
    std::size_t size = 0;
    while (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size())) size += block.size();
    ASSERT_GE(size, room);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size - room)), 0);
    ::close(fd);
    struct statvfs st {};
    ASSERT_EQ(::statvfs(path_.c_str(), &st), 0);
    ASSERT_EQ(st.f_bavail * st.f_frsize, room);
  }

 private:
  std::string path_;
  bool mounted_ = false;
};

#define SKIP_WITHOUT_MOUNT(small)                                                                   \
  if (!(small).mounted())                                                                           \
  GTEST_SKIP() << "a small tmpfs cannot be mounted here (it takes root): the full file system is " \
                  "not tried"

std::size_t in_pages(std::size_t bytes) { return (bytes + PAGE - 1) / PAGE * PAGE; }

// The free space to leave for a run whose outputs fill `sizes`: none, and just
// enough for each one of them alone, as long as not all fit.
std::set<std::size_t> rooms_too_small(const std::vector<std::size_t>& sizes) {
  std::size_t all = 0;
  for (std::size_t s : sizes) all += in_pages(s);
  std::set<std::size_t> rooms = {0};
  for (std::size_t s : sizes)
    if (in_pages(s) < all) rooms.insert(in_pages(s));
  return rooms;
}

}  // namespace

TEST(ProgramsOutputFaults, AGeneratorThatCannotWriteLeavesTheFilesAsTheyWere) {
  for (const Case& c : CASES) {
    // The sizes of the outputs of the run that can write.
    TempDir whole;
    copy_example(whole, c.prog);
    ASSERT_EQ(run_in(whole, c.prog, replay(c.answers)).status, 0) << c.prog;
    std::vector<std::size_t> sizes;
    for (const Output& o : c.outputs) sizes.push_back(whole.read(o.name).size());

    for (bool existing : {false, true}) {
      for (std::size_t room : rooms_too_small(sizes)) {
        SCOPED_TRACE(std::string(c.prog) + (existing ? ", existing outputs" : ", new outputs") + ", room " +
                     std::to_string(room));
        TempDir dir;
        SmallFileSystem small(dir);
        SKIP_WITHOUT_MOUNT(small);
        copy_example(dir, c.prog);
        dir.write(c.answers, outputs_into(c, dir.read(c.answers), "full"));
        if (existing)
          for (const Output& o : c.outputs) dir.write(std::string("full/") + o.name, std::string("old ") + o.name + "\n");
        small.fill_but(room);
        const std::map<std::string, std::string> before = contents(dir.file("full"));
        const RunResult r = run_in(dir, c.prog, replay(c.answers));
        EXPECT_EQ(r.status, 1);
        std::set<std::string> named;
        for (const Output& o : c.outputs)
          named.insert(std::string(c.prog) + ": error: write failure, unit " + std::to_string(o.channel) +
                       ", file full/" + o.name + "\n");
        EXPECT_TRUE(named.count(r.err)) << r.err;
        EXPECT_EQ(contents(dir.file("full")), before);
      }
    }
  }
}

namespace {

// A run of tmomview or tmomsweep, whose own files are each written whole, with
// the outputs in the folder "full"; it runs in a folder that holds the example
// model of brenvik (written) and the template of a sweep over its dipole length.
struct WholeFilesRun {
  const char* prog;
  std::vector<std::string> args;
  std::vector<std::string> outputs;  // the files the program writes itself, under "full"
  const char* quote;                 // around the name in the diagnostic
  bool existing;                     // whether the outputs may exist before the run
};

const std::vector<WholeFilesRun> WHOLE_FILES_RUNS = {
    {"tmomview", {"--vtu", "full/m.vtu", "--svg", "full/m.svg", "cup_crossed.tor"}, {"m.vtu", "m.svg"}, "", true},
    {"tmomview", {"--scatterers", "full/e.sca", "cup_crossed.tor"}, {"e.sca"}, "'", true},
    // The members' folders are made and their files written before the manifest.
    {"tmomsweep", {"--out", "full/sweep", "--param", "length=90,95", "brenvik", "t.ans"},
     {"sweep/sweep.csv", "sweep/sweep.json"}, "", false},
    // The folders prepared for the commands go again when the commands cannot be written.
    {"tmomsweep", {"--out", "sweep", "--emit-commands", "full/c.txt", "--param", "length=90,95", "brenvik", "t.ans"},
     {"c.txt"}, "", true},
};

void prepare_whole_files_run(const TempDir& dir) {
  copy_example(dir, "brenvik");
  ASSERT_EQ(run_in(dir, "brenvik", replay("cup_crossed.ans")).status, 0);
  std::string tmpl = dir.read("cup_crossed.ans");
  const std::size_t at = tmpl.find("\n95 ");
  ASSERT_NE(at, std::string::npos);
  dir.write("t.ans", tmpl.replace(at + 1, 2, "{length}"));
}

// The names at the top of a folder.
std::set<std::string> names_in(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
  return names;
}

}  // namespace

// The files of tmomview's model, and tmomsweep's manifest, are replaced together
// or not at all; the first write that fails is named, and a file of tmomview not
// written after it says so.  What tmomsweep's members wrote before its manifest
// stays; a sweep that cannot prepare its members, or write its commands, takes
// away what it made.
TEST(ProgramsOutputFaults, WholeFilesThatCannotBeWrittenLeaveTheFilesAsTheyWere) {
  for (const WholeFilesRun& v : WHOLE_FILES_RUNS) {
    // What the run writes where it can: its outputs, and what else it leaves in
    // "full" (the space it needs before its outputs).
    TempDir whole;
    prepare_whole_files_run(whole);
    fs::create_directory(whole.file("full"));
    const RunResult written = run_in(whole, v.prog, "", v.args);
    ASSERT_EQ(written.status, 0) << written.err;
    std::vector<std::size_t> sizes;
    for (const std::string& o : v.outputs) sizes.push_back(whole.read("full/" + o).size());
    std::map<std::string, std::string> rest = contents(whole.file("full"));
    for (const std::string& o : v.outputs) rest.erase(o);
    std::size_t base = 0;
    for (const auto& [name, text] : rest)
      if (name.back() != '/') base += in_pages(text.size());
    std::set<std::size_t> rooms = {0};
    for (std::size_t room : rooms_too_small(sizes)) rooms.insert(base + room);

    for (bool existing : {false, true}) {
      if (existing && !v.existing) continue;
      for (std::size_t room : rooms) {
        SCOPED_TRACE(std::string(v.prog) + " " + v.outputs[0] + (existing ? ", existing outputs" : ", new outputs") +
                     ", room " + std::to_string(room));
        TempDir dir;
        SmallFileSystem small(dir);
        SKIP_WITHOUT_MOUNT(small);
        prepare_whole_files_run(dir);
        if (existing)
          for (const std::string& o : v.outputs) dir.write("full/" + o, "old " + o + "\n");
        small.fill_but(room);
        std::map<std::string, std::string> after = contents(dir.file("full"));
        if (room >= base) after.insert(rest.begin(), rest.end());
        const std::set<std::string> names = names_in(dir.path());
        const RunResult r = run_in(dir, v.prog, "", v.args);
        EXPECT_EQ(r.status, 1);
        const std::vector<std::string> lines = lines_of(r.err);
        ASSERT_FALSE(lines.empty());
        std::set<std::string> first;
        for (const std::string& o : v.outputs)
          first.insert(std::string(v.prog) + ": error: cannot write " + v.quote + "full/" + o + v.quote +
                       ": write failure (No space left on device)");
        if (room < base)
          EXPECT_EQ(lines[0], "tmomsweep: error: cannot write full/sweep/1/answers.txt: write failure (No space left on device)");
        else
          EXPECT_TRUE(first.count(lines[0])) << lines[0];
        for (std::size_t k = 1; k < lines.size(); ++k)
          EXPECT_NE(lines[k].find(": not written, since the write of full/"), std::string::npos) << lines[k];
        EXPECT_EQ(contents(dir.file("full")), after);
        EXPECT_EQ(names_in(dir.path()), names);
      }
    }
  }
}

// A view of a large model goes to its file in pieces as it is made: when the
// file system fills after the first pieces, the old file stays as it was and
// the new file beside it goes; a new name is not made.
TEST(ProgramsOutputFaults, AViewWrittenInPiecesThatCannotBeFinishedLeavesTheFileAsItWas) {
  // 12,000 wires of three points: a VTK file in ASCII of about 2 MiB, 1 MiB a piece.
  std::string tor = "g  coor_sys\n(\n  origin : struct(x: 0.0 m, y: 0.0 m, z: 0.0 m)\n)\n \n";
  for (int k = 0; k < 12000; ++k) {
    const std::string x = std::to_string(k) + ".5";
    tor += "w" + std::to_string(k) + "  piecewise_straight_wire\n(\n  coor_sys : ref(g),\n  nodes : sequence(struct(x: " + x +
           " mm, y: 0.0 mm, z: 0.0 mm), struct(x: " + x + " mm, y: 0.0 mm, z: 1.0 mm), struct(x: " + x +
           " mm, y: 0.0 mm, z: 2.0 mm))\n)\n \n";
  }
  TempDir whole;
  whole.write("big.tor", tor);
  fs::create_directory(whole.file("full"));
  ASSERT_EQ(run_in(whole, "tmomview", "", {"--vtu", "full/m.vtu", "big.tor"}).status, 0);
  const std::size_t size = whole.read("full/m.vtu").size();
  ASSERT_GT(size, std::size_t{3} << 20 >> 1);
  for (bool existing : {false, true}) {
    SCOPED_TRACE(existing ? "existing file" : "new file");
    TempDir dir;
    SmallFileSystem small(dir, "size=4m");
    SKIP_WITHOUT_MOUNT(small);
    dir.write("big.tor", tor);
    if (existing) dir.write("full/m.vtu", "old m.vtu\n");
    small.fill_but(in_pages(size) - (std::size_t{1} << 19));  // half a MiB short of the whole
    const std::map<std::string, std::string> before = contents(dir.file("full"));
    const RunResult r = run_in(dir, "tmomview", "", {"--vtu", "full/m.vtu", "big.tor"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tmomview: error: cannot write full/m.vtu: write failure (No space left on device)\n");
    EXPECT_EQ(contents(dir.file("full")), before);
  }
}

namespace {

// The unprivileged user of the read-only case, when the tests run as root.
constexpr const char* NOBODY = "65534";

// Runs a built program in `dir` as a user who may not write a read-only file:
// the test's own user when it is not root, otherwise an unprivileged one, to whom
// the folder is handed (with a copy of the program, and of the program `beside`
// that it runs, wherever the build is), but for the files named in `not_handed`.
RunResult run_unprivileged(const TempDir& dir, const std::string& prog, const std::string& console,
                           const std::vector<std::string>& args, const std::set<std::string>& not_handed = {},
                           const char* beside = nullptr) {
  if (::geteuid() != 0) return run_in(dir, prog, console, args);
  const std::string bin = dir.file(".bin");
  fs::create_directory(bin);
  fs::copy_file(std::string(TMOM_BIN_DIR) + "/" + prog, bin + "/" + prog);
  if (beside) fs::copy_file(std::string(TMOM_BIN_DIR) + "/" + beside, bin + "/" + beside);
  const uid_t nobody = static_cast<uid_t>(std::stoul(NOBODY));
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
    if (not_handed.count(e.path().filename().string())) continue;
    EXPECT_EQ(::lchown(e.path().c_str(), nobody, nobody), 0) << e.path();
  }
  EXPECT_EQ(::chown(dir.path().c_str(), nobody, nobody), 0);
  dir.write(".console", console);
  std::string cmd = std::string("cd '") + dir.path() + "' && setpriv --reuid=" + NOBODY + " --regid=" + NOBODY +
                    " --clear-groups .bin/" + prog;
  for (const std::string& a : args) cmd += " '" + a + "'";
  cmd += " < .console > .stdout 2> .stderr";
  const int rc = std::system(cmd.c_str());
  RunResult r;
  r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  r.out = dir.read(".stdout");
  r.err = dir.read(".stderr");
  for (const char* name : {".console", ".stdout", ".stderr"}) fs::remove(dir.file(name));
  fs::remove_all(bin);
  return r;
}

bool can_drop_privileges() {
  return ::geteuid() != 0 || std::system("setpriv --reuid=65534 --regid=65534 --clear-groups true 2>/dev/null") == 0;
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

}  // namespace

TEST(ProgramsOutputFaults, AReadOnlyOutputIsRefusedByEveryProgram) {
  if (!can_drop_privileges()) GTEST_SKIP() << "setpriv cannot run a program as an unprivileged user here";
  for (const Case& c : CASES) {
    for (const Output& o : c.outputs) {
      SCOPED_TRACE(std::string(c.prog) + " " + o.name);
      TempDir dir;
      copy_example(dir, c.prog);
      dir.write(o.name, "old\n");
      ASSERT_EQ(::chmod(dir.file(o.name).c_str(), 0444), 0);
      const RunResult r = run_unprivileged(dir, c.prog, replay(c.answers), {});
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, std::string(c.prog) + ": error: open failure, unit " + std::to_string(o.channel) + ", file " +
                           o.name + "\n");
      EXPECT_EQ(dir.read(o.name), "old\n");
      EXPECT_EQ(mode_of(dir.file(o.name)), 0444u);
    }
  }
  struct WholeFileOutput {
    const char* prog;
    const char* beside;  // a program it runs, found beside it
    std::vector<std::string> args;
    const char* quoted;  // the name in the diagnostic
  };
  const WholeFileOutput outputs[] = {
      {"tmomview", nullptr, {"--svg", "read.only", "cup_crossed.tor"}, "read.only"},
      {"tmomview", nullptr, {"--vtu", "read.only", "cup_crossed.tor"}, "read.only"},
      {"tmomview", nullptr, {"--scatterers", "read.only", "cup_crossed.tor"}, "'read.only'"},
      // The folders prepared for the commands go again.
      {"tmomsweep", "brenvik", {"--emit-commands", "read.only", "--param", "length=90,95", "brenvik", "t.ans"},
       "read.only"},
  };
  for (const WholeFileOutput& o : outputs) {
    SCOPED_TRACE(std::string(o.prog) + " " + o.args[0]);
    TempDir dir;
    prepare_whole_files_run(dir);
    dir.write("read.only", "old\n");
    ASSERT_EQ(::chmod(dir.file("read.only").c_str(), 0444), 0);
    const std::set<std::string> names = names_in(dir.path());
    const RunResult r = run_unprivileged(dir, o.prog, "", o.args, {}, o.beside);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string(o.prog) + ": error: cannot write " + o.quoted + ": open failure (Permission denied)\n");
    EXPECT_EQ(dir.read("read.only"), "old\n");
    EXPECT_EQ(mode_of(dir.file("read.only")), 0444u);
    EXPECT_EQ(names_in(dir.path()), names);
  }
}

// An unprivileged run replaces a file of another user that it may write: the new
// file is the run's own, so it does not carry the set-user-ID bit of the old
// owner, nor the set-group-ID bit of a group the run is no member of.
TEST(ProgramsOutputFaults, AReplacedFileOfAnotherUserLosesItsSetIdBits) {
  if (::geteuid() != 0) GTEST_SKIP() << "the file of another user takes root to make";
  if (!can_drop_privileges()) GTEST_SKIP() << "setpriv cannot run a program as an unprivileged user here";
  TempDir dir;
  copy_example(dir, "tmomjob");
  dir.write("all_objects.tor", "old\n");
  ASSERT_EQ(::chmod(dir.file("all_objects.tor").c_str(), 06666), 0);
  const RunResult r = run_unprivileged(dir, "tmomjob", replay("all_objects.ans"), {}, {"all_objects.tor"});
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat st {};
  ASSERT_EQ(::stat(dir.file("all_objects.tor").c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0666u);
  EXPECT_NE(dir.read("all_objects.tor"), "old\n");
}
