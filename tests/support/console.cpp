/*
 * Points the console channels at two files in a temporary folder while the fixture lives, so a
 * test can supply input and read back the output.
 */
#include "console.h"

#include "channels.h"
#include "dialogue.h"
#include "stop.h"

ConsoleFixture::ConsoleFixture(const std::string& console_in) {
  dir_.write("console.in", console_in);
  in_ = std::fopen(dir_.file("console.in").c_str(), "r");
  out_ = std::fopen(dir_.file("console.out").c_str(), "w+");
  reset_channels(in_, out_);
  set_input_channel(CONSOLE_IN);
}

ConsoleFixture::~ConsoleFixture() {
  // The channels are closed before in_ and out_; dir_ goes after this body and deletes both files.
  close_all_channels(true);
  reset_channels();
  set_input_channel(CONSOLE_IN);
  std::fclose(in_);
  std::fclose(out_);
}

std::string ConsoleFixture::console_out() {
  flush_channel(CONSOLE_OUT);
  std::fflush(out_);
  return read_file(dir_.file("console.out"));
}

std::string ConsoleFixture::stop_message(const std::function<void()>& f) {
  try {
    f();
  } catch (const Stop& s) {
    return s.message();
  }
  return "";
}
