#include "platform/linux/presence/pulse_call_watch.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>

#include "platform/linux/testing/spin_main_context.h"
#include "testing/capturing_console.h"
#include "testing/temp_folder.h"

namespace hoonk::linux {
namespace {

using namespace std::chrono_literals;
using testing::CapturingConsole;
using testing::spin_until;

// A socket file at `path`, bound and, where asked, listening. Bound alone, every connect is refused at once, the
// way a server that died leaves its socket.
class SocketFile {
 public:
  SocketFile(const std::string& path, bool listening) {
    m_fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    if (listening) {
      EXPECT_EQ(::listen(m_fd, 4), 0);
    }
  }
  ~SocketFile() { ::close(m_fd); }

 private:
  int m_fd = -1;
};

class PulseCallWatchTest : public testing::TempFolderTest {
 public:
  PulseCallWatchTest() : TempFolderTest("hoonk-pulse-watch") {}

  std::string folder() const { return (m_root / "pulse").string(); }
  std::string socket() const { return folder() + "/native"; }

  void spin_for(std::chrono::milliseconds time) {
    spin_until([] { return false; }, time);
  }

  std::shared_ptr<CapturingConsole> m_console = std::make_shared<CapturingConsole>();
};

// No server: nothing is tried while its socket is missing, however long it stays missing, and one line says so.
// The three ways the socket's place is known: libpulse's default folder (the folder there or not yet), and a
// `unix:` address.
TEST_F(PulseCallWatchTest, WithNoSocketItWaitsAndNeverRetries) {
  struct Case {
    const char* name;
    bool make_folder;
    bool by_address;
  };
  for (const Case& c : {Case{"default folder, not there yet", false, false},
                        Case{"default folder, there", true, false}, Case{"unix: address", true, true}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder());
    if (c.make_folder) std::filesystem::create_directory(folder());
    auto console = std::make_shared<CapturingConsole>();
    PulseCallWatch watch(c.by_address ? "unix:" + socket() : "", c.by_address ? "" : folder(), console);
    spin_for(2500ms);
    EXPECT_EQ(watch.connects(), 0u);
    EXPECT_TRUE(watch.waiting_for_socket());
    EXPECT_FALSE(watch.connected());
    EXPECT_EQ(console->err_lines().size(), 1u);
  }
}

// A socket that refuses (a server that died and left it): one try pending at most whichever way libpulse
// reports the failure, so the tries double their spacing: at 0, 1 and 3 s, never more in 3.5 s. Each failure
// scheduled two tries once, and the tries grew without end.
TEST_F(PulseCallWatchTest, ARefusingSocketIsRetriedWithOneTryPending) {
  std::filesystem::create_directory(folder());
  SocketFile refusing(socket(), /*listening=*/false);
  PulseCallWatch watch("unix:" + socket(), "", m_console);
  spin_for(3500ms);
  EXPECT_GE(watch.connects(), 2u);
  EXPECT_LE(watch.connects(), 3u);
  EXPECT_FALSE(watch.waiting_for_socket());
  EXPECT_EQ(m_console->err_lines().size(), 1u) << "one line for the whole outage";
}

// The server starts later: its folder appears, then its socket; the watch tries at once, not after a back-off.
TEST_F(PulseCallWatchTest, TriesAsSoonAsTheSocketAppears) {
  PulseCallWatch watch("", folder(), m_console);
  spin_for(300ms);
  ASSERT_TRUE(watch.waiting_for_socket());
  std::filesystem::create_directory(folder());
  spin_for(300ms);
  EXPECT_EQ(watch.connects(), 0u) << "the folder alone is nothing to connect to";
  EXPECT_TRUE(watch.waiting_for_socket());
  SocketFile server(socket(), /*listening=*/true);
  EXPECT_TRUE(spin_until([&] { return watch.connects() == 1; }, 2s));
  EXPECT_FALSE(watch.waiting_for_socket());
}

}  // namespace
}  // namespace hoonk::linux
