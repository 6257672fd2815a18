#pragma once

// Reads the authored screens: named looks ("styles") and placed instances, with the
// lesson screens written once as a template that each lesson fills with its phrases.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "runtime/timeline.h"

namespace su {

using Substitutions = std::map<std::string, std::string>;

class LayoutReader {
public:
    // Styles are looks by name; an instance names one and may override parts of it.
    void addStyles(const nlohmann::json& styles);

    // One instance (with its children), found at the key path `path` of its file. Frames
    // are shifted by `frameShift`, and every "{key}" in its texts and names is replaced from
    // `subs`. Throws ContentError naming the key when the description is broken.
    Placement readInstance(const nlohmann::json& item, int frameShift, const Substitutions& subs,
                           const std::string& path) const;

    // Counts a picture as drawn though no instance read so far draws it.
    void notePicture(const std::string& name) const;
    // Every picture asset name that the instances read so far draw.
    [[nodiscard]] const std::vector<std::string>& pictures() const { return pictures_; }

private:
    // The look's keys, from its style and then the instance; `stylePath` says where the
    // style's keys come from.
    [[nodiscard]] nlohmann::json lookDescription(const nlohmann::json& item,
                                                 const std::string& path,
                                                 std::string& stylePath) const;
    std::shared_ptr<const Look> readLook(const nlohmann::json& item, const Substitutions& subs,
                                         const std::string& path) const;
    std::map<std::string, nlohmann::json> styles_;
    mutable std::vector<std::string> pictures_;
};

std::string substitute(const std::string& text, const Substitutions& subs);
Paragraph readParagraph(const nlohmann::json& j, const Substitutions& subs,
                        const Paragraph& defaults, const std::string& path);
TextFormat readFormat(const nlohmann::json& j, const TextFormat& defaults, const std::string& path);

} // namespace su
