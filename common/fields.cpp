#include "fields.h"

#include <charconv>
#include <cmath>

namespace fld {

namespace {

void fit(std::string& out, int w, const char* begin, const char* end) {
  std::size_t len = static_cast<std::size_t>(end - begin);
  if (w < 0) w = 0;
  std::size_t width = static_cast<std::size_t>(w);
  if (len > width) {
    out.append(width, '*');
    return;
  }
  out.append(width - len, ' ');
  out.append(begin, len);
}

}  // namespace

void I(std::string& out, int w, long long value) {
  char buf[32];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  fit(out, w, buf, res.ptr);
}

void F(std::string& out, int w, int d, float value) {
  if (!std::isfinite(value)) {
    out.append(static_cast<std::size_t>(w < 0 ? 0 : w), '*');
    return;
  }
  if (value == 0.0f) value = 0.0f;  // no sign for a negative zero
  char buf[96];
  auto res = std::to_chars(buf, buf + sizeof buf - 1, value, std::chars_format::fixed, d);
  char* end = res.ptr;
  if (d == 0) *end++ = '.';
  char* begin = buf;
  // A field too narrow for the leading zero drops it (".2500", "-.2500").
  if (end - begin > w) {
    if (begin[0] == '0' && begin[1] == '.') {
      ++begin;
    } else if (begin[0] == '-' && begin[1] == '0' && begin[2] == '.') {
      begin[1] = '-';
      ++begin;
    }
  }
  fit(out, w, begin, end);
}

void E(std::string& out, int w, int d, float value) {
  if (!std::isfinite(value)) {
    out.append(static_cast<std::size_t>(w < 0 ? 0 : w), '*');
    return;
  }
  char buf[96];
  char* end;
  if (value == 0.0f) {
    // Zero: "0." followed by d zeros, exponent +00.
    char* p = buf;
    *p++ = '0';
    *p++ = '.';
    for (int k = 0; k < d && p < buf + 80; ++k) *p++ = '0';
    *p++ = 'E';
    *p++ = '+';
    *p++ = '0';
    *p++ = '0';
    end = p;
  } else {
    auto res = std::to_chars(buf, buf + 80, value, std::chars_format::scientific, d);
    end = res.ptr;
    // to_chars writes "d.ddde+xx"; the field writes "d.dddE+xx" (and "d.E+xx" for d = 0).
    char* e = buf;
    while (e < end && *e != 'e') ++e;
    if (d == 0) {
      for (char* q = end; q > e; --q) *q = q[-1];
      *e++ = '.';
      ++end;
    }
    *e = 'E';
  }
  fit(out, w, buf, end);
}

void A(std::string& out, int w, std::string_view value) {
  std::size_t width = static_cast<std::size_t>(w < 0 ? 0 : w);
  if (value.size() >= width) {
    out.append(value.substr(0, width));
  } else {
    out.append(width - value.size(), ' ');
    out.append(value);
  }
}

void X(std::string& out, int n) { out.append(static_cast<std::size_t>(n < 0 ? 0 : n), ' '); }

std::string_view trim(std::string_view text) {
  std::size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  return text.substr(0, n);
}

}  // namespace fld
