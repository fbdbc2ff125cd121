#include "audio/sdl_output.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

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

class SdlOutput;

class SdlSink final : public AudioSink {
 public:
  explicit SdlSink(SdlOutput& output) : m_output(output) {}
  ~SdlSink() override;
  SdlSink(const SdlSink&) = delete;
  SdlSink& operator=(const SdlSink&) = delete;

  Result<void> play(std::vector<std::byte> file) override;
  bool is_sounding() override;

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
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return make_error(sdl_error());
    // Owns the subsystem from here on, so every failure below undoes it.
    std::unique_ptr<SdlOutput> output(new SdlOutput());
    // Loads the decoders up front; a decoder that is missing shows up as a decoding failure of its files.
    Mix_Init(MIX_INIT_FLAC | MIX_INIT_MP3 | MIX_INIT_OGG);
    if (auto opened = output->open_device(); !opened) return make_error(opened.error());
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
    if (auto opened = open_device(); !opened) return make_error(opened.error());
    m_sink_alive = true;
    return std::unique_ptr<AudioSink>(new SdlSink(*this));
  }

  void sink_released() {
    m_sink_alive = false;
    close_device();
  }
  void sink_silent() { close_device(); }

 private:
  SdlOutput() = default;

  Result<void> open_device() {
    if (m_device_open) return {};
    SDL_ClearError();
    if (Mix_OpenAudio(kRate, kFormat, kChannels, kChunkSamples) != 0) return make_error(sdl_error());
    m_device_open = true;
    return {};
  }

  void close_device() {
    if (!m_device_open) return;
    Mix_CloseAudio();
    m_device_open = false;
  }

  bool m_device_open = false;
  bool m_sink_alive = false;
};

SdlSink::~SdlSink() {
  release();
  m_output.sink_released();
}

Result<void> SdlSink::play(std::vector<std::byte> file) {
  if (m_music) return make_error("the sink already holds a sound");
  if (file.empty()) return make_error("the file is empty");
  auto format = sniff_audio_format(file);
  if (!format) return make_error("not WAV, FLAC, Ogg Vorbis or MP3 audio");
  if (*format == AudioFormat::Wav) {
    auto sanitized = sanitize_wav(file);
    if (!sanitized) return make_error(sanitized.error());
    file = std::move(sanitized).value();
  } else if (*format == AudioFormat::Flac) {
    if (auto checked = check_flac(file); !checked) return make_error(checked.error());
  }
  m_file = std::move(file);

  SDL_ClearError();
  SDL_RWops* rw = SDL_RWFromConstMem(m_file.data(), static_cast<int>(m_file.size()));
  if (rw) m_music = Mix_LoadMUSType_RW(rw, music_type(*format), /*freesrc=*/1);
  if (!m_music || Mix_PlayMusic(m_music, /*loops=*/0) != 0) {
    std::string why = sdl_error();
    release();
    m_file = {};
    return make_error(why);
  }
  return {};
}

bool SdlSink::is_sounding() {
  if (!m_music) return false;
  if (Mix_PlayingMusic()) return true;
  release();
  m_output.sink_silent();
  return false;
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
