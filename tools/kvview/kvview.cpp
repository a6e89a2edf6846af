// kvview - a command-line host for KvLib: shows a grid file in an interactive window, or
// renders it to an image without a window. Uses only the public header.
//
//   kvview GRID [options]                 interactive window (needs a display)
//   kvview GRID --out FILE [--size WxH]   render headless to FILE (.png or .bmp) and exit
#include <kvlib/kvlib.h>

#include <strings.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

struct Options {
    const char* grid = nullptr;
    const char* points = nullptr;
    const char* picture = nullptr;
    bool pictureOffsetSet = false;
    double pictureOffset = 0.1;
    const char* out = nullptr;
    int width = 800, height = 800;
    bool rotate = false;
    double rx = 0, ry = 0, rz = 0;
    bool zStretchSet = false;
    double zStretch = 1;
    int bands = 0;
    bool contours = true;
    bool backgroundSet = false;
    int bgR = 255, bgG = 255, bgB = 255;
    bool box = false;
    bool ticks = true;
    bool axes = false;
    int tickCount = 0;      // 0: the library's default
    int tickDecimals = -1;  // -1: the library's default
    const char* titles[3] = {nullptr, nullptr, nullptr};
    bool legend = true;
    int legendPosition = -1;  // -1: the library's default (right)
    const char* legendTitle = nullptr;
    int legendDecimals = -1;  // -1: the library's default
    const struct Colormap* colormap = nullptr;  // null: the library's own palette
    int antialias = -1;                         // -1: the library's default
};

// A colour map as evenly spaced stops from the lowest band to the highest.
struct Colormap {
    const char* name;
    unsigned char stops[9][3];
};

// Perceptually uniform maps (sampled at nine even stops) and a diverging one, blue through
// grey to red.
constexpr Colormap kColormaps[] = {
    {"viridis",
     {{68, 1, 84}, {71, 44, 122}, {59, 81, 139}, {44, 113, 142}, {33, 144, 141}, {39, 173, 129}, {92, 200, 99},
      {170, 220, 50}, {253, 231, 37}}},
    {"cividis",
     {{0, 34, 78}, {18, 53, 112}, {59, 73, 108}, {87, 95, 109}, {112, 117, 116}, {143, 140, 118}, {175, 165, 112},
      {210, 191, 96}, {254, 232, 56}}},
    {"magma",
     {{0, 0, 4}, {28, 16, 68}, {79, 18, 123}, {129, 37, 129}, {181, 54, 122}, {229, 80, 100}, {251, 135, 97},
      {254, 194, 135}, {252, 253, 191}}},
    {"coolwarm",
     {{59, 76, 192}, {98, 130, 234}, {141, 176, 254}, {184, 208, 249}, {221, 221, 221}, {245, 196, 173},
      {244, 154, 123}, {222, 96, 77}, {180, 4, 38}}},
};

const Colormap* findColormap(const char* name) {
    for (const Colormap& m : kColormaps)
        if (strcasecmp(m.name, name) == 0) return &m;
    return nullptr;
}

// Paints every band of the colour scale from the map, the lowest band in the first stop.
void applyColormap(const Colormap& m) {
    const int count = KvColorBarGetColorsCount();
    for (int k = 0; k < count; ++k) {
        const double t = count > 1 ? 8.0 * k / (count - 1) : 0.0;
        const int s = t >= 8 ? 7 : static_cast<int>(t);
        const double f = t - s;
        int c[3];
        for (int ch = 0; ch < 3; ++ch)
            c[ch] = static_cast<int>(std::lround(m.stops[s][ch] + f * (m.stops[s + 1][ch] - m.stops[s][ch])));
        KvColorBarSetColors(k, c[0], c[1], c[2], k, c[0], c[1], c[2]);
    }
}

void usage(FILE* to) {
    std::fprintf(to,
                 "usage: kvview GRID [options]\n"
                 "  --out FILE          render without a window to FILE (.png, or .bmp for 24-bit BMP) and exit\n"
                 "  --size WxH          image size for --out (default 800x800)\n"
                 "  --points FILE       show the points of a points file\n"
                 "  --picture FILE      lay a picture (.bmp or .png) on the plane below the surface\n"
                 "  --picture-offset D  how far the picture lies below the box (default 0.1; the box's\n"
                 "                      longer side is 1)\n"
                 "  --rotate X,Y,Z      rotation angles in degrees\n"
                 "  --zstretch V        vertical exaggeration (default: automatic)\n"
                 "  --bands N           number of colour bands (1..1255)\n"
                 "  --no-contours       hide the contour lines\n"
                 "  --background R,G,B  background colour, components 0..255\n"
                 "  --box               show the box around the data, with ticked and labelled axes\n"
                 "  --no-ticks          show the box without ticks and labels\n"
                 "  --ticks N           ticks per axis on the box (1..100)\n"
                 "  --decimals N        decimal places of the box labels (0..15)\n"
                 "  --axes              show the lettered axes cross through the middle of the view\n"
                 "  --title TEXT        first title line, centred above the view\n"
                 "  --title2 TEXT       second title line\n"
                 "  --title3 TEXT       third title line\n"
                 "  --no-legend         hide the colour bar legend\n"
                 "  --legend-position P left or right (the default) of the view\n"
                 "  --legend-title TEXT title above the colour bar legend\n"
                 "  --legend-decimals N decimal places of the legend's values (0..15)\n"
                 "  --colormap NAME     band colours from viridis, cividis, magma or coolwarm (diverging)\n"
                 "  --antialias N       samples per pixel for smooth edges (0..16; default 4 where GL\n"
                 "                      renders in hardware, 0 on a software rasteriser)\n"
                 "  --version           the version\n"
                 "  --help              this text\n");
}

bool parseInts(const char* text, int* values, int count, char separator) {
    const char* p = text;
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p || v < -1000000 || v > 1000000) return false;
        values[i] = static_cast<int>(v);
        if (i + 1 < count) {
            if (*end != separator) return false;
            p = end + 1;
        } else if (*end != '\0') {
            return false;
        }
    }
    return true;
}

bool parseDoubles(const char* text, double* values, int count) {
    const char* p = text;
    for (int i = 0; i < count; ++i) {
        char* end = nullptr;
        values[i] = std::strtod(p, &end);
        if (end == p) return false;
        if (i + 1 < count) {
            if (*end != ',') return false;
            p = end + 1;
        } else if (*end != '\0') {
            return false;
        }
    }
    return true;
}

// The image writer picks PNG for ".png" and BMP for anything else; a name that is neither
// would get BMP bytes under a misleading extension.
bool imageExtension(const char* path) {
    const char* dot = std::strrchr(path, '.');
    return dot && !std::strchr(dot, '/') && (strcasecmp(dot, ".png") == 0 || strcasecmp(dot, ".bmp") == 0);
}

// 0: parsed; 1: --help or --version; 2: bad options (message printed).
int parseArguments(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "kvview: %s needs a value\n", a.c_str());
                return nullptr;
            }
            return argv[++i];
        };
        // A whole number from lo to hi; false, with the message printed, otherwise.
        auto intValue = [&](int* out, int lo, int hi, const char* wants) {
            const char* v = value();
            if (v && parseInts(v, out, 1, ',') && *out >= lo && *out <= hi) return true;
            std::fprintf(stderr, "kvview: %s wants %s from %d to %d\n", a.c_str(), wants, lo, hi);
            return false;
        };
        if (a == "--help" || a == "-h") {
            usage(stdout);
            return 1;
        } else if (a == "--version") {
            std::printf("kvview %s\n", KV_VERSION);
            return 1;
        } else if (a == "--out") {
            if (!(o->out = value())) return 2;
            if (!imageExtension(o->out)) {
                std::fprintf(stderr, "kvview: --out %s: the image name must end in .png or .bmp\n", o->out);
                return 2;
            }
        } else if (a == "--points") {
            if (!(o->points = value())) return 2;
        } else if (a == "--picture") {
            if (!(o->picture = value())) return 2;
        } else if (a == "--picture-offset") {
            const char* v = value();
            if (!v || !parseDoubles(v, &o->pictureOffset, 1) || !std::isfinite(o->pictureOffset)) {
                std::fprintf(stderr, "kvview: --picture-offset wants a number\n");
                return 2;
            }
            o->pictureOffsetSet = true;
        } else if (a == "--title" || a == "--title2" || a == "--title3") {
            const int line = a == "--title" ? 0 : a[7] - '1';
            if (!(o->titles[line] = value())) return 2;
        } else if (a == "--no-legend") {
            o->legend = false;
        } else if (a == "--legend-position") {
            const char* v = value();
            if (!v) return 2;
            if (std::strcmp(v, "left") == 0) {
                o->legendPosition = 0;
            } else if (std::strcmp(v, "right") == 0) {
                o->legendPosition = 1;
            } else {
                std::fprintf(stderr, "kvview: --legend-position wants left or right\n");
                return 2;
            }
        } else if (a == "--legend-title") {
            if (!(o->legendTitle = value())) return 2;
        } else if (a == "--legend-decimals") {
            if (!intValue(&o->legendDecimals, 0, 15, "a number")) return 2;
        } else if (a == "--antialias") {
            if (!intValue(&o->antialias, 0, 16, "a number")) return 2;
        } else if (a == "--colormap") {
            const char* v = value();
            if (!v) return 2;
            if (!(o->colormap = findColormap(v))) {
                std::fprintf(stderr, "kvview: --colormap %s: not one of viridis, cividis, magma, coolwarm\n", v);
                return 2;
            }
        } else if (a == "--size") {
            const char* v = value();
            int wh[2];
            if (!v || !parseInts(v, wh, 2, 'x') || wh[0] < 1 || wh[1] < 1 || wh[0] > 16384 || wh[1] > 16384) {
                std::fprintf(stderr, "kvview: --size wants WxH with 1..16384 each\n");
                return 2;
            }
            o->width = wh[0];
            o->height = wh[1];
        } else if (a == "--rotate") {
            const char* v = value();
            double r[3];
            if (!v || !parseDoubles(v, r, 3)) {
                std::fprintf(stderr, "kvview: --rotate wants X,Y,Z in degrees\n");
                return 2;
            }
            o->rotate = true;
            o->rx = r[0];
            o->ry = r[1];
            o->rz = r[2];
        } else if (a == "--zstretch") {
            const char* v = value();
            if (!v || !parseDoubles(v, &o->zStretch, 1)) {
                std::fprintf(stderr, "kvview: --zstretch wants a number\n");
                return 2;
            }
            o->zStretchSet = true;
        } else if (a == "--bands") {
            if (!intValue(&o->bands, 1, 1255, "a count")) return 2;
        } else if (a == "--no-contours") {
            o->contours = false;
        } else if (a == "--box") {
            o->box = true;
        } else if (a == "--no-ticks") {
            o->ticks = false;
        } else if (a == "--axes") {
            o->axes = true;
        } else if (a == "--ticks") {
            if (!intValue(&o->tickCount, 1, 100, "a count")) return 2;
        } else if (a == "--decimals") {
            if (!intValue(&o->tickDecimals, 0, 15, "a number")) return 2;
        } else if (a == "--background") {
            const char* v = value();
            int c[3];
            if (!v || !parseInts(v, c, 3, ',') || c[0] < 0 || c[0] > 255 || c[1] < 0 || c[1] > 255 || c[2] < 0 ||
                c[2] > 255) {
                std::fprintf(stderr, "kvview: --background wants R,G,B with 0..255 each\n");
                return 2;
            }
            o->backgroundSet = true;
            o->bgR = c[0];
            o->bgG = c[1];
            o->bgB = c[2];
        } else if (!a.empty() && a[0] == '-') {
            std::fprintf(stderr, "kvview: unknown option %s\n", a.c_str());
            return 2;
        } else if (!o->grid) {
            o->grid = argv[i];
        } else {
            std::fprintf(stderr, "kvview: more than one grid file given (%s)\n", argv[i]);
            return 2;
        }
    }
    if (!o->grid) {
        usage(stderr);
        return 2;
    }
    return 0;
}

// True when path is a file kvview can open; else prints why, naming the file by its role.
bool readable(const char* role, const char* path) {
    struct stat st;
    if (stat(path, &st) != 0) {
        std::fprintf(stderr, "kvview: cannot read %s file %s: %s\n", role, path, std::strerror(errno));
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        std::fprintf(stderr, "kvview: %s file %s is a directory, not a file\n", role, path);
        return false;
    }
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "kvview: cannot open %s file %s: %s\n", role, path, std::strerror(errno));
        return false;
    }
    std::fclose(f);
    return true;
}

// Whether any line of a points file starts with three numbers, as the library reads points
// (separators: spaces, tabs, commas, semicolons and quotes). The library takes a file without
// points silently, so kvview looks first to tell the user.
bool holdsPoints(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char line[4096];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) {
        int numbers = 0;
        for (char* token = std::strtok(line, " \t,;\"\r\n"); token && numbers < 3;
             token = std::strtok(nullptr, " \t,;\"\r\n")) {
            char* end = nullptr;
            std::strtod(token, &end);
            if (end == token || *end != '\0') break;
            ++numbers;
        }
        found = numbers == 3;
    }
    std::fclose(f);
    return found;
}

// The library's reason for the call that just failed.
const char* reason() {
    const char* text = KvGetLastError();
    return text && *text ? text : "no reason given";
}

std::atomic<bool> g_windowGone{false};
void KVAPI onWindowEvent(int32_t reason) {
    if (reason == 0) g_windowGone = true;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    const int parsed = parseArguments(argc, argv, &o);
    if (parsed == 1) return 0;
    if (parsed != 0) return 2;
    if (!readable("grid", o.grid)) return 1;
    if (o.points && !readable("points", o.points)) return 1;
    if (o.picture && !readable("picture", o.picture)) return 1;
    // A points file without points is only warned about: the view is shown without them.
    const bool pointsHeld = o.points && holdsPoints(o.points);
    if (o.points && !pointsHeld)
        std::fprintf(stderr, "kvview: points file %s holds no points (lines of x, y, z); none are shown\n", o.points);
    if (o.out) {
        // Rendering to a file needs no window on the screen: without a display the
        // library renders off-screen.
        unsetenv("DISPLAY");
    } else {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) {
            std::fprintf(stderr, "kvview: no display for a window; use --out FILE to render to an image\n");
            return 2;
        }
    }

    if (KvCreateObject() < 0) {
        std::fprintf(stderr, "kvview: cannot create a view: %s\n", reason());
        return 1;
    }
    KvSetCallbackfunction(onWindowEvent);
    KvMoveWindow(0, 0, o.out ? o.width : 800, o.out ? o.height : 800);

    // Data and settings go in before the window opens: the window then builds the scene
    // once, with its first frame, instead of showing an empty view and rebuilding.
    if (KvLoadGrid(o.grid) != 0) {  // a file that holds no grid is refused too, with the reason
        std::fprintf(stderr, "kvview: cannot read grid file %s: %s\n", o.grid, reason());
        return 1;
    }
    int nx = 0, ny = 0;
    if (KvGridGetSize(&nx, &ny) != 0) {
        std::fprintf(stderr, "kvview: %s holds no grid\n", o.grid);
        return 1;
    }
    // A surface needs a cell: two nodes each way, and three valid nodes in some cell.
    double low = 0, high = 0;
    int cells = 0;
    const char* empty = nullptr;
    if (nx < 2 || ny < 2) empty = "a surface needs at least 2 x 2 nodes";
    else if (KvGridGetMinMaxValues(&low, &high) != 0) empty = "every node is blank";
    else if (KvGridGetDrawableCells(&cells) == 0 && cells == 0) empty = "no cell has three valid nodes";
    if (empty) {
        std::fprintf(stderr, "kvview: %s has nothing to draw: %s\n", o.grid, empty);
        KvClose();
        return 3;
    }
    if (pointsHeld && KvLoadPoints(o.points) != 0) {
        std::fprintf(stderr, "kvview: cannot read points file %s: %s\n", o.points, reason());
        return 1;
    }
    if (o.picture && KvLoadPicture(o.picture) != 0) {
        std::fprintf(stderr, "kvview: cannot read picture file %s: %s\n", o.picture, reason());
        return 1;
    }
    if (o.pictureOffsetSet) KvBaseImageSetOffset(o.pictureOffset);
    if (o.bands > 0) KvColorBarSetColorsCount(o.bands);
    if (o.colormap) applyColormap(*o.colormap);
    if (o.zStretchSet) KvSetZStretch(o.zStretch);
    if (o.backgroundSet) KvSetBackgroundColor(o.bgR, o.bgG, o.bgB);
    KvContoursSetShow(o.contours ? 1 : 0);
    if (o.box) KvBoxSetShow(1);
    KvBoxTicksSetShow(o.ticks ? 1 : 0);
    for (int axis = 0; axis < 3; ++axis) {
        if (o.tickCount > 0) KvBoxSetCount(axis, o.tickCount);
        if (o.tickDecimals >= 0) KvBoxSetDecimalPlaces(axis, o.tickDecimals);
    }
    if (o.axes) KvAxesSetShow(1);
    if (o.antialias >= 0) KvSetAntialiasing(o.antialias);
    for (int line = 0; line < 3; ++line)
        if (o.titles[line]) KvTitleSetText(line, o.titles[line]);
    if (o.rotate) KvRotate(o.rx, o.ry, o.rz);
    if (o.out) KvImageSetSize(o.width, o.height);

    const int status = KvShowWindow();
    if (status != 0) {
        std::fprintf(stderr, "kvview: cannot open the view's window (status %d): %s\n", status, reason());
        return 1;
    }

    // The legend belongs to the colour bar, which the window makes: its settings follow the
    // window and take effect with a legend redraw (which rebuilds the scene too).
    if (!o.legend || o.legendPosition >= 0 || o.legendTitle || o.legendDecimals >= 0) {
        KvColorBarSetShow(o.legend ? 1 : 0);
        if (o.legendPosition >= 0) KvColorBarSetPosition(o.legendPosition);
        if (o.legendTitle) KvColorBarSetTitle(o.legendTitle);
        if (o.legendDecimals >= 0) KvColorBarSetDecimalPlaces(o.legendDecimals);
        KvColorBarRedraw();
    }

    if (o.out) {
        // Nobody looks at this window: hidden, it skips its on-screen frames and only the
        // image is rendered, with the whole box in the picture whatever the rotation.
        KvHideWindow();
        KvFrameWholeBox();
        // Waits until the file is written, so the exit status tells whether it was.
        const int saved = KvImageSaveNow(o.out);
        if (saved != 0) std::fprintf(stderr, "kvview: cannot save to %s: %s\n", o.out, reason());
        KvClose();
        return saved != 0 ? 1 : 0;
    }

    std::printf("kvview: %d x %d grid; turn it with the left button, pan with Shift, zoom with the wheel;\n"
                "        close the window to quit\n",
                nx, ny);
    while (!g_windowGone) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return 0;
}
