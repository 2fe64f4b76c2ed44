#include "stop.h"

#include "channels.h"
#include "interrupt.h"

void Stop::io(std::string_view condition, int unit) {
  io_named(condition, unit, unit_file_name(unit));
}

void Stop::io_named(std::string_view condition, int unit, std::string_view file) {
  std::string m(condition);
  m += ", unit ";
  m += std::to_string(unit);
  m += ", file ";
  m += file;
  throw Stop(Kind::Diagnostic, std::move(m));
}

void Stop::refuse(std::string message) { throw Stop(Kind::Diagnostic, std::move(message)); }

void Stop::terminated() { throw Stop(Kind::Terminated, "Stop - Program terminated."); }

void Stop::interrupted() {
  Stop stop(Kind::Interrupted, "interrupted");
  stop.signal_ = pending_interrupt;
  throw stop;
}
