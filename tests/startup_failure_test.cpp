// What the real program does when something it needs at start is not there: a missing
// or unreadable asset stops it with a message naming the file, no audio device leaves it
// silent with one line saying so, and no display sends the learner to --drive.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app_process.h"
#include "backends/sdl/window.h"
#include "course_fixture.h"

namespace su::test {
namespace {

namespace fs = std::filesystem;

// The exit status of a start without its content, as the program's help text promises.
constexpr int kNoContentExitCode = 2;

// A font configuration (fontconfig's file) whose only fonts are those in `fontDirs`, with
// its cache in a folder of its own.
fs::path writeFontConfig(const fs::path& at, const std::vector<fs::path>& fontDirs)
{
    fs::create_directories(at);
    std::ofstream conf(at / "fonts.conf");
    conf << "<?xml version=\"1.0\"?>\n<fontconfig>\n";
    for (const auto& dir : fontDirs) {
        conf << "  <dir>" << dir.string() << "</dir>\n";
    }
    conf << "  <cachedir>" << (at / "cache").string() << "</cachedir>\n</fontconfig>\n";
    return at / "fonts.conf";
}

// A content folder made of links to the real one, in which single files can be taken
// away or swapped for something else.
class ContentMirror {
public:
    ContentMirror()
    {
        const fs::path source = SU_SOURCE_CONTENT_DIR;
        for (const auto& entry : fs::recursive_directory_iterator(source)) {
            const auto relative = fs::relative(entry.path(), source);
            if (entry.is_directory()) {
                fs::create_directories(dir_.path() / relative);
            } else {
                fs::create_symlink(entry.path(), dir_.path() / relative);
            }
        }
        fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read |
                                         fs::perms::group_exec | fs::perms::others_read |
                                         fs::perms::others_exec);
    }

    [[nodiscard]] fs::path path(const std::string& relative = "") const
    {
        return relative.empty() ? dir_.path() : dir_.path() / relative;
    }
    void remove(const std::string& relative) const { fs::remove(path(relative)); }
    void replace(const std::string& relative, const std::string& bytes) const
    {
        remove(relative);
        std::ofstream(path(relative), std::ios::binary) << bytes;
    }

    void restore(const std::string& relative) const
    {
        remove(relative);
        fs::create_symlink(fs::path(SU_SOURCE_CONTENT_DIR) / relative, path(relative));
    }

private:
    TempDir dir_;
};

ProcessOptions withContent(const ContentMirror& content, const fs::path& dataDir,
                           std::vector<std::string> args)
{
    ProcessOptions options;
    args.insert(args.end(), {"--data-dir", dataDir.string()});
    options.args = std::move(args);
    options.setEnv = {{"SPANISH_UNIT1_CONTENT", content.path().string()},
                      {"SDL_VIDEODRIVER", "dummy"},
                      {"SDL_AUDIODRIVER", "dummy"}};
    return options;
}

void setEnv(ProcessOptions& options, const std::string& name, const std::string& value)
{
    for (auto& [n, v] : options.setEnv) {
        if (n == name) {
            v = value;
            return;
        }
    }
    options.setEnv.emplace_back(name, value);
}

std::size_t linesWith(const std::string& text, const std::string& part)
{
    const auto lines = nonEmptyLines(text);
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const auto& l) {
        return l.find(part) != std::string::npos;
    }));
}

// Both ways of starting the program stop before anything else when the content is bad.
void expectStopsNaming(const ContentMirror& content, const fs::path& file, ProcessOptions base = {})
{
    TempDir data;
    struct Mode {
        const char* name;
        std::vector<std::string> args;
        std::string input;
    };
    const Mode modes[] = {{"drive", {"--drive"}, "state\nquit\n"},
                          {"window", {"--exit-after-first-frame"}, ""}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(mode.name);
        ProcessOptions options = withContent(content, data.path(), mode.args);
        options.uid = base.uid;
        options.gid = base.gid;
        // No system fonts to stand in for a font the content folder has lost.
        const TempDir fontconfig;
        options.setEnv.emplace_back("FONTCONFIG_FILE",
                                    writeFontConfig(fontconfig.path(), {}).string());
        const ProcessResult run = runApp(options, mode.input);
        EXPECT_EQ(run.exitCode(), kNoContentExitCode) << run.err;
        EXPECT_TRUE(run.lines.empty()) << "nothing may reach standard output";
        EXPECT_EQ(nonEmptyLines(run.err).size(), 1U) << run.err;
        EXPECT_EQ(linesWith(run.err, file.string()), 1U) << run.err;
        EXPECT_TRUE(fs::is_empty(data.path())) << "nothing may be stored by a start that failed";
    }
}

TEST(StartUpFailure, MissingOrUnreadableAssetStopsTheAppNamingTheFile)
{
    struct Case {
        const char* what;
        const char* file;
        std::function<void(const ContentMirror&, const std::string&)> spoil;
    };
    const auto gone = [](const ContentMirror& c, const std::string& f) { c.remove(f); };
    const auto garbage = [](const ContentMirror& c, const std::string& f) {
        c.replace(f, "GIF89a\x01\x02");
    };
    const auto empty = [](const ContentMirror& c, const std::string& f) { c.replace(f, ""); };
    const auto folder = [](const ContentMirror& c, const std::string& f) {
        c.remove(f);
        fs::create_directory(c.path(f));
    };
    const auto cut = [](const ContentMirror& c, const std::string& f) {
        c.replace(f, "{\"lessons\": [");
    };
    const Case cases[] = {
        {"a phrase sound is missing", "sounds/hola.wav", gone},
        {"the answer chime is missing", "sounds/right.wav", gone},
        {"a slow recording is missing", "sounds/y_tu_slow.wav", gone},
        {"a slow recording is something else", "sounds/hola_slow.wav", garbage},
        {"a picture is missing", "pictures/star.svg", gone},
        {"the bold font is missing", "fonts/DejaVuSans-Bold.ttf", gone},
        {"a sound is something else", "sounds/adios.wav", garbage},
        {"a picture is empty", "pictures/home.svg", empty},
        {"a font is a folder", "fonts/DejaVuSans.ttf", folder},
        {"the course is cut short", "course.json", cut},
        {"a layout is missing", "layout/menu.json", gone},
        {"the asset list is missing", "assets.json", gone},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ContentMirror content;
        c.spoil(content, c.file);
        expectStopsNaming(content, content.path(c.file));
    }
}

// A WAV file's bytes: its header as given and `actualBytes` of silence after it.
std::string wavBytes(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                     std::uint16_t bits, std::uint32_t declaredBytes, std::size_t actualBytes)
{
    std::string w;
    const auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            w.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        }
    };
    const auto u16 = [&](std::uint16_t v) {
        w.push_back(static_cast<char>(v & 0xFF));
        w.push_back(static_cast<char>(v >> 8));
    };
    const auto block = static_cast<std::uint16_t>(channels * bits / 8);
    w += "RIFF";
    u32(36 + declaredBytes);
    w += "WAVEfmt ";
    u32(16);
    u16(tag);
    u16(channels);
    u32(rate);
    u32(rate * block);
    u16(block);
    u16(bits);
    w += "data";
    u32(declaredBytes);
    w.append(actualBytes, '\0');
    return w;
}

TEST(StartUpFailure, HostileContentFilesStopTheStartNamingTheFile)
{
    struct Case {
        const char* what;
        const char* file;
        std::function<void(const ContentMirror&, const fs::path&)> spoil;
    };
    const auto bytes = [](std::string b) {
        return [b](const ContentMirror&, const fs::path& f) {
            fs::remove(f);
            std::ofstream(f, std::ios::binary) << b;
        };
    };
    const auto linkTo = [](const char* target) {
        return [target](const ContentMirror&, const fs::path& f) {
            fs::remove(f);
            fs::create_symlink(target, f);
        };
    };
    const auto fifo = [](const ContentMirror&, const fs::path& f) {
        fs::remove(f);
        ASSERT_EQ(::mkfifo(f.c_str(), 0600), 0);
    };
    const auto huge = [](const ContentMirror&, const fs::path& f) {
        std::ifstream in(fs::path(SU_SOURCE_CONTENT_DIR) / "course.json", std::ios::binary);
        const std::string course(std::istreambuf_iterator<char>(in), {});
        fs::remove(f);
        std::ofstream out(f, std::ios::binary);
        out << course << std::string(8 * 1024 * 1024, ' ');
    };
    std::ifstream font(fs::path(SU_SOURCE_CONTENT_DIR) / "fonts/DejaVuSans.ttf", std::ios::binary);
    std::string fontHead(12, '\0');
    font.read(fontHead.data(), 12);
    const Case cases[] = {
        {"a sound at 1 Hz", "sounds/hola.wav", bytes(wavBytes(1, 1, 1, 16, 2000, 2000))},
        {"a sound of six channels", "sounds/hola.wav",
         bytes(wavBytes(1, 6, 22050, 16, 1200, 1200))},
        {"a sound that claims more data than it holds", "sounds/adios.wav",
         bytes(wavBytes(1, 1, 22050, 16, 40'000'000, 4000))},
        {"a sound of twenty seconds", "sounds/adios.wav",
         bytes(wavBytes(1, 1, 8000, 16, 320'000, 320'000))},
        {"a compressed sound", "sounds/right.wav", bytes(wavBytes(2, 1, 22050, 4, 1000, 1000))},
        {"a sound that is a pipe", "sounds/hola.wav", fifo},
        {"a layout that is a pipe", "layout/menu.json", fifo},
        {"the asset list that is a link to a device", "assets.json", linkTo("/dev/zero")},
        {"a picture that is a link to a device", "pictures/star.svg", linkTo("/dev/zero")},
        {"the glossary that is huge", "glossary.json", huge},
        {"a font with garbage after its first bytes", "fonts/DejaVuSans.ttf",
         bytes(fontHead + std::string(4096, '\x5a'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ContentMirror content;
        c.spoil(content, content.path(c.file));
        expectStopsNaming(content, content.path(c.file));
    }
}

// The program installed beside a content folder that is there but cannot be looked into.
TEST(StartUpFailure, InstalledContentThatCannotBeReadStopsTheStart)
{
    struct Case {
        const char* what;
        bool asOrdinaryUser;
        std::function<void(const fs::path&)> spoil;
    };
    const Case cases[] = {
        {"a symlink loop", false,
         [](const fs::path& dir) { fs::create_symlink(dir.filename(), dir); }},
        {"a folder no one may read", true,
         [](const fs::path& dir) {
             fs::create_directories(dir);
             std::ofstream(dir / "course.json") << "{}";
             fs::permissions(dir, fs::perms::none);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProcessOptions options;
        if (c.asOrdinaryUser) {
            if (const std::string why = runAsOrdinaryUser(options); !why.empty()) {
                std::cout << "[ startup ] skipping \"" << c.what << "\": " << why << "\n";
                continue;
            }
        }
        TempDir prefix;
        TempDir data;
        fs::permissions(prefix.path(), fs::perms::owner_all | fs::perms::group_read |
                                           fs::perms::group_exec | fs::perms::others_read |
                                           fs::perms::others_exec);
        fs::create_directories(prefix.path() / "bin");
        fs::create_directories(prefix.path() / "share");
        fs::copy_file(SU_APP_BINARY, prefix.path() / "bin" / "spanish-unit1");
        const fs::path installed = prefix.path() / "share" / "spanish-unit1";
        c.spoil(installed);
        if (options.uid) {
            ASSERT_EQ(::chown(data.path().c_str(), *options.uid, *options.gid), 0);
        }
        options.program = prefix.path() / "bin" / "spanish-unit1";
        options.args = {"--drive", "--data-dir", data.path().string()};
        options.unsetEnv = {"SPANISH_UNIT1_CONTENT"};
        const ProcessResult run = runApp(options, "quit\n");
        std::error_code ignored; // a loop has no permissions to give back
        fs::permissions(installed, fs::perms::owner_all, ignored);
        EXPECT_EQ(run.exitCode(), kNoContentExitCode) << run.err;
        EXPECT_EQ(linesWith(run.err, installed.string()), 1U) << run.err;
    }
}

// The font engine is loaded by the program itself once it starts: the window stops with a
// message saying so, as for a broken font, rather than opening without a single text; the
// drive mode, which sets text only for a screenshot, runs and says so at the screenshot.
// The program runs where the engine's library file reads as empty (a mount of its own; it
// needs root and the unshare tool, and is skipped without them).
TEST(StartUpFailure, AFontEngineThatCannotBeLoadedStopsTheWindow)
{
    if (::geteuid() != 0 || !fs::exists("/usr/bin/unshare") ||
        std::system("/usr/bin/unshare -m true >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "needs root and unshare -m";
    }
    const std::string hide = "found=0; for f in /usr/lib/*/libSDL2_ttf-2.0.so.0*; do "
                             "[ -e \"$f\" ] || continue; mount --bind /dev/null \"$f\" || exit 77; "
                             "found=1; done; [ $found = 1 ] || exit 77; exec \"$0\" \"$@\"";
    const auto run = [&](const char* mode, const fs::path& data, const std::string& input) {
        ProcessOptions options;
        options.program = "/usr/bin/unshare";
        options.args = {"-m",          "/bin/sh", "-c",         hide,
                        SU_APP_BINARY, mode,      "--data-dir", data.string()};
        return runApp(options, input);
    };
    TempDir data;
    const ProcessResult window = run("--exit-after-first-frame", data.path(), "");
    if (window.exitCode() == 77) {
        GTEST_SKIP() << "SDL2_ttf is not where this test can hide it: " << window.err;
    }
    EXPECT_EQ(window.exitCode(), kNoContentExitCode) << window.err;
    EXPECT_NE(window.err.find("cannot start: the font engine cannot be used: SDL2_ttf"),
              std::string::npos)
        << window.err;

    const fs::path shot = data.path() / "shot.png";
    const ProcessResult drive =
        run("--drive", data.path(), "state\nscreenshot " + shot.string() + "\nquit\n");
    EXPECT_EQ(drive.exitCode(), 0) << drive.err;
    ASSERT_EQ(drive.lines.size(), 3U) << drive.err;
    EXPECT_EQ(drive.lines[0].rfind("{\"ok\":true", 0), 0U);
    EXPECT_NE(drive.lines[1].find("SDL2_ttf (libSDL2_ttf-2.0.so.0) cannot be loaded"),
              std::string::npos)
        << drive.lines[1];
    EXPECT_FALSE(fs::exists(shot));
}

// The program loads SDL2 itself: where it cannot (here a file of that name that is no
// library, found first), the window stops with a message naming SDL2 and the package, and
// the drive mode runs on, its screenshot failing with the same words.
TEST(StartUpFailure, AnSdlThatCannotBeLoadedStopsTheWindowAndFailsOnlyTheDrivesPictures)
{
    TempDir libraries;
    std::ofstream(libraries.path() / "libSDL2-2.0.so.0") << "no library\n";
    TempDir data;
    ProcessOptions options;
    options.setEnv = {{"LD_LIBRARY_PATH", libraries.path().string()}};
    options.args = {"--data-dir", data.path().string()};
    const ProcessResult window = runApp(options);
    EXPECT_EQ(window.exitCode(), kNoContentExitCode) << window.err;
    EXPECT_EQ(linesWith(window.err, "cannot start: SDL2 (libSDL2"), 1U) << window.err;
    EXPECT_EQ(linesWith(window.err, "libsdl2"), 1U) << window.err;

    const fs::path shot = data.path() / "shot.png";
    options.args.clear();
    const ProcessResult drive =
        runDrive(data.path().string(), {"state", "screenshot " + shot.string(), "state"}, options);
    EXPECT_EQ(drive.exitCode(), 0) << drive.err;
    ASSERT_EQ(drive.lines.size(), 4U) << drive.err;
    EXPECT_EQ(drive.lines[0].rfind("{\"ok\":true", 0), 0U);
    EXPECT_EQ(drive.lines[1].rfind("{\"ok\":false", 0), 0U) << drive.lines[1];
    EXPECT_NE(drive.lines[1].find(": SDL2 (libSDL2"), std::string::npos) << drive.lines[1];
    EXPECT_EQ(drive.lines[2], drive.lines[0]);
    EXPECT_FALSE(fs::exists(shot));
}

TEST(StartUpFailure, AFontTheContentLeavesOutIsTakenFromTheSystem)
{
    // An installed copy ships no fonts: the system's DejaVu serves, wherever the system's
    // font configuration keeps it (here Fedora's folder, with no data folder of the usual
    // layout to find it in).
    ContentMirror content;
    content.remove("fonts/DejaVuSans.ttf");
    content.remove("fonts/DejaVuSans-Bold.ttf");
    TempDir system;
    const fs::path fedora = system.path() / "usr/share/fonts/dejavu-sans-fonts";
    fs::create_directories(fedora);
    fs::create_directories(system.path() / "empty");
    for (const char* font : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
        fs::copy_file(fs::path(SU_SOURCE_CONTENT_DIR) / "fonts" / font, fedora / font);
    }
    TempDir data;
    ProcessOptions options = withContent(content, data.path(), {"--drive", "--verbose"});
    options.setEnv.emplace_back("XDG_DATA_DIRS", (system.path() / "empty").string());
    options.setEnv.emplace_back(
        "FONTCONFIG_FILE",
        writeFontConfig(system.path() / "fontconfig", {system.path() / "usr/share/fonts"})
            .string());
    const ProcessResult run = runApp(options, "quit\n");
    EXPECT_EQ(run.exitCode(), 0) << run.err;
    EXPECT_NE(run.err.find("fonts: " + (fedora / "DejaVuSans.ttf").string() + ", " +
                           (fedora / "DejaVuSans-Bold.ttf").string()),
              std::string::npos)
        << run.err;
}

TEST(StartUpFailure, AssetTheUserMayNotReadStopsTheAppNamingTheFile)
{
    ContentMirror content;
    const std::string file = "sounds/gracias.wav";
    std::ifstream in(fs::path(SU_SOURCE_CONTENT_DIR) / file, std::ios::binary);
    content.replace(file, std::string(std::istreambuf_iterator<char>(in), {}));
    fs::permissions(content.path(file), fs::perms::none);
    ProcessOptions options;
    if (const std::string why = runAsOrdinaryUser(options); !why.empty()) {
        GTEST_SKIP() << why;
    }
    expectStopsNaming(content, content.path(file), options);
}

TEST(StartUpFailure, NoAudioDeviceRunsSilentlyAndSaysSoOnce)
{
    ContentMirror content;
    TempDir data;
    TempDir scriptDir;
    // Three wrong answers and a right one: four sounds that have no device to play on.
    const fs::path script = scriptDir.path() / "lesson.txt";
    std::ofstream(script) << "tap startButton\ntap infoMessage1.msgBackLayer\n"
                             "tap nextButton\ntap nextButton\ntap nextButton\ntap nextToButton\n"
                             "tap answer2Button\ntap answer3Button\ntap answer4Button\n"
                             "tap answer1Button\nquit\n";
    ProcessOptions options = withContent(content, data.path(), {});
    setEnv(options, "SPANISH_UNIT1_SCRIPT", script.string());
    setEnv(options, "SDL_AUDIODRIVER", "no-such-audio-driver");
    const ProcessResult run = runApp(options);
    EXPECT_EQ(run.exitCode(), 0) << run.err;
    EXPECT_EQ(linesWith(run.err, "audio"), 1U) << run.err;
    EXPECT_EQ(linesWith(run.err, "no audio device"), 1U) << run.err;
    EXPECT_EQ(linesWith(run.err, "running silently"), 1U) << run.err;
    // The lesson went on without sound: the three wrong answers were counted.
    std::ifstream store(data.path() / (std::string(kStoreName) + ".store.json"));
    const std::string stored(std::istreambuf_iterator<char>(store), {});
    EXPECT_NE(stored.find("\"E1Wrong\": 3"), std::string::npos) << stored;
}

TEST(StartUpFailure, NoDisplaySaysSoAndPointsToDrive)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> set;
        std::vector<std::string> unset;
    };
    const Case cases[] = {
        {"a video driver that does not exist", {{"SDL_VIDEODRIVER", "no-such-video-driver"}}, {}},
        {"no display server to talk to",
         {},
         {"SDL_VIDEODRIVER", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.set.empty() && fs::exists("/dev/dri")) {
            std::cout << "[ startup ] skipping \"" << c.what
                      << "\": this machine may drive a screen without a display server\n";
            continue;
        }
        TempDir data;
        ProcessOptions options;
        options.args = {"--data-dir", data.path().string()};
        options.setEnv = c.set;
        options.unsetEnv = c.unset;
        const ProcessResult run = runApp(options);
        EXPECT_EQ(run.exitCode(), kNoDisplayExitCode) << run.err;
        EXPECT_TRUE(run.lines.empty());
        EXPECT_EQ(linesWith(run.err, "no display"), 1U) << run.err;
        EXPECT_EQ(linesWith(run.err, "--drive"), 1U) << run.err;
    }
}

TEST(StartUpFailure, DamagedAssetsFoundLaterAreReportedOnceAndTheAppGoesOn)
{
    ContentMirror content;
    // It passes the check at start by its first bytes and fails only when decoded.
    content.replace("pictures/splash.svg", "<svg this is not a picture");
    TempDir data;

    // The first frame shows the splash. The system's SVG decoder keeps 16 bytes of every
    // picture it fails to decode until the process ends; that is not the app's to free.
    ProcessOptions firstFrame = withContent(content, data.path(), {"--exit-after-first-frame"});
    const char* asan = std::getenv("ASAN_OPTIONS");
    setEnv(firstFrame, "ASAN_OPTIONS",
           std::string(asan != nullptr ? asan : "") + ":detect_leaks=0");
    const ProcessResult first = runApp(firstFrame);
    EXPECT_EQ(first.exitCode(), 0) << first.err;
    EXPECT_EQ(linesWith(first.err, "splash"), 1U) << first.err;

    // A sound whose header is damaged no longer waits for its first play: its whole header
    // is read at start, which stops there naming it.
    content.restore("pictures/splash.svg");
    content.replace("sounds/wrong.wav", std::string("RIFF\x04\x00\x00\x00junk", 12));
    expectStopsNaming(content, content.path("sounds/wrong.wav"));
}

} // namespace
} // namespace su::test
