/*
 * Feeds WAV files built in memory to sanitize_wav and checks the bytes or the error that come
 * back. The same builder makes both the input and the expected output, so a passing comparison
 * covers header and samples together. A separate table of damaged files is matched against SDL's
 * exact messages, which ties those cases to the wording of the SDL library in use.
 */
#include "audio/sdl_wav.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace hoonk {
namespace {

// Gives the lowest bytes of v, least significant first: le(0x1234, 2) is 34 12.
std::string le(std::uint32_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
  return s;
}

// The defaults describe 16-bit stereo, so a test names just the fields it changes.
struct Fmt {
  std::uint16_t tag = 1, channels = 2;
  std::uint32_t rate = 44100;
  std::uint16_t bits = 16;
};

// A WAV file: the format chunk, any extra chunks before the data, then the data.
std::string wav(Fmt f, const std::string& data, const std::string& extra = "") {
  // The division drops odd bits: 12-bit stereo gets an align of 2 * 1 = 2.
  std::uint16_t align = static_cast<std::uint16_t>(f.channels * (f.bits / 8));
  std::string fmt =
      le(f.tag, 2) + le(f.channels, 2) + le(f.rate, 4) + le(f.rate * align, 4) + le(align, 2) + le(f.bits, 2);
  std::string body =
      "WAVEfmt " + le(16, 4) + fmt + extra + "data" + le(static_cast<std::uint32_t>(data.size()), 4) + data;
  return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

// Returns the result as a string so it compares directly with wav(); the explicit size keeps NUL
// bytes in the samples from cutting it short.
Result<std::string> sanitize(const std::string& file) {
  auto out = sanitize_wav(std::span(reinterpret_cast<const std::byte*>(file.data()), file.size()));
  if (!out) return forward_error(out);
  return std::string(reinterpret_cast<const char*>(out.value().data()), out.value().size());
}

TEST(SanitizeWavTest, KeepsPlainPcmAsItIs) {
  std::string data = le(0x1234, 2) + le(0xfedc, 2) + le(0x0001, 2) + le(0x8000, 2);
  auto out = sanitize(wav({}, data));
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(out.value(), wav({}, data));
}

TEST(SanitizeWavTest, WritesTwentyFourBitSamplesAsThirtyTwo) {
  // One mono sample of three bytes, 0x030201, gains a zero low byte and becomes 0x03020100. The
  // expected string needs its length of 4 because it starts with a NUL.
  auto out = sanitize(wav({.channels = 1, .bits = 24}, "\x01\x02\x03"));
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(out.value(), wav({.channels = 1, .bits = 32}, std::string("\0\x01\x02\x03", 4)));
}

// Only the format and the samples reach the next reader; a sampler chunk that claims more loops than it
// holds is left behind.
TEST(SanitizeWavTest, DropsOtherChunks) {
  // The declared size matches the content, 28 + 4 + 4 = 36 bytes; the loop count is what has no
  // records behind it.
  std::string smpl = "smpl" + le(36, 4) + std::string(28, '\0') + le(0x7fffffff, 4) + le(0, 4);
  std::string data = le(1, 2) + le(2, 2);
  auto out = sanitize(wav({}, data, smpl));
  ASSERT_TRUE(out.ok()) << out.error();
  EXPECT_EQ(out.value(), wav({}, data));
}

struct BadWav {
  std::string name;
  std::string file;
  std::string reason;
};
// Keeps failure output to the case name instead of dumping the file's bytes.
void PrintTo(const BadWav& c, std::ostream* os) { *os << c.name; }

class SanitizeBadWavTest : public ::testing::TestWithParam<BadWav> {};

TEST_P(SanitizeBadWavTest, RefusesWithSdlsReason) {
  auto out = sanitize(GetParam().file);
  ASSERT_FALSE(out.ok());
  EXPECT_EQ(out.error(), GetParam().reason);
}

const std::string kSamples(400, '\x10');

// Cutting at 12 bytes leaves RIFF, the size and WAVE, so no format chunk follows. The other cases
// are complete files with one wrong format field each.
INSTANTIATE_TEST_SUITE_P(
    Files, SanitizeBadWavTest,
    ::testing::Values(
        BadWav{"NoChannels", wav({.channels = 0}, kSamples), "Invalid number of channels"},
        BadWav{"NoSampleRate", wav({.rate = 0}, kSamples), "Invalid sample rate"},
        BadWav{"UnknownEncoding", wav({.tag = 0x1234}, kSamples), "Unknown WAVE format tag: 0x1234"},
        BadWav{"TwelveBitPcm", wav({.bits = 12}, kSamples), "12-bit PCM format not supported"},
        BadWav{"OnlyTheHeader", wav({}, kSamples).substr(0, 12), "Missing fmt chunk in WAVE file"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace hoonk
