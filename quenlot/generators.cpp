// Voltage generators: every feed of every element placed in array_coor_sys and
// driven by the element excitation times the feed's normalised weight.
#include <string>

#include "channels.h"
#include "dialogue.h"
#include "elemfile.h"
#include "f32.h"
#include "fields.h"
#include "freeform.h"
#include "quenlot.h"
#include "rotation.h"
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

// The feed entries of every element, to the console and to the TOR file.
void write_feed_points(ArrayRun& run) {
  const std::string& u = run.unit_label;
  ElementRecord& e = run.element;
  float rotation[9];
  float point[3];
  // The entries of one element, one after another, go out together.  Every entry
  // has the same layout; only its five values change.
  FixedLine entries;
  for (int g = 0; g < run.feeds; ++g) {
    if (g > 0) entries.nl();
    entries.X(4).t("struct(x:").E(14, 6).X(1).A(2, u).t(", y:").E(14, 6).X(1).A(2, u).t(", z:");
    entries.E(14, 6).X(1).A(2, u).t(",").nl().X(4).t("amplitude:").E(13, 5).t(" V,").t(" phase:");
    entries.F(9, 3).t("),");
  }
  for (int index = 1; index <= run.elements; ++index) {
    next_element(run, index);
    read_numbers(EXCITATION_CHANNEL, {run.excitation_number, run.excitation_amplitude, run.excitation_phase});
    const Phasor excitation = from_db_and_phase(run.excitation_amplitude, run.excitation_phase);
    grasp_rotation(e.theta, e.phi, e.psi, rotation);
    const float origin[3] = {e.x, e.y, e.z};
    const GraspPlacement placement(rotation, origin);
    for (int g = 0; g < run.feeds; ++g) {
      const Feed& feed = run.feed_table[static_cast<std::size_t>(g)];
      placement.place(feed.local, point);
      const float v_re = f32::r(f32::d(excitation.re) * f32::d(feed.weight_re) -
                                f32::d(excitation.im) * f32::d(feed.weight_im));
      const float v_im = f32::r(f32::d(excitation.im) * f32::d(feed.weight_re) +
                                f32::d(excitation.re) * f32::d(feed.weight_im));
      const float v_abs = f32::sqrt(f32::d(v_re) * f32::d(v_re) + f32::d(v_im) * f32::d(v_im));
      const float v_phase = f32::r(f32::d(f32::atan2(f32::d(v_im), f32::d(v_re))) / f32::d(f32::DEG));
      entries.fill_from(5 * static_cast<std::size_t>(g), point[0], point[1], point[2], v_abs, v_phase);
    }
    if (run.feeds > 0) {
      write_line(CONSOLE_OUT, entries.text());
      write_line(ARRAY_TOR_CHANNEL, entries.text());
    }
  }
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

    write_feed_points(run);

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
