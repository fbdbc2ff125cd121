/*
 * Feeds the opening bytes of files to sniff_audio_format and compares the format it tells, or
 * std::nullopt for a refusal. One parameterized test runs once for each row of the table at the
 * end, which mixes accepted starts, near misses and input too short to match.
 */
#include "audio/audio_format.h"

#include <gtest/gtest.h>

#include <string>

namespace hoonk {
namespace {

struct SniffCase {
  std::string name;
  std::string start;
  std::optional<AudioFormat> format;
};
// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// SniffCase; a failure then prints the case's name.
void PrintTo(const SniffCase& c, std::ostream* os) { *os << c.name; }

class SniffAudioFormatTest : public ::testing::TestWithParam<SniffCase> {};

TEST_P(SniffAudioFormatTest, TellsTheFormatFromTheFirstBytes) {
  const std::string& s = GetParam().start;
  EXPECT_EQ(sniff_audio_format(std::span(reinterpret_cast<const std::byte*>(s.data()), s.size())),
            GetParam().format);
}

using B = std::string;
// B takes a length where zero bytes must survive, since a string built from a bare literal ends at
// its first zero. In the frame rows the second byte 0xFB has layer bits 01 and passes, 0xFD has 10
// and fails, and 0xEB has the reserved version bits 01. Names become part of the test names, so
// they must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(
    Starts, SniffAudioFormatTest,
    ::testing::Values(SniffCase{"Wav", B("RIFF\x24\0\0\0WAVEfmt ", 16), AudioFormat::Wav},
                      SniffCase{"Flac", "fLaC\0\0\0\x22", AudioFormat::Flac},
                      SniffCase{"Ogg", B("OggS\0\x02", 6), AudioFormat::OggVorbis},
                      SniffCase{"Id3Tag", "ID3\x04", AudioFormat::Mp3},
                      SniffCase{"Mpeg1Layer3Frame", "\xff\xfb\x90\x44", AudioFormat::Mp3},
                      SniffCase{"Mpeg2Layer3Frame", "\xff\xf3\x48\xc4", AudioFormat::Mp3},
                      SniffCase{"Mpeg1Layer2Frame", "\xff\xfd\x90\x44", std::nullopt},
                      SniffCase{"FrameWithForbiddenBitRate", "\xff\xfb\xf0\x44", std::nullopt},
                      SniffCase{"FrameWithReservedVersion", "\xff\xeb\x90\x44", std::nullopt},
                      SniffCase{"RiffButNotWave", B("RIFF\x24\0\0\0AVI LIST", 16), std::nullopt},
                      SniffCase{"Aiff",
                                B("FORM\0\0\0\x24"
                                  "AIFFCOMM",
                                  16),
                                std::nullopt},
                      SniffCase{"Mpeg4Audio",
                                B("\0\0\0\x20"
                                  "ftypM4A ",
                                  12),
                                std::nullopt},
                      SniffCase{"Midi", B("MThd\0\0\0\x06", 8), std::nullopt},
                      SniffCase{"Text", "hello world", std::nullopt},
                      SniffCase{"TooShort", "RIF", std::nullopt}, SniffCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace hoonk
