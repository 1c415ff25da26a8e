// The lock file of one show or watcher per session: named for the display,
// held by the first taker, refused to the second, never made outside the
// runtime folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/session/instance_lock.h"

TEST(InstanceLockName, NamedForTheDisplayAndKeptInTheFolder) {
  EXPECT_EQ(InstanceLockName("show", "wayland-1", ":0"), "pivora-show-wayland-wayland-1.lock");
  EXPECT_EQ(InstanceLockName("watch", nullptr, ":0"), "pivora-watch-x11-:0.lock");
  EXPECT_EQ(InstanceLockName("watch", "", ""), "");
  EXPECT_EQ(InstanceLockName("show", "../../etc/x", nullptr), "pivora-show-wayland-.._.._etc_x.lock");
  EXPECT_EQ(InstanceLockName("show", std::string(300, 'w').c_str(), nullptr), "");
}

TEST(InstanceLock, SecondTakerIsRefusedAndNoFolderMeansAlone) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("pivora-lock-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
  setenv("WAYLAND_DISPLAY", "wayland-7", 1);
  std::string path;
  EXPECT_EQ(TakeInstanceLock("show", &path), InstanceLockResult::Held);
  EXPECT_EQ(path, (dir / "pivora-show-wayland-wayland-7.lock").string());
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(TakeInstanceLock("show", &path), InstanceLockResult::Busy);
  EXPECT_EQ(TakeInstanceLock("watch", &path), InstanceLockResult::Held) << "a watcher beside its show";
  // A link in place of the file is never followed.
  setenv("WAYLAND_DISPLAY", "wayland-8", 1);
  std::filesystem::create_symlink(dir / "elsewhere", dir / "pivora-show-wayland-wayland-8.lock");
  EXPECT_EQ(TakeInstanceLock("show", &path), InstanceLockResult::Unavailable);
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
  setenv("XDG_RUNTIME_DIR", "relative", 1);
  EXPECT_EQ(TakeInstanceLock("show", &path), InstanceLockResult::Unavailable);
  unsetenv("XDG_RUNTIME_DIR");
  EXPECT_EQ(TakeInstanceLock("show", &path), InstanceLockResult::Unavailable);
  unsetenv("WAYLAND_DISPLAY");
  std::filesystem::remove_all(dir);
}
