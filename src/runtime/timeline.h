#pragma once

// The display timeline: numbered frames with labels and frame scripts, and the authored
// instances that live on spans of frames. A jump keeps the instances whose span holds
// both frames, discards those that the target leaves out (with their handlers) and
// creates anew, in their authored state, those whose span begins to hold.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/display.h"
#include "runtime/scheduler.h"

namespace su {

// An authored instance: what the timeline creates, with its children, when the playhead
// enters its span of frames.
struct Placement : NodeState {
    int firstFrame = 1;
    int lastFrame = 1;
    std::vector<Placement> children;
    // When set, the instance is made on entering its span only if this says so; otherwise
    // it is not on stage at all for that visit.
    std::function<bool()> onlyWhen;

    [[nodiscard]] bool holds(int frame) const { return frame >= firstFrame && frame <= lastFrame; }
};

std::shared_ptr<DisplayObject> instantiate(const Placement& placement);

class DisplayTimeline : public DisplayFrameClient {
public:
    DisplayTimeline(Scheduler& scheduler, int totalFrames);
    ~DisplayTimeline() override;

    [[nodiscard]] DisplayObject& root() { return *root_; }
    [[nodiscard]] int totalFrames() const { return totalFrames_; }
    [[nodiscard]] int currentFrame() const { return current_; }
    [[nodiscard]] bool playing() const { return playing_; }
    // The label of the current frame or of the nearest labelled frame before it.
    [[nodiscard]] std::optional<std::string> currentLabel() const;
    [[nodiscard]] std::optional<int> frameOfLabel(const std::string& label) const;
    [[nodiscard]] bool hasScript(int frame) const { return scripts_.count(frame) != 0; }
    [[nodiscard]] const std::vector<Placement>& instances() const { return placements_; }
    [[nodiscard]] const std::map<std::string, int>& labels() const { return labels_; }

    // A new detached root holding what `frame` shows when entered, in its authored state,
    // with no script run: for making its pictures ahead of time.
    [[nodiscard]] std::shared_ptr<DisplayObject> preview(int frame);

    // Authoring.
    void addLabel(const std::string& label, int frame) { labels_[label] = frame; }
    void addFrameScript(int frame, std::function<void()> script);
    void addInstance(Placement placement)
    {
        placements_.push_back(std::move(placement));
        holders_.clear();
    }
    // The top-level instances named `name` are made only on the entries of their frames
    // for which `when` says so, so that something shown only now and then (a card for
    // work that is due) is not on stage, hidden, the rest of the time.
    void makeOnlyWhen(const std::string& name, std::function<bool()> when);
    // Instances made only when the playhead first enters, or a preview first shows, a frame
    // from `first` to `last`: authoring that start-up need not pay for. They are placed
    // after every instance added before them.
    void addInstancesLater(int first, int last, std::function<std::vector<Placement>()> make);
    // Runs for every instance (and each of its descendants) that the timeline creates,
    // before the frame script: the first-frame script of an authored clip class. It may
    // change the instance it is given and its handlers, but adds or removes no children.
    void setInstanceCreatedHook(std::function<void(DisplayObject&)> hook)
    {
        createdHook_ = std::move(hook);
    }

    // The playhead enters frame 1 and plays on at the next display frame.
    void start();
    void gotoAndStop(int frame);
    bool gotoAndStop(const std::string& label);
    void jumpBy(int offset) { gotoAndStop(current_ + offset); }
    void stop() { playing_ = false; }
    void play() { playing_ = true; }

    // A one-shot wait owned by the current screen: leaving the screen cancels it, so what
    // it does when it ends never acts on another screen.
    void delayedCall(int delayMs, std::string handlerName, std::function<void()> action);
    [[nodiscard]] std::size_t pendingDelayedJumps() const { return delayed_.size(); }

    void onDisplayFrame() override;
    [[nodiscard]] bool wantsDisplayFrames() const override;

    // Called after every change of frame (the drive protocol's view, the window's redraw).
    std::function<void(int from, int to)> onFrameChanged;

private:
    void enter(int target);
    void removeLeaving(int target);
    // The instances made for the target, in authored order.
    std::vector<std::shared_ptr<DisplayObject>> addEntering(int target);
    // The placements whose span holds `frame`, in authored order; worked out once per
    // frame, so that a change of screen costs what changes, not the size of the course.
    const std::vector<std::size_t>& holders(int frame);
    // Makes the deferred instances of a span that holds `frame`, once.
    void makeDeferred(int frame);

    Scheduler& scheduler_;
    int totalFrames_;
    int current_ = 0;
    bool playing_ = false;
    std::shared_ptr<DisplayObject> root_;
    std::map<int, std::function<void()>> scripts_;
    std::map<std::string, int> labels_;
    std::vector<Placement> placements_;
    // Live instances by their placement index, in ascending order of it, as they stand in
    // drawing order on the root.
    std::vector<std::pair<std::size_t, std::shared_ptr<DisplayObject>>> live_;
    std::map<int, std::vector<std::size_t>> holders_;
    struct Deferred {
        int first = 0;
        int last = 0;
        std::function<std::vector<Placement>()> make;
    };
    std::vector<Deferred> deferred_;
    std::function<void(DisplayObject&)> createdHook_;
    std::vector<std::unique_ptr<Timer>> delayed_;
};

} // namespace su
