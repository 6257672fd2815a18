#pragma once

// The course on the headless clock, drawn as the window draws it: by the stage renderer
// into a 480 x 800 software surface, with the renderer and its texture cache kept from
// frame to frame. The benchmarks walk it to a screen and then time what a display frame
// does there.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "headless_session.h"

struct SDL_Renderer;
struct SDL_Surface;

namespace su {
class SdlText;
class StageRenderer;
} // namespace su

namespace su::bench {

// The course content, loaded once for all benchmarks.
const CourseContent& courseContent();
// The same content with its layouts `copies` times over: each further copy of every
// authored instance lives on frames past the course's own, as the screens of a course
// that many times as long would, so that a change of screen has as much to skip.
const CourseContent& courseContent(int copies);

class BenchStage {
public:
    // A fresh data directory in which the learner has hidden every instruction overlay, so
    // that each screen is seen as a returning learner sees it; launched to the main menu.
    explicit BenchStage(int layoutCopies = 1);
    ~BenchStage();
    BenchStage(const BenchStage&) = delete;
    BenchStage& operator=(const BenchStage&) = delete;

    [[nodiscard]] bool ok() const { return ok_; }
    [[nodiscard]] const std::string& error() const { return error_; }

    HeadlessSession& session() { return *session_; }
    CourseTimeline& course() { return session_->course(); }
    [[nodiscard]] int frame() { return course().timeline().currentFrame(); }

    // A tap on a visible control; a missing one marks the stage as failed.
    void tap(const std::string& path);
    void wait(std::int64_t ms) { session_->wait(ms); }
    // Moves the clock on by exactly one display frame.
    void step();
    // Takes the sound plays and links recorded so far off their queues.
    void forgetRecords();

    // Walks from the main menu, after the splash, to a screen of lesson 1.
    void toMainMenuAfterSplash();
    void toGlossary();
    void toFirstQuestion();
    void toFirstReadingScreen();
    void toResults();

    // One display frame's drawing: clear, draw the stage, let the renderer finish.
    void draw();
    // Empties the texture cache, as if every picture on the next frame were new.
    void dropTextures();
    [[nodiscard]] std::uint64_t texturesCreated() const;

private:
    void fail(const std::string& why);
    void expectFrame(int expected);

    std::filesystem::path dir_;
    std::unique_ptr<SdlText> fonts_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<StageRenderer> stage_;
    std::unique_ptr<HeadlessSession> session_;
    bool ok_ = true;
    std::string error_;
};

} // namespace su::bench
