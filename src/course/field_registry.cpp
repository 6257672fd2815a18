/*
 * Keeps the run's fields in a plain list, searched from the front by name; a lookup calls the
 * field's reader each time, so it gives the present value, not a stored copy.
 */
#include "course/field_registry.h"

#include <stdexcept>

namespace su {

void FieldRegistry::add(std::string name, std::function<FieldValue()> read)
{
    for (const auto& f : fields_) {
        if (f.name == name) {
            throw std::logic_error("the field " + name + " is registered twice");
        }
    }
    fields_.push_back(Field{std::move(name), std::move(read)});
}

std::optional<FieldValue> FieldRegistry::value(std::string_view name) const
{
    for (const auto& f : fields_) {
        if (f.name == name) {
            return f.read();
        }
    }
    return std::nullopt;
}

} // namespace su
