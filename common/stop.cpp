#include "stop.h"

#include "channels.h"
#include "dialogue.h"
#include "interrupt.h"

namespace {

std::string io_message(std::string_view condition, int channel, std::string_view file) {
  std::string m(condition);
  m += ", unit ";
  m += std::to_string(channel);
  m += ", file ";
  m += file;
  return m;
}

}  // namespace

void Stop::io(std::string_view condition, int channel) {
  std::string m = io_message(condition, channel, channel_file_name(channel));
  if (condition == condition::SYNTAX || condition == condition::CONVERSION ||
      condition == condition::END_OF_FILE) {
    // A failed read says where: the line of the faulty value, or one past the last
    // line at the end of the data; on the answer channel also the question asked.
    const std::uint64_t line = lines_read(channel) + (condition == condition::END_OF_FILE ? 1 : 0);
    m += ", line ";
    m += std::to_string(line);
    if (channel == CONSOLE_IN || channel == ANSWER_CHANNEL) {
      const std::string question = open_question();
      if (!question.empty()) {
        m += " (answer to \"";
        m += question;
        m += "\")";
      }
    }
  }
  throw Stop(Kind::Diagnostic, std::move(m));
}

void Stop::io_named(std::string_view condition, int channel, std::string_view file) {
  throw Stop(Kind::Diagnostic, io_message(condition, channel, file));
}

void Stop::refuse(std::string message) { throw Stop(Kind::Diagnostic, std::move(message)); }

void Stop::terminated() { throw Stop(Kind::Terminated, "Stop - Program terminated."); }

void Stop::interrupted() {
  Stop stop(Kind::Interrupted, "interrupted");
  stop.signal_ = pending_interrupt;
  throw stop;
}
