#include <charconv>
#include <cmath>

#include "text.h"
#include "svg_sheet.h"

namespace model::picture {

// ---- text ------------------------------------------------------------------

// A fixed-point number without trailing zeros ("12.5", "3", "-0.25"); "-0" is "0".
void put_fixed(std::string& out, double v, int decimals) {
  char buf[400];
  if (!std::isfinite(v)) v = 0;
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) {
    out += '0';
    return;
  }
  char* end = r.ptr;
  if (decimals > 0) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  std::string_view t(buf, static_cast<std::size_t>(end - buf));
  out += t == "-0" ? "0" : t;
}

void put_half_pixels(std::string& out, std::int64_t h) {
  if (h < 0) {
    out += '-';
    h = -h;
  }
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, h >> 1);
  out.append(buf, r.ptr);
  if (h & 1) out += ".5";
}

void put_pixel_centre(std::string& out, std::int64_t x) {
  // x + 0.5 is -(-x - 1) - 0.5 below 0: its digits are those of -x - 1.
  put_half_pixels(out, 2 * x + 1);
}

// The shortest text that reads back as the same double.
void put_exact(std::string& out, double v) {
  char buf[64];
  if (!std::isfinite(v)) v = 0;
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, r.ptr);
}

// Text for XML character data and attribute values: the markup characters as
// references, control characters and bytes that are no UTF-8 as U+FFFD, cut to
// at most `limit` characters (with "..." when cut).
std::string xml_text(std::string_view s, std::size_t limit) {
  std::string out;
  std::size_t chars = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    if (chars == limit) {
      out += "...";
      break;
    }
    const auto c = static_cast<unsigned char>(s[i]);
    ++chars;
    if (c < 0x80) {
      ++i;
      switch (c) {
        case '&':
          out += "&amp;";
          break;
        case '<':
          out += "&lt;";
          break;
        case '>':
          out += "&gt;";
          break;
        case '"':
          out += "&quot;";
          break;
        case '\'':
          out += "&apos;";
          break;
        default:
          if (c < 0x20 || c == 0x7f)
            out += "\xEF\xBF\xBD";
          else
            out += static_cast<char>(c);
      }
      continue;
    }
    // A multi-byte sequence, well formed or not.
    const std::size_t n = utf8_sequence_length(s.substr(i));
    const bool ok = n > 0;
    if (!ok) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    out.append(s.substr(i, n));
    i += n;
  }
  return out;
}

std::string plural(std::size_t n, const char* one, const char* many) {
  const std::string digits = std::to_string(n);
  // Thousands apart, for the large counts of arrays.
  std::string s;
  for (std::size_t k = 0; k < digits.size(); ++k) {
    if (k > 0 && (digits.size() - k) % 3 == 0) s.push_back(',');
    s.push_back(digits[k]);
  }
  s.push_back(' ');
  s.append(n == 1 ? one : many);
  return s;
}

std::string lighter(const char* hex, double white) {
  auto part = [&](int k) {
    const int v = std::stoi(std::string(hex + 1 + 2 * k, 2), nullptr, 16);
    return static_cast<int>(std::lround(v + (255 - v) * white));
  };
  static const char* const digits = "0123456789abcdef";
  std::string s = "#";
  for (int k = 0; k < 3; ++k) {
    const int v = part(k);
    s += digits[v >> 4];
    s += digits[v & 15];
  }
  return s;
}

void Sheet::text(double x, double y, const std::string& s, const char* cls, double size, const char* extra) {
  text_to(out, x, y, s, cls, size, extra);
}

void Sheet::text_to(std::string& to, double x, double y, const std::string& s, const char* cls, double size,
                    const char* extra) const {
  to += "<text x=\"";
  put_fixed(to, x, 2);
  to += "\" y=\"";
  put_fixed(to, y, 2);
  to += "\" font-size=\"";
  put_fixed(to, size, 1);
  to += "\"";
  if (cls) to += std::string(" class=\"") + cls + "\"";
  if (extra) to += std::string(" ") + extra;
  to += ">" + s + "</text>\n";
}

}  // namespace model::picture
