// The exhaustive check of the real-field renderers, for the E and F fields the
// programs write: E15.7, E14.6, E13.5, E13.6, E12.3, F9.3 and F8.4.  Built with the
// tests (tests/field_check); it takes minutes, so CTest runs it only when asked:
// `ctest -C exhaustive -L exhaustive`.
//
//   field_check hash [step]        every 32-bit pattern (or every step-th one): a hash
//                                  of each field's text, one line per field.  Two
//                                  builds of the renderers print the same hashes when
//                                  they write the same text for every value.
//   field_check hash-equal FILE    the hashes of every pattern, compared with those
//                                  in FILE (tests/data/field_hashes.txt, the hashes of
//                                  the renderers checked by the reference mode).
//   ./field_check reference        the fields against texts made from std::to_chars:
//                                  every value of the binades 2^-9 to 2^9 and of a few
//                                  far ones, ten million random patterns, and the
//                                  values next to every rounding half of E15.7, E14.6
//                                  and E13.5 found in those binades.
// Either way a FixedLine of all the fields must write what Line writes field by
// field; any difference is printed and makes the exit status 1.
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "fields.h"

namespace {

struct Format {
  char kind;
  int w;
  int d;
};
constexpr Format FORMATS[] = {{'E', 15, 7}, {'E', 14, 6}, {'E', 13, 5}, {'E', 13, 6},
                              {'E', 12, 3}, {'F', 9, 3},  {'F', 8, 4}};
constexpr int COUNT = sizeof FORMATS / sizeof FORMATS[0];
constexpr int THREADS = 4;

std::mutex report_lock;
std::atomic<long> faults{0};

void report(const char* what, std::uint32_t bits, const Format& f, std::string_view got,
            std::string_view want) {
  std::lock_guard<std::mutex> hold(report_lock);
  if (faults++ < 50)
    std::printf("%s %08x %c%d.%d: \"%.*s\" wanted \"%.*s\"\n", what, bits, f.kind, f.w, f.d,
                static_cast<int>(got.size()), got.data(), static_cast<int>(want.size()),
                want.data());
}

std::string reference(const Format& f, float v) {
  std::string s;
  if (!std::isfinite(v)) return std::string(static_cast<std::size_t>(f.w), '*');
  if (v == 0.0f) v = 0.0f;
  char buf[128];
  std::to_chars_result res;
  if (f.kind == 'E') {
    res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, f.d);
    s.assign(buf, res.ptr);
    s[s.find('e')] = 'E';
  } else {
    res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, f.d);
    s.assign(buf, res.ptr);
    if (s.size() > static_cast<std::size_t>(f.w)) {
      if (s.rfind("0.", 0) == 0) s.erase(0, 1);
      else if (s.rfind("-0.", 0) == 0) s.erase(1, 1);
    }
  }
  if (s.size() > static_cast<std::size_t>(f.w)) return std::string(static_cast<std::size_t>(f.w), '*');
  return std::string(static_cast<std::size_t>(f.w) - s.size(), ' ') + s;
}

// Renders one value into every field both ways; returns the FixedLine text.
struct Renderer {
  FixedLine line;
  Line single;
  Renderer() {
    for (const Format& f : FORMATS) {
      if (f.kind == 'E') line.E(f.w, f.d);
      else line.F(f.w, f.d);
      line.t("|");
    }
  }
  std::string_view render(std::uint32_t bits) {
    float v;
    std::memcpy(&v, &bits, sizeof v);
    const std::string_view fixed = line.fill(v, v, v, v, v, v, v);
    single.clear();
    for (const Format& f : FORMATS) {
      if (f.kind == 'E') single.E(f.w, f.d, v);
      else single.F(f.w, f.d, v);
      single.t("|");
    }
    if (fixed != single.str()) report("line", bits, FORMATS[0], fixed, single.str());
    return fixed;
  }
};

std::uint64_t mix(std::uint64_t h, std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    h = (h ^ word) * 0x100000001b3ull;
    h ^= h >> 29;
  }
  for (; i < text.size(); ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 0x100000001b3ull;
  return h;
}

// The hash of each field over every step-th pattern, one line per field.
std::string hash_all(std::uint64_t step) {
  // Chunks of 2^24 patterns, hashed field by field, combined in order.
  constexpr std::uint64_t CHUNK = 1ull << 24;
  constexpr std::uint64_t CHUNKS = (1ull << 32) / CHUNK;
  std::vector<std::uint64_t> hashes(CHUNKS * COUNT);
  std::atomic<std::uint64_t> next{0};
  auto work = [&] {
    Renderer r;
    for (std::uint64_t c; (c = next++) < CHUNKS;) {
      std::uint64_t h[COUNT];
      for (auto& x : h) x = 0xcbf29ce484222325ull;
      for (std::uint64_t b = c * CHUNK; b < (c + 1) * CHUNK; b += step) {
        std::string_view text = r.render(static_cast<std::uint32_t>(b));
        std::size_t from = 0;
        for (int k = 0; k < COUNT; ++k) {
          const auto w = static_cast<std::size_t>(FORMATS[k].w);
          h[k] = mix(h[k], text.substr(from, w));
          from += w + 1;
        }
      }
      for (int k = 0; k < COUNT; ++k) hashes[c * COUNT + static_cast<std::uint64_t>(k)] = h[k];
    }
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < THREADS; ++t) pool.emplace_back(work);
  for (auto& t : pool) t.join();
  std::string lines;
  for (int k = 0; k < COUNT; ++k) {
    std::uint64_t h = 0;
    for (std::uint64_t c = 0; c < CHUNKS; ++c) h = (h ^ hashes[c * COUNT + static_cast<std::uint64_t>(k)]) * 0x100000001b3ull;
    char line[64];
    std::snprintf(line, sizeof line, "%c%d.%d %016llx\n", FORMATS[k].kind, FORMATS[k].w, FORMATS[k].d,
                  static_cast<unsigned long long>(h));
    lines += line;
  }
  return lines;
}

int hash_equal(const char* path) {
  std::FILE* f = std::fopen(path, "r");
  if (!f) {
    std::fprintf(stderr, "field_check: cannot read %s\n", path);
    return 2;
  }
  std::string want;
  char buf[256];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) want.append(buf, n);
  std::fclose(f);
  const std::string got = hash_all(1);
  std::fputs(got.c_str(), stdout);
  if (got != want) {
    std::printf("field_check: the hashes differ from %s:\n%s", path, want.c_str());
    return 1;
  }
  return faults == 0 ? 0 : 1;
}

void check(Renderer& r, std::uint32_t bits) {
  float v;
  std::memcpy(&v, &bits, sizeof v);
  const std::string_view text = r.render(bits);
  std::size_t from = 0;
  for (const Format& f : FORMATS) {
    const auto w = static_cast<std::size_t>(f.w);
    const std::string want = reference(f, v);
    if (text.substr(from, w) != want) report("reference", bits, f, text.substr(from, w), want);
    from += w + 1;
  }
}

// Runs check over [begin, end) of a list of patterns made by make(i), in four threads.
template <typename Make>
void over(std::uint64_t count, Make make) {
  std::atomic<std::uint64_t> next{0};
  auto work = [&] {
    Renderer r;
    constexpr std::uint64_t BLOCK = 1 << 16;
    for (std::uint64_t b; (b = next.fetch_add(BLOCK)) < count;)
      for (std::uint64_t i = b; i < b + BLOCK && i < count; ++i) check(r, make(i));
  };
  std::vector<std::thread> pool;
  for (int t = 0; t < THREADS; ++t) pool.emplace_back(work);
  for (auto& t : pool) t.join();
}

int reference_all() {
  // Every value of whole binades, both signs.
  std::vector<std::uint32_t> exponents;
  for (std::uint32_t e = 127 - 9; e < 127 + 9; ++e) exponents.push_back(e);
  for (std::uint32_t e : {0u, 1u, 2u, 60u, 100u, 150u, 200u, 252u, 253u, 254u}) exponents.push_back(e);
  for (std::uint32_t e : exponents) {
    for (std::uint32_t sign = 0; sign < 2; ++sign) {
      const std::uint32_t base = (sign << 31) | (e << 23);
      over(1u << 23, [&](std::uint64_t i) { return base | static_cast<std::uint32_t>(i); });
    }
  }
  std::printf("binades done, %ld faults\n", faults.load());
  // Random patterns.
  std::vector<std::uint32_t> random(10000000);
  std::mt19937 gen(20261220);
  for (auto& b : random) b = static_cast<std::uint32_t>(gen());
  over(random.size(), [&](std::uint64_t i) { return random[i]; });
  std::printf("random done, %ld faults\n", faults.load());
  // The values next to a rounding half of an E field with 8, 7 or 6 digits, found by
  // long double arithmetic in the binades above, with their neighbours.
  std::vector<std::uint32_t> near;
  for (std::uint32_t e = 127 - 9; e < 127 + 9; ++e) {
    for (std::uint32_t m = 0; m < (1u << 23); ++m) {
      const std::uint32_t bits = (e << 23) | m;
      float v;
      std::memcpy(&v, &bits, sizeof v);
      const auto x = static_cast<long double>(v);
      const int exp10 = static_cast<int>(std::floor(std::log10(x)));
      for (int digits = 6; digits <= 8; ++digits) {
        const long double y = x * std::pow(10.0L, digits - 1 - exp10);
        const long double off = std::fabs(y - std::floor(y) - 0.5L);
        if (off < 1e-5L) {
          for (std::uint32_t n = bits - 1; n != bits + 2; ++n) {
            near.push_back(n);
            near.push_back(n | 0x80000000u);
          }
          break;
        }
      }
    }
  }
  over(near.size(), [&](std::uint64_t i) { return near[i]; });
  std::printf("%zu values near halves done, %ld faults\n", near.size(), faults.load());
  return faults == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "hash") {
    std::fputs(hash_all(argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1).c_str(), stdout);
    return faults == 0 ? 0 : 1;
  }
  if (mode == "hash-equal" && argc == 3) return hash_equal(argv[2]);
  if (mode == "reference") return reference_all();
  std::fprintf(stderr, "usage: field_check hash [step] | hash-equal FILE | reference\n");
  return 2;
}
