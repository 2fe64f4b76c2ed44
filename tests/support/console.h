// In-process runs of the dialogue and the writers: the console channels on files
// of a temporary folder, and what a stop would have written.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "run.h"

class ConsoleFixture {
 public:
  // Console input holds `console_in`; the console output is collected.
  explicit ConsoleFixture(const std::string& console_in = "");
  ~ConsoleFixture();

  // Everything written to the console so far (the console channel is flushed).
  std::string console_out();
  const TempDir& dir() const { return dir_; }

  // Runs f; returns the stop message ("" when it returned normally).
  static std::string stop_message(const std::function<void()>& f);

 private:
  TempDir dir_;
  std::FILE* in_ = nullptr;
  std::FILE* out_ = nullptr;
};
