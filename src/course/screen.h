#pragma once

// What every screen of the course is to the timeline that shows it: something entered on
// each frame it stands on, and left when the playhead moves to another frame. The table
// in shell/screen_table.cpp places each screen on its frames.

namespace su {

class DisplayObject;

// Where a screen is entered: its frame and, for a lesson's screens, the lesson (from 1)
// and the screen's number in its stage (from 1); both 0 outside the lessons.
struct ScreenPlace {
    int frame = 0;
    int lesson = 0;
    int step = 0;
};

class Screen {
public:
    virtual ~Screen() = default;
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // The frame's script: wires the controls of the screen and starts what it plays.
    virtual void enter(const ScreenPlace& at) = 0;
    // Runs as the playhead leaves the frame, before the next frame's enter(); what the
    // timeline discards with the frame needs no leave step.
    virtual void leave() {}
    // Shows on `screen`, a copy of the frame's objects as authored that is not on the
    // stage, what entering the screen now would show in place of what is authored, so that
    // what is made ahead of the entry is what the entry draws. Changes nothing else. Most
    // screens show what is authored, or what a preview cannot know yet.
    virtual void preview(DisplayObject& /*screen*/, const ScreenPlace& /*at*/) const {}
    // The frame that the screen at `at`, now on the stage, leads on to when that is not
    // the next screen in course order, or 0: made ahead first.
    [[nodiscard]] virtual int leadsTo(const ScreenPlace& /*at*/) const { return 0; }

protected:
    Screen() = default;
};

} // namespace su
