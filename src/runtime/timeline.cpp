/*
 * Moves a playhead over numbered frames and keeps the root's children in step with it. A change of
 * frame goes through enter(), which makes deferred placements, drops pending waits, removes the
 * instances the target leaves out, adds those it begins to hold, and then runs the created hook,
 * onFrameChanged and the frame script. live_ pairs the instances on stage with their index in
 * placements_, and its ascending order is what lets removal and insertion work in single passes.
 * The scheduler drives playing and the enterFrame handlers through onDisplayFrame().
 */
#include "runtime/timeline.h"

#include <algorithm>
#include <unordered_set>

namespace su {

namespace {

// Every change of screen makes and discards dozens of instances at once, more than the
// general heap keeps at hand for one size, so their blocks are kept here for the next
// ones. Under the address sanitizer every block goes back to the heap, so that a use
// after free is still caught.
template <std::size_t Size> class RecycledBlocks {
public:
    static void* take()
    {
        Free*& head = list();
        if (head == nullptr) {
            return ::operator new(Size);
        }
        Free* block = head;
        head = block->next;
        return block;
    }
    // The object in the block must already be destroyed, because the link overwrites its first
    // bytes. The block joins the list of the thread that releases it, whichever thread took it.
    static void give(void* p)
    {
        Free*& head = list();
        auto* block = static_cast<Free*>(p);
        block->next = head;
        head = block;
    }

private:
    struct Free {
        Free* next;
    };
    // A free block stores the link in its own memory, so it must have room for a pointer.
    static_assert(Size >= sizeof(Free));
    // Each thread keeps its own, so that no lock is needed.
    static Free*& list()
    {
        thread_local Free* head = nullptr;
        return head;
    }
};

// allocate_shared converts this allocator to one for its own internal type, which holds the object
// and its reference counts together. The converting constructor serves that step, and sizeof(T) is
// then the size of the combined block.
template <typename T> struct InstanceAllocator {
    using value_type = T;
    InstanceAllocator() = default;
    template <typename U> explicit InstanceAllocator(const InstanceAllocator<U>&) {}

    T* allocate(std::size_t n)
    {
#ifndef __SANITIZE_ADDRESS__
        // Recycled blocks have one fixed size and the default alignment of operator new, so arrays
        // and over-aligned types go elsewhere. deallocate() must test the same condition, or a
        // block would go back to a source it did not come from.
        if (n == 1 && alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
            return static_cast<T*>(RecycledBlocks<sizeof(T)>::take());
        }
#endif
        return std::allocator<T>{}.allocate(n);
    }
    void deallocate(T* p, std::size_t n)
    {
#ifndef __SANITIZE_ADDRESS__
        if (n == 1 && alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
            RecycledBlocks<sizeof(T)>::give(p);
            return;
        }
#endif
        std::allocator<T>{}.deallocate(p, n);
    }
    // The allocator holds no state, so a block taken through one copy may be returned through
    // another.
    template <typename U> bool operator==(const InstanceAllocator<U>&) const
    {
        return true;
    }
};

} // namespace

// Builds the whole subtree by recursion. The span and onlyWhen of a nested placement are not
// consulted: children come and go with their top-level instance.
std::shared_ptr<DisplayObject> instantiate(const Placement& placement)
{
    auto obj = std::allocate_shared<DisplayObject>(InstanceAllocator<DisplayObject>{},
                                                   static_cast<const NodeState&>(placement));
    obj->reserveChildren(placement.children.size());
    for (const auto& c : placement.children) {
        obj->addChild(instantiate(c));
    }
    return obj;
}

// current_ starts at 0, before the first frame, so that start() counts as a change of frame. The
// scheduler must outlive the timeline, since the destructor calls it to unregister.
DisplayTimeline::DisplayTimeline(Scheduler& scheduler, int totalFrames)
    : scheduler_(scheduler), totalFrames_(totalFrames),
      root_(std::make_shared<DisplayObject>(NodeType::Clip, ""))
{
    root_->width = kStageWidth;
    root_->height = kStageHeight;
    scheduler_.addDisplayFrameClient(this);
}

DisplayTimeline::~DisplayTimeline()
{
    scheduler_.removeDisplayFrameClient(this);
}

std::optional<std::string> DisplayTimeline::currentLabel() const
{
    std::optional<std::string> best;
    int bestFrame = 0;
    for (const auto& [label, frame] : labels_) {
        // The map is sorted by name, not by frame, so all labels are scanned. With labels on
        // frames 1, 10 and 20 and the playhead on 15, the one on 10 wins. Of two labels on the
        // same frame, the first by name is kept.
        if (frame <= current_ && frame > bestFrame) {
            best = label;
            bestFrame = frame;
        }
    }
    return best;
}

std::optional<int> DisplayTimeline::frameOfLabel(const std::string& label) const
{
    auto it = labels_.find(label);
    if (it == labels_.end()) {
        return std::nullopt;
    }
    return it->second;
}

// Both ends of the range are included. The placements made should have spans inside it, since
// entering a frame outside it does not trigger make.
void DisplayTimeline::addInstancesLater(int first, int last,
                                        std::function<std::vector<Placement>()> make)
{
    deferred_.push_back(Deferred{first, last, std::move(make)});
}

void DisplayTimeline::makeDeferred(int frame)
{
    for (auto& d : deferred_) {
        if (d.make && frame >= d.first && frame <= d.last) {
            // The function is taken out before it runs, so it cannot run twice. A moved-from
            // std::function has no guaranteed state, hence the explicit null. New placements go at
            // the end, which leaves the indices in live_ valid.
            auto make = std::move(d.make);
            d.make = nullptr;
            for (auto& placement : make()) {
                addInstance(std::move(placement));
            }
        }
    }
}

void DisplayTimeline::addFrameScript(int frame, std::function<void()> script)
{
    scripts_[frame] = std::move(script);
}

void DisplayTimeline::start()
{
    // The play begins before frame 1's script runs, so that a stop in it holds frame 1.
    playing_ = true;
    enter(1);
}

void DisplayTimeline::gotoAndStop(int frame)
{
    // Playing ends even when the target is out of range or is the current frame; jumpBy(1) on the
    // last frame stays there and stops.
    playing_ = false;
    if (frame < 1 || frame > totalFrames_) {
        return;
    }
    enter(frame);
}

bool DisplayTimeline::gotoAndStop(const std::string& label)
{
    const auto frame = frameOfLabel(label);
    if (!frame) {
        playing_ = false;
        return false;
    }
    gotoAndStop(*frame);
    return true;
}

void DisplayTimeline::makeOnlyWhen(const std::string& name, std::function<bool()> when)
{
    // Reaches the placements that exist now; deferred ones not yet made are not affected.
    for (auto& placement : placements_) {
        if (placement.name == name) {
            placement.onlyWhen = when;
        }
    }
}

void DisplayTimeline::enter(int target)
{
    // Entering the current frame again changes nothing: its instances keep their state and its
    // script does not run a second time.
    if (target == current_) {
        return;
    }
    const int left = current_;
    // Set before any callback, so that hooks and scripts see the new frame and a delayedCall()
    // made in them belongs to it.
    current_ = target;
    makeDeferred(target);

    // Waits that belong to the screen being left die with it.
    delayed_.clear();
    removeLeaving(target);
    const auto created = addEntering(target);
    if (createdHook_) {
        for (const auto& obj : created) {
            obj->anyInTree([this](DisplayObject& o) {
                createdHook_(o);
                return false;
            });
        }
    }

    if (onFrameChanged) {
        onFrameChanged(left, target);
    }
    auto script = scripts_.find(target);
    if (script != scripts_.end()) {
        // The copy keeps the function alive if the script replaces its own entry. The script comes
        // last, so a jump inside it starts from a completed change of frame.
        auto fn = script->second;
        fn();
    }
}

// Those that the target leaves out go, in one pass over the live ones and one over the
// root's children.
void DisplayTimeline::removeLeaving(int target)
{
    std::size_t kept = 0;
    std::unordered_set<const DisplayObject*> leaving;
    for (auto& entry : live_) {
        // Kept entries close up in place without changing order: if live indices 0, 2 and 5 lose
        // 2, then 5 moves to the second slot and kept ends at 2. The root still owns the leaving
        // objects, so their addresses stay valid until removeChildrenIf().
        if (placements_[entry.first].holds(target)) {
            live_[kept++] = std::move(entry);
        } else {
            leaving.insert(entry.second.get());
        }
    }
    if (!leaving.empty()) {
        root_->removeChildrenIf(
            [&leaving](const DisplayObject& o) { return leaving.count(&o) != 0; });
    }
    live_.resize(kept);
}

// Those whose span begins to hold are made and merged in by authored order, which is also
// their drawing order.
std::vector<std::shared_ptr<DisplayObject>> DisplayTimeline::addEntering(int target)
{
    // Positions are those in the finished list. With 0 and 3 live and 0, 1, 3 and 4 held,
    // placement 1 gets position 1 and placement 4 gets position 3. This needs the root's children
    // to stand in the same order as live_.
    std::vector<std::pair<std::size_t, std::shared_ptr<DisplayObject>>> placed;
    std::vector<std::pair<std::size_t, std::shared_ptr<DisplayObject>>> merged;
    std::vector<std::shared_ptr<DisplayObject>> created;
    merged.reserve(live_.size());
    std::size_t old = 0;
    for (const std::size_t i : holders(target)) {
        while (old < live_.size() && live_[old].first < i) {
            merged.push_back(std::move(live_[old++]));
        }
        if (old < live_.size() && live_[old].first == i) {
            merged.push_back(std::move(live_[old++])); // stays on stage as it is
            continue;
        }
        // Asked just for instances not on stage, so a live one stays when its condition turns
        // false, and a refused one is asked about again at the next frame of its span. The
        // condition must not add instances, as that clears the list being walked.
        if (placements_[i].onlyWhen && !placements_[i].onlyWhen()) {
            continue;
        }
        auto obj = instantiate(placements_[i]);
        // Its index among the root's children counts the live placements before it.
        placed.emplace_back(merged.size(), obj);
        merged.emplace_back(i, obj);
        created.push_back(std::move(obj));
    }
    while (old < live_.size()) {
        merged.push_back(std::move(live_[old++]));
    }
    live_ = std::move(merged);
    if (!placed.empty()) {
        root_->insertChildren(std::move(placed));
    }
    return created;
}

// Leaves the live stage and the playhead alone. The created hook does not run and onlyWhen is
// ignored, so conditional instances appear too.
std::shared_ptr<DisplayObject> DisplayTimeline::preview(int frame)
{
    makeDeferred(frame);
    auto screen = std::make_shared<DisplayObject>(NodeType::Clip, "");
    screen->width = kStageWidth;
    screen->height = kStageHeight;
    for (const std::size_t i : holders(frame)) {
        screen->addChild(instantiate(placements_[i]));
    }
    return screen;
}

// The reference survives the caching of other frames, since std::map does not move its elements,
// but addInstance() clears the cache and ends it.
const std::vector<std::size_t>& DisplayTimeline::holders(int frame)
{
    auto it = holders_.find(frame);
    if (it == holders_.end()) {
        std::vector<std::size_t> held;
        for (std::size_t i = 0; i < placements_.size(); ++i) {
            if (placements_[i].holds(frame)) {
                held.push_back(i);
            }
        }
        it = holders_.emplace(frame, std::move(held)).first;
    }
    return it->second;
}

void DisplayTimeline::delayedCall(int delayMs, std::string handlerName,
                                  std::function<void()> action)
{
    auto timer = std::make_unique<Timer>(scheduler_, delayMs, 1);
    // Moving the unique_ptr into delayed_ leaves the Timer at the same address. An ended timer
    // stays in delayed_ until the next change of frame.
    Timer* raw = timer.get();
    const int screen = current_;
    raw->tick.add(std::move(handlerName), [this, screen, action = std::move(action)](TimerEvent&) {
        if (current_ == screen) {
            action();
        }
    });
    raw->start();
    delayed_.push_back(std::move(timer));
}

void DisplayTimeline::onDisplayFrame()
{
    // The playhead moves first, so instances created by this step already receive enterFrame in
    // the same display frame. Playing ends one display frame after the last frame is reached.
    if (playing_) {
        if (current_ < totalFrames_) {
            enter(current_ + 1);
        } else {
            playing_ = false;
        }
    }
    // Handlers may jump and change the tree, so the listeners are collected first and held by
    // shared pointers.
    std::vector<std::shared_ptr<DisplayObject>> listeners;
    root_->anyInTree([&listeners](DisplayObject& o) {
        if (!o.enterFrame.empty()) {
            listeners.push_back(o.shared_from_this());
        }
        return false;
    });
    for (auto& o : listeners) {
        // A listener that an earlier handler took off its parent is skipped. The root has no
        // parent and is let through by identity.
        if (o->parent() != nullptr || o == root_) {
            FrameEvent e;
            o->enterFrame.dispatch(e);
        }
    }
}

bool DisplayTimeline::wantsDisplayFrames() const
{
    if (playing_) {
        return true;
    }
    return root_->anyInTree([](const DisplayObject& o) { return !o.enterFrame.empty(); });
}

} // namespace su
