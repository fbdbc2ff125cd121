// The worker with the real SDL output, through SDL's disk driver (the mixed samples go to a file, in real
// time) or its dummy driver. Every test waits for its worker to release SDL before the next one starts, since
// SDL may only be used by one thread at a time.
#include "audio/sdl_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_state.h"
#include "audio/audio_test_support.h"
#include "audio/audio_worker.h"
#include "base/quote.h"
#include "testing/capturing_console.h"

namespace hoonk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::CapturingConsole;

constexpr auto kWait = 10s;
const fs::path kMusicDir = HOONK_MUSIC_DIR;

// Passes the real output through and tells the test when the worker has let it go.
class WatchedOutput final : public AudioOutput {
 public:
  WatchedOutput(std::unique_ptr<AudioOutput> inner, std::shared_ptr<std::promise<void>> released)
      : m_inner(std::move(inner)), m_released(std::move(released)) {}
  ~WatchedOutput() override {
    m_inner.reset();
    m_released->set_value();
  }
  Result<std::unique_ptr<AudioSink>> create_sink() override { return m_inner->create_sink(); }

 private:
  std::unique_ptr<AudioOutput> m_inner;
  std::shared_ptr<std::promise<void>> m_released;
};

// Loudest sample in what the disk driver wrote so far (signed 16-bit, stereo, 44.1 kHz), from byte `from` up
// to byte `to`.
int loudest(const fs::path& raw, std::size_t from = 0, std::size_t to = std::string::npos) {
  std::ifstream in(raw, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  int peak = 0;
  for (std::size_t i = from; i + 1 < bytes.size() && i < to; i += 2) {
    auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                            (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
    peak = std::max(peak, std::abs(static_cast<int>(sample)));
  }
  return peak;
}

constexpr int kAudible = 1000;  // about -30 dBFS: every test sound is far louder
constexpr int kSilent = 16;     // nothing played: SDL writes exact zeros

// Fixtures made once for the suite with sox (each 0.3 s of a tone), plus the built-in sounds.
class Fixtures {
 public:
  Fixtures() {
    auto sox = [&](const std::string& args) {
      std::string command = "sox -R -n -r 44100 " + args + " synth 0.3 sine 440 gain -3 2>/dev/null";
      if (std::system(command.c_str()) != 0) m_error = "sox failed: " + command;
    };
    auto at = [&](const char* name) { return (m_dir / name).string(); };
    sox("-c 2 -b 16 " + at("tone16.wav"));
    sox("-c 1 -b 8 -e unsigned " + at("tone8.wav"));
    sox("-c 2 -b 24 " + at("tone24.wav"));
    sox("-c 2 -b 32 -e float " + at("float.wav"));
    sox("-r 22050 -c 1 " + at("mono22k.wav"));
    sox("-c 2 " + at("tone.flac"));
    sox("-c 2 " + at("tone.ogg"));
    sox("-c 1 " + at("mono.flac"));
    if (std::system(
            ("sox -R -n -r 44100 -c 2 -b 16 " + at("long.wav") + " synth 3.5 sine 440 gain -3 2>/dev/null")
                .c_str()) != 0)
      m_error = "sox failed for long.wav";
    // The same FLAC file with a header that claims five channels; its frames still hold one.
    auto flac = read(m_dir / "mono.flac");
    if (flac.size() > 20) flac[20] = static_cast<char>((flac[20] & ~0x0E) | (4 << 1));
    testing::write_file(m_dir / "lying.flac", flac);
    fs::copy_file(kMusicDir / "hoooonk.mp3", m_dir / "honk-named.wav");
    fs::copy_file(kMusicDir / "hoooonk.mp3", m_dir / "no-extension");
    auto honk = read(kMusicDir / "hoooonk.mp3");
    testing::write_file(m_dir / "half.mp3", honk.substr(0, honk.size() / 2));
    testing::write_file(m_dir / "cut.mp3", honk.substr(0, 400));
    testing::write_file(m_dir / "empty.mp3", "");
    std::mt19937 rng(7);
    std::string noise(20'000, '\0');
    for (std::size_t i = 1; i < noise.size(); ++i) noise[i] = static_cast<char>(rng());
    testing::write_file(m_dir / "noise.mp3", noise);
    testing::write_file(m_dir / "no-channels.wav", wav_with(/*channels=*/0, /*tag=*/1));
    testing::write_file(m_dir / "unknown-tag.wav", wav_with(2, 0x1234));
    // What MPEG-4 audio starts with; no encoder for it is needed to see it refused.
    std::string m4a = std::string("\0\0\0\x20", 4) + "ftypM4A " + std::string(4, '\0') + "M4A mp42isom" +
                      std::string(4, '\0') + std::string("\0\0\x10\x08", 4) + "mdat" + noise.substr(1, 4096);
    testing::write_file(m_dir / "song.m4a", m4a);
    fs::create_directory(m_dir / "folder");
    if (::mkfifo((m_dir / "fifo").c_str(), 0644) != 0) m_error = "mkfifo failed";
  }
  const std::string& error() const { return m_error; }
  std::string path(std::string_view name) const { return (m_dir / name).string(); }

 private:
  static std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  // A short WAV whose format chunk says what it is told to, over 16-bit samples of a square wave.
  static std::string wav_with(std::uint16_t channels, std::uint16_t tag) {
    std::string data;
    for (int i = 0; i < 8000; ++i)
      data += (i / 50) % 2 ? std::string("\x00\x40", 2) : std::string("\x00\xc0", 2);
    auto le = [](std::uint32_t v, int n) {
      std::string s;
      for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
      return s;
    };
    std::string fmt = le(tag, 2) + le(channels, 2) + le(44100, 4) + le(44100 * 4, 4) + le(4, 2) + le(16, 2);
    std::string body =
        "WAVEfmt " + le(16, 4) + fmt + "data" + le(static_cast<std::uint32_t>(data.size()), 4) + data;
    return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
  }

  testing::TempDir m_dir;
  std::string m_error;
};

class SdlWorkerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_fixtures = new Fixtures(); }
  static void TearDownTestSuite() {
    delete s_fixtures;
    s_fixtures = nullptr;
  }
  void SetUp() override { ASSERT_EQ(s_fixtures->error(), ""); }
  void TearDown() override {
    if (!m_state) return;
    m_state.reset();
    EXPECT_EQ(m_released.wait_for(kWait), std::future_status::ready) << "the worker kept SDL";
  }

  // Starts a worker on SDL's disk driver, or another driver when named.
  void spawn(const char* driver = "disk") {
    ::setenv("SDL_AUDIODRIVER", driver, 1);
    ::setenv("SDL_DISKAUDIOFILE", m_raw.c_str(), 1);
    auto [tx, rx] = make_channel<AudioCommand>();
    m_state.emplace(std::move(tx));
    auto released = std::make_shared<std::promise<void>>();
    m_released = released->get_future();
    AudioOutputOpener opener = [released]() -> Result<std::unique_ptr<AudioOutput>> {
      auto output = open_sdl_output();
      if (!output) return forward_error(output);
      return std::unique_ptr<AudioOutput>(new WatchedOutput(std::move(output).value(), released));
    };
    ASSERT_TRUE(spawn_audio_worker(std::move(rx), opener, m_console).ok());
  }

  // Plays a file and waits for the worker to have handled it: its "Told to Play" line and one more.
  void play(const std::string& path) { play(Play{path}); }
  void play(Play command) {
    std::size_t before = m_console->lines().size();
    const std::string path = command.path;
    ASSERT_TRUE(m_state->send(std::move(command)).ok());
    ASSERT_TRUE(m_console->wait_for_lines(before + 2, kWait)) << "no answer to " << path;
    auto all = m_console->lines();
    m_last.assign(all.begin() + static_cast<long>(before), all.end());
  }
  bool started() const { return m_last.size() == 2 && m_last[1].text == "Audio starting... 🔈"; }

  // Waits until the disk driver's file stops growing (no new bytes for half a second): the device was closed.
  bool output_stops() const {
    auto size = fs::file_size(m_raw);
    for (auto deadline = std::chrono::steady_clock::now() + kWait;
         std::chrono::steady_clock::now() < deadline;) {
      std::this_thread::sleep_for(500ms);
      auto now = fs::file_size(m_raw);
      if (now == size) return true;
      size = now;
    }
    return false;
  }

  // Waits until the disk driver's file holds a sample at least this loud.
  bool sounds() const {
    for (auto deadline = std::chrono::steady_clock::now() + kWait;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
      if (loudest(m_raw) >= kAudible) return true;
    }
    return false;
  }

  std::size_t written() const { return fs::file_size(m_raw); }

  // Waits until the bytes written after `from` hold a sample at least this loud.
  bool reaches(std::size_t from, int level) const {
    for (auto deadline = std::chrono::steady_clock::now() + kWait;
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(20ms)) {
      if (loudest(m_raw, from) >= level) return true;
    }
    return false;
  }

  inline static Fixtures* s_fixtures = nullptr;
  testing::TempDir m_dir;
  fs::path m_raw = m_dir / "out.raw";
  std::shared_ptr<CapturingConsole> m_console = std::make_shared<CapturingConsole>();
  std::optional<AudioState> m_state;
  std::future<void> m_released;
  std::vector<testing::ConsoleLine> m_last;
};

TEST_F(SdlWorkerTest, BuiltInSoundsDecodeAndSound) {
  spawn();
  for (const char* name : {"hoooonk.mp3", "uoooo.mp3"}) {
    play((kMusicDir / name).string());
    EXPECT_TRUE(started()) << name << ": " << m_last.back().text;
    EXPECT_TRUE(sounds()) << name;
  }
}

struct GoodFile {
  std::string name;
  std::string file;
};
void PrintTo(const GoodFile& c, std::ostream* os) { *os << c.name; }

class SdlPlaysTest : public SdlWorkerTest, public ::testing::WithParamInterface<GoodFile> {};

TEST_P(SdlPlaysTest, DecodesByContentAndSounds) {
  spawn();
  play(s_fixtures->path(GetParam().file));
  ASSERT_TRUE(started()) << m_last.back().text;
  EXPECT_TRUE(sounds());
}

INSTANTIATE_TEST_SUITE_P(
    Files, SdlPlaysTest,
    ::testing::Values(GoodFile{"Wav16Bit", "tone16.wav"}, GoodFile{"Wav8Bit", "tone8.wav"},
                      GoodFile{"Wav24Bit", "tone24.wav"}, GoodFile{"WavFloat", "float.wav"},
                      GoodFile{"WavMono22kHz", "mono22k.wav"}, GoodFile{"Flac", "tone.flac"},
                      GoodFile{"OggVorbis", "tone.ogg"}, GoodFile{"Mp3NamedWav", "honk-named.wav"},
                      GoodFile{"Mp3WithoutExtension", "no-extension"},
                      GoodFile{"TruncatedMp3PlaysWhatIsThere", "half.mp3"}),
    [](const auto& info) { return info.param.name; });

struct BadFile {
  std::string name;
  std::string path;    // a fixture's name, or an absolute path
  std::string prefix;  // "Failed to open file at " or "Failed to decode audio at "
  std::string reason;  // exact, or empty for a library's own text
};
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class SdlRefusesTest : public SdlWorkerTest, public ::testing::WithParamInterface<BadFile> {};

// One failure line, silence, and the worker goes on to play the next good file.
TEST_P(SdlRefusesTest, ReportsStaysSilentAndLivesOn) {
  const BadFile& c = GetParam();
  std::string path = c.path.starts_with('/') ? c.path : s_fixtures->path(c.path);
  spawn();
  play(path);
  ASSERT_EQ(m_last.size(), 2u);
  EXPECT_EQ(m_last[0].text, "Told to Play: " + quoted_path(path));
  EXPECT_EQ(m_last[1].stream, testing::ConsoleLine::Stream::Err);
  const std::string head = c.prefix + quoted_path(path) + ": ";
  ASSERT_TRUE(m_last[1].text.starts_with(head)) << m_last[1].text;
  if (c.reason.empty()) {
    EXPECT_GT(m_last[1].text.size(), head.size());
  } else {
    EXPECT_EQ(m_last[1].text.substr(head.size()), c.reason);
  }
  EXPECT_LE(loudest(m_raw), kSilent);

  play(s_fixtures->path("tone16.wav"));
  EXPECT_TRUE(started()) << m_last.back().text;
  EXPECT_TRUE(sounds());
}

const std::string kOpen = "Failed to open file at ";
const std::string kDecode = "Failed to decode audio at ";

INSTANTIATE_TEST_SUITE_P(
    Files, SdlRefusesTest,
    ::testing::Values(
        BadFile{"Missing", "missing.mp3", kOpen, "No such file or directory"},
        BadFile{"Folder", "folder", kOpen, "Is a directory"},
        BadFile{"NamedPipe", "fifo", kOpen, "not a regular file (a named pipe)"},
        BadFile{"DevZero", "/dev/zero", kOpen, "not a regular file (a character device)"},
        BadFile{"ZeroBytes", "empty.mp3", kDecode, "the file is empty"},
        BadFile{"Mp3CutToItsFirstFrame", "cut.mp3", kDecode, ""},
        BadFile{"RandomBytesNamedMp3", "noise.mp3", kDecode, "not WAV, FLAC, Ogg Vorbis or MP3 audio"},
        BadFile{"WavClaimingNoChannels", "no-channels.wav", kDecode, "Invalid number of channels"},
        BadFile{"WavOfUnknownEncoding", "unknown-tag.wav", kDecode, ""},
        BadFile{"FlacWhoseHeaderLies", "lying.flac", kDecode,
                "damaged FLAC stream: a frame does not match the stream's channels or sample size"},
        BadFile{"Mpeg4Audio", "song.m4a", kDecode, "not WAV, FLAC, Ogg Vorbis or MP3 audio"}),
    [](const auto& info) { return info.param.name; });

TEST_F(SdlWorkerTest, StopSilencesAndGivesTheDeviceBack) {
  spawn();
  play((kMusicDir / "uoooo.mp3").string());
  ASSERT_TRUE(started());
  ASSERT_TRUE(sounds());
  ASSERT_TRUE(m_state->send(Stop{}).ok());
  ASSERT_TRUE(m_console->wait_for_lines(3, kWait));
  EXPECT_EQ(m_console->out_lines().back(), "Told to Stop 🔇");
  // With the device closed the disk driver writes nothing more.
  EXPECT_TRUE(output_stops());
}

TEST_F(SdlWorkerTest, GivesTheDeviceBackWhenTheSoundEndsByItself) {
  spawn();
  play(s_fixtures->path("tone16.wav"));
  ASSERT_TRUE(started());
  ASSERT_TRUE(sounds());
  // 0.3 s of sound and a look every 250 ms: the device closes soon after.
  EXPECT_TRUE(output_stops());
  // A sound that ended is no error, and Stop after it is only its line.
  ASSERT_TRUE(m_state->send(Stop{}).ok());
  ASSERT_TRUE(m_console->wait_for_lines(3, kWait));
  EXPECT_EQ(m_console->lines().size(), 3u);
  EXPECT_TRUE(m_console->err_lines().empty());
}

// Stands in for an audio server: the disk driver writes into a named pipe, and this end reads it, one
// session per opening of the device. A session can hang up once it has heard `cut_after` bytes of sound,
// which to SDL is a device that went away under a playing sound.
class PipeListener {
 public:
  explicit PipeListener(fs::path pipe) : m_pipe(std::move(pipe)) {
    if (::mkfifo(m_pipe.c_str(), 0644) != 0) std::abort();
    m_thread = std::thread([this] { run(); });
  }
  ~PipeListener() {
    m_stop = true;
    // Wakes a blocked open with a writer of our own.
    int fd = ::open(m_pipe.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
    m_thread.join();
  }
  // Makes the next session hang up after this many bytes, counted from its first loud sample.
  void cut_next_session_after(std::size_t bytes) { m_cut_after = bytes; }
  // The loudest sample of each session so far.
  std::vector<int> peaks() {
    std::lock_guard lock(m_mutex);
    return m_peaks;
  }

 private:
  void run() {
    while (!m_stop) {
      int fd = ::open(m_pipe.c_str(), O_RDONLY);
      if (fd < 0) return;
      std::size_t cut = m_cut_after.exchange(0);
      std::size_t loud_bytes = 0;
      int peak = 0;
      char buffer[4096];
      for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) break;
        for (ssize_t i = 0; i + 1 < n; i += 2) {
          auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(buffer[i]) |
                                                  (static_cast<std::uint8_t>(buffer[i + 1]) << 8));
          peak = std::max(peak, std::abs(static_cast<int>(sample)));
        }
        if (peak >= kAudible) loud_bytes += static_cast<std::size_t>(n);
        if (cut && loud_bytes >= cut) break;
      }
      ::close(fd);
      {
        std::lock_guard lock(m_mutex);
        m_peaks.push_back(peak);
      }
      // A server that went away stays away for a while; a reader back at once would take over the pipe
      // before the writer noticed anything.
      if (cut) std::this_thread::sleep_for(1s);
    }
  }

  fs::path m_pipe;
  std::atomic<bool> m_stop = false;
  std::atomic<std::size_t> m_cut_after = 0;
  std::mutex m_mutex;
  std::vector<int> m_peaks;
  std::thread m_thread;
};

// The output goes away half a second into a sound (the server hangs up); it comes back a second later. One
// failure line while the rest of the sound would still play, the worker lives, and the next Play sounds.
TEST_F(SdlWorkerTest, OutputThatGoesAwayMidPlay) {
  // A pipe whose reader hung up raises SIGPIPE; an audio server's client library never does.
  auto old_handler = std::signal(SIGPIPE, SIG_IGN);
  {
    PipeListener listener(m_dir / "device");
    m_raw = m_dir / "device";
    spawn();
    // The worker opens the device once at its start to learn that there is one.
    for (int i = 0; i < 500 && listener.peaks().empty(); ++i) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(listener.peaks().size(), 1u);
    listener.cut_next_session_after(44100 * 4 / 2);

    const std::string long_sound = (kMusicDir / "uoooo.mp3").string();  // 2.8 s
    play(long_sound);
    ASSERT_TRUE(started()) << m_last.back().text;
    ASSERT_TRUE(m_console->wait_for_lines(3, kWait)) << "the loss was not noticed";
    auto lines = m_console->lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].stream, testing::ConsoleLine::Stream::Err);
    EXPECT_EQ(lines[2].text,
              "Failed to play audio at " + quoted_path(long_sound) + ": the output device went away");

    std::this_thread::sleep_for(1500ms);  // the server is back
    EXPECT_EQ(m_console->lines().size(), 3u) << "one line for one loss";
    play(s_fixtures->path("tone16.wav"));
    EXPECT_TRUE(started()) << m_last.back().text;
    // The listener counts a session once the device closes at the sound's end.
    for (auto deadline = std::chrono::steady_clock::now() + kWait;
         listener.peaks().size() < 3 && std::chrono::steady_clock::now() < deadline;)
      std::this_thread::sleep_for(20ms);
    auto peaks = listener.peaks();
    ASSERT_GE(peaks.size(), 3u);
    EXPECT_GE(peaks[1], kAudible) << "the first sound reached the server before it went away";
    EXPECT_GE(peaks.back(), kAudible) << "the next sound reached the server that came back";
    m_state.reset();
    EXPECT_EQ(m_released.wait_for(kWait), std::future_status::ready) << "the worker kept SDL";
  }
  std::signal(SIGPIPE, old_handler);
}

// Bytes of the disk driver's output per millisecond, in whole frames.
std::size_t bytes_for(std::chrono::milliseconds ms) {
  return static_cast<std::size_t>(ms.count() * 441 / 10) * 4;
}

// The level of a Play, and of a SetVolume while the sound plays, scales the samples themselves.
TEST_F(SdlWorkerTest, AVolumeScalesThePeakAndChangesItAsItPlays) {
  spawn();
  play(s_fixtures->path("tone16.wav"));
  ASSERT_TRUE(started());
  ASSERT_TRUE(output_stops());
  const int full = loudest(m_raw);
  ASSERT_GE(full, 20'000) << "a tone 3 dB under full scale";

  // Each sound opens the device afresh, and the disk driver then starts its file anew.
  play(Play{s_fixtures->path("tone16.wav"), 40});
  ASSERT_TRUE(started());
  ASSERT_TRUE(output_stops());
  EXPECT_NEAR(loudest(m_raw), full * 0.4, full * 0.03);

  play(Play{s_fixtures->path("long.wav"), 100});
  ASSERT_TRUE(reaches(0, full * 9 / 10)) << "full again: the Play's own volume";
  ASSERT_TRUE(m_state->send(SetVolume{20}).ok());
  // What the device had mixed before the change plays out first.
  std::this_thread::sleep_for(400ms);
  const std::size_t from = written();
  std::this_thread::sleep_for(500ms);
  EXPECT_NEAR(loudest(m_raw, from), full * 0.2, full * 0.03);
  ASSERT_TRUE(m_state->send(Stop{}).ok());
}

// A gentle start rises from near silence: its first 100 ms are far quieter than its third second.
TEST_F(SdlWorkerTest, AGentleStartRisesOverItsFade) {
  spawn();
  play(Play{s_fixtures->path("long.wav"), 100, 3000ms});
  ASSERT_TRUE(started());
  ASSERT_TRUE(sounds());
  // The first sample that is not silence: the sound's start (its first steps are the quietest).
  std::size_t start = 0;
  {
    std::ifstream in(m_raw, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    while (start + 1 < bytes.size() && bytes[start] == 0 && bytes[start + 1] == 0) start += 2;
    start -= start % 4;
  }
  ASSERT_TRUE(reaches(start + bytes_for(3100ms), 1)) << "three seconds of it were written";
  std::this_thread::sleep_for(200ms);
  const int first = loudest(m_raw, start, start + bytes_for(100ms));
  const int third = loudest(m_raw, start + bytes_for(2000ms), start + bytes_for(3000ms));
  EXPECT_GE(third, 15'000);
  EXPECT_LT(first, third / 4) << "first 100 ms " << first << ", third second " << third;
  ASSERT_TRUE(m_state->send(Stop{}).ok());
}

TEST_F(SdlWorkerTest, PlaysOnTheDummyDriver) {
  spawn("dummy");
  play((kMusicDir / "hoooonk.mp3").string());
  EXPECT_TRUE(started()) << m_last.back().text;
}

// No output at start (the disk driver's folder is not there yet, as a sound server that is not up): one line,
// each Play tries again with one line of its own, and the first Play after the output exists sounds.
TEST_F(SdlWorkerTest, NoOutputAtStartIsTriedAgainByEachPlay) {
  m_raw = m_dir / "later" / "out.raw";
  spawn();
  ASSERT_TRUE(m_console->wait_for_lines(1, kWait));
  ASSERT_EQ(m_console->err_lines().size(), 1u);
  EXPECT_TRUE(m_console->err_lines()[0].starts_with("Failed to get output stream: "))
      << m_console->err_lines()[0];

  play((kMusicDir / "hoooonk.mp3").string());
  ASSERT_EQ(m_last.size(), 2u);
  EXPECT_TRUE(m_last[1].text.starts_with("Failed to create sink: ")) << m_last[1].text;

  fs::create_directory(m_dir / "later");
  play(s_fixtures->path("tone16.wav"));
  EXPECT_TRUE(started()) << m_last.back().text;
  EXPECT_TRUE(sounds());
}

}  // namespace
}  // namespace hoonk
