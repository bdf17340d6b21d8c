#include "report_lines.h"

#include "baseline.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

namespace stand_in {

namespace {

// --- From a JSON document: any line ---

// A face's number or a line's, as the report writes them: a whole number
// from 1 to the largest an int holds.
int counted_number(const nlohmann::json& json)
{
    if (!json.is_number_unsigned() || json.get<std::uint64_t>() < 1 ||
        json.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max()))
        throw std::runtime_error("a face or line that is not a whole number from 1");
    return int(json.get<std::uint64_t>());
}

// Whether a surface or scene is new: true or false where it is given.
void check_newness(const nlohmann::json& json)
{
    if (json.contains("new") && !json.at("new").is_boolean())
        throw std::runtime_error("a newness that is not true or false");
}

FoundSurface surface_from_json(const nlohmann::json& json)
{
    FoundSurface surface{};
    surface.surface = nullptr;
    surface.object = json.at("object").get<std::string>();
    surface.face = counted_number(json.at("face"));
    surface.line = json.at("line").is_null() ? 0 : counted_number(json.at("line"));
    if (!json.at("deviation").is_null()) {
        const nlohmann::json& deviation = json.at("deviation");
        if (!deviation.is_number() || !std::isfinite(deviation.get<double>()) || deviation.get<double>() < 0)
            throw std::runtime_error("a deviation that is not a distance");
        surface.deviation = deviation.get<double>();
    }
    if (!key_value(json.at("key").get<std::string>(), surface.key))
        throw std::runtime_error("a key that is not sixteen hexadecimal digits");
    check_newness(json);
    return surface;
}

// Throws on a line that holds no scene's report: a member missing, or one
// that is not what the report writes there.
void report_from_json(const nlohmann::json& json, SceneReport& report)
{
    check_newness(json);
    if (json.contains("error")) {
        report.error = json.at("error").get<std::string>();
        return;
    }
    if (!json.at("message").is_null())
        report.message = json.at("message").get<std::string>();
    if (!parse_select_mode(json.at("select_mode").get<std::string>(), report.mode))
        throw std::runtime_error("an unknown select mode");
    if (!json.at("surfaces").is_array())
        throw std::runtime_error("surfaces that are not a list");
    for (const nlohmann::json& surface : json.at("surfaces"))
        report.found.push_back(surface_from_json(surface));
    if (!json.at("found").is_number_unsigned() || json.at("found").get<std::uint64_t>() != report.found.size())
        throw std::runtime_error("a count of found surfaces that is not the surfaces listed");
}

}  // namespace

ReportLine read_report_line_as_document(std::string_view text)
{
    ReportLine line;
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    const auto scene = json.is_object() ? json.find("scene") : json.end();
    line.names_scene = scene != json.end() && (scene->is_string() || scene->is_null());
    if (!line.names_scene)
        return line;
    line.scene_is_null = scene->is_null();
    if (scene->is_string())
        line.scene = scene->get<std::string>();
    line.could_not_be_read = json.contains("error");
    try {
        report_from_json(json, line.report);
        line.is_report = true;
    } catch (const std::exception&) {
        line.report = SceneReport{};
    }
    return line;
}

namespace {

// --- In one pass: a line as orrim writes it ---

// Reads a line of the writer's shape: its members in the writer's order,
// no blanks between tokens, strings of printable ASCII with nothing
// escaped, whole numbers of digits alone. Each step takes what it reads off
// the front of `rest`, and is false where the text is not as the writer
// writes it (then the line is read as a document instead).
class WrittenLine {
public:
    explicit WrittenLine(std::string_view text) : rest_(text) {}

    bool read(ReportLine& line)
    {
        SceneReport& report = line.report;
        if (!(literal("{\"scene\":") && string_or_null(line.scene, line.scene_is_null)))
            return false;
        line.names_scene = true;
        if (literal(",\"error\":")) {
            if (!(string(report.error) && skip_newness() && literal("}") && rest_.empty()))
                return false;
            line.could_not_be_read = true;
            line.is_report = true;
            return true;
        }
        std::string message, select_mode;
        bool no_message = false;
        std::uint64_t found = 0;
        if (!(literal(",\"message\":") && string_or_null(message, no_message) && literal(",\"select_mode\":") &&
              string(select_mode) && literal(",\"found\":") && whole_number(found) && literal(",\"surfaces\":[")))
            return false;
        for (bool first = true; !literal("]"); first = false)
            if (!((first || literal(",")) && surface(report.found)))
                return false;
        if (!(literal("}") && rest_.empty()))
            return false;
        if (!no_message)
            report.message = std::move(message);
        line.is_report = parse_select_mode(select_mode, report.mode) && found == report.found.size();
        if (!line.is_report)
            report = SceneReport{};
        return true;
    }

private:
    bool surface(std::vector<FoundSurface>& found)
    {
        FoundSurface surface{};
        surface.surface = nullptr;
        std::uint64_t face = 0, line = 0;
        bool no_line = false, no_deviation = false;
        double deviation = 0;
        std::string key;
        if (!(literal("{\"object\":") && string(surface.object) && literal(",\"face\":") && whole_number(face) &&
              literal(",\"line\":") && or_null(no_line, [&] { return whole_number(line); }) &&
              literal(",\"deviation\":") && or_null(no_deviation, [&] { return number(deviation); }) &&
              literal(",\"key\":") && string(key) && key_value(key, surface.key) && skip_newness() && literal("}")))
            return false;
        // Values the writer does not write are for the document reading to refuse.
        const auto counted = [](std::uint64_t number) {
            return number >= 1 && number <= std::uint64_t(std::numeric_limits<int>::max());
        };
        if (!counted(face) || (!no_line && !counted(line)))
            return false;
        surface.face = int(face);
        surface.line = no_line ? 0 : int(line);
        if (!no_deviation)
            surface.deviation = deviation;
        found.push_back(std::move(surface));
        return true;
    }

    bool literal(std::string_view text)
    {
        if (rest_.substr(0, text.size()) != text)
            return false;
        rest_.remove_prefix(text.size());
        return true;
    }

    bool string(std::string& value)
    {
        if (!literal("\""))
            return false;
        for (std::size_t i = 0; i < rest_.size(); ++i) {
            const unsigned char byte = static_cast<unsigned char>(rest_[i]);
            if (byte == '"') {
                value.assign(rest_.data(), i);
                rest_.remove_prefix(i + 1);
                return true;
            }
            if (byte < 0x20 || byte > 0x7e || byte == '\\')
                return false;
        }
        return false;
    }

    bool string_or_null(std::string& value, bool& is_null)
    {
        return or_null(is_null, [&] { return string(value); });
    }

    template <typename Read>
    bool or_null(bool& is_null, Read read)
    {
        is_null = literal("null");
        return is_null || read();
    }

    // Whether the scene or surface is new, where a baseline said so: read
    // past where it is given, and not taken (the merge decides it again).
    bool skip_newness()
    {
        if (!literal(",\"new\":true"))
            literal(",\"new\":false");
        return true;
    }

    // Digits alone, as JSON writes a whole number (no leading zero), few
    // enough that the document would hold it as an integer too.
    bool whole_number(std::uint64_t& value)
    {
        const std::size_t digits = digits_at(0);
        if (digits == 0 || digits > 18 || (digits > 1 && rest_[0] == '0'))
            return false;
        std::from_chars(rest_.data(), rest_.data() + digits, value);
        rest_.remove_prefix(digits);
        return true;
    }

    // A distance as JSON writes it (never negative), with a fraction or an
    // exponent, or a whole number: the nearest double, as the document's
    // reading of it gives.
    bool number(double& value)
    {
        std::size_t at = 0;
        const std::size_t whole = digits_at(at);
        if (whole == 0 || (whole > 1 && rest_[at] == '0'))
            return false;
        at += whole;
        bool fraction_or_exponent = false;
        if (rest_.substr(at, 1) == ".") {
            const std::size_t fraction = digits_at(at + 1);
            if (fraction == 0)
                return false;
            at += 1 + fraction;
            fraction_or_exponent = true;
        }
        if (rest_.substr(at, 1) == "e" || rest_.substr(at, 1) == "E") {
            ++at;
            if (rest_.substr(at, 1) == "+" || rest_.substr(at, 1) == "-")
                ++at;
            const std::size_t exponent = digits_at(at);
            if (exponent == 0)
                return false;
            at += exponent;
            fraction_or_exponent = true;
        }
        // A whole number the document holds as an integer, and converts.
        if (!fraction_or_exponent && whole > 18)
            return false;
        const std::from_chars_result read = std::from_chars(rest_.data(), rest_.data() + at, value);
        if (read.ec != std::errc() || read.ptr != rest_.data() + at)
            return false;
        rest_.remove_prefix(at);
        return true;
    }

    std::size_t digits_at(std::size_t at) const
    {
        std::size_t count = 0;
        while (at + count < rest_.size() && rest_[at + count] >= '0' && rest_[at + count] <= '9')
            ++count;
        return count;
    }

    std::string_view rest_;
};

}  // namespace

std::optional<ReportLine> read_written_report_line(std::string_view text)
{
    ReportLine line;
    if (!WrittenLine(text).read(line))
        return std::nullopt;
    return line;
}

ReportLine read_report_line(std::string_view text)
{
    std::optional<ReportLine> line = read_written_report_line(text);
    return line ? std::move(*line) : read_report_line_as_document(text);
}

}  // namespace stand_in
