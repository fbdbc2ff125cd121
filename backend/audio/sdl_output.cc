#include "audio/sdl_output.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_format.h"
#include "audio/flac_check.h"
#include "audio/sdl_wav.h"

namespace hoonk {

namespace {

constexpr int kRate = 44100;
constexpr Uint16 kFormat = AUDIO_S16SYS;
constexpr int kChannels = 2;
// Samples per channel in one mixing buffer: about 46 ms at 44.1 kHz, SDL_mixer's usual size.
constexpr int kChunkSamples = 2048;

std::string sdl_error() {
  std::string text = SDL_GetError();
  return text.empty() ? "unknown SDL error" : text;
}

Mix_MusicType music_type(AudioFormat format) {
  switch (format) {
    case AudioFormat::Wav:
      return MUS_WAV;
    case AudioFormat::Flac:
      return MUS_FLAC;
    case AudioFormat::OggVorbis:
      return MUS_OGG;
    case AudioFormat::Mp3:
      return MUS_MP3;
  }
  return MUS_NONE;
}

// Percent (0–100) to SDL_mixer's volume scale (0–MIX_MAX_VOLUME), rounded.
int mixer_volume(int percent) {
  percent = std::clamp(percent, 0, 100);
  return (percent * MIX_MAX_VOLUME + 50) / 100;
}

int fade_ms(std::chrono::milliseconds fade) {
  return static_cast<int>(
      std::min<std::chrono::milliseconds::rep>(fade.count(), std::numeric_limits<int>::max()));
}

class SdlOutput;

class SdlSink final : public AudioSink {
 public:
  explicit SdlSink(SdlOutput& output) : m_output(output) {}
  ~SdlSink() override;
  SdlSink(const SdlSink&) = delete;
  SdlSink& operator=(const SdlSink&) = delete;

  Result<void> play(std::vector<std::byte> file, PlayOptions options) override;
  void set_volume(int volume) override;
  Result<bool> is_sounding() override;

 private:
  void release();

  SdlOutput& m_output;
  // The decoder streams from this buffer while the music plays, so it lives as long as m_music.
  std::vector<std::byte> m_file;
  Mix_Music* m_music = nullptr;
};

class SdlOutput final : public AudioOutput {
 public:
  static Result<std::unique_ptr<AudioOutput>> open() {
    SDL_ClearError();
    // The audio subsystem brings up SDL's event subsystem, which by default takes SIGINT and SIGTERM and
    // turns them into a quit event that nobody here reads: the process would then ignore both. The
    // application's own event loop handles them instead.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return make_error(sdl_error());
    // Owns the subsystem from here on, so every failure below undoes it.
    std::unique_ptr<SdlOutput> output(new SdlOutput());
    // Loads the decoders up front; a decoder that is missing shows up as a decoding failure of its files.
    Mix_Init(MIX_INIT_FLAC | MIX_INIT_MP3 | MIX_INIT_OGG);
    if (auto opened = output->open_device(); !opened) return forward_error(opened);
    output->close_device();
    return std::unique_ptr<AudioOutput>(std::move(output));
  }

  ~SdlOutput() override {
    close_device();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }

  Result<std::unique_ptr<AudioSink>> create_sink() override {
    // SDL_mixer has a single music stream: a second sink would cut the first one off behind its back.
    if (m_sink_alive) return make_error("the output already has a sink");
    if (auto opened = open_device(); !opened) return forward_error(opened);
    m_sink_alive = true;
    return std::unique_ptr<AudioSink>(new SdlSink(*this));
  }

  void sink_released() {
    m_sink_alive = false;
    close_device();
  }
  void sink_silent() { close_device(); }

  // Whether SDL has given up the open device: a write to it failed or its server went away. SDL then goes on
  // calling the mixer at the device's pace, so the sound seems to play on, silent, to its end.
  bool device_lost() const {
    return m_device_id != 0 && SDL_GetAudioDeviceStatus(m_device_id) == SDL_AUDIO_STOPPED;
  }

 private:
  SdlOutput() = default;

  Result<void> open_device() {
    if (m_device_open) return {};
    SDL_ClearError();
    if (Mix_OpenAudio(kRate, kFormat, kChannels, kChunkSamples) != 0) return make_error(sdl_error());
    m_device_open = true;
    m_device_id = find_device_id();
    return {};
  }

  void close_device() {
    if (!m_device_open) return;
    Mix_CloseAudio();
    m_device_open = false;
    m_device_id = 0;
  }

  // SDL_mixer does not tell which SDL device it opened. It is the one device that plays: this worker is the
  // only user of SDL audio in the process, and SDL_mixer starts its device at once. None when that is not
  // so; the loss of the device then goes unnoticed, as it would without this.
  static SDL_AudioDeviceID find_device_id() {
    SDL_AudioDeviceID found = 0;
    int playing = 0;
    for (SDL_AudioDeviceID id = 1; id <= kDeviceIdsToSearch; ++id) {
      if (SDL_GetAudioDeviceStatus(id) != SDL_AUDIO_PLAYING) continue;
      found = id;
      ++playing;
    }
    SDL_ClearError();  // the ids not in use leave "Invalid audio device ID" behind
    return playing == 1 ? found : 0;
  }
  // SDL keeps its open devices in a table of 16.
  static constexpr SDL_AudioDeviceID kDeviceIdsToSearch = 16;

  bool m_device_open = false;
  bool m_sink_alive = false;
  SDL_AudioDeviceID m_device_id = 0;
};

SdlSink::~SdlSink() {
  release();
  m_output.sink_released();
}

Result<void> SdlSink::play(std::vector<std::byte> file, PlayOptions options) {
  if (m_music) return make_error("the sink already holds a sound");
  if (file.empty()) return make_error("the file is empty");
  auto format = sniff_audio_format(file);
  if (!format) return make_error("not WAV, FLAC, Ogg Vorbis or MP3 audio");
  if (*format == AudioFormat::Wav) {
    auto sanitized = sanitize_wav(file);
    if (!sanitized) return forward_error(sanitized);
    file = std::move(sanitized).value();
  } else if (*format == AudioFormat::Flac) {
    if (auto checked = check_flac(file); !checked) return forward_error(checked);
  }
  m_file = std::move(file);

  SDL_ClearError();
  SDL_RWops* rw = SDL_RWFromConstMem(m_file.data(), static_cast<int>(m_file.size()));
  if (rw) m_music = Mix_LoadMUSType_RW(rw, music_type(*format), /*freesrc=*/1);
  // SDL_mixer's music volume is its own setting, kept between sounds: each sound sets it before it starts.
  if (m_music) Mix_VolumeMusic(mixer_volume(options.volume));
  const bool fades = options.fade_in.count() > 0;
  if (!m_music || (fades ? Mix_FadeInMusic(m_music, /*loops=*/0, fade_ms(options.fade_in))
                         : Mix_PlayMusic(m_music, /*loops=*/0)) != 0) {
    std::string why = sdl_error();
    release();
    m_file = {};
    return make_error(why);
  }
  return {};
}

Result<bool> SdlSink::is_sounding() {
  if (!m_music) return false;
  const bool lost = m_output.device_lost();
  if (!lost && Mix_PlayingMusic()) return true;
  release();
  m_output.sink_silent();
  if (lost) return make_error("the output device went away");
  return false;
}

void SdlSink::set_volume(int volume) {
  // Also during a fade: SDL_mixer scales each step of the rise by the music volume.
  if (m_music) Mix_VolumeMusic(mixer_volume(volume));
}

void SdlSink::release() {
  if (!m_music) return;
  Mix_HaltMusic();
  Mix_FreeMusic(m_music);
  m_music = nullptr;
  m_file = {};
}

}  // namespace

Result<std::unique_ptr<AudioOutput>> open_sdl_output() { return SdlOutput::open(); }

}  // namespace hoonk
