// The escapes of a field of a compound value (N, ADR, ORG), shared by the
// writer and by the reader, which keeps the fields beyond the named ones as
// they were written.
#pragma once

#include <cstddef>

namespace vobject {

// Whether the unit at i of a field of length units is written with a "\"
// before it: a ";", and a backslash a reader would take for an escape
// (before a ";" or a backslash, and at the field's end, where a ";" may
// follow).
template <typename Unit>
bool EscapedInField(const Unit* field, size_t i, size_t length) {
    const Unit next = i + 1 < length ? field[i + 1] : Unit(';');
    return field[i] == Unit(';') || (field[i] == Unit('\\') && (next == Unit(';') || next == Unit('\\')));
}

}  // namespace vobject
