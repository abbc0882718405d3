// A small disk for tests of what the game does when the disk fills up: a tmpfs mounted for the
// test where the machine allows it (root), elsewhere a file-size limit, under which every write
// that would grow a file fails as on a full disk. Use it inside InChild: the limit and the
// mount must not touch the test runner.
#pragma once

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kicks::test {

// A file system that can be filled and emptied on demand.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& dir) : dir_(dir) {
#ifndef __EMSCRIPTEN__  // the browser build has no mounts (and runs none of the child tests)
    mounted_ = geteuid() == 0 && mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=512k") == 0;
#endif
  }
  ~SmallDisk() {
#ifndef __EMSCRIPTEN__
    if (mounted_) umount2(dir_.c_str(), MNT_DETACH);
#endif
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool tmpfs() const { return mounted_; }

  void Fill() {
    if (!mounted_) {
      // No file may grow any more; writes within a file's present size still succeed, as on
      // a full disk.
      rlimit limit{};
      getrlimit(RLIMIT_FSIZE, &limit);
      saved_ = limit;
      limit.rlim_cur = 0;
      setrlimit(RLIMIT_FSIZE, &limit);
      return;
    }
    const int fd = open((dir_ + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string block(4096, 'x');
    while (write(fd, block.data(), block.size()) > 0) {
    }
    // The last few bytes, so that not even a small write fits.
    while (write(fd, "x", 1) > 0) {
    }
    close(fd);
  }

  void Free() {
    if (!mounted_) {
      setrlimit(RLIMIT_FSIZE, &saved_);
      return;
    }
    std::filesystem::remove(dir_ + "/filler");
  }

 private:
  std::string dir_;
  bool mounted_ = false;
  rlimit saved_{};
};

/// Runs `scenario` in a child (a file-size limit or a mount must not touch the test runner) and
/// returns what it said went wrong.
inline std::string InChild(const std::function<std::string()>& scenario) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid < 0) return "no fork";
  if (pid == 0) {
    close(fds[0]);
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead of killing
    const std::string wrong = scenario();
    const ssize_t n = write(fds[1], wrong.data(), wrong.size());
    _exit(n == ssize_t(wrong.size()) ? 0 : 1);
  }
  close(fds[1]);
  std::string wrong;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) wrong.append(buf, std::size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    wrong += "the child died (status " + std::to_string(status) + ")";
  return wrong;
}

}  // namespace kicks::test
