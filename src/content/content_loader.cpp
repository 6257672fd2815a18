#include <algorithm>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <tuple>

#include <nlohmann/json.hpp>

#include "content/course_content.h"
#include "content/layout_reader.h"
#include "content/wav_header.h"
#include "storage/atomic_file.h"

namespace su {

using nlohmann::json;

namespace {

// The content's files are read as carefully as the learner's progress: regular files of a
// bounded size only, so that a pipe, a device or a huge file in the content folder stops
// the start with a message instead of hanging it or filling the memory.
constexpr std::size_t kMaxJsonBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxPictureOrFontBytes = 32 * 1024 * 1024;
constexpr std::size_t kSignatureBytes = 64;

json readJsonFile(const std::filesystem::path& path)
{
    const ReadResult file = readSmallFile(path, kMaxJsonBytes);
    if (file.status != ReadStatus::ok) {
        throw std::runtime_error(path.string() + ": " + readFailure(file, kMaxJsonBytes));
    }
    try {
        return json::parse(file.bytes);
    } catch (const json::exception& e) {
        throw std::runtime_error(path.string() + ": " + e.what());
    }
}

LessonCatalogue readCatalogue(const json& course)
{
    std::vector<Lesson> lessons;
    for (const auto& l : course.at("lessons")) {
        Lesson lesson;
        lesson.title = l.at("title").get<std::string>();
        const auto& phrases = l.at("phrases");
        if (phrases.size() != kPhrasesPerLesson) {
            throw std::runtime_error("lesson \"" + lesson.title + "\" does not have four phrases");
        }
        for (std::size_t k = 0; k < kPhrasesPerLesson; ++k) {
            const auto& p = phrases[k];
            auto& entry = lesson.phrases[k];
            entry.text = p.at("text").get<std::string>();
            entry.english = p.at("english").get<std::string>();
            entry.sound = p.at("sound").get<std::string>();
            entry.picture = p.at("picture").get<std::string>();
            const auto& d = p.at("distractors");
            if (d.size() != 3) {
                throw std::runtime_error("phrase \"" + entry.text +
                                         "\" does not have three distractors");
            }
            for (std::size_t i = 0; i < 3; ++i) {
                entry.distractors[i] = d[i].get<std::string>();
            }
        }
        lessons.push_back(std::move(lesson));
    }
    if (lessons.size() != kLessonCount) {
        throw std::runtime_error("the course does not have five lessons");
    }
    return LessonCatalogue(std::move(lessons));
}

Substitutions lessonSubstitutions(const LessonCatalogue& catalogue, int n)
{
    Substitutions subs;
    const auto& lesson = catalogue.lesson(n);
    subs["lesson"] = std::to_string(n);
    subs["title"] = lesson.title;
    for (int k = 1; k <= kPhrasesPerLesson; ++k) {
        const auto& p = catalogue.phrase(n, k);
        const auto key = std::to_string(k);
        subs["text" + key] = p.text;
        subs["english" + key] = p.english;
        subs["picture" + key] = p.picture;
        // Statement button k carries the statement of the picture it answers.
        const int picture = kReadingAnswerKey.at(static_cast<std::size_t>(k) - 1);
        subs["statement" + key] = catalogue.phrase(n, picture).text;
    }
    return subs;
}

// Lesson n's screens from the lesson template, filled with its phrases.
std::vector<Placement> expandLesson(const json& layout, const LayoutReader& reader,
                                    const LessonCatalogue& catalogue, int n)
{
    std::vector<Placement> out;
    const auto subs = lessonSubstitutions(catalogue, n);
    for (const auto& item : layout.at("instances")) {
        if (item.value("each", std::string{}) != "phrase") {
            out.push_back(reader.readInstance(item, baseFrame(n), subs));
            continue;
        }
        const int step = item.value("step", kScreenStep);
        for (int k = 1; k <= kPhrasesPerLesson; ++k) {
            auto phraseSubs = subs;
            const auto& p = catalogue.phrase(n, k);
            phraseSubs["k"] = std::to_string(k);
            phraseSubs["text"] = p.text;
            phraseSubs["english"] = p.english;
            phraseSubs["picture"] = p.picture;
            for (std::size_t d = 0; d < 3; ++d) {
                phraseSubs["d" + std::to_string(d + 1)] = p.distractors[d];
            }
            out.push_back(reader.readInstance(item, baseFrame(n) + step * (k - 1), phraseSubs));
        }
    }
    return out;
}

int lastFrameOf(const Placement& placement)
{
    int last = placement.lastFrame;
    for (const auto& c : placement.children) {
        last = std::max(last, lastFrameOf(c));
    }
    return last;
}

// Lesson 1 is read now, which checks the template; the other lessons are read when first
// entered. Their pictures are looked up now all the same, so that a missing one still
// stops start-up: only the pictures change from lesson to lesson, and the reader notes
// every one it reads.
void readLessonTemplate(json layout, const LayoutReader& reader, const LessonCatalogue& catalogue,
                        CourseContent& out)
{
    const auto& grid = layout.at("answerGrid");
    for (std::size_t c = 0; c < 4; ++c) {
        out.answerCells[c] = {grid.at("cells").at(c).at(0).get<double>(),
                              grid.at("cells").at(c).at(1).get<double>()};
    }
    out.answerIconOffset = {grid.at("iconOffset").at(0).get<double>(),
                            grid.at("iconOffset").at(1).get<double>()};
    auto first = expandLesson(layout, reader, catalogue, 1);
    for (const auto& placement : first) {
        out.lessonFrameCount =
            std::max(out.lessonFrameCount, lastFrameOf(placement) - baseFrame(1) + 1);
    }
    out.instances.insert(out.instances.end(), std::make_move_iterator(first.begin()),
                         std::make_move_iterator(first.end()));
    for (int n = 2; n <= kLessonCount; ++n) {
        for (int k = 1; k <= kPhrasesPerLesson; ++k) {
            const auto& p = catalogue.phrase(n, k);
            reader.notePicture(p.picture);
            for (const auto& d : p.distractors) {
                reader.notePicture(d);
            }
        }
    }
    auto kept = std::make_shared<const std::tuple<json, LayoutReader, LessonCatalogue>>(
        std::move(layout), reader, catalogue);
    out.lessonInstances = [kept](int n) {
        const auto& [lessonLayout, lessonReader, lessonCatalogue] = *kept;
        return expandLesson(lessonLayout, lessonReader, lessonCatalogue, n);
    };
}

// The glossary's texts: each entry of the glossary file becomes the list's entry
// template, placed in rows on its page of the strip or in one column on its own frame.
void addGlossaryList(const json& glossary, const json& list, const LayoutReader& reader,
                     Placement* holder, std::vector<Placement>& topLevel)
{
    const bool paged = list.value("paged", false);
    int page = 0;
    int row = 0;
    int entry = 0;
    for (const auto& p : glossary.at("pages")) {
        const double top = paged ? p.value("top", 120.0) : list.value("top", 100.0);
        const double rowHeight =
            paged ? p.value("rowHeight", 150.0) : list.value("rowHeight", 30.0);
        if (paged) {
            row = 0;
        }
        for (const auto& e : p.at("entries")) {
            Substitutions subs;
            subs["n"] = std::to_string(++entry);
            subs["spanish"] = e.at("spanish").get<std::string>();
            subs["english"] = e.at("english").get<std::string>();
            subs["picture"] = e.at("picture").get<std::string>();
            for (const auto& part : list.at("parts")) {
                Placement placement = reader.readInstance(part, 0, subs);
                placement.x += paged ? kStageWidth * page : 0;
                placement.y +=
                    paged ? top + rowHeight * row : list.value("top", 100.0) + rowHeight * row;
                if (holder != nullptr) {
                    placement.firstFrame = holder->firstFrame;
                    placement.lastFrame = holder->lastFrame;
                    holder->children.push_back(std::move(placement));
                } else {
                    placement.firstFrame = list.at("frames").at(0).get<int>();
                    placement.lastFrame = list.at("frames").at(1).get<int>();
                    topLevel.push_back(std::move(placement));
                }
            }
            ++row;
        }
        ++page;
    }
}

// The sound of each glossary entry, in the order of the entries: the recording of the
// course phrase that the entry names, or none.
std::vector<std::string> readGlossarySounds(const json& glossary, const LessonCatalogue& catalogue)
{
    std::vector<std::string> sounds;
    for (int n = 1; n <= catalogue.lessonCount(); ++n) {
        for (int k = 1; k <= kPhrasesPerLesson; ++k) {
            sounds.push_back(catalogue.phrase(n, k).sound);
        }
    }
    std::vector<std::string> out;
    for (const auto& p : glossary.at("pages")) {
        for (const auto& e : p.at("entries")) {
            const std::string sound = e.value("sound", "");
            if (!sound.empty() && std::find(sounds.begin(), sounds.end(), sound) == sounds.end()) {
                throw std::runtime_error("the entry \"" + e.at("spanish").get<std::string>() +
                                         "\" names the sound \"" + sound +
                                         "\", which no phrase of the course has");
            }
            out.push_back(sound);
        }
    }
    return out;
}

// An asset must be there, a regular file of a sensible size and of its kind; it is
// decoded when first drawn or played, so the start stays quick.
void checkAsset(const std::string& file, const std::vector<std::string>& signatures,
                const char* kind)
{
    const ReadResult head = readFileHead(file, kMaxPictureOrFontBytes, kSignatureBytes);
    if (head.status != ReadStatus::ok) {
        throw std::runtime_error(readFailure(head, kMaxPictureOrFontBytes));
    }
    const auto start = head.bytes.find_first_not_of(" \t\r\n");
    for (const auto& sig : signatures) {
        if (head.bytes.compare(0, sig.size(), sig) == 0 ||
            (start != std::string::npos && head.bytes.compare(start, sig.size(), sig) == 0)) {
            return;
        }
    }
    throw std::runtime_error(std::string("is not ") + kind);
}

// A sound's header is read in full: a sound the mixer could not play, or one that would
// decode to far more than a phrase, stops the start instead of failing at its first play.
// Most headers stand in the first few kilobytes, which are read first; the whole span the
// header may stand in is read only when it is not found there, and gives the verdict.
void checkSound(const std::string& file)
{
    constexpr std::size_t kUsualHeaderBytes = 4096;
    std::string why;
    for (const std::size_t span : {kUsualHeaderBytes, kWavHeaderSearchBytes}) {
        const ReadResult head = readFileHead(file, kMaxSoundFileBytes, span);
        if (head.status != ReadStatus::ok) {
            throw std::runtime_error(readFailure(head, kMaxSoundFileBytes));
        }
        if (parseWavHeader(head.bytes, head.size, why)) {
            return;
        }
        if (head.size <= span) {
            break; // the whole file was read: more would find nothing else
        }
    }
    throw std::runtime_error(why);
}

Placement* findSpec(std::vector<Placement>& placements, const std::string& name)
{
    for (auto& s : placements) {
        if (s.name == name) {
            return &s;
        }
        if (auto* inner = findSpec(s.children, name)) {
            return inner;
        }
    }
    return nullptr;
}

// A font of the content folder, or the system's font of the family the asset list names
// when the folder leaves it out (an installed copy takes DejaVu Sans from the system rather
// than ship copies of it).
std::string findFont(const std::filesystem::path& dir, const json& family, bool bold,
                     const SystemFontFinder& systemFonts)
{
    const auto relative = family.at(bold ? "bold" : "regular").get<std::string>();
    std::error_code ec;
    const auto own = dir / relative;
    if (std::filesystem::exists(own, ec)) {
        return own.string();
    }
    const auto system = family.value("system", std::string());
    if (systemFonts && !system.empty()) {
        if (auto found = systemFonts(system, bold)) {
            return *found;
        }
        throw std::runtime_error("font " + own.string() + " not found, and the system has no " +
                                 system + (bold ? " Bold" : "") + " (install the DejaVu fonts)");
    }
    throw std::runtime_error("font " + own.string() + " not found");
}

// The credit links, and the names and photo captions that the credits screen fills in.
Substitutions readCredits(const json& credits, CourseContent& out)
{
    for (const auto& link : credits.at("links")) {
        out.creditLinks.push_back(link.get<std::string>());
    }
    Substitutions names;
    for (auto it = credits.at("names").begin(); it != credits.at("names").end(); ++it) {
        names[it.key()] = it.value().get<std::string>();
    }
    const auto& photos = credits.at("photos");
    for (std::size_t i = 0; i < photos.size(); ++i) {
        names["photo" + std::to_string(i + 1)] = photos[i].get<std::string>();
    }
    return names;
}

// The screens outside the lessons, with the glossary's texts placed into their lists.
void readScreenLayout(const json& layout, const json& glossary, const LayoutReader& reader,
                      const Substitutions& names, CourseContent& out)
{
    for (const auto& item : layout.at("instances")) {
        out.instances.push_back(reader.readInstance(item, 0, names));
    }
    if (!layout.contains("glossaryLists")) {
        return;
    }
    for (const auto& list : layout["glossaryLists"]) {
        Placement* holder = nullptr;
        if (list.contains("into")) {
            holder = findSpec(out.instances, list["into"].get<std::string>());
            if (holder == nullptr) {
                throw std::runtime_error("no instance " + list["into"].dump() +
                                         " for the glossary");
            }
        }
        addGlossaryList(glossary, list, reader, holder, out.instances);
    }
}

// The files of every sound the course plays, the slow recording of every phrase and every
// picture the screens draw, each of which must have an entry in the asset list.
void listAssetFiles(const json& assets, const std::vector<std::string>& pictures,
                    CourseContent& out)
{
    const auto& dir = out.dir;
    std::vector<std::string> soundNames = out.catalogue.soundAssets();
    for (int n = 1; n <= out.catalogue.lessonCount(); ++n) {
        for (const auto& phrase : out.catalogue.lesson(n).phrases) {
            soundNames.push_back(slowSound(phrase.sound));
        }
    }
    for (const auto& name : soundNames) {
        const auto& sounds = assets.at("sounds");
        if (!sounds.contains(name)) {
            throw std::runtime_error("no sound \"" + name + "\" in the asset list");
        }
        out.soundFiles.push_back((dir / sounds[name].get<std::string>()).string());
    }
    for (const auto& name : pictures) {
        std::string file;
        for (const char* group : {"pictures", "icons"}) {
            if (assets.contains(group) && assets[group].contains(name)) {
                file = assets[group][name].get<std::string>();
            }
        }
        if (file.empty()) {
            throw std::runtime_error("no picture \"" + name + "\" in the asset list");
        }
        out.pictureFiles.push_back((dir / file).string());
    }
}

// Every listed file must be there and of its kind; `current` names the one at fault.
void checkAssetFiles(const CourseContent& out, std::filesystem::path& current)
{
    for (const auto& file : out.soundFiles) {
        current = file;
        checkSound(file);
    }
    for (const auto& file : out.pictureFiles) {
        current = file;
        checkAsset(file, {"<svg", "<?xml"}, "an SVG picture");
    }
    for (const auto& file : {out.fontRegular, out.fontBold}) {
        current = file;
        checkAsset(file, {std::string("\0\1\0\0", 4), "OTTO", "true"}, "a TrueType font");
    }
}

} // namespace

std::string storeLink(const std::string& publisher)
{
    return "market://search?q=pub:" + publisher;
}

std::optional<CourseContent> loadCourseContent(const std::filesystem::path& dir, std::string& error,
                                               const SystemFontFinder& systemFonts)
{
    CourseContent out;
    out.dir = dir;
    std::filesystem::path current;
    try {
        current = dir / "course.json";
        out.catalogue = readCatalogue(readJsonFile(current));

        current = dir / "assets.json";
        const json assets = readJsonFile(current);
        const auto& verdana = assets.at("fonts").at("Verdana");
        out.fontRegular = findFont(dir, verdana, false, systemFonts);
        out.fontBold = findFont(dir, verdana, true, systemFonts);

        LayoutReader reader;
        current = dir / "layout" / "styles.json";
        reader.addStyles(readJsonFile(current).at("styles"));

        current = dir / "credits.json";
        const Substitutions names = readCredits(readJsonFile(current), out);

        current = dir / "glossary.json";
        const json glossary = readJsonFile(current);
        out.glossarySounds = readGlossarySounds(glossary, out.catalogue);
        for (const char* file : {"menu.json", "screens.json"}) {
            current = dir / "layout" / file;
            readScreenLayout(readJsonFile(current), glossary, reader, names, out);
        }
        current = dir / "layout" / "lesson.json";
        readLessonTemplate(readJsonFile(current), reader, out.catalogue, out);

        current = dir / "store.json";
        out.storePublisher = readJsonFile(current).at("publisher").get<std::string>();

        current = dir / "assets.json";
        listAssetFiles(assets, reader.pictures(), out);
        checkAssetFiles(out, current);
    } catch (const std::exception& e) {
        const std::string what = e.what();
        error = what.rfind(current.string(), 0) == 0 ? what : current.string() + ": " + what;
        return std::nullopt;
    }
    return out;
}

} // namespace su
