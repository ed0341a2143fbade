/* Starts a command and watches one screen pixel: prints when it first turns the brand red and when
 * it first changes after that (the interface drawn), in milliseconds from the start. The command
 * is left running; its pid is printed first. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <fcntl.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static unsigned long pixel_at(Display *d, int x, int y) {
    XImage *image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0;
    unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
}

int main(int argc, char **argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: firstpaint X Y TIMEOUT_MS command [args...]\n");
        return 2;
    }
    int x = atoi(argv[1]), y = atoi(argv[2]);
    double timeout = atof(argv[3]);
    Display *d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "firstpaint: no display\n");
        return 2;
    }
    double start = now_ms();
    pid_t pid = fork();
    if (pid == 0) {
        /* The command must not hold our output open: the caller reads it to its end. */
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execvp(argv[4], argv + 4);
        _exit(127);
    }
    printf("pid=%d\n", (int)pid);
    fflush(stdout);
    double red = -1, changed = -1;
    while (now_ms() - start < timeout) {
        unsigned long p = pixel_at(d, x, y);
        if (red < 0 && p == 0xA00000) red = now_ms() - start;
        else if (red >= 0 && p != 0xA00000) { changed = now_ms() - start; break; }
        usleep(2000);
    }
    printf("red_ms=%.0f\nchanged_ms=%.0f\n", red, changed);
    return 0;
}
