/*
 * Builds the message of each stop and throws it. io_message writes the common part with unit and
 * file; io and read_place add a line number to it, and append_question the question answered. A
 * stop thrown by io for a failed read remembers its channel, so that code catching it can still
 * call name_question before passing it on.
 */
#include "stop.h"

#include "channels.h"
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

void append_question(std::string& m, std::string_view question) {
  if (question.empty()) return;
  m += " (answer to \"";
  m += question;
  m += "\")";
}

}  // namespace

std::string read_place(int channel, std::uint64_t line, std::string_view question) {
  return read_place(channel, channel_file_name(channel), line, question);
}

std::string read_place(int channel, std::string_view file, std::uint64_t line, std::string_view question) {
  // The empty condition makes the place begin with ", unit", ready to be appended to a message.
  std::string m = io_message("", channel, file);
  m += ", line ";
  m += std::to_string(line);
  append_question(m, question);
  return m;
}

void Stop::io(std::string_view condition, int channel) {
  std::string m = io_message(condition, channel, channel_file_name(channel));
  const bool failed_read = condition == condition::SYNTAX || condition == condition::CONVERSION ||
                           condition == condition::END_OF_FILE;
  if (failed_read) {
    // A failed read says where: the line of the faulty value, or one past the last
    // line at the end of the data.
    const std::uint64_t line = lines_read(channel) + (condition == condition::END_OF_FILE ? 1 : 0);
    m += ", line ";
    m += std::to_string(line);
  }
  Stop stop(Kind::Diagnostic, std::move(m));
  if (failed_read) stop.read_channel_ = channel;
  throw stop;
}

void Stop::name_question(std::string_view question) {
  // Stops other than the failed reads of io hold -1 here and keep their message. An empty question
  // adds no text but still uses up the one naming.
  if (read_channel_ < 0) return;
  append_question(message_, question);
  read_channel_ = -1;  // named once
}

void Stop::io_named(std::string_view condition, int channel, std::string_view file) {
  throw Stop(Kind::Diagnostic, io_message(condition, channel, file));
}

void Stop::refuse(std::string message) { throw Stop(Kind::Diagnostic, std::move(message)); }

void Stop::terminated(std::string why) {
  Stop stop(Kind::Terminated, "Stop - Program terminated.");
  stop.why_ = std::move(why);
  throw stop;
}

void Stop::interrupted() {
  Stop stop(Kind::Interrupted, "interrupted");
  // The signal is copied into the stop because the message does not tell which one it was.
  stop.signal_ = pending_interrupt;
  throw stop;
}
