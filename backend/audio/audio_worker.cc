#include "audio/audio_worker.h"

#include <chrono>
#include <future>
#include <string>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

#include "audio/sound_file.h"
#include "base/quote.h"

namespace hoonk {

namespace {

// How often the worker looks whether a sound has ended, so the output can give the device back. Only while
// something sounds; a silent worker sleeps in its receive.
constexpr std::chrono::milliseconds kEndCheckInterval{250};

class Worker {
 public:
  Worker(std::unique_ptr<AudioOutput> output, const AudioOutputOpener& open_output,
         std::shared_ptr<Console> console, PlayResultHandler on_result)
      : m_output(std::move(output)),
        m_open_output(open_output),
        m_console(std::move(console)),
        m_on_result(std::move(on_result)) {}

  void run(Receiver<AudioCommand>& rx) {
    while (auto command = next(rx)) {
      std::visit([this](auto& c) { handle(c); }, *command);
    }
    // The sending end is gone: the sound goes first, then (in the destructor) the output.
    m_current.reset();
  }

 private:
  std::optional<AudioCommand> next(Receiver<AudioCommand>& rx) {
    while (m_current) {
      auto sounding = m_current->is_sounding();
      if (!sounding) {
        // The output went away under the sound: said once, and the sink goes, so the next Play starts afresh.
        m_console->err("Failed to play audio at " + m_current_path + ": " + sounding.error());
        m_current.reset();
        break;
      }
      if (!sounding.value()) break;
      auto received = rx.recv_for(kEndCheckInterval);
      if (auto* command = std::get_if<AudioCommand>(&received)) return std::move(*command);
      if (std::get<RecvTimeoutError>(received) == RecvTimeoutError::Disconnected) return std::nullopt;
    }
    return rx.recv();
  }

  void handle(Stop&) {
    m_console->out("Told to Stop 🔇");
    m_current.reset();
  }

  // Said nowhere: a slider dragged across its range sends many of these.
  void handle(SetVolume& set) {
    m_volume = set.volume;
    if (m_current) m_current->set_volume(m_volume);
  }

  void report(const Play& play, std::optional<PlayResult::Failure> failure, std::string detail = {}) {
    if (m_on_result) m_on_result(PlayResult{play.id, play.kind, failure, std::move(detail)});
  }

  void handle(Play& play) {
    const std::string quoted = quoted_path(play.path);
    using Failure = PlayResult::Failure;
    if (play.volume) m_volume = *play.volume;
    m_console->out("Told to Play: " + quoted);
    // Silence first, before anything is known about the new file: a Play that fails still stops the old one.
    m_current.reset();

    // No output yet (none opened at start, a sound server that comes up late): each Play tries again.
    if (!m_output) {
      auto output = m_open_output();
      if (!output) {
        m_console->err("Failed to create sink: " + output.error());
        return report(play, Failure::NoOutput, output.error());
      }
      m_output = std::move(output).value();
    }
    auto sink = m_output->create_sink();
    if (!sink) {
      m_console->err("Failed to create sink: " + sink.error());
      return report(play, Failure::NoOutput, sink.error());
    }
    auto file = read_sound_file(play.path);
    if (!file) {
      m_console->err("Failed to open file at " + quoted + ": " + file.error());
      return report(play, Failure::CannotOpen, file.error());
    }
    if (auto started = sink.value()->play(std::move(file).value(), PlayOptions{m_volume, play.fade_in});
        !started) {
      m_console->err("Failed to decode audio at " + quoted + ": " + started.error());
      return report(play, Failure::CannotDecode, started.error());
    }
    m_current = std::move(sink).value();
    m_current_path = quoted;
    m_console->out("Audio starting... 🔈");
    report(play, std::nullopt);
  }

  std::unique_ptr<AudioOutput> m_output;  // null until an output opens
  const AudioOutputOpener& m_open_output;
  std::shared_ptr<Console> m_console;
  PlayResultHandler m_on_result;
  // The sink that the last successful Play started; it stays here, silent, after its sound has ended.
  std::unique_ptr<AudioSink> m_current;
  std::string m_current_path;  // quoted, for the line that says the output went away under it
  int m_volume = kFullVolume;  // the level last set; Plays without a volume of their own take it
};

void run_worker(Receiver<AudioCommand> rx, const AudioOutputOpener& open_output,
                const std::shared_ptr<Console>& console, PlayResultHandler on_result) {
  auto output = open_output();
  std::unique_ptr<AudioOutput> opened;
  if (output)
    opened = std::move(output).value();
  else
    console->err("Failed to get output stream: " + output.error());
  Worker(std::move(opened), open_output, console, std::move(on_result)).run(rx);
}

}  // namespace

bool AudioWorker::wait_until_ended(std::chrono::milliseconds limit) {
  if (!m_thread.joinable()) return true;
  if (m_ended.wait_for(limit) != std::future_status::ready) return false;
  m_thread.join();
  return true;
}

Result<AudioWorker> spawn_audio_worker(Receiver<AudioCommand> rx, AudioOutputOpener open_output,
                                       std::shared_ptr<Console> console, PlayResultHandler on_result) {
  std::promise<void> ended;
  std::future<void> ended_future = ended.get_future();
  try {
    std::thread thread([rx = std::move(rx), open_output = std::move(open_output), console = std::move(console),
                        on_result = std::move(on_result), ended = std::move(ended)]() mutable {
      run_worker(std::move(rx), open_output, console, std::move(on_result));
      ended.set_value_at_thread_exit();
    });
    return AudioWorker(std::move(thread), std::move(ended_future));
  } catch (const std::system_error& e) {
    return make_error(std::string("failed to spawn thread: ") + e.what());
  }
}

}  // namespace hoonk
