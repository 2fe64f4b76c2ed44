// Voltage generators: every feed of every element placed in array_coor_sys and
// driven by the element excitation times the feed's normalised weight.
#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "channels.h"
#include "dialogue.h"
#include "elemfile.h"
#include "f32.h"
#include "fields.h"
#include "freeform.h"
#include "quenlot.h"
#include "rotation.h"
#include "stop.h"
#include "text_tools.h"

namespace {

// 10 raised to the 32-bit quotient dB / divisor.
float power_of_ten(float db, double divisor) { return f32::pow(10.0, f32::d(f32::r(f32::d(db) / divisor))); }

// A complex value given by its amplitude in dB and its phase in degrees:
// 10^(dB/20) (cos phase, sin phase), each part rounded.
struct Phasor {
  float re = 0.0f;
  float im = 0.0f;
};
Phasor from_db_and_phase(float db, float degrees) {
  const float magnitude = power_of_ten(db, 20.0);
  const double angle = f32::d(degrees) * f32::d(f32::DEG);
  return {f32::r(f32::d(magnitude) * f32::d(f32::cos(angle))),
          f32::r(f32::d(magnitude) * f32::d(f32::sin(angle)))};
}

// Asks the feeds of one cycle and fills their weights.
void ask_feeds(ArrayRun& run) {
  const int count = run.feeds;
  const std::string position_prompt =
      Line(" Enter unrotated and element centered").t(" generator position ").A(2, run.unit_label).t(" ").str();
  float power_sum = 0.0f;
  for (int g = 1; g <= count; ++g) {
    if (run.feed_table.size() < static_cast<std::size_t>(g)) run.feed_table.emplace_back();
    Feed& feed = run.feed_table[static_cast<std::size_t>(g) - 1];
    ask_numbers(position_prompt, {feed.local[0], feed.local[1], feed.local[2]});
    if (count >= 2) {
      ask_numbers(" Enter multiple feed amplitude dB, phase ", {run.feed_amplitude, run.feed_phase});
      const Phasor weight = from_db_and_phase(run.feed_amplitude, run.feed_phase);
      feed.weight_re = weight.re;
      feed.weight_im = weight.im;
      power_sum = f32::r(f32::d(power_sum) + f32::d(power_of_ten(run.feed_amplitude, 10.0)));
    }
  }
  if (count >= 2) {
    // The weights together carry a power of 1.
    const float norm = f32::sqrt(f32::d(power_sum));
    for (int g = 0; g < count; ++g) {
      Feed& feed = run.feed_table[static_cast<std::size_t>(g)];
      feed.weight_re = f32::r(f32::d(feed.weight_re) / f32::d(norm));
      feed.weight_im = f32::r(f32::d(feed.weight_im) / f32::d(norm));
    }
  } else {
    run.feed_table[0].weight_re = 1.0f;
    run.feed_table[0].weight_im = 0.0f;
  }
}

// What an element's feed entries are computed from: its record and its excitation.
struct ElementInput {
  ElementRecord element;
  float amplitude = 0.0f;  // dB
  float phase = 0.0f;      // degrees
};

// The five values of every feed entry of one element (x, y, z, amplitude, phase
// per feed), from the feed table of the cycle.
void compute_entries(const std::vector<Feed>& feeds, int count, const ElementInput& in, float* values) {
  const ElementRecord& e = in.element;
  const Phasor excitation = from_db_and_phase(in.amplitude, in.phase);
  float rotation[9];
  grasp_rotation(e.theta, e.phi, e.psi, rotation);
  const float origin[3] = {e.x, e.y, e.z};
  const GraspPlacement placement(rotation, origin);
  for (int g = 0; g < count; ++g) {
    const Feed& feed = feeds[static_cast<std::size_t>(g)];
    float* v = values + 5 * static_cast<std::size_t>(g);
    placement.place(feed.local, v);
    const float v_re = f32::r(f32::d(excitation.re) * f32::d(feed.weight_re) -
                              f32::d(excitation.im) * f32::d(feed.weight_im));
    const float v_im = f32::r(f32::d(excitation.im) * f32::d(feed.weight_re) +
                              f32::d(excitation.re) * f32::d(feed.weight_im));
    v[3] = f32::sqrt(f32::d(v_re) * f32::d(v_re) + f32::d(v_im) * f32::d(v_im));
    v[4] = f32::r(f32::d(f32::atan2(f32::d(v_im), f32::d(v_re))) / f32::d(f32::DEG));
  }
}

// The feed entries of a cycle: every entry has the same layout, only its five
// values change, and the entries of one element, one after another, go out
// together to the console and to the TOR file.
class EntryWriter {
 public:
  explicit EntryWriter(const ArrayRun& run) : feeds_(run.feeds) {
    const std::string& u = run.unit_label;
    for (int g = 0; g < feeds_; ++g) {
      if (g > 0) entries_.nl();
      entries_.X(4).t("struct(x:").E(14, 6).X(1).A(2, u).t(", y:").E(14, 6).X(1).A(2, u).t(", z:");
      entries_.E(14, 6).X(1).A(2, u).t(",").nl().X(4).t("amplitude:").E(13, 5).t(" V,").t(" phase:");
      entries_.F(9, 3).t("),");
    }
  }
  // The text of one element's entries (without the line end that writing adds),
  // valid until the next fill; every element's text has the same length.
  std::string_view fill(const float* values) {
    for (int g = 0; g < feeds_; ++g) {
      const float* v = values + 5 * static_cast<std::size_t>(g);
      entries_.fill_from(5 * static_cast<std::size_t>(g), v[0], v[1], v[2], v[3], v[4]);
    }
    return entries_.text();
  }
  void write(const float* values) {
    if (feeds_ > 0) write_text(fill(values));
  }
  // The length of every element's text.
  std::size_t length() const { return entries_.text().size(); }
  // Writes the text of one element's entries.
  static void write_text(std::string_view text) {
    write_line(CONSOLE_OUT, text);
    write_line(ARRAY_TOR_CHANNEL, text);
  }

 private:
  int feeds_;
  FixedLine entries_;
};

// The input of the element at `index`, read as the cycle reads it.
ElementInput read_input(ArrayRun& run, int index) {
  next_element(run, index);
  read_numbers(EXCITATION_CHANNEL, {run.excitation_number, run.excitation_amplitude, run.excitation_phase});
  return {run.element, run.excitation_amplitude, run.excitation_phase};
}

// The feed entries of every element, one element after another.
void write_feed_points(ArrayRun& run) {
  EntryWriter writer(run);
  std::vector<float> values(5 * static_cast<std::size_t>(std::max(run.feeds, 0)));
  for (int index = 1; index <= run.elements; ++index) {
    compute_entries(run.feed_table, run.feeds, read_input(run, index), values.data());
    writer.write(values.data());
  }
}

}  // namespace

// Large arrays: the entries are computed and their text made on threads of their
// own, a batch of elements ahead of the one being written, while the run's own
// thread reads the records and does all input and output.  The text is made where
// it is computed and crosses to the run's thread only to be written, a batch at a
// time.  A batch is computed in chunks that each thread takes as it comes free,
// the run's thread too when the batch it is to write next is not yet done: no
// thread waits for another's fixed share, and the run's thread waits only for the
// chunks already taken.
namespace {

// A count that one thread raises and another waits to see raised.  The waiter
// looks for a while before it sleeps, giving way to any other thread meanwhile:
// waking a sleeping thread costs the thread that wakes it (on virtual processors,
// more than the entries of a hundred elements), and the next batch is usually
// handed over well within that while.
class Signal {
 public:
  void raise() {
    count_.fetch_add(1, std::memory_order_release);
    count_.notify_one();  // no call into the kernel when nobody sleeps
  }
  unsigned count() const { return count_.load(std::memory_order_acquire); }
  // Waits until the count is past `seen` and returns it.
  unsigned wait_past(unsigned seen) const {
    constexpr auto LOOK = std::chrono::microseconds(300);
    const auto until = std::chrono::steady_clock::now() + LOOK;
    for (unsigned k = 1;; ++k) {
      const unsigned now = count();
      if (now != seen) return now;
      if (k % 8 == 0 && std::chrono::steady_clock::now() > until) break;
      std::this_thread::yield();
    }
    for (;;) {
      count_.wait(seen, std::memory_order_acquire);
      const unsigned now = count();
      if (now != seen) return now;
    }
  }

 private:
  std::atomic<unsigned> count_{0};
};

// Elements whose input is read before they are handed over together.
struct Batch {
  std::vector<ElementInput> inputs;
  std::vector<float> values;
  std::string text;  // the lines of each element's entries, one element after another
};

// The batch being computed, shared by the threads of a cycle: the run's thread
// hands each batch over with a new generation, and every thread takes its chunks
// one at a time until none is left.  A thread that comes late, after the batch of
// its generation is done and another handed over, takes nothing.
class SharedBatch {
 public:
  explicit SharedBatch(const ArrayRun& cycle) : feeds_(cycle.feed_table), count_(cycle.feeds) {}
  // Hands a batch over, its values and text given their room; returns its generation.
  // Called by the run's thread once the batch before is done.
  unsigned hand_over(Batch& batch, std::size_t length) {
    const std::size_t n = batch.inputs.size();
    batch.values.resize(n * 5 * static_cast<std::size_t>(count_));
    batch.text.resize(n * (length + 1));
    batch_ = &batch;
    elements_ = n;
    chunks_ = std::min(n, MAX_CHUNKS);
    ++generation_;
    handed_ += static_cast<unsigned>(chunks_);
    ticket_.store(std::uint64_t{generation_} << 32 | chunks_, std::memory_order_release);
    return generation_;
  }
  // Takes the chunks of the batch of `generation` that are left, one at a time,
  // computing each with the thread's own writer.
  void take_chunks(unsigned generation, EntryWriter& writer) {
    for (std::size_t chunk; claim(generation, chunk);) {
      compute(writer, chunk);
      done_.raise();
    }
  }
  // Waits until every chunk handed over is computed (the run's thread).
  void wait_done() const {
    for (unsigned seen = done_.count(); seen != handed_;) seen = done_.wait_past(seen);
  }

 private:
  // At most this many chunks a batch: each large enough that taking it costs
  // little beside computing it, and enough of them to spread over the threads.
  static constexpr std::size_t MAX_CHUNKS = 32;

  // Takes the next chunk of the batch of `generation`; false when none is left, or
  // when that batch is no longer the one handed over.  The ticket holds the
  // generation (high half), the chunks taken and the chunks of the batch.
  bool claim(unsigned generation, std::size_t& chunk) {
    std::uint64_t ticket = ticket_.load(std::memory_order_acquire);
    for (;;) {
      const std::size_t taken = ticket >> 16 & 0xffff, chunks = ticket & 0xffff;
      if (static_cast<unsigned>(ticket >> 32) != generation || taken >= chunks) return false;
      if (ticket_.compare_exchange_weak(ticket, ticket + (1u << 16), std::memory_order_acquire)) {
        chunk = taken;
        return true;
      }
    }
  }
  // A chunk taken keeps its batch from being handed back until it is done, so the
  // batch read here is the one of the chunk's generation.
  void compute(EntryWriter& writer, std::size_t chunk) {
    Batch& batch = *batch_;
    const std::size_t per_element = 5 * static_cast<std::size_t>(count_);
    const std::size_t length = writer.length();
    const std::size_t first = elements_ * chunk / chunks_, last = elements_ * (chunk + 1) / chunks_;
    for (std::size_t k = first; k < last; ++k) {
      float* values = batch.values.data() + k * per_element;
      compute_entries(feeds_, count_, batch.inputs[k], values);
      char* text = batch.text.data() + k * (length + 1);
      writer.fill(values).copy(text, length);
      text[length] = '\n';
    }
  }

  const std::vector<Feed>& feeds_;
  const int count_;
  // The batch handed over: set before the ticket is stored, read by a thread only
  // after it has taken one of its chunks.
  Batch* batch_ = nullptr;
  std::size_t elements_ = 0, chunks_ = 1;
  unsigned generation_ = 0;  // batches handed over (the run's thread)
  unsigned handed_ = 0;      // chunks handed over, of every batch (the run's thread)
  std::atomic<std::uint64_t> ticket_{0};
  Signal done_;  // chunks computed, of every batch
};

// One thread that takes chunks of each batch handed over.
class EntryWorker {
 public:
  EntryWorker(SharedBatch& shared, const ArrayRun& cycle) : shared_(shared), writer_(cycle) {
    // The thread takes no signal: an interrupt always reaches the run's own thread.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    try {
      thread_ = std::thread([this] { run(); });
    } catch (...) {
      pthread_sigmask(SIG_SETMASK, &before, nullptr);  // the run's thread takes them again
      throw;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  ~EntryWorker() {
    quit_.store(true, std::memory_order_relaxed);
    start_.raise();
    thread_.join();
  }
  EntryWorker(const EntryWorker&) = delete;
  EntryWorker& operator=(const EntryWorker&) = delete;

  // Tells the thread that a batch was handed over (one raise per batch, so the
  // thread's count is the batch's generation).
  void wake() { start_.raise(); }

 private:
  void run() {
    for (unsigned seen = 0;;) {
      seen = start_.wait_past(seen);
      if (quit_.load(std::memory_order_relaxed)) return;
      shared_.take_chunks(seen, writer_);
    }
  }

  SharedBatch& shared_;
  EntryWriter writer_;  // the thread's own
  Signal start_;
  std::atomic<bool> quit_{false};
  std::thread thread_;
};

// The processors this run may use.
unsigned processors() {
#ifdef __linux__
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
  return std::thread::hardware_concurrency();
}

// The workers of a cycle and the run's thread, computing every batch together:
// one processor is the run's own, and up to six work beside it (more gain
// little).  Two at the least, since one alone makes the text more slowly than the
// run writes it.
class EntryWorkers {
 public:
  explicit EntryWorkers(const ArrayRun& cycle) : shared_(cycle), own_(cycle) {
    const unsigned count = std::clamp(processors(), 3u, 7u) - 1;
    for (unsigned k = 0; k < count; ++k) workers_.push_back(std::make_unique<EntryWorker>(shared_, cycle));
  }
  // The length of the text of one element's entries, without its line end.
  std::size_t length() const { return own_.length(); }
  // Hands a batch over to be computed; one at a time.  Its values and text are
  // given their room here, so that the threads allocate nothing (and throw nothing).
  void start(Batch& batch) {
    generation_ = shared_.hand_over(batch, own_.length());
    for (auto& worker : workers_) worker->wake();
  }
  // Computes what is left of the batch handed over and waits until it is done.
  void finish() {
    shared_.take_chunks(generation_, own_);
    shared_.wait_done();
  }

 private:
  SharedBatch shared_;  // outlives the workers, which are joined first
  EntryWriter own_;     // the run's thread's
  unsigned generation_ = 0;
  std::vector<std::unique_ptr<EntryWorker>> workers_;
};

// The lines of a batch's elements, one element after another.
void write_batch(const Batch& batch) {
  if (batch.inputs.empty()) return;
  write_lines(CONSOLE_OUT, batch.text);
  write_lines(ARRAY_TOR_CHANNEL, batch.text);
}

// The entries of a whole cycle with one batch computed while the one before is
// written.  A stop while the records are read (a record that is not a number, a
// file that runs out) comes after every element before it is written, as one
// after another would have it.
void write_feed_points_ahead(ArrayRun& run) {
  // The batches outlive the workers, which may still be computing one of them.
  Batch batches[2];
  std::unique_ptr<EntryWorkers> started;
  try {
    started = std::make_unique<EntryWorkers>(run);
  } catch (const std::system_error&) {
    // No threads to be had: one element after another.
    write_feed_points(run);
    return;
  }
  EntryWorkers& workers = *started;
  // A batch's text about a quarter of an output's buffer: each chunk stays in its
  // thread's cache until it is written, and the buffer takes whole batches.
  const std::size_t batch_size = std::clamp((std::size_t{1} << 18) / (workers.length() + 1), std::size_t{64},
                                            std::size_t{256});
  Batch* reading = &batches[0];
  Batch* pending = nullptr;  // handed over and not yet written
  int index = 1;
  while (index <= run.elements) {
    reading->inputs.clear();
    try {
      for (; index <= run.elements && reading->inputs.size() < batch_size; ++index)
        reading->inputs.push_back(read_input(run, index));
    } catch (const Stop&) {
      // Every element read before the stop is written: the batch on its way, then
      // those of the batch being read.
      if (pending) {
        workers.finish();
        write_batch(*pending);
      }
      workers.start(*reading);
      workers.finish();
      write_batch(*reading);
      throw;
    }
    // The batch just read is computed while the one before is written.
    if (pending) workers.finish();
    workers.start(*reading);
    if (pending) write_batch(*pending);
    pending = reading;
    reading = reading == &batches[0] ? &batches[1] : &batches[0];
  }
  if (pending) {
    workers.finish();
    write_batch(*pending);
  }
}

// Whether a cycle's entries are worth computing ahead: a large array whose records
// come from files (read ahead, a keyboard or a pipe would see its lines taken
// before the elements before them are written).
bool compute_ahead(const ArrayRun& run) {
  constexpr int LARGE = 1024;
  const bool records_from_file = !run.records.empty() || channel_reads_file(POSITIONS_CHANNEL);
  return run.feeds > 0 && run.elements >= LARGE && records_from_file && channel_reads_file(EXCITATION_CHANNEL);
}

}  // namespace

void write_generators(ArrayRun& run) {
  for (;;) {
    ask_numbers(" Enter # > 0 to Add voltage generators on array ", {run.feeds});
    if (run.feeds <= 0) return;

    std::string excitation_name = ask_name(" Enter excitation file (*.exi) ");
    open_input(EXCITATION_CHANNEL, excitation_name);
    skip_header(EXCITATION_CHANNEL);

    ask_feeds(run);

    rewind_channel(POSITIONS_CHANNEL);
    run.unit_label = skip_header_read_unit(POSITIONS_CHANNEL);

    std::string generator_name = ask_name(" Enter voltage_generator object name ", 20);
    write_line(ARRAY_TOR_CHANNEL, Line()
                             .A(20, generator_name)
                             .t("  voltage_generator")
                             .nl()
                             .t("(")
                             .nl()
                             .t("  generators")
                             .X(5)
                             .t(" :sequence")
                             .nl()
                             .t("("));

    if (compute_ahead(run)) {
      write_feed_points_ahead(run);
    } else {
      write_feed_points(run);
    }

    prompt(" Enter S-parameter file ");
    // Echoed without its trailing blanks, in lines of 80 characters.
    std::string parameter_field = read_name_answer(input_channel(), 80, [](const std::string& field) {
      write_wrapped(CONSOLE_OUT, trim_trailing_blanks(field), 80);
    });
    std::string_view parameter_name = trim_trailing_blanks(parameter_field);
    // The comma follows the whole name, also a name that fills its 80 characters.
    write_line(ARRAY_TOR_CHANNEL, Line()
                             .X(3)
                             .t("),")
                             .nl()
                             .t("  parameter_selection : s_parameters,")
                             .nl()
                             .t("  parameter_file   : ")
                             .t(parameter_name)
                             .t(","));
    write_line(ARRAY_TOR_CHANNEL, Line("  coor_sys         : ref(array_coor_sys)").nl().t(")").nl());
  }
}
