#include "content/layout_reader.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

namespace su {

using nlohmann::json;

namespace {

Color readColor(const json& j, const char* what)
{
    if (!j.is_string()) {
        throw std::runtime_error(std::string("colour of ") + what + " is not a text");
    }
    auto c = Color::parse(j.get<std::string>());
    if (!c) {
        throw std::runtime_error(std::string("bad colour \"") + j.get<std::string>() + "\" in " +
                                 what);
    }
    return *c;
}

Align readAlign(const json& j)
{
    const auto s = j.get<std::string>();
    if (s == "left") {
        return Align::Left;
    }
    if (s == "right") {
        return Align::Right;
    }
    return Align::Center;
}

VAlign readVAlign(const json& j)
{
    const auto s = j.get<std::string>();
    if (s == "top") {
        return VAlign::Top;
    }
    if (s == "bottom") {
        return VAlign::Bottom;
    }
    return VAlign::Middle;
}

NodeType readType(const std::string& s)
{
    if (s == "clip") {
        return NodeType::Clip;
    }
    if (s == "button") {
        return NodeType::Button;
    }
    if (s == "text") {
        return NodeType::Text;
    }
    if (s == "checkbox") {
        return NodeType::Checkbox;
    }
    if (s == "image") {
        return NodeType::Image;
    }
    throw std::runtime_error("unknown instance type \"" + s + "\"");
}

// Merges `over` into `base`, one level deep for objects such as captionFormat.
json merged(json base, const json& over)
{
    for (auto it = over.begin(); it != over.end(); ++it) {
        if (it.value().is_object() && base.contains(it.key()) && base[it.key()].is_object()) {
            base[it.key()].update(it.value());
        } else {
            base[it.key()] = it.value();
        }
    }
    return base;
}

} // namespace

std::string substitute(const std::string& text, const Substitutions& subs)
{
    if (text.find('{') == std::string::npos) {
        return text;
    }
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto open = text.find('{', i);
        if (open == std::string::npos) {
            out += text.substr(i);
            break;
        }
        const auto close = text.find('}', open);
        if (close == std::string::npos) {
            out += text.substr(i);
            break;
        }
        out += text.substr(i, open - i);
        const auto key = text.substr(open + 1, close - open - 1);
        auto it = subs.find(key);
        if (it == subs.end()) {
            throw std::runtime_error("unknown placeholder {" + key + "}");
        }
        out += it->second;
        i = close + 1;
    }
    return out;
}

Paragraph readParagraph(const json& j, const Substitutions& subs, const Paragraph& defaults)
{
    Paragraph p = defaults;
    if (j.is_string()) {
        p.text = substitute(j.get<std::string>(), subs);
        return p;
    }
    p.text = substitute(j.value("text", std::string{}), subs);
    p.bold = j.value("bold", p.bold);
    p.size = j.value("size", p.size);
    if (j.contains("color")) {
        p.color = readColor(j["color"], "a paragraph");
    }
    return p;
}

TextFormat readFormat(const json& j, const TextFormat& defaults)
{
    TextFormat f = defaults;
    f.font = j.value("font", f.font);
    f.size = j.value("size", f.size);
    f.bold = j.value("bold", f.bold);
    if (j.contains("color")) {
        f.color = readColor(j["color"], "a text format");
    }
    if (j.contains("align")) {
        f.align = readAlign(j["align"]);
    }
    return f;
}

void LayoutReader::addStyles(const json& styles)
{
    // A style may build on another, named in any order; resolve each from its bases.
    std::function<json(const std::string&, int)> resolve = [&](const std::string& name,
                                                               int depth) -> json {
        if (depth > 16) {
            throw std::runtime_error("style \"" + name + "\" builds on itself");
        }
        if (!styles.contains(name)) {
            throw std::runtime_error("unknown style \"" + name + "\"");
        }
        json style = styles[name];
        if (!style.contains("style")) {
            return style;
        }
        const auto parent = style["style"].get<std::string>();
        style.erase("style");
        return merged(resolve(parent, depth + 1), style);
    };
    for (auto it = styles.begin(); it != styles.end(); ++it) {
        styles_[it.key()] = resolve(it.key(), 0);
    }
}

void LayoutReader::notePicture(const std::string& name) const
{
    if (std::find(pictures_.begin(), pictures_.end(), name) == pictures_.end()) {
        pictures_.push_back(name);
    }
}

// The look's description: its style's, with what the instance gives in its place (a
// caption format is merged key by key).
json LayoutReader::lookDescription(const json& item) const
{
    json desc = json::object();
    if (item.contains("style")) {
        const auto name = item["style"].get<std::string>();
        auto it = styles_.find(name);
        if (it == styles_.end()) {
            throw std::runtime_error("unknown style \"" + name + "\"");
        }
        desc = it->second;
    }
    for (const char* key :
         {"fill", "pressedFill", "stroke", "strokeWidth", "radius", "image", "imagePadding",
          "imageSide", "imageSize", "align", "valign", "textPadding", "lineSpacing",
          "captionFormat", "backdrop", "closesBox", "mainAction", "focusLast"}) {
        if (item.contains(key)) {
            if (std::string(key) == "captionFormat" && desc.contains(key)) {
                desc[key].update(item[key]);
            } else {
                desc[key] = item[key];
            }
        }
    }
    return desc;
}

std::shared_ptr<const Look> LayoutReader::readLook(const json& item,
                                                   const Substitutions& subs) const
{
    json desc = lookDescription(item);
    auto look = std::make_shared<Look>();
    if (desc.contains("fill")) {
        look->fill = readColor(desc["fill"], "a fill");
    }
    if (desc.contains("pressedFill")) {
        look->pressedFill = readColor(desc["pressedFill"], "a pressed fill");
    }
    if (desc.contains("stroke")) {
        look->stroke = readColor(desc["stroke"], "a stroke");
    }
    look->strokeWidth = desc.value("strokeWidth", 0.0);
    look->radius = desc.value("radius", 0.0);
    if (desc.contains("image")) {
        look->image = substitute(desc["image"].get<std::string>(), subs);
        notePicture(look->image);
    }
    look->imagePadding = desc.value("imagePadding", 0.0);
    look->imageSide = desc.value("imageSide", std::string{});
    look->imageSize = desc.value("imageSize", 0.0);
    if (desc.contains("align")) {
        look->align = readAlign(desc["align"]);
    }
    if (desc.contains("valign")) {
        look->valign = readVAlign(desc["valign"]);
    }
    look->textPadding = desc.value("textPadding", 8.0);
    look->lineSpacing = desc.value("lineSpacing", 1.2);
    look->backdrop = desc.value("backdrop", false);
    look->closesBox = desc.value("closesBox", false);
    look->mainAction = desc.value("mainAction", false);
    look->focusLast = desc.value("focusLast", false);

    Paragraph defaults;
    if (desc.contains("captionFormat")) {
        defaults = readParagraph(desc["captionFormat"], subs, defaults);
        defaults.text.clear();
    }
    if (item.contains("caption")) {
        look->paragraphs.push_back(readParagraph(item["caption"], subs, defaults));
    }
    if (item.contains("paragraphs")) {
        for (const auto& p : item["paragraphs"]) {
            look->paragraphs.push_back(readParagraph(p, subs, defaults));
        }
    }
    return look;
}

Placement LayoutReader::readInstance(const json& item, int frameShift,
                                     const Substitutions& subs) const
{
    Placement placement;
    placement.name = substitute(item.value("name", std::string{}), subs);
    try {
        placement.type = readType(item.value("type", std::string("clip")));
        placement.className = item.value("class", std::string{});
        if (item.contains("frames")) {
            const auto& f = item["frames"];
            placement.firstFrame = f.at(0).get<int>() + frameShift;
            placement.lastFrame = f.at(1).get<int>() + frameShift;
        }
        if (item.contains("rect")) {
            const auto& r = item["rect"];
            placement.x = r.at(0).get<double>();
            placement.y = r.at(1).get<double>();
            placement.width = r.at(2).get<double>();
            placement.height = r.at(3).get<double>();
        }
        placement.alpha = item.value("alpha", 1.0);
        placement.visible = item.value("visible", true);
        placement.look = readLook(item, subs);
        placement.text = substitute(item.value("text", std::string{}), subs);
        if (item.contains("format")) {
            placement.format = readFormat(item["format"], placement.format);
        }
        placement.selected = item.value("selected", false);
        placement.label = substitute(item.value("label", std::string{}), subs);
        if (item.contains("labelFormat")) {
            placement.labelFormat = readFormat(item["labelFormat"], placement.labelFormat);
        }
        if (item.contains("children")) {
            for (const auto& c : item["children"]) {
                Placement child = readInstance(c, 0, subs);
                child.firstFrame = placement.firstFrame;
                child.lastFrame = placement.lastFrame;
                placement.children.push_back(std::move(child));
            }
        }
    } catch (const json::exception& e) {
        throw std::runtime_error("instance \"" + placement.name + "\": " + e.what());
    } catch (const std::runtime_error& e) {
        throw std::runtime_error("instance \"" + placement.name + "\": " + e.what());
    }
    return placement;
}

} // namespace su
