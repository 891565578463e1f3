// Drives one run of the application on an X display (a virtual one in the
// tests):
//   app_e2e_driver <application> <VISA configuration> <screenshot.png>
// Copies the application into a fresh folder (its "Settings.ini" lands
// beside it) and starts it there with a home of its own, waits for its
// window, waits until the window lists instruments, saves a picture of it,
// asks it to close as a window manager does (WM_DELETE_WINDOW), and checks
// that it ends with exit code 0 and writes the settings it started with.
// Exit code 0 when all of that holds; the reason on stderr otherwise.
#include <QImage>
#include <QString>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

const char* const kTitle = "Visa Orlisk";
// A first run with no settings file ends with the defaults written back.
const char* const kExpectedSettings = "Host\nMask=5\n";
const auto kBound = std::chrono::seconds(90);
const auto kPoll = std::chrono::milliseconds(50);
// The instrument tree's style-sheet background.
const QRgb kTreeBackground = qRgb(222, 255, 222);

bool xError = false;

int IgnoreXError(Display*, XErrorEvent*)
{
    xError = true; // a window that went away between two calls
    return 0;
}

// Polls the condition until it holds or the bound passes.
bool WaitUntil(const std::function<bool()>& condition, Clock::duration bound = kBound)
{
    const auto deadline = Clock::now() + bound;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(kPoll);
    }
    return true;
}

std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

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

// The viewable window with the title, searched below the root; Qt writes the
// title as UTF-8, into both the EWMH and the ICCCM name.
Window FindWindow(Display* display, Window parent, Atom netName)
{
    Window root = 0;
    Window parentOut = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, parent, &root, &parentOut, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i) {
        const Window child = children[i];
        XWindowAttributes attributes;
        const bool viewable =
            XGetWindowAttributes(display, child, &attributes) && attributes.map_state == IsViewable;
        if (viewable && (Property(display, child, netName) == kTitle || Property(display, child, XA_WM_NAME) == kTitle))
            found = child;
        else
            found = FindWindow(display, child, netName);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

QImage Grab(Display* display, Window window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return QImage();
    XImage* shot = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (shot == nullptr)
        return QImage();
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask != 0 && (mask & 1) == 0) {
            mask >>= 1;
            ++shift;
        }
        const unsigned long value = (pixel >> shift) & mask;
        return mask == 0 ? 0 : static_cast<int>(value * 255 / mask);
    };
    QImage image(shot->width, shot->height, QImage::Format_RGB32);
    for (int y = 0; y < shot->height; ++y)
        for (int x = 0; x < shot->width; ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            image.setPixel(x, y, qRgb(channel(pixel, shot->red_mask), channel(pixel, shot->green_mask),
                                      channel(pixel, shot->blue_mask)));
        }
    XDestroyImage(shot);
    return image;
}

// True once the tree shows rows in the enabled text colour: the scan has
// ended (a scanning window greys the tree out) and found instruments.
bool TreeListsInstruments(const QImage& image)
{
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == kTreeBackground) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    int dark = 0;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qRed(pixel) < 60 && qGreen(pixel) < 60 && qBlue(pixel) < 60)
                ++dark;
        }
    return dark > 30;
}

class Child {
public:
    bool Start(const fs::path& program, const fs::path& folder, const std::vector<std::string>& overrides)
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
        std::string argument0 = program.string();
        char* argv[] = {argument0.data(), nullptr};

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        const int error = posix_spawn(&pid_, argument0.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            std::fprintf(stderr, "cannot start %s: %s\n", argument0.c_str(), std::strerror(error));
            pid_ = -1;
        }
        return pid_ > 0;
    }

    // False while it runs.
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

int Fail(const std::string& reason)
{
    std::fprintf(stderr, "FAIL: %s\n", reason.c_str());
    return 1;
}

int Run(const fs::path& application, const fs::path& configuration, const fs::path& screenshot,
        const fs::path& folder)
{
    const fs::path program = folder / "visa-orlisk";
    const fs::path home = folder / "home";
    const fs::path runtime = folder / "runtime";
    std::error_code error;
    fs::copy_file(application, program, error);
    if (error)
        return Fail("cannot copy " + application.string() + ": " + error.message());
    fs::create_directory(home);
    fs::create_directory(runtime);
    fs::permissions(runtime, fs::perms::owner_all, error);

    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return Fail("no X display (run under xvfb-run)");
    XSetErrorHandler(IgnoreXError);
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);

    Child app;
    // The xcb platform whatever the caller's environment says: the window
    // must reach the X server. Qt, the registry and the VISA layer take the
    // configuration folder from XDG_CONFIG_HOME before HOME: the caller's
    // folders must not reach the run either.
    if (!app.Start(program, folder,
                   {"HOME=" + home.string(), "XDG_CONFIG_HOME=" + (home / ".config").string(),
                    "XDG_DATA_HOME=" + (home / ".local/share").string(),
                    "XDG_STATE_HOME=" + (home / ".local/state").string(),
                    "XDG_CACHE_HOME=" + (home / ".cache").string(),
                    "TOLVEX_VISA_CONFIG=" + configuration.string(), "QT_QPA_PLATFORM=xcb",
                    "XDG_RUNTIME_DIR=" + runtime.string()}))
        return Fail("the application did not start");

    Window window = 0;
    if (!WaitUntil([&] { return app.Ended() || (window = FindWindow(display, DefaultRootWindow(display), netName)) != 0; }))
        return Fail("no window titled \"Visa Orlisk\" appeared");
    if (window == 0)
        return Fail("the application ended before showing its window, status " + std::to_string(app.WaitStatus()));

    QImage shot;
    if (!WaitUntil([&] {
            shot = Grab(display, window);
            return app.Ended() || (!shot.isNull() && TreeListsInstruments(shot));
        })) {
        if (!shot.isNull())
            shot.save(QString::fromStdString(screenshot.string()), "PNG");
        return Fail("the window never listed instruments (picture saved as it was)");
    }
    if (shot.isNull())
        return Fail("the application ended while the window was being photographed");
    if (!shot.save(QString::fromStdString(screenshot.string()), "PNG"))
        return Fail("cannot write " + screenshot.string());
    std::printf("screenshot %dx%d written to %s\n", shot.width(), shot.height(), screenshot.c_str());

    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = window;
    close.xclient.message_type = protocols;
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(deleteWindow);
    close.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &close);
    XFlush(display);

    const bool ended = WaitUntil([&] { return app.Ended(); });
    XCloseDisplay(display);
    if (!ended) {
        app.Kill();
        return Fail("the application did not end after WM_DELETE_WINDOW");
    }
    if (!WIFEXITED(app.WaitStatus()) || WEXITSTATUS(app.WaitStatus()) != 0)
        return Fail("the application ended with status " + std::to_string(app.WaitStatus()));

    const std::string settings = ReadFile(folder / "Settings.ini");
    if (settings != kExpectedSettings)
        return Fail("Settings.ini holds \"" + settings + "\", expected \"" + kExpectedSettings + "\"");
    std::printf("the application closed with exit code 0 and wrote its settings\n");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <application> <VISA configuration> <screenshot.png>\n", argv[0]);
        return 2;
    }
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/vo-e2e-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return Fail("cannot create a temporary folder");
    const fs::path folder = pattern;
    const int result = Run(fs::absolute(argv[1]), fs::absolute(argv[2]), fs::absolute(argv[3]), folder);
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    return result;
}
