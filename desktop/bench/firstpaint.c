/* Starts a command and watches the screen: prints when one pixel first turns the brand red, when the
 * start-up gate's white icon first shows in a box around the page's centre, and when the interface
 * is drawn (the pixel is no longer red and the box holds the first screen's dark text: its empty
 * background alone does not count), in milliseconds from the start. The command is left
 * running; its pid is printed first. With FIRSTPAINT_SHOTS set to a folder, the screen at each of
 * the three moments is written there as red.ppm, icon.ppm and changed.ppm, to check what was timed.
 * Each moment also gets the CPU time that the command's processes had spent by then. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <dirent.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#define RED 0xA00000UL

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

/* CPU time (user and system, with that of reaped children) of the process and its descendants, in
 * ms: unlike the wall-clock times, it hardly moves when other work shares the machine. */
static double tree_cpu_ms(pid_t root) {
    static pid_t queue[8192];
    int n = 0;
    double ticks = 0;
    queue[n++] = root;
    for (int i = 0; i < n; ++i) {
        char path[128], buf[2048];
        snprintf(path, sizeof path, "/proc/%d/stat", (int)queue[i]);
        FILE *f = fopen(path, "r");
        if (!f) continue;
        size_t len = fread(buf, 1, sizeof buf - 1, f);
        fclose(f);
        buf[len] = 0;
        char *p = strrchr(buf, ')');
        unsigned long long ut, st;
        long long cut, cst;
        /* After the name: state, then fields 4 to 13, then utime, stime, cutime, cstime. */
        if (p && sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu %lld %lld",
                        &ut, &st, &cut, &cst) == 4)
            ticks += (double)ut + st + cut + cst;
        snprintf(path, sizeof path, "/proc/%d/task", (int)queue[i]);
        DIR *tasks = opendir(path);
        if (!tasks) continue;
        struct dirent *t;
        while ((t = readdir(tasks))) {
            if (t->d_name[0] == '.') continue;
            char children[320];
            snprintf(children, sizeof children, "/proc/%d/task/%s/children", (int)queue[i], t->d_name);
            FILE *c = fopen(children, "r");
            if (!c) continue;
            int child;
            while (n < 8192 && fscanf(c, "%d", &child) == 1) queue[n++] = child;
            fclose(c);
        }
        closedir(tasks);
    }
    return ticks * 1000.0 / sysconf(_SC_CLK_TCK);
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
    double red = -1, icon = -1, changed = -1, red_cpu = -1, icon_cpu = -1, changed_cpu = -1;
    while (now_ms() - start < timeout) {
        unsigned long p = pixel_at(d, x, y);
        double t = now_ms() - start;
        if (red < 0) {
            if (p == RED) { red = t; red_cpu = tree_cpu_ms(pid); shot(d, shots, "red"); }
        } else if (p != RED) {
            if (count_in_box(d, bx, by, bw, bh, 1) < 100) { usleep(2000); continue; }
            changed = now_ms() - start;
            changed_cpu = tree_cpu_ms(pid);
            shot(d, shots, "changed");
            break;
        } else if (icon < 0 && count_in_box(d, bx, by, bw, bh, 0) > 200) {
            icon = now_ms() - start;
            icon_cpu = tree_cpu_ms(pid);
            shot(d, shots, "icon");
        }
        usleep(2000);
    }
    printf("red_ms=%.0f\nicon_ms=%.0f\nchanged_ms=%.0f\n", red, icon, changed);
    printf("red_cpu_ms=%.0f\nicon_cpu_ms=%.0f\nchanged_cpu_ms=%.0f\n", red_cpu, icon_cpu, changed_cpu);
    return 0;
}
