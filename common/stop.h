// The one typed stop of the generators.  Every failure anywhere in a run throws a
// Stop; the program's main turns it into its one diagnostic line and exit status 1
// after every open file has been flushed and closed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class Stop {
 public:
  enum class Kind {
    Diagnostic,  // "<program>: error: <message>" on standard error
    Terminated,  // "Stop - Program terminated." on standard output, why on standard error
    Interrupted, // "<program>: error: interrupted", exit status 128 + the signal
  };

  Kind kind() const { return kind_; }
  const std::string& message() const { return message_; }
  int signal_number() const { return signal_; }  // of an interrupt

  // A run-time stop on a channel: "<condition>, unit <channel>, file <name>"; a failed
  // read adds ", line <k>".
  [[noreturn]] static void io(std::string_view condition, int channel);
  // A failed read of an answer names the question it answers: ' (answer to
  // "<question>")' follows the line.  An empty question adds nothing.
  void name_question(std::string_view question);
  // The same for a channel that is already closed, named by the caller.
  [[noreturn]] static void io_named(std::string_view condition, int channel, std::string_view file);
  // A stop with a plain message (values outside what the programs accept).
  [[noreturn]] static void refuse(std::string message);
  // The plain "Stop - Program terminated." end on standard output, and why on
  // standard error ("<program>: error: <why>").
  [[noreturn]] static void terminated(std::string why);
  // What a Terminated stop writes on standard error (empty: nothing).
  const std::string& why() const { return why_; }
  // The end of a run that received an interrupt.
  [[noreturn]] static void interrupted();

 private:
  Stop(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
  Kind kind_;
  std::string message_;
  int signal_ = 0;
  int read_channel_ = -1;  // the channel of a failed read
  std::string why_;        // of a Terminated stop
};

// Where an answer or a record stands: ", unit <channel>, file <name>, line <k>", and
// for an answer ' (answer to "<question>")' when the question is not empty.
std::string read_place(int channel, std::uint64_t line, std::string_view question = {});
// The same for a channel already closed, its file named by the caller.
std::string read_place(int channel, std::string_view file, std::uint64_t line, std::string_view question = {});

// Condition texts of the run-time stops.
namespace condition {
inline constexpr std::string_view SYNTAX = "list-directed I/O syntax error";
inline constexpr std::string_view CONVERSION = "input conversion error";
inline constexpr std::string_view END_OF_FILE = "end-of-file during read";
inline constexpr std::string_view NOT_FOUND = "file not found";
inline constexpr std::string_view OPEN = "open failure";
inline constexpr std::string_view WRITE = "write failure";
}  // namespace condition
