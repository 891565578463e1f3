// app_start_bench: how long the application takes, from the start of its
// process, to show its window and to finish its first scan, on the demo
// bench under a virtual X server. Run by hand; prints figures.
//
//   app_start_bench [runs [<application> [<VISA configuration>]]]
//
// By default: 3 runs of the visa-orlisk of this build on data/demo/visa.json.
// Without a display it runs itself again under xvfb-run.
//
// Each run starts the program as a user does (a fresh folder for its
// "Settings.ini", a home of its own), watches the X server for its window,
// and photographs the window every few milliseconds:
// - window shown: the first picture with the window's content painted (the
//   instrument tree's background);
// - first scan done: the first picture whose tree lists instruments in the
//   enabled text colour (a scanning window greys its tree out).
// Then it closes the window as a window manager does and waits for the end.
// The floor is the smallest Qt Widgets program with what every such window
// pays for at its start (a menu bar, a line of text, the tree's colour, the
// same size, Qt's OpenGL integration left out as the application does; this
// program with --floor-window), started and watched the same way.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

const char* const kAppTitle = "Visa Orlisk";
const char* const kFloorTitle = "Visa Orlisk start floor";
const std::uint32_t kTreeBackground = 0xDEFFDE; // rgb(222, 255, 222), the tree's style sheet
const auto kBound = std::chrono::seconds(60);
const auto kPoll = std::chrono::milliseconds(2);
constexpr double kWindowGoalMs = 300;
constexpr double kScanGoalMs = 1200;

double Ms(Clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// --- the floor: a bare window of the application's size and tree colour

int RunFloorWindow(int argc, char** argv)
{
    // As the application starts: without Qt's OpenGL integration unless the
    // environment asks for one.
    if (qEnvironmentVariableIsEmpty("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QString::fromLatin1(kFloorTitle));
    window.menuBar()->addMenu(QStringLiteral("File"));
    auto* content = new QLabel(QStringLiteral("Instruments"));
    content->setStyleSheet(QStringLiteral("background-color: rgb(222, 255, 222);"));
    window.setCentralWidget(content);
    window.resize(571, 401);
    window.show();
    return application.exec();
}

// --- watching the X server

std::string Property(Display* display, Window window, Atom property)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
        if (format == 8)
            text.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return text;
}

int IgnoreXError(Display*, XErrorEvent*)
{
    return 0; // a window that went away between two calls
}

// The viewable top-level window with the title (no window manager runs, so
// top-level windows are the root's children).
Window FindWindow(Display* display, const std::string& title, Atom netName)
{
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state == IsViewable &&
            (Property(display, children[i], netName) == title || Property(display, children[i], XA_WM_NAME) == title))
            found = children[i];
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

struct Picture {
    bool painted = false;   // the tree's background shows
    bool listsRows = false; // dark text on it: enabled rows
};

// One look at the window, reading the 32-bit pixels straight from the image.
std::optional<Picture> Look(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return std::nullopt;
    XImage* shot = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (shot == nullptr)
        return std::nullopt;
    Picture picture;
    if (shot->bits_per_pixel == 32) {
        const auto pixel = [shot](int x, int y) {
            return *reinterpret_cast<const std::uint32_t*>(shot->data + y * shot->bytes_per_line + x * 4) & 0xFFFFFF;
        };
        int left = shot->width, top = shot->height, right = -1, bottom = -1;
        for (int y = 0; y < shot->height; ++y)
            for (int x = 0; x < shot->width; ++x)
                if (pixel(x, y) == kTreeBackground) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        picture.painted = right >= 0;
        int dark = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x) {
                const std::uint32_t p = pixel(x, y);
                if (((p >> 16) & 0xFF) < 60 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60)
                    ++dark;
            }
        picture.listsRows = dark > 30;
    }
    XDestroyImage(shot);
    return picture;
}

// --- one run

class Child {
public:
    bool Start(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& folder,
               const std::vector<std::string>& overrides)
    {
        std::vector<std::string> environment;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            bool replaced = false;
            for (const std::string& o : overrides)
                replaced = replaced || text.compare(0, o.find('=') + 1, o, 0, o.find('=') + 1) == 0;
            if (!replaced)
                environment.push_back(text);
        }
        environment.insert(environment.end(), overrides.begin(), overrides.end());
        std::vector<char*> envp;
        for (std::string& e : environment)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        std::vector<std::string> args = {program.string()};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        const int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            std::fprintf(stderr, "app_start_bench: cannot start %s: %s\n", argv[0], std::strerror(error));
            pid_ = -1;
        }
        return pid_ > 0;
    }

    bool Ended()
    {
        if (pid_ <= 0)
            return true;
        const pid_t result = waitpid(pid_, &status_, WNOHANG);
        if (result == pid_ || result < 0) {
            pid_ = -1;
            return true;
        }
        return false;
    }

    void Kill()
    {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
            pid_ = -1;
        }
    }

    ~Child() { Kill(); }

    int WaitStatus() const { return status_; }

private:
    pid_t pid_ = -1;
    int status_ = 0;
};

struct Times {
    double shownMs = -1;
    double scannedMs = -1;
};

// Starts the program and times its window; waitForScan: also until the tree
// lists instruments. Empty when the run failed (the reason on stderr).
std::optional<Times> TimeOneStart(Display* display, const fs::path& program, const std::vector<std::string>& arguments,
                                  const std::string& title, const fs::path& configuration, bool waitForScan)
{
    char pattern[] = "/tmp/vo-start-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        std::fprintf(stderr, "app_start_bench: cannot create a temporary folder\n");
        return std::nullopt;
    }
    const fs::path folder = pattern;
    struct Cleanup {
        fs::path folder;
        ~Cleanup()
        {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    } cleanup{folder};
    const fs::path copy = folder / program.filename();
    std::error_code error;
    fs::copy_file(program, copy, error);
    if (error) {
        std::fprintf(stderr, "app_start_bench: cannot copy %s: %s\n", program.c_str(), error.message().c_str());
        return std::nullopt;
    }
    fs::create_directory(folder / "home");
    fs::create_directory(folder / "runtime");
    fs::permissions(folder / "runtime", fs::perms::owner_all, error);

    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);

    Child app;
    const Clock::time_point start = Clock::now();
    if (!app.Start(copy, arguments, folder,
                   {"HOME=" + (folder / "home").string(), "TOLVEX_VISA_CONFIG=" + configuration.string(),
                    "QT_QPA_PLATFORM=xcb", "XDG_RUNTIME_DIR=" + (folder / "runtime").string()}))
        return std::nullopt;

    Times times;
    Window window = 0;
    const Clock::time_point deadline = start + kBound;
    while (Clock::now() < deadline && !app.Ended()) {
        if (window == 0)
            window = FindWindow(display, title, netName);
        if (window != 0) {
            const std::optional<Picture> picture = Look(display, window);
            const Clock::time_point now = Clock::now();
            if (picture && picture->painted && times.shownMs < 0)
                times.shownMs = Ms(now - start);
            if (picture && picture->painted && picture->listsRows && waitForScan) {
                times.scannedMs = Ms(now - start);
                break;
            }
            if (times.shownMs >= 0 && !waitForScan)
                break;
        }
        std::this_thread::sleep_for(kPoll);
    }
    if (times.shownMs < 0 || (waitForScan && times.scannedMs < 0)) {
        std::fprintf(stderr, "app_start_bench: %s: %s\n", program.c_str(),
                     app.Ended() ? "ended early" : "no window, or no instruments listed, in time");
        return std::nullopt;
    }

    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = protocols;
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(deleteWindow);
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &close);
    XFlush(display);
    const Clock::time_point closeBound = Clock::now() + kBound;
    while (!app.Ended() && Clock::now() < closeBound)
        std::this_thread::sleep_for(kPoll);
    if (!app.Ended()) {
        app.Kill();
        std::fprintf(stderr, "app_start_bench: %s did not end after WM_DELETE_WINDOW\n", program.c_str());
        return std::nullopt;
    }
    return times;
}

struct Spread {
    double min, median, max;
};

Spread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values.front(), values[values.size() / 2], values.back()};
}

fs::path SelfPath()
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : self;
}

// Runs this program again under a virtual X server.
int RerunUnderXvfb(int argc, char** argv)
{
    const std::string self = SelfPath().string();
    std::vector<std::string> args = {"xvfb-run", "-a", "-s", "-screen 0 1280x1024x24", self};
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    std::vector<char*> pointers;
    for (std::string& a : args)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    execvp("xvfb-run", pointers.data());
    std::fprintf(stderr, "app_start_bench: no display, and xvfb-run can't be started: %s\n", std::strerror(errno));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "--floor-window") == 0)
        return RunFloorWindow(argc, argv);

    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0')
        return RerunUnderXvfb(argc, argv);

    const int runs = argc > 1 ? std::atoi(argv[1]) : 3;
    const fs::path application = fs::absolute(argc > 2 ? argv[2] : VO_APPLICATION);
    const fs::path configuration = fs::absolute(argc > 3 ? argv[3] : VO_DEMO_CONFIGURATION);
    if (runs < 1 || argc > 4) {
        std::fprintf(stderr, "usage: %s [runs [<application> [<VISA configuration>]]]\n", argv[0]);
        return 2;
    }

    Display* x = XOpenDisplay(nullptr);
    if (x == nullptr) {
        std::fprintf(stderr, "app_start_bench: cannot open display %s\n", display);
        return 1;
    }
    XSetErrorHandler(IgnoreXError);

    std::printf("app_start_bench: %d runs of %s\n  on %s, display %s; times from the process start\n\n", runs,
                application.c_str(), configuration.c_str(), display);
    std::printf("%-5s %16s %18s %16s\n", "run", "window shown ms", "first scan done ms", "floor window ms");
    std::vector<double> shown, scanned, floor;
    for (int run = 1; run <= runs; ++run) {
        const std::optional<Times> app = TimeOneStart(x, application, {}, kAppTitle, configuration, true);
        const std::optional<Times> bare =
            TimeOneStart(x, SelfPath(), {"--floor-window"}, kFloorTitle, configuration, false);
        if (!app || !bare) {
            XCloseDisplay(x);
            return 1;
        }
        shown.push_back(app->shownMs);
        scanned.push_back(app->scannedMs);
        floor.push_back(bare->shownMs);
        std::printf("%-5d %16.1f %18.1f %16.1f\n", run, app->shownMs, app->scannedMs, bare->shownMs);
    }
    XCloseDisplay(x);

    const Spread s = SpreadOf(shown);
    const Spread d = SpreadOf(scanned);
    const Spread f = SpreadOf(floor);
    std::printf("\n%-20s %10s %10s %10s\n", "", "min", "median", "max");
    std::printf("%-20s %10.1f %10.1f %10.1f\n", "window shown ms", s.min, s.median, s.max);
    std::printf("%-20s %10.1f %10.1f %10.1f\n", "first scan done ms", d.min, d.median, d.max);
    std::printf("%-20s %10.1f %10.1f %10.1f\n", "floor window ms", f.min, f.median, f.max);
    std::printf("\nwindow shown:    median %.1f ms = %.2fx the floor (%.1f ms); goal < %.0f ms: %s\n", s.median,
                s.median / f.median, f.median, kWindowGoalMs, s.median < kWindowGoalMs ? "met" : "NOT met");
    std::printf("first scan done: median %.1f ms = %.2fx the goal; goal < %.0f ms: %s\n", d.median,
                d.median / kScanGoalMs, kScanGoalMs, d.median < kScanGoalMs ? "met" : "NOT met");
    return 0;
}
