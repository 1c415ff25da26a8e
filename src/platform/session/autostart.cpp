// The user's entry names this program by its full path, so an installation
// under /usr/local or /opt starts the same program the user set up.
#include "platform/session/autostart.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/session/own_program.h"

// Keeps two ways of starting the watcher in step: a desktop entry in the user's autostart folder
// and a user unit that systemctl enables or disables. Switching asks systemctl first and ignores
// the outcome, then writes or removes the entry, which alone decides success. The query counts
// either one as on. Paths are worked out from the environment on each call, so nothing is
// remembered between calls.
extern char** environ;

namespace {

std::string ConfigHome() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is passed over, as the XDG base directory rules ask.
  if (config && *config == '/') return config;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/") + "/.config";
}

std::string EntryPath() { return ConfigHome() + "/autostart/pivora-watch.desktop"; }
std::string UnitLink() { return ConfigHome() + "/systemd/user/graphical-session.target.wants/pivora.service"; }

bool Exists(const std::string& path) {
  struct stat info;
  // lstat looks at the link itself, so an enabled unit counts even if its link points nowhere.
  return lstat(path.c_str(), &info) == 0;
}

bool WriteEntry(std::string* why) {
  const std::string folder = ConfigHome() + "/autostart";
  mkdir(ConfigHome().c_str(), 0700);
  if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    *why = "cannot make " + folder + ": " + std::strerror(errno);
    return false;
  }
  const std::string path = EntryPath();
  const std::string temporary = path + ".new";
  const std::string text = WatcherAutostartEntry(OwnProgramPath());
  FILE* file = std::fopen(temporary.c_str(), "wx");
  // "wx" refuses an existing name, so a temporary left by an interrupted run is removed and the
  // creation tried once more.
  if (!file && errno == EEXIST && unlink(temporary.c_str()) == 0) file = std::fopen(temporary.c_str(), "wx");
  bool ok = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // The data is synced before the rename, so path holds either the old entry or the whole new one.
  // ok stands last so that flushing and closing happen even after a short write.
  if (file) ok = (std::fflush(file) == 0 && fsync(fileno(file)) == 0) && ok;
  if (file) ok = std::fclose(file) == 0 && ok;
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    *why = "cannot write " + path + ": " + std::strerror(errno);
    unlink(temporary.c_str());
  }
  return ok;
}

// systemctl --user, quietly: where there is no user manager it just fails.
void AskSystemd(bool on) {
  const char* argv[] = {"systemctl", "--user", "--quiet", on ? "enable" : "disable", "--now", "pivora.service",
                        nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // A non-zero result means no child was started, so there is nothing to wait for.
  if (posix_spawnp(&pid, "systemctl", &actions, nullptr, const_cast<char**>(argv), environ) == 0)
    waitpid(pid, nullptr, 0);
  posix_spawn_file_actions_destroy(&actions);
}

}  // namespace

std::string WatcherAutostartEntry(const std::string& program) {
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=Pivora screen saver\n"
         "Comment=Starts the picture slide show when the session is idle\n"
         "Exec=" + program + " --watch\n"
         "Icon=pivora\n"
         "NoDisplay=true\n"
         "Terminal=false\n"
         "Hidden=false\n"
         "X-systemd-skip=true\n";
}

bool WatcherStartsAutomatically() { return Exists(EntryPath()) || Exists(UnitLink()); }

bool SetWatcherStartsAutomatically(bool on, std::string* why) {
  AskSystemd(on);
  if (on) return WriteEntry(why);
  // An entry already gone counts as removed.
  if (unlink(EntryPath().c_str()) != 0 && errno != ENOENT) {
    *why = "cannot remove " + EntryPath() + ": " + std::strerror(errno);
    return false;
  }
  return true;
}
