// Catches what the process writes to its standard output and standard error descriptors while it lives,
// including writes by C libraries (GLib warnings, Xlib messages) that never pass through a Console. For
// checking that something prints nothing. Use on the test's thread; not reentrant.
#pragma once

#include <stdio.h>
#include <unistd.h>

#include <string>

namespace hoonk::testing {

class CapturedOutput {
 public:
  CapturedOutput() : m_file(std::tmpfile()) {
    std::fflush(stdout);
    std::fflush(stderr);
    m_saved_out = dup(1);
    m_saved_err = dup(2);
    dup2(fileno(m_file), 1);
    dup2(fileno(m_file), 2);
  }
  CapturedOutput(const CapturedOutput&) = delete;
  CapturedOutput& operator=(const CapturedOutput&) = delete;
  ~CapturedOutput() {
    restore();
    std::fclose(m_file);
  }

  // Stops capturing and returns everything written since construction.
  std::string finish() {
    restore();
    std::string text;
    std::rewind(m_file);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, m_file)) > 0;) text.append(buf, n);
    return text;
  }

 private:
  void restore() {
    if (m_saved_out < 0) return;
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(m_saved_out, 1);
    dup2(m_saved_err, 2);
    close(m_saved_out);
    close(m_saved_err);
    m_saved_out = m_saved_err = -1;
  }

  std::FILE* m_file;
  int m_saved_out = -1;
  int m_saved_err = -1;
};

}  // namespace hoonk::testing
