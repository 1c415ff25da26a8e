// Test helper standing in for a saver host: makes a top-level window, starts
// a command with the window's id put into its arguments ({dec}, {hex},
// {oct}), then follows actions read from stdin, one a line, answering each
// on stdout:
//   drawn SECONDS         wait until the window shows a pixel that is not black
//   match FILE SECONDS    wait until the window equals the binary PPM in FILE
//                         (the last look is left in FILE.got.ppm)
//   resize W H            resize the window
//   sleep MS
//   destroy               destroy the window, then wait for the command
//   signal TERM|INT       send the signal, then wait for the command
// A wait for the command answers "ended STATUS MS" (exit status, or 128 +
// signal; -1 when it did not end within 10 s) or "running". At the end of
// input a command still running is killed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

Display* display = nullptr;
Window window = 0;
pid_t child = -1;

double Now() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

void Sleep(double seconds) {
  timespec ts{static_cast<time_t>(seconds), static_cast<long>((seconds - static_cast<time_t>(seconds)) * 1e9)};
  nanosleep(&ts, nullptr);
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

void Start(char** command) {
  char dec[32], hex[32], oct[32];
  std::snprintf(dec, sizeof dec, "%lu", window);
  std::snprintf(hex, sizeof hex, "0x%lx", window);
  std::snprintf(oct, sizeof oct, "0%lo", window);
  std::vector<std::string> args;
  for (char** a = command; *a; ++a)
    args.push_back(Replace(Replace(Replace(*a, "{dec}", dec), "{hex}", hex), "{oct}", oct));
  child = fork();
  if (child == 0) {
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    std::perror("host_window: exec");
    _exit(127);
  }
}

// Waits for the command to end; "ended STATUS MS" from the moment given.
void AwaitEnd(double since) {
  for (double end = since + 10; Now() < end; Sleep(0.001)) {
    int status = 0;
    if (waitpid(child, &status, WNOHANG) == child) {
      child = -1;
      const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      std::printf("ended %d %.1f\n", code, (Now() - since) * 1000);
      return;
    }
  }
  std::printf("ended -1 %.1f\n", (Now() - since) * 1000);
}

// The window's pixels as RGB rows; empty when it cannot be read.
std::vector<unsigned char> Look(int* width, int* height) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(display, window, &a)) return {};
  XImage* image = XGetImage(display, window, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!image) return {};
  std::vector<unsigned char> rgb;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      rgb.push_back((p >> 16) & 0xFF);
      rgb.push_back((p >> 8) & 0xFF);
      rgb.push_back(p & 0xFF);
    }
  }
  XDestroyImage(image);
  *width = a.width;
  *height = a.height;
  return rgb;
}

std::string Ppm(int width, int height, const std::vector<unsigned char>& rgb) {
  return "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n" +
         std::string(rgb.begin(), rgb.end());
}

void Drawn(double seconds) {
  for (double end = Now() + seconds; Now() < end; Sleep(0.05)) {
    int w = 0, h = 0;
    for (unsigned char c : Look(&w, &h)) {
      if (c != 0) {
        std::printf("drawn\n");
        return;
      }
    }
  }
  std::printf("not drawn\n");
}

void Match(const std::string& file, double seconds) {
  std::ifstream in(file, std::ios::binary);
  const std::string want((std::istreambuf_iterator<char>(in)), {});
  std::string got;
  for (double end = Now() + seconds; Now() < end; Sleep(0.05)) {
    int w = 0, h = 0;
    const std::vector<unsigned char> rgb = Look(&w, &h);
    got = Ppm(w, h, rgb);
    if (got == want) {
      std::printf("match\n");
      return;
    }
  }
  std::ofstream(file + ".got.ppm", std::ios::binary) << got;
  std::printf("no match\n");
}

void Act(const std::string& line) {
  std::istringstream in(line);
  std::string verb;
  in >> verb;
  if (verb == "drawn") {
    double seconds = 10;
    in >> seconds;
    Drawn(seconds);
  } else if (verb == "match") {
    std::string file;
    double seconds = 10;
    in >> file >> seconds;
    Match(file, seconds);
  } else if (verb == "resize") {
    unsigned w = 0, h = 0;
    in >> w >> h;
    XResizeWindow(display, window, w, h);
    XSync(display, False);
    std::printf("resized\n");
  } else if (verb == "sleep") {
    int ms = 0;
    in >> ms;
    Sleep(ms / 1000.0);
    std::printf("slept\n");
  } else if (verb == "destroy") {
    XDestroyWindow(display, window);
    XSync(display, False);
    AwaitEnd(Now());
  } else if (verb == "signal") {
    std::string name;
    in >> name;
    const double since = Now();
    kill(child, name == "INT" ? SIGINT : SIGTERM);
    AwaitEnd(since);
  } else {
    std::printf("unknown action: %s\n", line.c_str());
  }
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: host_window WIDTH HEIGHT COMMAND...\n");
    return 2;
  }
  display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "host_window: no X display\n");
    return 1;
  }
  const int screen = DefaultScreen(display);
  window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, std::atoi(argv[1]), std::atoi(argv[2]),
                               0, BlackPixel(display, screen), BlackPixel(display, screen));
  XMapWindow(display, window);
  XSync(display, False);
  Start(argv + 3);
  std::string line;
  while (std::getline(std::cin, line))
    if (!line.empty()) Act(line);
  if (child > 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  XCloseDisplay(display);
  return 0;
}
