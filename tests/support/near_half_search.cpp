// One-off search behind tests/data/e15_7_near_half.txt (not part of the build):
// every positive finite 32-bit value (subnormal ones included) whose digits at eight significant places
// (the E15.7 field) lie within 2e-6 of a half, that is inside the band where the
// fast renderer leaves the rounding to the exact conversion (1e-6) with a margin.
// Exact ties are millions in the binades 2^-5 to 2^21; of those it lists the first
// and last eight of each binade.  Prints the bits in hex, one value a line;
// near_half_pin.py then decides each value on its exact decimal expansion.
//   g++ -O2 -o near_half_search near_half_search.cpp && ./near_half_search > bits.txt
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

int main() {
  static long double pow10[120];
  for (int k = 0; k < 120; ++k) pow10[k] = std::pow(10.0L, k - 60);
  for (std::uint32_t exponent = 0; exponent < 255; ++exponent) {
    std::vector<std::uint32_t> ties;
    // Exponent field 0: the subnormal values (mantissa 0 is zero).
    for (std::uint32_t mantissa = exponent == 0 ? 1 : 0; mantissa < (1u << 23); ++mantissa) {
      const std::uint32_t bits = (exponent << 23) | mantissa;
      float v;
      std::memcpy(&v, &bits, sizeof v);
      const int e = static_cast<int>(std::floor(std::log10(static_cast<double>(v))));
      long double y = static_cast<long double>(v) * pow10[7 - e + 60];
      if (y >= 1e8L) y /= 10;
      if (y < 1e7L) y *= 10;
      const long double distance = std::fabs(y - std::floor(y) - 0.5L);
      if (distance == 0) {
        ties.push_back(bits);
      } else if (distance < 2e-6L) {
        std::printf("%08x\n", bits);
      }
    }
    for (std::size_t i = 0; i < ties.size(); ++i)
      if (i < 8 || i + 8 >= ties.size()) std::printf("%08x\n", ties[i]);
  }
}
