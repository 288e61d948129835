/* Starts a program and watches the X display from outside it: when its
 * first top-level window is mapped, and when that window first shows a
 * picture rather than one flat colour (an unpainted window on an Xvfb
 * started with -br is plain black).
 *
 * Usage: first_frame TIMEOUT_MS SAVE.ppm|- program [args...]
 * Prints "pid P window_ms W frame_ms F" as soon as both are seen (-1 when
 * not seen before the timeout), optionally saves the picture it judged to
 * be the first frame, then waits for the program and exits with its status.
 * Built by tools/measure_outside.sh: cc -O2 first_frame.c -lX11
 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static double NowMs(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* Enough colours that it cannot be a cleared or half-initialised window:
 * a drawn menu, board or text has hundreds. */
enum { kDrawnColours = 16 };

static int Drawn(XImage* img) {
  unsigned long seen[kDrawnColours];
  int n = 0;
  for (int y = 0; y < img->height; y += 2)
    for (int x = 0; x < img->width; x += 2) {
      unsigned long p = XGetPixel(img, x, y);
      int known = 0;
      for (int i = 0; i < n && !known; ++i) known = seen[i] == p;
      if (known) continue;
      seen[n++] = p;
      if (n == kDrawnColours) return 1;
    }
  return 0;
}

static void Save(XImage* img, const char* path) {
  FILE* f = fopen(path, "wb");
  if (!f) return;
  fprintf(f, "P6\n%d %d\n255\n", img->width, img->height);
  for (int y = 0; y < img->height; ++y)
    for (int x = 0; x < img->width; ++x) {
      unsigned long p = XGetPixel(img, x, y);
      unsigned char rgb[3] = {(p >> 16) & 0xff, (p >> 8) & 0xff, p & 0xff};
      fwrite(rgb, 1, 3, f);
    }
  fclose(f);
}

static int IgnoreXError(Display* d, XErrorEvent* e) {
  (void)d, (void)e;
  return 0; /* a window may vanish between listing and reading it */
}

int main(int argc, char** argv) {
  if (argc < 4) {
    fprintf(stderr, "usage: %s TIMEOUT_MS SAVE.ppm|- program [args...]\n", argv[0]);
    return 2;
  }
  const double timeout = atof(argv[1]);
  const char* save = strcmp(argv[2], "-") ? argv[2] : NULL;
  Display* dpy = XOpenDisplay(NULL);
  if (!dpy) {
    fprintf(stderr, "first_frame: no display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreXError);
  Window root = DefaultRootWindow(dpy);

  const double start = NowMs();
  pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    execvp(argv[3], argv + 3);
    perror("first_frame: exec");
    _exit(127);
  }

  double window = -1, frame = -1;
  struct timespec pause = {0, 500000};
  while (frame < 0 && NowMs() - start < timeout) {
    if (waitpid(pid, NULL, WNOHANG) == pid) {
      fprintf(stderr, "first_frame: the program ended before its first frame\n");
      return 1;
    }
    Window r, parent, *kids = NULL;
    unsigned n = 0;
    if (XQueryTree(dpy, root, &r, &parent, &kids, &n)) {
      for (unsigned i = 0; i < n && frame < 0; ++i) {
        XWindowAttributes a;
        if (!XGetWindowAttributes(dpy, kids[i], &a)) continue;
        if (a.map_state != IsViewable || a.class != InputOutput || a.override_redirect ||
            a.width < 64 || a.height < 64)
          continue;
        const double t = NowMs() - start;
        if (window < 0) window = t;
        XImage* img = XGetImage(dpy, kids[i], 0, 0, a.width, a.height, AllPlanes, ZPixmap);
        if (!img) continue;
        if (Drawn(img)) {
          frame = t;
          if (save) Save(img, save);
        }
        XDestroyImage(img);
      }
      if (kids) XFree(kids);
    }
    nanosleep(&pause, NULL);
  }
  printf("pid %d window_ms %.0f frame_ms %.0f\n", (int)pid, window, frame);
  fflush(stdout);
  XCloseDisplay(dpy);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
