#pragma once

// The run's fields as the drive protocol's `state` reports them: each under its name, in
// the order it reports them, read from wherever the field now lives.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace su {

using FieldValue = std::variant<std::int32_t, double, std::string, std::vector<std::string>,
                                std::vector<std::int32_t>>;

class FieldRegistry {
public:
    struct Field {
        std::string name;
        std::function<FieldValue()> read;
    };

    void add(std::string name, std::function<FieldValue()> read);
    // A field read straight from a variable that outlives the registry.
    template <class T> void watch(std::string name, const T& variable)
    {
        add(std::move(name), [&variable] { return FieldValue(variable); });
    }

    [[nodiscard]] const std::vector<Field>& fields() const { return fields_; }
    [[nodiscard]] std::optional<FieldValue> value(std::string_view name) const;

private:
    std::vector<Field> fields_;
};

} // namespace su
