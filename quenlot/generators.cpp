// Voltage generators: every feed of every element placed in array_coor_sys and
// driven by the element excitation times the feed's normalised weight.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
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
  void write(const float* values) {
    if (feeds_ <= 0) return;
    for (int g = 0; g < feeds_; ++g) {
      const float* v = values + 5 * static_cast<std::size_t>(g);
      entries_.fill_from(5 * static_cast<std::size_t>(g), v[0], v[1], v[2], v[3], v[4]);
    }
    write_line(CONSOLE_OUT, entries_.text());
    write_line(ARRAY_TOR_CHANNEL, entries_.text());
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

// Large arrays: the values of the entries are computed on a thread of their own,
// a batch of elements ahead of the one being written, while the run's own thread
// reads the records, writes the lines and does all input and output.
namespace {

class EntryWorker {
 public:
  static constexpr std::size_t BATCH = 256;

  struct Batch {
    std::vector<ElementInput> inputs;
    std::vector<float> values;
  };

  EntryWorker(const std::vector<Feed>& feeds, int count) : feeds_(feeds), count_(count) {
    // The thread takes no signal: an interrupt always reaches the run's own thread.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &before);
    thread_ = std::thread([this] { run(); });
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
  }
  ~EntryWorker() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      quit_ = true;
    }
    work_.notify_one();
    thread_.join();
  }
  EntryWorker(const EntryWorker&) = delete;
  EntryWorker& operator=(const EntryWorker&) = delete;

  // Hands a batch over to be computed; one at a time.  Its values are given their
  // room here, so that the worker allocates nothing (and throws nothing).
  void start(Batch& batch) {
    batch.values.resize(batch.inputs.size() * 5 * static_cast<std::size_t>(count_));
    {
      std::lock_guard<std::mutex> lock(mutex_);
      batch_ = &batch;
      done_ = false;
    }
    work_.notify_one();
  }
  // Waits until the batch handed over is computed.
  void finish() {
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [this] { return done_; });
    batch_ = nullptr;
  }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      work_.wait(lock, [this] { return quit_ || (batch_ && !done_); });
      if (quit_) return;
      Batch& batch = *batch_;
      lock.unlock();
      compute(batch);
      lock.lock();
      done_ = true;
      finished_.notify_one();
    }
  }
  void compute(Batch& batch) const {
    const std::size_t per_element = 5 * static_cast<std::size_t>(count_);
    for (std::size_t k = 0; k < batch.inputs.size(); ++k)
      compute_entries(feeds_, count_, batch.inputs[k], batch.values.data() + k * per_element);
  }

  const std::vector<Feed>& feeds_;
  const int count_;
  std::mutex mutex_;
  std::condition_variable work_, finished_;
  Batch* batch_ = nullptr;
  bool done_ = true;
  bool quit_ = false;
  std::thread thread_;
};

// The entries of a whole cycle with the values of one batch computed while those of
// the batch before are written.  A stop while the records are read (a record that
// is not a number, a file that runs out) comes after every element before it is
// written, as one after another would have it.
void write_feed_points_ahead(ArrayRun& run) {
  // The batches outlive the worker, which may still be computing one of them.
  EntryWorker::Batch batches[2];
  std::unique_ptr<EntryWorker> started;
  try {
    started = std::make_unique<EntryWorker>(run.feed_table, run.feeds);
  } catch (const std::system_error&) {
    // No thread to be had: one element after another.
    write_feed_points(run);
    return;
  }
  EntryWorker& worker = *started;
  EntryWriter writer(run);
  const std::size_t per_element = 5 * static_cast<std::size_t>(run.feeds);
  EntryWorker::Batch* reading = &batches[0];
  // The batch handed to the worker and not yet written.
  EntryWorker::Batch* pending = nullptr;
  auto write_batch = [&](const EntryWorker::Batch& batch) {
    const float* values = batch.values.data();
    for (std::size_t k = 0; k < batch.inputs.size(); ++k, values += per_element) writer.write(values);
  };
  int index = 1;
  while (index <= run.elements) {
    reading->inputs.clear();
    try {
      for (; index <= run.elements && reading->inputs.size() < EntryWorker::BATCH; ++index)
        reading->inputs.push_back(read_input(run, index));
    } catch (const Stop&) {
      // Every element read before the stop is written: the batch on its way, then
      // those of the batch being read.
      if (pending) {
        worker.finish();
        write_batch(*pending);
      }
      worker.start(*reading);
      worker.finish();
      write_batch(*reading);
      throw;
    }
    // The batch just read is computed while the one before is written.
    if (pending) worker.finish();
    worker.start(*reading);
    if (pending) write_batch(*pending);
    pending = reading;
    reading = reading == &batches[0] ? &batches[1] : &batches[0];
  }
  if (pending) {
    worker.finish();
    write_batch(*pending);
  }
}

// Whether a cycle's entries are worth computing ahead: a large array whose records
// come from files (read ahead, a keyboard or a pipe would see its lines taken
// before the elements before them are written).
bool compute_ahead(const ArrayRun& run) {
  const bool records_from_file = !run.records.empty() || channel_reads_file(POSITIONS_CHANNEL);
  return run.feeds > 0 && static_cast<std::size_t>(run.elements) >= 4 * EntryWorker::BATCH && records_from_file &&
         channel_reads_file(EXCITATION_CHANNEL);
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
