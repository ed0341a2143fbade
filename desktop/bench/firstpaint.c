/* Starts a command and watches the screen: prints when one pixel first turns the brand red, when the
 * start-up gate's white icon first shows in a box around the page's centre, and when the interface
 * is drawn (the pixel is no longer red and the box holds the first screen's dark text: its empty
 * background alone does not count), in milliseconds from the start. The command is left
 * running; its pid is printed first. With FIRSTPAINT_SHOTS set to a folder, the screen at each of
 * the three moments is written there as red.ppm, icon.ppm and changed.ppm, to check what was timed. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <fcntl.h>
#include <unistd.h>

#define RED 0xA00000UL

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

/* Pixels of the box that are nearly white (the icon's mark on the red) or dark (text). */
static int count_in_box(Display *d, int x, int y, int w, int h, int dark) {
    XImage *image = XGetImage(d, DefaultRootWindow(d), x, y, w, h, AllPlanes, ZPixmap);
    if (!image) return 0;
    int n = 0;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            unsigned long p = XGetPixel(image, i, j);
            unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            if (dark ? (r < 0x80 && g < 0x80 && b < 0x80) : (r > 0xE0 && g > 0xE0 && b > 0xE0)) ++n;
        }
    XDestroyImage(image);
    return n;
}

static void shot(Display *d, const char *folder, const char *name) {
    if (!folder) return;
    int w = DisplayWidth(d, DefaultScreen(d)), h = DisplayHeight(d, DefaultScreen(d));
    XImage *image = XGetImage(d, DefaultRootWindow(d), 0, 0, w, h, AllPlanes, ZPixmap);
    if (!image) return;
    char path[4096];
    snprintf(path, sizeof path, "%s/%s.ppm", folder, name);
    FILE *f = fopen(path, "wb");
    if (f) {
        fprintf(f, "P6\n%d %d\n255\n", w, h);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                unsigned long p = XGetPixel(image, i, j);
                unsigned char rgb[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
                fwrite(rgb, 1, 3, f);
            }
        fclose(f);
    }
    XDestroyImage(image);
}

int main(int argc, char **argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: firstpaint X Y TIMEOUT_MS command [args...]\n"
                        "  (X, Y: a pixel of the page below the gate's icon; the icon is looked for\n"
                        "   in a 400 by 260 box centred 100 px above it)\n");
        return 2;
    }
    int x = atoi(argv[1]), y = atoi(argv[2]);
    double timeout = atof(argv[3]);
    const char *shots = getenv("FIRSTPAINT_SHOTS");
    Display *d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "firstpaint: no display\n");
        return 2;
    }
    /* The icon's box: wide enough for the page's centre in each browser's window (with or without
     * a toolbar or a title bar), and clear of the watched pixel. */
    int bw = 400, bh = 260, bx = x - bw / 2, by = y - 100 - bh / 2;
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
    double red = -1, icon = -1, changed = -1;
    while (now_ms() - start < timeout) {
        unsigned long p = pixel_at(d, x, y);
        double t = now_ms() - start;
        if (red < 0) {
            if (p == RED) { red = t; shot(d, shots, "red"); }
        } else if (p != RED) {
            if (count_in_box(d, bx, by, bw, bh, 1) < 100) { usleep(2000); continue; }
            changed = now_ms() - start;
            shot(d, shots, "changed");
            break;
        } else if (icon < 0 && count_in_box(d, bx, by, bw, bh, 0) > 200) {
            icon = now_ms() - start;
            shot(d, shots, "icon");
        }
        usleep(2000);
    }
    printf("red_ms=%.0f\nicon_ms=%.0f\nchanged_ms=%.0f\n", red, icon, changed);
    return 0;
}
