/*
 * Turns authored JSON into placed instances, each with its look, texts and children. Styles come
 * first: addStyles flattens each one with the styles it builds on, and an instance can name only a
 * style already added. readInstance then lays the item's own keys over its style to make the look,
 * fills the placeholders in names and texts, and calls itself for children. A key path travels
 * beside the values so that a fault can say where it lies; a fault raised without one is given it
 * in readInstance. Picture names gather during these const reads in one shared mutable list.
 */
#include "content/layout_reader.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "content/json_fields.h"

namespace su {

using nlohmann::json;

namespace {

Color readColor(const json& j, const std::string& path)
{
    const auto text = as<std::string>(j, path);
    auto c = Color::parse(text);
    // contentFault does not return, so the dereference below is reached only with a parsed colour.
    if (!c) {
        contentFault(path, "\"" + text + "\" is not a colour (#rrggbb or #rrggbbaa)");
    }
    return *c;
}

// Only "left" and "right" are told apart; every other text gives Center, so no word is refused
// here. readVAlign works the same way with Middle.
Align readAlign(const json& j, const std::string& path)
{
    const auto s = as<std::string>(j, path);
    if (s == "left") {
        return Align::Left;
    }
    if (s == "right") {
        return Align::Right;
    }
    return Align::Center;
}

VAlign readVAlign(const json& j, const std::string& path)
{
    const auto s = as<std::string>(j, path);
    if (s == "top") {
        return VAlign::Top;
    }
    if (s == "bottom") {
        return VAlign::Bottom;
    }
    return VAlign::Middle;
}

// This knows the word but not its key path, so it throws a plain runtime_error, and readInstance
// adds the path and the instance's name.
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
        // Two objects under one key are combined, so {"size": 20, "bold": true} overlaid with
        // {"size": 24} gives size 24 and keeps bold. Anything else, lists included, is replaced
        // whole, as are objects nested deeper.
        if (it.value().is_object() && base.contains(it.key()) && base[it.key()].is_object()) {
            base[it.key()].update(it.value());
        } else {
            base[it.key()] = it.value();
        }
    }
    return base;
}

} // namespace

// Fills each "{key}" in one pass from left to right: with word = "hola", "Say {word}!" becomes
// "Say hola!". A key that `subs` lacks throws without a key path, as none is known here.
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
        // A brace that is never closed is ordinary text, so the rest is copied as it stands.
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
        // The value goes straight to the output and the search resumes after the closing brace, so
        // braces inside a value are not looked up in turn.
        out += it->second;
        i = close + 1;
    }
    return out;
}

Paragraph readParagraph(const json& j, const Substitutions& subs, const Paragraph& defaults,
                        const std::string& path)
{
    Paragraph p = defaults;
    // The short form, a bare string, gives only the words; weight, size and colour stay those of
    // `defaults`.
    if (j.is_string()) {
        p.text = substitute(j.get<std::string>(), subs);
        return p;
    }
    // The text does not fall back on the defaults' text: without the key it is empty. This first
    // optional() also faults when `j` is not an object, so the lookups below can rely on one.
    p.text = substitute(optional(j, "text", std::string{}, path), subs);
    p.bold = optional(j, "bold", p.bold, path);
    p.size = optional(j, "size", p.size, path);
    if (j.contains("color")) {
        p.color = readColor(j["color"], keyPath(path, "color"));
    }
    return p;
}

// Keys that are absent keep the value in `defaults`, so a caller can pass a format that is already
// filled and have only the given keys changed.
TextFormat readFormat(const json& j, const TextFormat& defaults, const std::string& path)
{
    TextFormat f = defaults;
    f.font = optional(j, "font", f.font, path);
    f.size = optional(j, "size", f.size, path);
    f.bold = optional(j, "bold", f.bold, path);
    if (j.contains("color")) {
        f.color = readColor(j["color"], keyPath(path, "color"));
    }
    if (j.contains("align")) {
        f.align = readAlign(j["align"], keyPath(path, "align"));
    }
    return f;
}

void LayoutReader::addStyles(const json& styles)
{
    objectAt(styles, "styles");
    // A style may build on another, named in any order; resolve each from its bases.
    std::function<json(const std::string&, int)> resolve = [&](const std::string& name,
                                                               int depth) -> json {
        // The first style is at depth 0, so a chain may hold up to 17 styles. Two styles that name
        // each other would recurse without end; this stops them, naming the style reached at that
        // depth.
        if (depth > 16) {
            throw std::runtime_error("style \"" + name + "\" builds on itself");
        }
        // Bases are looked up in the `styles` given to this call, not among those stored by an
        // earlier one.
        if (!styles.contains(name)) {
            throw std::runtime_error("unknown style \"" + name + "\"");
        }
        json style = objectAt(styles[name], keyPath("styles", name));
        if (!style.contains("style")) {
            return style;
        }
        const auto parent = as<std::string>(style["style"], keyPath("styles", name) + ".style");
        // The link has been read by now, and dropping it keeps the parent's name out of the
        // flattened style.
        style.erase("style");
        // The parent is the base and this style is laid over it, so the nearer style wins. With a
        // parent of radius 4 and stroke width 1, a style giving radius 8 ends with radius 8 and
        // stroke width 1.
        return merged(resolve(parent, depth + 1), style);
    };
    for (auto it = styles.begin(); it != styles.end(); ++it) {
        styles_[it.key()] = resolve(it.key(), 0);
    }
}

void LayoutReader::notePicture(const std::string& name) const
{
    // Names are kept once each, in the order first met, however many instances draw the picture.
    if (std::find(pictures_.begin(), pictures_.end(), name) == pictures_.end()) {
        pictures_.push_back(name);
    }
}

// The look's description: its style's, with what the instance gives in its place (a
// caption format is merged key by key).
json LayoutReader::lookDescription(const json& item, const std::string& path,
                                   std::string& stylePath) const
{
    // Without a style the description starts empty and `stylePath` is left as it was, which
    // readLook takes as a sign that every key is the instance's own.
    json desc = json::object();
    if (item.contains("style")) {
        const auto name = as<std::string>(item["style"], keyPath(path, "style"));
        auto it = styles_.find(name);
        if (it == styles_.end()) {
            contentFault(keyPath(path, "style"), "unknown style \"" + name + "\"");
        }
        // This is a copy, so the overrides below do not reach the stored style or other instances
        // that name it.
        desc = it->second;
        stylePath = "style \"" + name + "\" (layout/styles.json)";
    }
    // Only these keys are taken from the instance. A new look key must be listed here as well as
    // read in readLook, or an instance's own value for it would be ignored while a style's still
    // came through.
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

namespace {

// An instance's caption and paragraphs, each on the defaults of its caption format (when
// it has one, read at `formatPath`).
std::vector<Paragraph> readCaptionAndParagraphs(const json& item, const json* captionFormat,
                                                const std::string& formatPath,
                                                const Substitutions& subs, const std::string& path)
{
    std::vector<Paragraph> out;
    Paragraph defaults;
    if (captionFormat != nullptr) {
        // The caption format is read as if it were a paragraph, to collect its weight, size and
        // colour as defaults; any text in it is not passed on.
        defaults = readParagraph(objectAt(*captionFormat, formatPath), subs, defaults, formatPath);
        defaults.text.clear();
    }
    // The caption, when there is one, is always the first entry, ahead of the listed paragraphs.
    if (item.contains("caption")) {
        out.push_back(readParagraph(item["caption"], subs, defaults, keyPath(path, "caption")));
    }
    if (item.contains("paragraphs")) {
        const auto& paragraphs = listAt(item["paragraphs"], keyPath(path, "paragraphs"));
        for (std::size_t i = 0; i < paragraphs.size(); ++i) {
            out.push_back(readParagraph(paragraphs[i], subs, defaults,
                                        indexPath(keyPath(path, "paragraphs"), i)));
        }
    }
    return out;
}

} // namespace

std::shared_ptr<const Look> LayoutReader::readLook(const json& item, const Substitutions& subs,
                                                   const std::string& path) const
{
    std::string stylePath;
    // This call also fills `stylePath`, so it must come before any use of `at` below, which
    // chooses between the instance's path and the style's when a fault is reported.
    json desc = lookDescription(item, path, stylePath);
    // A key the instance gives is its own; any other came from its style.
    const auto at = [&](const char* key) {
        return item.contains(key) || stylePath.empty() ? keyPath(path, key)
                                                       : keyPath(stylePath, key);
    };
    const auto number = [&](const char* key, double otherwise) {
        return desc.contains(key) ? as<double>(desc[key], at(key)) : otherwise;
    };
    const auto flag = [&](const char* key) {
        return desc.contains(key) && as<bool>(desc[key], at(key));
    };
    auto look = std::make_shared<Look>();
    if (desc.contains("fill")) {
        look->fill = readColor(desc["fill"], at("fill"));
    }
    if (desc.contains("pressedFill")) {
        look->pressedFill = readColor(desc["pressedFill"], at("pressedFill"));
    }
    if (desc.contains("stroke")) {
        look->stroke = readColor(desc["stroke"], at("stroke"));
    }
    look->strokeWidth = number("strokeWidth", 0.0);
    look->radius = number("radius", 0.0);
    if (desc.contains("image")) {
        // Placeholders are filled before the name is noted, so pictures() lists the assets really
        // drawn and not the template's "{key}" form.
        look->image = substitute(as<std::string>(desc["image"], at("image")), subs);
        notePicture(look->image);
    }
    look->imagePadding = number("imagePadding", 0.0);
    if (desc.contains("imageSide")) {
        look->imageSide = as<std::string>(desc["imageSide"], at("imageSide"));
    }
    look->imageSize = number("imageSize", 0.0);
    if (desc.contains("align")) {
        look->align = readAlign(desc["align"], at("align"));
    }
    if (desc.contains("valign")) {
        look->valign = readVAlign(desc["valign"], at("valign"));
    }
    look->textPadding = number("textPadding", 8.0);
    look->lineSpacing = number("lineSpacing", 1.2);
    look->backdrop = flag("backdrop");
    look->closesBox = flag("closesBox");
    look->mainAction = flag("mainAction");
    look->focusLast = flag("focusLast");
    // The words come from `item` and only their format from `desc`: a style can set how a caption
    // looks, but not what it says.
    look->paragraphs = readCaptionAndParagraphs(
        item, desc.contains("captionFormat") ? &desc["captionFormat"] : nullptr,
        at("captionFormat"), subs, path);
    return look;
}

Placement LayoutReader::readInstance(const json& item, int frameShift, const Substitutions& subs,
                                     const std::string& path) const
{
    Placement placement;
    // Read ahead of the try block so that the handler below can name the instance in its message.
    placement.name = substitute(optional(item, "name", std::string{}, path), subs);
    try {
        placement.type = readType(optional(item, "type", std::string("clip"), path));
        placement.className = optional(item, "class", std::string{}, path);
        if (item.contains("frames")) {
            const auto at = keyPath(path, "frames");
            const auto& f = item["frames"];
            // The shift moves both ends alike: frames [1, 5] with a shift of 10 become 11 to 15.
            // Without "frames" the placement keeps its default range, unshifted.
            placement.firstFrame = as<int>(entry(f, 0, at), indexPath(at, 0)) + frameShift;
            placement.lastFrame = as<int>(entry(f, 1, at), indexPath(at, 1)) + frameShift;
        }
        if (item.contains("rect")) {
            const auto at = keyPath(path, "rect");
            const auto& r = item["rect"];
            placement.x = as<double>(entry(r, 0, at), indexPath(at, 0));
            placement.y = as<double>(entry(r, 1, at), indexPath(at, 1));
            placement.width = as<double>(entry(r, 2, at), indexPath(at, 2));
            placement.height = as<double>(entry(r, 3, at), indexPath(at, 3));
        }
        placement.alpha = optional(item, "alpha", 1.0, path);
        placement.visible = optional(item, "visible", true, path);
        placement.look = readLook(item, subs, path);
        placement.text = substitute(optional(item, "text", std::string{}, path), subs);
        if (item.contains("format")) {
            placement.format = readFormat(objectAt(item["format"], keyPath(path, "format")),
                                          placement.format, keyPath(path, "format"));
        }
        placement.selected = optional(item, "selected", false, path);
        placement.label = substitute(optional(item, "label", std::string{}, path), subs);
        if (item.contains("labelFormat")) {
            const auto at = keyPath(path, "labelFormat");
            placement.labelFormat =
                readFormat(objectAt(item["labelFormat"], at), placement.labelFormat, at);
        }
        if (item.contains("children")) {
            const auto at = keyPath(path, "children");
            const auto& children = listAt(item["children"], at);
            for (std::size_t i = 0; i < children.size(); ++i) {
                // No shift is passed because the child's own range is overwritten just below with
                // its parent's, which already carries the shift.
                Placement child = readInstance(children[i], 0, subs, indexPath(at, i));
                child.firstFrame = placement.firstFrame;
                child.lastFrame = placement.lastFrame;
                placement.children.push_back(std::move(child));
            }
        }
    } catch (const ContentError&) {
        throw; // names its key already
    } catch (const std::runtime_error& e) {
        // An unknown type "box" in an instance named "ok" at instances[3] reads: instances[3]
        // ("ok"): unknown instance type "box". With an empty path the name alone marks the place.
        contentFault(path.empty() ? "instance \"" + placement.name + "\""
                                  : path + " (\"" + placement.name + "\")",
                     e.what());
    }
    return placement;
}

} // namespace su
