// The SDL backend's sound, links and input translation, without a window.

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <thread>

#include "backends/sdl/input_mapper.h"
#include "backends/sdl/link_opener.h"
#include "backends/sdl/sdl_audio.h"
#include "platform/platform.h"
#include "runtime/display.h"
#include "runtime/scheduler.h"

namespace fs = std::filesystem;
using namespace su;

namespace {

// ---------------------------------------------------------------------------------
// Sound

void writeWav(const fs::path& file, double seconds)
{
    // The samples are 16-bit mono at 22050 a second, so five seconds make 110250 samples and
    // 220500 bytes of data. The fraction of a sample a length may leave is cut off.
    const std::uint32_t rate = 22050;
    const auto samples = static_cast<std::uint32_t>(rate * seconds);
    std::ofstream out(file, std::ios::binary);
    // Numbers go out as they lie in memory. WAV fields are little-endian, so this matches the
    // format on a little-endian host.
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the fmt chunk and 8
    // for the data header make 36, then come 2 bytes a sample. Five seconds give 220536.
    u32(36 + samples * 2);
    out << "WAVEfmt ";
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    // Bytes a second, then bytes in one frame, then bits in one sample. The three must agree with
    // the rate and the mono layout above, or a decoder reads the data at the wrong pace.
    u32(rate * 2);
    u16(2);
    u16(16);
    out << "data";
    u32(samples * 2);
    for (std::uint32_t i = 0; i < samples; ++i) {
        // A 440 Hz tone, about 50 samples a wave, with a peak of 2000 that fits well inside 16
        // bits. The cast through a signed value keeps the negative half of the wave as two's
        // complement bits.
        u16(static_cast<std::uint16_t>(
            static_cast<std::int16_t>(2000 * std::sin(2 * 3.14159265 * 440 * i / rate))));
    }
}

// Sets an environment variable for the life of a test and puts back what was there.
class ScopedEnv {
public:
    // The name is kept as a pointer, so it must outlive the object; the tests pass string
    // literals. Scopes may nest: an inner one saves the outer one's value and puts that back
    // first.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        if (const char* old = std::getenv(name)) {
            // The old value is copied before setenv runs, because the pointer getenv returned may
            // not survive the change.
            old_ = old;
        }
        setenv(name, value, 1);
    }
    ~ScopedEnv()
    {
        if (old_) {
            setenv(name_, old_->c_str(), 1);
        } else {
            // A variable that was not set is removed again and not left empty, since code that
            // reads the environment can tell the two apart.
            unsetenv(name_);
        }
    }
    // A copy would put the old value back a second time, perhaps after a later scope had set its
    // own.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Each test gets a fresh folder of sounds, a fresh scheduler and the dummy driver. The driver is
// set while the fixture is built, before any test body makes an SdlAudio, and the SdlAudio local
// to a body is gone before the fixture puts the environment back.
class SdlAudioTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs that run side by side apart, and the counter keeps
        // apart the tests within one process.
        static std::atomic<int> counter{0};
        dir_ = fs::temp_directory_path() /
               ("su-audio-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        fs::create_directories(dir_ / "sounds");
        // Long enough that nothing finishes while the test looks.
        writeWav(dir_ / "sounds/hola.wav", 5);
        writeWav(dir_ / "sounds/adios.wav", 5);
        // The stream is a temporary, so the file is flushed and closed by the end of this
        // statement and is complete when a test reads it.
        std::ofstream(dir_ / "sounds/broken.wav") << "not a sound";
        scheduler_.setAlwaysDisplayFrames(false); // as in the window: only timers are due
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Moves the app's clock on; the sounds themselves play on in real time meanwhile.
    void wait(int ms) { scheduler_.runUntil(scheduler_.now() + static_cast<TimeUs>(ms) * 1000); }

    fs::path dir_;
    Scheduler scheduler_;
    // The audio device that plays into nothing, whatever the machine has.
    ScopedEnv driver_{"SDL_AUDIODRIVER", "dummy"};
};

// A sound that is absent and one that will not decode look the same to the caller: load gives
// false and play gives -1. Neither failure may open the device.
TEST_F(SdlAudioTest, LoadsOnlySoundsThatExistAndDecode)
{
    testing::internal::CaptureStderr();
    SdlAudio audio(dir_, scheduler_);
    EXPECT_TRUE(audio.load("hola"));
    EXPECT_FALSE(audio.load("missing"));
    EXPECT_FALSE(audio.load("broken"));
    EXPECT_EQ(audio.play("missing"), -1);
    EXPECT_EQ(audio.play("broken"), -1);
    // Loading decodes without the device: it opens for a sound that plays, not before.
    EXPECT_FALSE(audio.deviceOpen());
    // SDL_WasInit gives back the flags of the asked subsystems that are up, so zero means SDL
    // audio was not started at all, not just that no device is open.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    // The text is thrown away, but the capture has to be ended: GoogleTest allows one stderr
    // capture at a time.
    testing::internal::GetCapturedStderr();
}

TEST_F(SdlAudioTest, PlaysOverlapOnChannelsOfTheirOwn)
{
    SdlAudio audio(dir_, scheduler_);
    // No load comes first: play decodes the sound itself when it has not been asked for before.
    const int a = audio.play("hola");
    const int b = audio.play("adios");
    ASSERT_TRUE(audio.deviceOpen()) << "the dummy audio driver should open";
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(audio.playing(a), 1);
    EXPECT_EQ(audio.playing(b), 1);
    // Decoded to the device's rate and layout: five seconds of 16-bit samples at the
    // device's rate, give or take the resampler's edges, so it plays at its own pitch.
    const double frames =
        static_cast<double>(audio.decodedBytes("hola")) / (2.0 * SdlAudio::kChannels);
    // Decoded bytes divided by 2 bytes a sample and by the channel count give frames. The file's
    // 22050 a second is converted to kRate, so the length in frames is what shows the conversion
    // took place.
    EXPECT_NEAR(frames, 5.0 * SdlAudio::kRate, 64.0);
    // Beyond the channels there are, more are made: no play cuts another short.
    std::set<int> channels{a, b};
    // Thirty plays on top of the first two. A set drops repeats, so 32 members mean that no
    // channel was handed out twice while its sound was still going.
    for (int i = 0; i < 30; ++i) {
        channels.insert(audio.play("hola"));
    }
    EXPECT_EQ(channels.size(), 32u);
    EXPECT_EQ(channels.count(-1), 0u);
    // With -1 the question is about all channels together, and the answer is a count, here the 32
    // sounds begun above.
    EXPECT_EQ(audio.playing(-1), 32);
}

TEST_F(SdlAudioTest, DecodedSoundsStayWithinTheirBudgetAndAPlayingOneIsNeverDropped)
{
    for (const char* name : {"uno", "dos"}) {
        writeWav(dir_ / "sounds" / (std::string(name) + ".wav"), 1);
    }
    // Each size is measured by an SdlAudio of its own that is gone after the statement, so nothing
    // it decoded counts against the budget tested below.
    const std::size_t longOne = SdlAudio(dir_, scheduler_).decodedBytes("hola");
    const std::size_t shortOne = SdlAudio(dir_, scheduler_).decodedBytes("uno");
    ASSERT_GT(longOne, 4 * shortOne);
    // Room for one long sound and one short one.
    const std::size_t budget = longOne + shortOne + shortOne / 2;
    SdlAudio audio(dir_, scheduler_, budget);
    const int channel = audio.play("hola");
    ASSERT_TRUE(audio.deviceOpen()) << "the dummy audio driver should open";
    // Neither the sound playing nor the one just asked for goes, over the budget or not.
    EXPECT_TRUE(audio.load("adios"));
    // Two long sounds make about 10 against 6.5. The total may go over because one is playing and
    // the other was just asked for, so neither can be let go.
    EXPECT_EQ(audio.keptBytes(), 2 * longOne);
    // The next sound pushes out the oldest one that is not playing.
    EXPECT_TRUE(audio.load("uno"));
    // About 11 with the new sound. The idle adios goes and the playing hola stays, though hola is
    // older, which leaves 6.
    EXPECT_EQ(audio.keptBytes(), longOne + shortOne);
    EXPECT_TRUE(audio.load("dos"));
    // Now uno is the idle one: 6 and 1 more make 7, so it goes and the total is 6 again.
    EXPECT_EQ(audio.keptBytes(), longOne + shortOne);
    // The long sound plays on from samples that are still its own.
    EXPECT_EQ(audio.playing(channel), 1);
    // A sound let go decodes again when it is asked for.
    audio.stopAll();
    EXPECT_GE(audio.play("adios"), 0);
    EXPECT_EQ(audio.decodedBytes("adios"), longOne);
    EXPECT_LE(audio.keptBytes(), budget);
    // One that will not decode takes nothing and is remembered, said once.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(audio.load("broken"));
    EXPECT_FALSE(audio.load("broken"));
    const std::string said = testing::internal::GetCapturedStderr();
    // The first and the last place of the name agree when it was printed a single time, though
    // load was called twice.
    EXPECT_EQ(said.find("broken"), said.rfind("broken")) << said;
}

TEST_F(SdlAudioTest, DeviceStaysOpenWhileAnythingPlays)
{
    SdlAudio audio(dir_, scheduler_);
    const int channel = audio.play("hola");
    ASSERT_GE(channel, 0);
    // The app's clock runs far past the sound's length while the sound itself, playing
    // in real time, is still going: it must not be cut.
    wait(10 * SdlAudio::kIdleCloseMs);
    EXPECT_TRUE(audio.deviceOpen());
    EXPECT_EQ(audio.playing(channel), 1);
}

TEST_F(SdlAudioTest, DeviceClosesWhenIdleAndReopensOnTheNextPlay)
{
    SdlAudio audio(dir_, scheduler_);
    // An empty nextDue means no timer is waiting in the scheduler. The idle check is a timer, so
    // it may exist only while the device is open.
    EXPECT_FALSE(scheduler_.nextDue()) << "nothing to check before the device opens";
    ASSERT_GE(audio.play("hola"), 0);
    ASSERT_TRUE(audio.deviceOpen());
    audio.stopAll(); // as if the sound had come to its end

    // A sound that follows soon after finds the device still open.
    wait(SdlAudio::kIdleCloseMs);
    EXPECT_TRUE(audio.deviceOpen());
    // The device is looked at every so often, not at the exact moment the idle time ends, so
    // closing may lag. Two check periods are allowed for that.
    wait(2 * SdlAudio::kIdleCheckMs);
    EXPECT_FALSE(audio.deviceOpen());
    // Closing the device is not enough: the SDL subsystem must be shut down as well.
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the audio subsystem keeps polling";
    EXPECT_FALSE(scheduler_.nextDue()) << "a closed device must cost no wake-ups";

    // The next play opens it again at once, and sounds still overlap.
    const int a = audio.play("hola");
    const int b = audio.play("adios");
    EXPECT_TRUE(audio.deviceOpen());
    EXPECT_FALSE(audio.silent());
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_NE(a, b);
    EXPECT_EQ(audio.playing(-1), 2);

    // A play while the device waits to close starts the wait over.
    audio.stopAll();
    // The first idle time is used up almost to the end, then a play and a stop come in between.
    // Were the count not started over, the device would be closed by the second wait, which brings
    // the total to twice kIdleCloseMs.
    wait(SdlAudio::kIdleCloseMs);
    ASSERT_GE(audio.play("adios"), 0);
    audio.stopAll();
    wait(SdlAudio::kIdleCloseMs);
    EXPECT_TRUE(audio.deviceOpen());
    wait(2 * SdlAudio::kIdleCheckMs);
    EXPECT_FALSE(audio.deviceOpen());
}

TEST_F(SdlAudioTest, WithoutADeviceRunsSilentlyAndSaysSoOnce)
{
    // Declared outside the block so the captured text outlives it. At the block's end audio is
    // destroyed before noDevice, so the bad driver name stays set for as long as this SdlAudio
    // lives.
    std::string err;
    {
        ScopedEnv noDevice("SDL_AUDIODRIVER", "no-such-driver");
        testing::internal::CaptureStderr();
        SdlAudio audio(dir_, scheduler_);
        EXPECT_FALSE(audio.silent()) << "nothing has asked for the device yet";
        EXPECT_TRUE(audio.load("hola"));
        EXPECT_FALSE(audio.load("broken"));
        // A play without a device still gives a channel number and not -1. Callers need no branch
        // of their own for a machine without sound; -1 stays the sign of a sound that cannot be
        // had.
        EXPECT_GE(audio.play("hola"), 0);
        EXPECT_TRUE(audio.silent());
        EXPECT_GE(audio.play("adios"), 0);
        // The later play comes after a long stretch of app time and must still print no second
        // notice.
        wait(10 * SdlAudio::kIdleCloseMs);
        EXPECT_GE(audio.play("hola"), 0);
        EXPECT_FALSE(audio.deviceOpen());
        // Running silently leaves no idle check behind, as there is no device to close.
        EXPECT_FALSE(scheduler_.nextDue());
        err = testing::internal::GetCapturedStderr();
    }
    const std::string notice = "spanish-unit1: no audio device (";
    const auto first = err.find(notice);
    ASSERT_NE(first, std::string::npos) << err;
    // The notice is matched in two parts because the text between the brackets varies. The search
    // for the second part begins where the first was found.
    EXPECT_NE(err.find("); running silently\n", first), std::string::npos);
    EXPECT_EQ(err.find(notice, first + 1), std::string::npos);
}

TEST_F(SdlAudioTest, ADeviceThatAppearsLaterIsUsedWithoutARestart)
{
    testing::internal::CaptureStderr();
    SdlAudio audio(dir_, scheduler_);
    {
        // The scope covers just the first play. When it ends the fixture's dummy driver is back in
        // the environment, which stands for a device being plugged in.
        ScopedEnv noDevice("SDL_AUDIODRIVER", "no-such-driver");
        EXPECT_GE(audio.play("hola"), 0);
        EXPECT_TRUE(audio.silent());
    }
    // The device is back (SDL's dummy driver), but plays right after a failure do not
    // try again yet.
    EXPECT_GE(audio.play("hola"), 0);
    EXPECT_FALSE(audio.deviceOpen());
    // Time alone opens nothing. It only makes the next play try again, and that play then finds
    // the device and ends the silent state.
    wait(SdlAudio::kRetryMs);
    EXPECT_GE(audio.play("hola"), 0);
    EXPECT_TRUE(audio.deviceOpen());
    EXPECT_FALSE(audio.silent());
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("audio device found"), std::string::npos) << err;
}

// ---------------------------------------------------------------------------------
// Links

TEST(XdgLinkOpenerTest, OnlyWebAndStoreAddressesLeaveTheApp)
{
    // The cases cover a scheme in capitals, a scheme with nothing after it, an address without a
    // scheme, and a space or a line break inside an otherwise good address. The last two are
    // refused whole, not trimmed.
    struct Case {
        const char* url;
        bool opens;
    };
    const XdgLinkOpener opener;
    for (const Case c :
         {Case{"https://example.org/unidad?x=1", true}, Case{"http://example.org", true},
          Case{"HTTPS://example.org", true}, Case{"market://details?id=org.example.spanish", true},
          Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
          Case{"mailto:someone@example.org", false}, Case{"https://", false}, Case{"", false},
          Case{"https://example.org/a b", false},
          Case{"https://example.org/\nfile:///etc/passwd", false}, Case{"example.org", false}}) {
        // commandFor starts nothing. It gives the program and its arguments, or no value when the
        // address may not leave the app.
        const auto argv = opener.commandFor(c.url);
        EXPECT_EQ(argv.has_value(), c.opens) << c.url;
        if (argv) {
            // The address is one argument and is passed on unchanged: the case in capitals keeps
            // its capitals.
            EXPECT_EQ(*argv, (std::vector<std::string>{"xdg-open", c.url}));
        }
    }
}

TEST(XdgLinkOpenerTest, StoreAddressesGoThroughTheRewriteAndAreCheckedAgain)
{
    XdgLinkOpener opener;
    opener.setMarketRewrite([](const std::string& url) {
        return url.find("evil") != std::string::npos ? "file:///etc/passwd"
                                                     : "https://store.example/" + url.substr(9);
    });
    EXPECT_EQ(opener.commandFor("market://details?id=x"),
              (std::vector<std::string>{"xdg-open", "https://store.example/details?id=x"}));
    // The market address itself is allowed; it is the rewritten one that is refused, so there is
    // no command.
    EXPECT_FALSE(opener.commandFor("market://evil"));
    // Web addresses are not the rewrite's business.
    EXPECT_EQ(opener.commandFor("https://example.org/evil")->back(), "https://example.org/evil");
}

TEST(XdgLinkOpenerTest, StartsTheOpenerOnlyForAllowedAddresses)
{
    // The constructor's argument takes the place of xdg-open. The standard command true takes any
    // argument and ends with success, so no browser opens.
    XdgLinkOpener opener("true");
    testing::internal::CaptureStderr();
    opener.open("file:///etc/passwd");
    opener.open("javascript:alert(1)");
    EXPECT_EQ(opener.started(), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not opening"), std::string::npos);
    opener.open("https://example.org");
    EXPECT_EQ(opener.started(), 1);
}

TEST(XdgLinkOpenerTest, AnOpenerThatWillNotStartIsReportedAndChangesNothing)
{
    XdgLinkOpener opener("/nonexistent/opener");
    testing::internal::CaptureStderr();
    opener.open("https://example.org");
    EXPECT_EQ(opener.started(), 0);
    // A program that cannot be started counts as a failure and not as a start. That is known as
    // soon as open returns, so this test has no need to wait.
    EXPECT_EQ(opener.failures(), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot start /nonexistent/opener"),
              std::string::npos);
}

TEST(SdlUrlOpenerTest, RefusesWhatTheDesktopOpenerRefuses)
{
    SdlUrlOpener opener;
    testing::internal::CaptureStderr();
    opener.open("file:///etc/passwd");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("not opening"), std::string::npos);
    // A refused address is not a failure: failures counts links that were tried and did not open.
    EXPECT_EQ(opener.failures(), 0);
}

TEST(XdgLinkOpenerTest, AnOpenerThatFailsCountsAsALinkNotOpened)
{
    // The standard command false starts normally and then ends with an error, so it counts both as
    // started and as failed.
    XdgLinkOpener failing("false");
    failing.open("https://example.org");
    XdgLinkOpener working("true");
    working.open("https://example.org");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The exit status arrives after open has returned, so the count is polled. The loop ends as
    // soon as the failure is seen; the ten seconds only bound a run in which it does not come.
    while (failing.failures() == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(failing.started(), 1);
    EXPECT_EQ(failing.failures(), 1);
    EXPECT_EQ(working.failures(), 0);
}

// ---------------------------------------------------------------------------------
// Input

class NoExit : public AppControl {
public:
    // Only notes the request, so a test can ask whether the app wanted to end while the test
    // program runs on.
    void exit() override { exited_ = true; }
    [[nodiscard]] bool exited() const override { return exited_; }
    bool exited_ = false;
};

// SDL_Event is a union whose members all begin with the type, so setting e.type also sets the type
// of e.button. A which of SDL_TOUCH_MOUSEID marks a mouse event that SDL made from a touch.
SDL_Event mouseButton(Uint32 type, int x, int y, Uint32 which = 0)
{
    SDL_Event e{};
    e.type = type;
    e.button.which = which;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    return e;
}

SDL_Event mouseMove(int x, int y, Uint32 which = 0)
{
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    return e;
}

// SDL gives finger positions as fractions from 0 to 1, unlike the whole window points of a mouse
// event.
SDL_Event finger(Uint32 type, float x, float y, SDL_FingerID id = 1)
{
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// The sym is what the layout makes of the key and the scancode is its place on the keyboard. Some
// cases below need them to differ, such as an underscore on the minus key.
SDL_Event key(Uint32 type, SDL_Keycode sym, SDL_Scancode sc, Uint16 mod = 0, Uint8 repeat = 0)
{
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = sc;
    e.key.keysym.mod = mod;
    e.key.repeat = repeat;
    return e;
}

SDL_Event typed(const char* text)
{
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    // The text is UTF-8, cut if need be to fit the event's fixed array and ended with a zero.
    SDL_strlcpy(e.text.text, text, sizeof e.text.text);
    return e;
}

// Real key, gesture and mapper objects work on a small stage, and handlers write what reaches the
// app into lists. The members are built in the order they are declared, so app_ and keys_ must
// stay above mapper_, which is built from keys_, gestures_ and a function that reads root_.
class InputMapperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Two squares of 100 points: a covers x from 0 to 100, b from 200 to 300, with an empty
        // gap between them.
        a_ = button("a", 0, 0);
        b_ = button("b", 200, 0);
        gestures_.setGestureMode(true);
        gestures_.swipe.add("record",
                            [this](SwipeEvent& e) { swipes_.emplace_back(e.offsetX, e.offsetY); });
        keys_.keyDown.add("record", [this](KeyEvent& e) { downs_.push_back(e.keyCode); });
        keys_.keyUp.add("record", [this](KeyEvent& e) { ups_.push_back(e.keyCode); });
        // Window points are stage points: scale 1, no letterbox.
        mapper_.setViewport(StageViewport{});
    }

    std::shared_ptr<DisplayObject> button(const std::string& name, double x, double y)
    {
        auto b = std::make_shared<DisplayObject>(NodeType::Button, name);
        b->x = x;
        b->y = y;
        b->width = 100;
        b->height = 100;
        // The name is captured by value, because the parameter is gone by the time a handler runs.
        b->click.add("count", [this, name](MouseEvent&) { taps_.push_back(name); });
        b->rollOver.add("over", [this, name](MouseEvent&) { hover_.push_back("over " + name); });
        b->rollOut.add("out", [this, name](MouseEvent&) { hover_.push_back("out " + name); });
        root_->addChild(b);
        return b;
    }

    // Hands over the events as one batch and then flushes. Tests that look at the state between
    // two events call handle themselves.
    void feed(std::initializer_list<SDL_Event> events)
    {
        for (const auto& e : events) {
            mapper_.handle(e);
        }
        mapper_.flush();
    }

    std::shared_ptr<DisplayObject> root_ = std::make_shared<DisplayObject>(NodeType::Clip, "");
    NoExit app_;
    KeyEvents keys_{app_};
    Gestures gestures_;
    InputMapper mapper_{keys_, gestures_, [this]() -> DisplayObject& { return *root_; }};
    std::shared_ptr<DisplayObject> a_, b_;
    std::vector<std::string> taps_;
    std::vector<std::string> hover_;
    std::vector<std::pair<int, int>> swipes_;
    std::vector<int> downs_, ups_;
};

TEST_F(InputMapperTest, PressAndReleaseOnOneButtonIsOneTap)
{
    mapper_.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 50, 50));
    EXPECT_TRUE(a_->pressed);
    EXPECT_TRUE(taps_.empty());
    // The release is 10 points away from the press both ways but still on the button, so a small
    // slip does not lose the tap.
    mapper_.handle(mouseButton(SDL_MOUSEBUTTONUP, 60, 40));
    EXPECT_FALSE(a_->pressed);
    EXPECT_EQ(taps_, std::vector<std::string>{"a"});
}

TEST_F(InputMapperTest, ReleasingOnAnotherButtonTapsNeither)
{
    feed({mouseButton(SDL_MOUSEBUTTONDOWN, 50, 50), mouseMove(250, 50),
          mouseButton(SDL_MOUSEBUTTONUP, 250, 50)});
    EXPECT_TRUE(taps_.empty());
    EXPECT_FALSE(a_->pressed);
    EXPECT_FALSE(b_->pressed);
}

TEST_F(InputMapperTest, LeavingTheButtonShowsItReleasedAndComingBackPressed)
{
    // The button ends at x = 100, so 120 is off it and 95 is on it again. The drag is at most 30
    // points long and the press can still end as a tap.
    mapper_.handle(mouseButton(SDL_MOUSEBUTTONDOWN, 90, 50));
    mapper_.handle(mouseMove(120, 50));
    EXPECT_FALSE(a_->pressed);
    mapper_.handle(mouseMove(95, 50));
    EXPECT_TRUE(a_->pressed);
    mapper_.handle(mouseButton(SDL_MOUSEBUTTONUP, 95, 50));
    EXPECT_EQ(taps_, std::vector<std::string>{"a"});
}

TEST_F(InputMapperTest, LongDragsAreSwipesAndNeverTaps)
{
    struct Case {
        int fromX, fromY, toX, toY;
        std::pair<int, int> swipe;
    };
    // Each drag covers 150 points one way and 10 the other. The longer way decides the axis and
    // its sign the direction: from (10, 50) to (160, 60) gives (1, 0). Right and down are
    // positive.
    for (const Case& c : {Case{10, 50, 160, 60, {1, 0}}, Case{300, 50, 150, 40, {-1, 0}},
                          Case{50, 10, 60, 160, {0, 1}}, Case{50, 300, 40, 150, {0, -1}}}) {
        swipes_.clear();
        taps_.clear();
        feed({mouseButton(SDL_MOUSEBUTTONDOWN, c.fromX, c.fromY), mouseMove(c.toX, c.toY),
              mouseButton(SDL_MOUSEBUTTONUP, c.toX, c.toY)});
        EXPECT_EQ(swipes_, (std::vector<std::pair<int, int>>{c.swipe}))
            << c.fromX << "," << c.fromY;
        EXPECT_TRUE(taps_.empty());
    }
}

TEST_F(InputMapperTest, ADragOutAndBackIsNoTapAndAShortOneStillIs)
{
    // The pointer goes 140 points out and ends 10 from where it began. That is too little for a
    // swipe at the release, yet the far point has already spoilt the tap, though press and release
    // are on the same button.
    feed({mouseButton(SDL_MOUSEBUTTONDOWN, 10, 50), mouseMove(150, 50), mouseMove(20, 50),
          mouseButton(SDL_MOUSEBUTTONUP, 20, 50)});
    EXPECT_TRUE(taps_.empty());
    EXPECT_TRUE(swipes_.empty());
    // Here the farthest point is 50 away and still on the button, so the tap counts.
    feed({mouseButton(SDL_MOUSEBUTTONDOWN, 10, 50), mouseMove(60, 50),
          mouseButton(SDL_MOUSEBUTTONUP, 60, 50)});
    EXPECT_EQ(taps_, std::vector<std::string>{"a"});
}

TEST_F(InputMapperTest, ATouchAndTheMouseEventsMadeFromItAreOneTap)
{
    // Fingers come as fractions of the window (480 x 800 here).
    const SDL_Event down = finger(SDL_FINGERDOWN, 50.0f / 480, 50.0f / 800);
    const SDL_Event up = finger(SDL_FINGERUP, 50.0f / 480, 50.0f / 800);
    const SDL_Event mouseDown = mouseButton(SDL_MOUSEBUTTONDOWN, 50, 50, SDL_TOUCH_MOUSEID);
    const SDL_Event mouseUp = mouseButton(SDL_MOUSEBUTTONUP, 50, 50, SDL_TOUCH_MOUSEID);
    const SDL_Event mouseDrag = mouseMove(52, 50, SDL_TOUCH_MOUSEID);
    // In the last order the mouse copies are over before the finger comes down. Dropping copies
    // just while a finger is down would give two taps there, so they have to be known by their
    // which value.
    const std::vector<std::vector<SDL_Event>> orders{
        {mouseDown, down, mouseDrag, mouseUp, up}, // the mouse copy first, as SDL sends it
        {down, mouseDown, mouseDrag, up, mouseUp},
        {mouseDown, mouseDrag, mouseUp, down, up}, // the copies in a batch of their own
    };
    for (const auto& events : orders) {
        taps_.clear();
        for (const auto& e : events) {
            mapper_.handle(e);
        }
        EXPECT_EQ(taps_, std::vector<std::string>{"a"});
        EXPECT_TRUE(hover_.empty()); // a finger does not hover
    }
}

TEST_F(InputMapperTest, ASecondFingerDoesNotDisturbTheFirst)
{
    // The y of 0.0625 is 50 of 800 points. The second finger goes down and up on b while the first
    // still holds a; it must neither tap b nor end the press on a.
    feed({finger(SDL_FINGERDOWN, 50.0f / 480, 0.0625f, 1),
          finger(SDL_FINGERDOWN, 250.0f / 480, 0.0625f, 2),
          finger(SDL_FINGERUP, 250.0f / 480, 0.0625f, 2),
          finger(SDL_FINGERUP, 50.0f / 480, 0.0625f, 1)});
    EXPECT_EQ(taps_, std::vector<std::string>{"a"});
}

TEST_F(InputMapperTest, StagePointsFollowTheLetterbox)
{
    // Two device pixels a window point, the stage shown at half scale 100 device pixels
    // in from the left: window point (113, 13) is device (226, 26), stage (252, 52).
    mapper_.setViewport(StageViewport{0.5, 100, 0, 2, 440, 400});
    // The window point is doubled to (226, 26), the 100 pixels on the left are taken off, and 126
    // and 26 divided by 0.5 give (252, 52), which is on b. Taken without the letterbox, the point
    // would lie in the gap between the buttons.
    feed({mouseButton(SDL_MOUSEBUTTONDOWN, 113, 13), mouseButton(SDL_MOUSEBUTTONUP, 113, 13)});
    EXPECT_EQ(taps_, std::vector<std::string>{"b"});
    // A finger at the same place, given as a fraction of the drawable.
    feed({finger(SDL_FINGERDOWN, 226.0f / 440, 26.0f / 400),
          finger(SDL_FINGERUP, 226.0f / 440, 26.0f / 400)});
    EXPECT_EQ(taps_, (std::vector<std::string>{"b", "b"}));
}

TEST_F(InputMapperTest, HoveringRollsOverAndOutOfTheTopmostControl)
{
    mapper_.handle(mouseMove(50, 50));
    EXPECT_TRUE(a_->hovered);
    mapper_.handle(mouseMove(60, 50)); // still over a: nothing new
    mapper_.handle(mouseMove(250, 50));
    EXPECT_FALSE(a_->hovered);
    EXPECT_TRUE(b_->hovered);
    // No motion event comes once the pointer is outside the window, so this event has to end the
    // hover.
    SDL_Event leave{};
    leave.type = SDL_WINDOWEVENT;
    leave.window.event = SDL_WINDOWEVENT_LEAVE;
    mapper_.handle(leave);
    EXPECT_FALSE(b_->hovered);
    // The order matters as well: the old button is rolled out before the new one is rolled over.
    EXPECT_EQ(hover_, (std::vector<std::string>{"over a", "out a", "over b", "out b"}));
}

TEST_F(InputMapperTest, HoverFollowsTheScreenChangingUnderARestingMouse)
{
    mapper_.handle(mouseMove(50, 50));
    a_->visible = false;
    // Nothing moved, so no event tells the mapper that the button is gone. refreshHover looks
    // again at the last mouse position and says whether the hover changed.
    EXPECT_TRUE(mapper_.refreshHover());
    EXPECT_FALSE(a_->hovered);
    EXPECT_EQ(hover_, (std::vector<std::string>{"over a", "out a"}));
}

TEST_F(InputMapperTest, KeysReachTheAppAsThePhonesCodes)
{
    struct Case {
        std::vector<SDL_Event> events;
        int code;
    };
    // A character's code comes from the typed text and not from the key: the n key with the text ñ
    // gives 0xF1, its Unicode code point. Keys such as Escape or F10 bring no text and have fixed
    // codes.
    const std::vector<Case> cases{
        {{key(SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE)}, kBackKeyCode},
        {{key(SDL_KEYDOWN, SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE)}, kBackKeyCode},
        {{key(SDL_KEYDOWN, SDLK_AC_BACK, SDL_SCANCODE_AC_BACK)}, kBackKeyCode},
        {{key(SDL_KEYDOWN, SDLK_F10, SDL_SCANCODE_F10)}, kMenuKeyCode},
        {{key(SDL_KEYDOWN, SDLK_MENU, SDL_SCANCODE_MENU)}, kMenuKeyCode},
        {{key(SDL_KEYDOWN, SDLK_APPLICATION, SDL_SCANCODE_APPLICATION)}, kMenuKeyCode},
        // '_' typed as Shift and the minus key, as on most layouts...
        {{key(SDL_KEYDOWN, SDLK_MINUS, SDL_SCANCODE_MINUS, KMOD_LSHIFT), typed("_")}, 95},
        // ...or a key of its own, with no text following.
        {{key(SDL_KEYDOWN, SDLK_UNDERSCORE, SDL_SCANCODE_MINUS)}, 95},
        {{key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A), typed("a")}, 'a'},
        {{key(SDL_KEYDOWN, SDLK_n, SDL_SCANCODE_N), typed("ñ")}, 0xF1},
    };
    for (const auto& c : cases) {
        downs_.clear();
        ups_.clear();
        for (const auto& e : c.events) {
            mapper_.handle(e);
        }
        mapper_.flush();
        EXPECT_EQ(downs_, std::vector<int>{c.code}) << c.code;
        // The key's release carries the same code, whatever the modifiers are by then.
        auto up = c.events.front();
        // The release has no text and no Shift, so worked out afresh the minus key would not give
        // 95. The code sent at the press has to be remembered for the key.
        up.type = SDL_KEYUP;
        up.key.keysym.mod = 0;
        mapper_.handle(up);
        EXPECT_EQ(ups_, std::vector<int>{c.code}) << c.code;
    }
}

TEST_F(InputMapperTest, RepeatsAndShortcutsAreNotKeysForTheApp)
{
    // The repeat brings its own text event, which must be dropped with it. Ctrl+Q and the Up arrow
    // give the app nothing, so one code is left from the whole batch.
    feed({key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A), typed("a"),
          key(SDL_KEYDOWN, SDLK_a, SDL_SCANCODE_A, 0, 1), typed("a"),
          key(SDL_KEYDOWN, SDLK_q, SDL_SCANCODE_Q, KMOD_LCTRL),
          key(SDL_KEYDOWN, SDLK_UP, SDL_SCANCODE_UP)});
    EXPECT_EQ(downs_, std::vector<int>{'a'});
}

TEST_F(InputMapperTest, BackThatNobodyKeepsEndsTheApp)
{
    // The fixture's recorder sees the key but does not claim it, so the Back press falls through
    // to AppControl and asks for the end of the app.
    feed({key(SDL_KEYDOWN, SDLK_ESCAPE, SDL_SCANCODE_ESCAPE)});
    EXPECT_TRUE(app_.exited());
}

} // namespace
