// A large TOR file read in pieces at the same time: the file is cut where an
// object's header line follows the end of an object, each piece is read on a
// thread into a model of its own by the same functions as a whole file, and the
// pieces are merged in the order of the file.  A piece read clean from a cut to
// the next gives exactly the objects a reading from the start gives there: the
// reader reaches that cut between two objects, on the same line.  Any doubt (a
// finding, an object left open, a kind the merge does not take) and the file
// is read from its start on this thread.
#include <malloc.h>
#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <tuple>
#include <type_traits>

#include "model.h"
#include "tasks.h"

namespace model {

struct Model::Piece {
  std::uint64_t begin = 0, end = 0;   // bytes of the file
  std::uint32_t line = 1, end_line = 1;  // the lines of its first byte and of its end
  std::unique_ptr<Model> model;
  std::vector<LineMark> marks;
  bool clean = false;
  bool done = false;
  std::exception_ptr error;
};

namespace {

constexpr std::size_t CUT_WINDOW = std::size_t{64} << 10;
// A piece's names: their chunks go to the model of the file, each a little
// more than a piece's names need.
constexpr std::size_t PIECE_NAMES = std::size_t{4} << 10;
constexpr std::size_t COUNT_BLOCK = std::size_t{64} << 10;

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// The first byte of a header: no blank and none of the punctuation of members.
bool header_start(char c) {
  return !blank(c) && c != '\n' && c != ',' && c != '(' && c != ')' && c != ':' && c != '"';
}

// The first line from `from` on (within a window) that may begin an object: it
// follows a line ")" and blank lines.  0 when the window holds none.
std::uint64_t find_cut(FileText& text, std::uint64_t from) {
  std::string bytes(CUT_WINDOW, '\0');
  std::string reason;
  const long n = text.read_block(bytes.data(), bytes.size(), from, reason);
  if (n <= 0) return 0;
  const std::string_view s(bytes.data(), static_cast<std::size_t>(n));
  for (std::size_t at = s.find("\n)"); at != std::string_view::npos; at = s.find("\n)", at + 1)) {
    std::size_t q = at + 2;
    while (q < s.size() && blank(s[q])) ++q;
    if (q >= s.size() || s[q] != '\n') continue;
    std::size_t line = q + 1;
    for (;;) {  // past blank lines
      std::size_t r = line;
      while (r < s.size() && blank(s[r])) ++r;
      if (r >= s.size()) return 0;
      if (s[r] != '\n') break;
      line = r + 1;
    }
    if (header_start(s[line])) return from + line;
  }
  return 0;
}

// The line ends in bytes [begin, end) of a file; false when it cannot be read.
bool count_lines(FileText& text, std::uint64_t begin, std::uint64_t end, std::uint64_t& count) {
  std::string bytes(COUNT_BLOCK, '\0');
  std::string reason;
  count = 0;
  for (std::uint64_t at = begin; at < end;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(COUNT_BLOCK, end - at));
    const long n = text.read_block(bytes.data(), want, at, reason);
    if (n <= 0) return false;
    count += static_cast<std::uint64_t>(std::count(bytes.data(), bytes.data() + n, '\n'));
    at += static_cast<std::uint64_t>(n);
  }
  return true;
}

// The whole pages of memory in [begin, end), given back to the system: their
// values are not wanted again (they read as zeros).
void give_back(const void* begin, const void* end) {
#if defined(__linux__)
  static const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
  const std::uintptr_t from = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
  const std::uintptr_t to = reinterpret_cast<std::uintptr_t>(end) & ~(page - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
#else
  (void)begin;
  (void)end;
#endif
}

// The items of a piece's list after those of the model's, taken block by block,
// each block's memory in the piece given back once it is copied: the items of a
// piece of many megabytes are not held twice.  The piece's list goes.
template <typename T>
void append_list(std::vector<T>& to, std::vector<T>& from) {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  const std::size_t block = std::max<std::size_t>(1, (std::size_t{64} << 10) / sizeof(T));
  for (std::size_t at = 0; at < from.size(); at += block) {
    const std::size_t n = std::min(block, from.size() - at);
    to.insert(to.end(), from.begin() + static_cast<std::ptrdiff_t>(at),
              from.begin() + static_cast<std::ptrdiff_t>(at + n));
    if (from.size() > block) give_back(from.data(), from.data() + at + n);
  }
  std::vector<T>().swap(from);
}

unsigned thread_count(unsigned wanted) {
  if (wanted > 0) return wanted;
  return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

// Where a file is cut, and the line of each cut: false when it is not worth it
// or cannot be done.
bool plan_pieces(FileText& text, std::uint64_t piece_size, unsigned threads, std::vector<Model::Piece>& pieces) {
  const std::uint64_t size = text.size();
  const std::uint64_t count = std::min<std::uint64_t>(size / std::max<std::uint64_t>(piece_size, 1), 4096);
  if (count < 2) return false;
  std::vector<std::uint64_t> cuts(count, 0);
  std::vector<std::function<void()>> tasks;
  const unsigned lanes = std::min<unsigned>(threads, static_cast<unsigned>(count));
  for (unsigned t = 0; t < lanes; ++t)
    tasks.emplace_back([&, t] {
      for (std::uint64_t k = 1 + t; k < count; k += lanes) cuts[k] = find_cut(text, size / count * k);
    });
  run_tasks(tasks, true);
  std::vector<std::uint64_t> starts{0};
  for (std::uint64_t k = 1; k < count; ++k)
    if (cuts[k] > starts.back()) starts.push_back(cuts[k]);
  if (starts.size() < 2) return false;
  pieces.resize(starts.size());
  for (std::size_t k = 0; k < starts.size(); ++k) {
    pieces[k].begin = starts[k];
    pieces[k].end = k + 1 < starts.size() ? starts[k + 1] : size;
  }
  std::vector<std::uint64_t> lines(pieces.size(), 0);
  std::vector<char> read(pieces.size(), 0);
  tasks.clear();
  for (unsigned t = 0; t < lanes; ++t)
    tasks.emplace_back([&, t] {
      for (std::size_t k = t; k < pieces.size(); k += lanes)
        read[k] = count_lines(text, pieces[k].begin, pieces[k].end, lines[k]) ? 1 : 0;
    });
  run_tasks(tasks, true);
  std::uint64_t line = 1;
  for (std::size_t k = 0; k < pieces.size(); ++k) {
    if (!read[k]) return false;
    pieces[k].line = static_cast<std::uint32_t>(line);
    line += lines[k];
    if (line > 0xFFFFFFF0u) return false;
    pieces[k].end_line = static_cast<std::uint32_t>(line);
  }
  return true;
}

// The threads that read pieces, as far ahead of the merge as the window lets
// them; every one has ended once this is gone.
class PieceReaders {
 public:
  PieceReaders(std::vector<Model::Piece>& pieces, std::size_t window, std::uint64_t piece_size,
               std::function<void(Model::Piece&)> read)
      : pieces_(pieces), window_(window), read_(std::move(read)), started_(pieces.size(), 0) {
    // The pieces far larger than the others (an object of many megabytes, which
    // is never cut) are read first, beside the others: they take longest.
    for (std::size_t k = 0; k < pieces.size(); ++k)
      if (pieces[k].end - pieces[k].begin >= LARGE * piece_size) large_.push_back(k);
  }
  PieceReaders(const PieceReaders&) = delete;
  PieceReaders& operator=(const PieceReaders&) = delete;
  ~PieceReaders() { stop(); }

  // False when no thread could be started.
  bool start(unsigned threads) {
    try {
      for (unsigned t = 0; t < threads; ++t) threads_.emplace_back([this] { run(); });
    } catch (const std::system_error&) {
      // Fewer threads: those started read every piece.
    }
    return !threads_.empty();
  }
  // Waits for piece k to be read.
  Model::Piece& wait(std::size_t k) {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return pieces_[k].done; });
    return pieces_[k];
  }
  // Pieces before k are merged: their room goes to the next.
  void merged(std::size_t k) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      merged_ = k;
    }
    room_.notify_one();
  }
  void stop() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    room_.notify_all();
    for (std::thread& t : threads_) t.join();
    threads_.clear();
  }

 private:
  void run() {
    for (;;) {
      std::size_t k = 0;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        if (next_large_ < large_.size() && next_large_ < LARGE_AHEAD) {
          k = large_[next_large_++];
        } else {
          room_.wait(lock, [&] {
            while (next_ < pieces_.size() && started_[next_]) ++next_;
            return stop_ || next_ >= pieces_.size() || next_ < merged_ + window_;
          });
          if (stop_ || next_ >= pieces_.size()) return;
          k = next_++;
        }
        started_[k] = 1;
      }
      Model::Piece& piece = pieces_[k];
      try {
        read_(piece);
      } catch (...) {
        piece.error = std::current_exception();
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        piece.done = true;
      }
      done_.notify_one();  // only the merge waits for it
    }
  }

  std::vector<Model::Piece>& pieces_;
  const std::size_t window_;
  std::function<void(Model::Piece&)> read_;
  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable done_;  // a piece is read
  std::condition_variable room_;  // a piece is merged, or the readers stop
  std::size_t next_ = 0, merged_ = 0;
  bool stop_ = false;
  static constexpr std::uint64_t LARGE = 16;  // times the size of a piece
  static constexpr std::size_t LARGE_AHEAD = 4;  // the large pieces read ahead of their turn
  std::vector<std::size_t> large_;
  std::size_t next_large_ = 0;
  std::vector<char> started_;
};

}  // namespace

// A piece read into this (empty) model, with the file as its file 0: clean
// when it read to its end between objects, on the line its end has, with no
// finding and nothing that take_piece does not take.
bool Model::read_piece(FileText& text, Piece& piece, BlockLimits limits) {
  files.resize(1);
  names_pool_ = NamePool(PIECE_NAMES);
  bool failed = false, errors = false;
  const BlockSource source = [&](char* to, std::size_t size, std::uint64_t at) -> long {
    if (at >= piece.end) return 0;
    std::string reason;
    const long n =
        text.read_block(to, static_cast<std::size_t>(std::min<std::uint64_t>(size, piece.end - at)), at, reason);
    if (n < 0) failed = true;
    return n;
  };
  const ItemHandler on_item = [&](const TorObject& tor, const Value& sequence, const Value& item) {
    add_item(0, tor, sequence, item);
  };
  const ErrorHandler on_error = [&](const SyntaxError&) { errors = true; };
  const auto on_object = [&](const TorObject& tor) { add_object(0, tor); };
  const std::function<void()> on_again = [&] { drop_failed_items(); };
  TorReader reader;
  reader.start_at(piece.begin, piece.line);
  SyntaxError error;
  const bool ok = reader.read(source, on_object, error, on_item, on_error, on_again, limits, &piece.marks);
  return ok && !errors && !failed && reader.line_reached() == piece.end_line && findings.empty() &&
         types_.empty() && other_refs.empty();
}

// The objects and lists of a piece read clean, after those of this model.
void Model::take_piece(Model& piece, std::uint32_t file) {
  const auto first_object = static_cast<std::uint32_t>(objects.size());
  const auto first_point = static_cast<std::uint32_t>(wire_points.size());
  const auto first_feed = static_cast<std::uint32_t>(feeds.size());
  std::vector<std::uint32_t> frame_of_piece(piece.frames.size());
  for (std::size_t f = 0; f < piece.frames.size(); ++f) frame_of_piece[f] = frame_named(piece.frames[f].name);
  for (std::size_t f = 0; f < piece.frames.size(); ++f) {
    Frame& slot = frames[frame_of_piece[f]];
    if (piece.frames[f].object < 0 || slot.object >= 0) continue;
    const std::uint32_t uses = slot.uses;
    slot = piece.frames[f];
    slot.object += static_cast<std::int32_t>(first_object);
    slot.uses = uses;
  }
  const std::uint32_t first_item[] = {
      static_cast<std::uint32_t>(mesh_uses.size()), static_cast<std::uint32_t>(wires.size()),
      static_cast<std::uint32_t>(wires.size()), 0, 0, static_cast<std::uint32_t>(clusters.size()),
      static_cast<std::uint32_t>(generators.size()), static_cast<std::uint32_t>(frequency_ranges.size()),
      static_cast<std::uint32_t>(moms.size()), static_cast<std::uint32_t>(cuts.size()), 0};
  for (FarLine f : piece.far_coor_sys_lines_) far_coor_sys_lines_.push_back(FarLine{f.object + first_object, f.line});
  for (Object o : piece.objects) {
    o.file = file;
    if (o.frame >= 0) o.frame = static_cast<std::int32_t>(frame_of_piece[static_cast<std::size_t>(o.frame)]);
    if (is_coordinate_system(o.kind))
      o.item = frame_of_piece[o.item];
    else
      o.item += first_item[static_cast<std::size_t>(o.kind)];
    objects.push_back(o);
  }
  for (Wire w : piece.wires) {
    w.object += first_object;
    w.first += first_point;
    wires.push_back(w);
  }
  if (!piece.point_radii.empty()) {
    point_radii.resize(first_point, -1);
    point_radii.insert(point_radii.end(), piece.point_radii.begin(), piece.point_radii.end());
  }
  append_list(wire_points, piece.wire_points);
  for (VoltageGenerator g : piece.generators) {
    g.object += first_object;
    g.first += first_feed;
    generators.push_back(g);
  }
  append_list(feeds, piece.feeds);
  for (Cluster& c : piece.clusters) {
    c.object += first_object;
    clusters.push_back(std::move(c));
  }
  for (FrequencyRange& r : piece.frequency_ranges) {
    r.object += first_object;
    frequency_ranges.push_back(std::move(r));
  }
  for (Mom m : piece.moms) {
    m.object += first_object;
    moms.push_back(m);
  }
  for (SphericalCut& c : piece.cuts) {
    c.object += first_object;
    cuts.push_back(std::move(c));
  }
  for (PendingMesh pm : piece.pending_meshes_) {
    pm.use += first_item[static_cast<std::size_t>(Kind::TabulatedMesh)];
    pm.file = file;
    pending_meshes_.push_back(std::move(pm));
  }
  for (MeshUse& use : piece.mesh_uses) {
    use.object += static_cast<std::int32_t>(first_object);
    mesh_uses.push_back(std::move(use));
  }
  for (CoorSysRef r : piece.coor_sys_refs)
    coor_sys_refs.push_back(CoorSysRef{r.object + first_object, frame_of_piece[r.frame], r.line});
  files[file].objects += piece.files[0].objects;
  names_pool_.take(std::move(piece.names_pool_));
  last_frame_valid_ = false;
}

// A large file read in pieces on threads; false (and the model as it was) when
// it is to be read from its start instead.
bool Model::read_in_pieces(std::uint32_t index) {
  if (!piece_limits.on) return false;
  const unsigned threads = thread_count(piece_limits.threads);
  FileText& text = files[index].text;
  std::vector<Piece> pieces;
  if (threads < 2 || !plan_pieces(text, piece_limits.piece, threads, pieces)) return false;
  // What the merge changes, to go back to.
  const std::vector<Frame> frames_before = frames;
  const auto lists = std::tie(objects, wires, wire_points, point_radii, generators, feeds, clusters, frequency_ranges,
                              moms, cuts, coor_sys_refs, mesh_uses, pending_meshes_, far_coor_sys_lines_);
  const auto sizes = std::apply([](const auto&... list) { return std::array{list.size()...}; }, lists);
  const BlockLimits limits{std::min<std::size_t>(block_limits.margin, std::size_t{16} << 10),
                           std::min<std::size_t>(block_limits.block, std::size_t{64} << 10)};
  PieceReaders readers(pieces, std::size_t{threads}, piece_limits.piece, [&text, limits](Piece& piece) {
    piece.model = std::make_unique<Model>(FileReader{});
    piece.clean = piece.model->read_piece(text, piece, limits);
    if (!piece.clean) piece.model.reset();
  });
  if (!readers.start(threads)) return false;
  std::vector<LineMark> marks;
  bool clean = true;
  for (std::size_t k = 0; k < pieces.size() && clean; ++k) {
    Piece& piece = readers.wait(k);
    if (piece.error) {
      readers.stop();
      // Out of memory beside the other pieces: the reading from the start
      // needs less at once (and says so, when it runs out as well).
      try {
        std::rethrow_exception(piece.error);
      } catch (const std::bad_alloc&) {
        clean = false;
        break;
      }
    }
    clean = piece.clean;
    if (!clean) break;
    take_piece(*piece.model, index);
    for (const LineMark& m : piece.marks)
      if (marks.empty() || marks.back().line < m.line) marks.push_back(m);
    piece.model.reset();
    std::vector<LineMark>().swap(piece.marks);
    readers.merged(k + 1);
  }
  readers.stop();
  if (!clean) {
    for (std::size_t f = frames_before.size(); f < frames.size(); ++f) frame_by_name.erase(frames[f].name);
    frames = frames_before;
    std::apply(
        [&sizes](auto&... list) {
          std::size_t k = 0;
          (list.resize(sizes[k++]), ...);
        },
        lists);
    files[index].objects = 0;
    last_frame_valid_ = false;
    return false;
  }
  files[index].marks = std::move(marks);
  ++files_read_in_pieces;
#if defined(__GLIBC__)
  // What the pieces held, freed, stays with the threads' heaps unless given back.
  malloc_trim(0);
#endif
  return true;
}

}  // namespace model
