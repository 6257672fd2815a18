#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace su {

// A handler is known by its name, so that registration, the drive protocol and the
// debug trace all speak of the same routine. Two registrations with the same name on
// the same event are the same registration.
template <typename Event> struct NamedHandler {
    std::string name;
    std::function<void(Event&)> fn;
    bool weak = false;
};

// The listeners of one event on one target. Adding a name that is already there does
// nothing; removing an absent one does nothing; dispatch runs the handlers that were
// registered when the event began, in the order they were added, even if one of them
// removes another on the way.
template <typename Event> class HandlerList {
public:
    bool add(std::string name, std::function<void(Event&)> fn, bool weak = false)
    {
        if (contains(name)) {
            return false;
        }
        handlers_.push_back({std::move(name), std::move(fn), weak});
        return true;
    }

    bool remove(const std::string& name)
    {
        for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
            if (it->name == name) {
                handlers_.erase(it);
                return true;
            }
        }
        return false;
    }

    [[nodiscard]] bool contains(const std::string& name) const
    {
        for (const auto& h : handlers_) {
            if (h.name == name) {
                return true;
            }
        }
        return false;
    }

    [[nodiscard]] bool empty() const { return handlers_.empty(); }
    [[nodiscard]] std::size_t size() const { return handlers_.size(); }
    void clear() { handlers_.clear(); }

    [[nodiscard]] std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        out.reserve(handlers_.size());
        for (const auto& h : handlers_) {
            out.push_back(h.name);
        }
        return out;
    }

    // Visits the handlers' names in order, without copying them.
    template <typename F> void forEachName(F&& visit) const
    {
        for (const auto& h : handlers_) {
            visit(h.name);
        }
    }

    void dispatch(Event& event) const
    {
        // Copy first: a handler may jump to another screen, which discards the very
        // object that owns this list.
        const auto snapshot = handlers_;
        for (const auto& h : snapshot) {
            h.fn(event);
        }
    }

private:
    std::vector<NamedHandler<Event>> handlers_;
};

} // namespace su
